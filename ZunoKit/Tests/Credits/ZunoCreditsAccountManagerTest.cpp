/*
 * Exercises the credits account manager and the token file beneath it through GoogleTest. It
 * covers where account files are found from constructor folders and environment variables, how
 * gateway URLs and portal links are resolved, and how tokens are saved, read, cleared and kept
 * owner-only. Most tests use the fixture, which gives each test a fresh home with blank account
 * variables, write raw bytes with the small helpers, and check results read back as JSON or
 * straight from disk. Two concurrency tests relaunch this same test binary as child processes,
 * filtered to a child-role test and told their folder and keys through environment variables.
 */
#include "ZunoCreditsAccountManager.h"
#include "ZunoAccountTokenFile.h"
#include "ZunoCreditsError.h"
#include "ZunoDefaults.h"
#include "ZunoFileGate.h"
#include "ZunoMessageCapture.h"
#include "ZunoPaths.h"
#include "ZunoReadOnlyFolder.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoText.h"
#include "ZunoWaitUntil.h"
#include "ZunoWithoutFileOverride.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
// The key under which a manager built without a gateway argument stores its token: "account-token
// " followed by the default gateway URL with no trailing slash.
const QString kDefaultKey = QStringLiteral("account-token https://api.quarnwell.com");

// A fresh home with none of the account variables set.
class ZunoCreditsAccountManagerTest : public ::testing::Test {
protected:
    // Setting each variable to a null QByteArray makes it unset, as the cases in
    // AccountFileLocations mark, so no account folder or gateway from the outside environment
    // reaches a test.
    ZunoCreditsAccountManagerTest()
    {
        for (const char *name : { "QUARNWELL_ACCOUNT_DIR", "DEZEVEVEZU_ACCOUNT_DIR", "QUARNWELL_API_URL" })
            environment.set(name, QByteArray());
    }

    // Resolves a name inside the test home, so every folder a test makes lives there and not in a
    // real account location.
    QString folder(const QString &name) const { return home.filePath(name); }

    ZunoTestHome home;
    ZunoScopedEnvironment environment;
};

// Returns an empty array both for an empty file and for one that cannot be opened, so a caller
// comparing bytes cannot tell the two apart; UnreadableFileIsLeftAlone restores read permission
// before calling it.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Json::parse throws on malformed text, so using this on a file that may hold garbage ends the
// test with an exception rather than a failed comparison.
Json readJson(const QString &path)
{
    return Json::parse(readAll(path).toStdString());
}

// Creates the parent folders first, so a test can place an account file in a folder the manager
// has not made yet; a failed ASSERT here returns only from this helper, not from the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Keeps only the permission bits, for example 0600 for an owner-only file; 01000 lies outside the
// 0777 mask, so it can never be a real result and marks a path that stat could not reach, such as
// a temporary file already renamed away.
unsigned modeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 01000;
}

} // namespace

// The first variable wins whenever it is set, even to empty or whitespace, in which case both
// default files are used; it is taken untrimmed, so " /tmp/acc " yields " /tmp/acc /account.json".
// A legacy file is reported only when the default primary file is in use.
TEST_F(ZunoCreditsAccountManagerTest, AccountFileLocations)
{
    const QString support = ZunoPaths::applicationSupport();
    const QString defaultPrimary = support + "/Quarnwell/account.json";
    const QString defaultLegacy = support + "/com.dezevevEZU.dezevevEZU/account.json";
    struct Case {
        const char *name;
        QByteArray quarnwellVariable; // null: unset
        QByteArray siblingVariable;
        QString primary;
        std::optional<QString> legacy;
    };
    // Each row gives both variables, with a null array meaning unset, and the two files a manager
    // built with no arguments should resolve to.
    const Case cases[] = {
        { "neither variable", {}, {}, defaultPrimary, defaultLegacy },
        { "blank first variable hides the second", " \n", "/tmp/sibling", defaultPrimary, defaultLegacy },
        { "empty first variable hides the second", "", "/tmp/sibling", defaultPrimary, defaultLegacy },
        { "only the sibling variable", {}, "/tmp/sibling", "/tmp/sibling/account.json", std::nullopt },
        { "first variable used untrimmed", " /tmp/acc ", "/tmp/sibling", " /tmp/acc /account.json",
            std::nullopt },
    };
    for (const Case &c : cases) {
        ZunoScopedEnvironment scoped;
        scoped.set("QUARNWELL_ACCOUNT_DIR", c.quarnwellVariable);
        scoped.set("DEZEVEVEZU_ACCOUNT_DIR", c.siblingVariable);
        const ZunoCreditsAccountManager manager;
        EXPECT_EQ(manager.primaryAccountFile(), c.primary) << c.name;
        EXPECT_EQ(manager.legacyAccountFile(), c.legacy) << c.name;
    }

    // Given folders win over the environment; the legacy folder counts only beside an account folder.
    ZunoScopedEnvironment scoped("QUARNWELL_ACCOUNT_DIR", "/tmp/ignored");
    // The two-argument form takes the primary folder and then the legacy folder, and both take
    // precedence over QUARNWELL_ACCOUNT_DIR.
    const ZunoCreditsAccountManager given(QStringLiteral("/a"), QStringLiteral("/b"));
    EXPECT_EQ(given.primaryAccountFile(), QStringLiteral("/a/account.json"));
    EXPECT_EQ(given.legacyAccountFile(), QStringLiteral("/b/account.json"));
    // Without a primary folder the environment variable supplies it, and the given legacy folder
    // is dropped, so legacyAccountFile comes back empty.
    const ZunoCreditsAccountManager onlyLegacy(std::nullopt, QStringLiteral("/b"));
    EXPECT_EQ(onlyLegacy.primaryAccountFile(), QStringLiteral("/tmp/ignored/account.json"));
    EXPECT_FALSE(onlyLegacy.legacyAccountFile());
}

TEST_F(ZunoCreditsAccountManagerTest, GatewayResolution)
{
    EXPECT_EQ(ZunoCreditsAccountManager::resolvedGatewayURL(), QStringLiteral("https://api.quarnwell.com"));
    ASSERT_TRUE(ZunoDefaults::standard().setValue(
        ZunoCreditsAccountManager::kGatewayURLDefaultsKey, QStringLiteral(" https://d.example/ ")));
    EXPECT_EQ(ZunoCreditsAccountManager::resolvedGatewayURL(), QStringLiteral("https://d.example"));
    environment.set("QUARNWELL_API_URL", "  https://env.example//\n");
    EXPECT_EQ(ZunoCreditsAccountManager::resolvedGatewayURL(), QStringLiteral("https://env.example"));
    EXPECT_EQ(ZunoCreditsAccountManager::resolvedGatewayURL(QStringLiteral("  \t ")),
        QStringLiteral("https://env.example"));
    EXPECT_EQ(ZunoCreditsAccountManager::resolvedGatewayURL(QStringLiteral(" https://o.example/v1/ ")),
        QStringLiteral("https://o.example/v1"));
    environment.set("QUARNWELL_API_URL", " ");
    EXPECT_EQ(ZunoCreditsAccountManager::resolvedGatewayURL(), QStringLiteral("https://d.example"));
    // Removes the defaults entry so that it does not outlive this test.
    EXPECT_TRUE(ZunoDefaults::standard().remove(ZunoCreditsAccountManager::kGatewayURLDefaultsKey));
}

// The app header is checked only by shape. Turkish gets its own paths with no language prefix,
// while en, de and az all get the English "/en/..." paths; repeated trailing slashes on the base
// collapse, and a base that is not a URL yields no link.
TEST_F(ZunoCreditsAccountManagerTest, AppHeaderAndPortalLinks)
{
    const QString header = ZunoCreditsAccountManager::currentAppHeader();
    EXPECT_TRUE(header.endsWith(QStringLiteral(" Linux"))) << header.toStdString();
    EXPECT_TRUE(header.contains(QLatin1Char('/')));

    for (const QString &base :
        { QStringLiteral("https://quarnwell.com"), QStringLiteral("https://quarnwell.com//") }) {
        EXPECT_EQ(
            ZunoCreditsAccountManager::topUpURL(base, ZunoLanguage::tr), QUrl("https://quarnwell.com/kredi"));
        EXPECT_EQ(ZunoCreditsAccountManager::budgetsURL(base, ZunoLanguage::tr),
            QUrl("https://quarnwell.com/kullanim"));
        for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::de, ZunoLanguage::az }) {
            EXPECT_EQ(ZunoCreditsAccountManager::topUpURL(base, language),
                QUrl("https://quarnwell.com/en/credits"));
            EXPECT_EQ(ZunoCreditsAccountManager::budgetsURL(base, language),
                QUrl("https://quarnwell.com/en/usage"));
        }
    }
    EXPECT_FALSE(ZunoCreditsAccountManager::topUpURL(QStringLiteral("not a url"), ZunoLanguage::en));
}

// Uses both default locations, since no account variable is set in the fixture. A saved token is
// trimmed, so "  tok-1 \n" is stored as "tok-1", and each file and its folder end up owner-only.
TEST_F(ZunoCreditsAccountManagerTest, SaveCreatesPrivateFilesInBothDefaultLocations)
{
    const ZunoCreditsAccountManager manager;
    // A fresh home holds no saved token yet.
    EXPECT_FALSE(manager.savedToken());
    manager.saveToken(QStringLiteral("  tok-1 \n"));
    EXPECT_EQ(manager.savedToken(), QStringLiteral("tok-1"));
    // The legacy file is dereferenced because, with no variables set, the default locations
    // include one.
    for (const QString &file : { manager.primaryAccountFile(), *manager.legacyAccountFile() }) {
        EXPECT_EQ(readJson(file), Json({ { kDefaultKey.toStdString(), "tok-1" } })) << file.toStdString();
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(modeOf(QFileInfo(file).absolutePath()), 0700u);
    }
    // A blank token neither saves nor clears.
    const QByteArray before = readAll(manager.primaryAccountFile());
    // A whitespace-only token is ignored outright: the file's bytes stay exactly as they were,
    // rather than the token being cleared.
    manager.saveToken(QStringLiteral(" \t\n"));
    EXPECT_EQ(readAll(manager.primaryAccountFile()), before);

    // An existing folder is narrowed to 0700.
    const QString open = folder("open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    // The folder is made 0755 beforehand, so the save has to narrow an existing folder rather than
    // create a new one at 0700.
    ZunoCreditsAccountManager(open).saveToken(QStringLiteral("t"));
    EXPECT_EQ(modeOf(open), 0700u);
}

// Reading falls back to the legacy file whenever the primary yields no usable token: a
// whitespace-only value, text that does not parse, or a value that is a number rather than a
// string.
TEST_F(ZunoCreditsAccountManagerTest, LegacyFileServesWhenThePrimaryHasNoToken)
{
    const ZunoCreditsAccountManager manager(folder("primary"), folder("legacy"));
    writeFile(manager.primaryAccountFile(), R"({"account-token https://api.quarnwell.com": "  "})");
    writeFile(*manager.legacyAccountFile(), R"({"account-token https://api.quarnwell.com": "legacy-token"})");
    EXPECT_EQ(manager.savedToken(), QStringLiteral("legacy-token"));
    writeFile(manager.primaryAccountFile(), "garbage");
    EXPECT_EQ(manager.savedToken(), QStringLiteral("legacy-token"));
    writeFile(
        manager.primaryAccountFile(), R"({"account-token https://api.quarnwell.com": 5, "other": "x"})");
    EXPECT_EQ(manager.savedToken(), QStringLiteral("legacy-token"));
}

TEST_F(ZunoCreditsAccountManagerTest, GatewaysSideBySideAndForeignEntriesSurvive)
{
    const QString dir = folder("acc");
    const Json foreign = { { "n", 1 }, { "o", { { "a", true } } }, { "list", { 1, "two", nullptr } },
        { "s", "sibling's" }, { "f", 0.1 } };
    writeFile(dir + "/account.json", QByteArray::fromStdString(foreign.dump()));

    const ZunoCreditsAccountManager first(dir, std::nullopt, QStringLiteral("https://one.example/"));
    const ZunoCreditsAccountManager second(dir, std::nullopt, QStringLiteral("https://two.example"));
    first.saveToken(QStringLiteral("t1"));
    second.saveToken(QStringLiteral("t2"));
    EXPECT_EQ(first.savedToken(), QStringLiteral("t1"));
    EXPECT_EQ(second.savedToken(), QStringLiteral("t2"));
    // A manager with no gateway argument looks under the default key, which neither save wrote.
    EXPECT_FALSE(ZunoCreditsAccountManager(dir).savedToken());

    Json expected = foreign;
    expected["account-token https://one.example"] = "t1";
    expected["account-token https://two.example"] = "t2";
    EXPECT_EQ(readJson(dir + "/account.json"), expected);

    // Clearing removes only this manager's key; the other gateway's entry and all foreign entries
    // stay byte-for-byte equal as JSON.
    first.clearLocalToken();
    expected.erase("account-token https://one.example");
    EXPECT_EQ(readJson(dir + "/account.json"), expected);
    EXPECT_FALSE(first.savedToken());
    EXPECT_EQ(second.savedToken(), QStringLiteral("t2"));
}

// When neither file holds the key, clearing must rewrite nothing. Contents, nanosecond
// modification times and the folder listing, hidden entries included, are compared before and
// after; a legacy file that is not JSON is left in place, not moved aside as a save would.
TEST_F(ZunoCreditsAccountManagerTest, ClearingWithoutTheKeyWritesNothing)
{
    const ZunoCreditsAccountManager manager(folder("p"), folder("l"));
    writeFile(manager.primaryAccountFile(), R"({"other": "x"})");
    writeFile(*manager.legacyAccountFile(), "not json");
    const auto stamp = [](const QString &path) {
        struct stat info { };
        ::stat(QFile::encodeName(path).constData(), &info);
        // Nanoseconds since the epoch, so even a rewrite within the same second would change the
        // value.
        return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    };
    const qint64 primaryTime = stamp(manager.primaryAccountFile());
    const qint64 legacyTime = stamp(*manager.legacyAccountFile());
    const QStringList before
        = QDir(folder("p")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    manager.clearLocalToken();
    EXPECT_EQ(readAll(manager.primaryAccountFile()), R"({"other": "x"})");
    EXPECT_EQ(readAll(*manager.legacyAccountFile()), "not json");
    EXPECT_EQ(stamp(manager.primaryAccountFile()), primaryTime);
    EXPECT_EQ(stamp(*manager.legacyAccountFile()), legacyTime);
    EXPECT_EQ(QDir(folder("p")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // Nor does clearing a folder that does not exist create anything.
    ZunoCreditsAccountManager(folder("none")).clearLocalToken();
    EXPECT_FALSE(QFileInfo::exists(folder("none")));
}

// Covers three kinds of garbage: text that does not parse, valid JSON that is not an object, and
// an empty file. Each is moved aside as account.corrupt-<8 digits>-<6 digits>.json, with its bytes
// intact and mode 0600, and the new file holds only the fresh token.
TEST_F(ZunoCreditsAccountManagerTest, GarbageFileIsMovedAsideBeforeSaving)
{
    const QString dir = folder("acc");
    for (const QByteArray &garbage :
        { QByteArray("{not json"), QByteArray("[\"an array\"]"), QByteArray() }) {
        // Removing the folder each round keeps earlier rescued files out of the count of exactly
        // one.
        QDir(dir).removeRecursively();
        writeFile(dir + "/account.json", garbage);
        ZunoCreditsAccountManager(dir).saveToken(QStringLiteral("fresh"));
        EXPECT_EQ(readJson(dir + "/account.json"), Json({ { kDefaultKey.toStdString(), "fresh" } }));
        const QStringList rescued
            = QDir(dir).entryList({ QStringLiteral("account.corrupt-*.json") }, QDir::Files);
        ASSERT_EQ(rescued.size(), 1) << garbage.constData();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^account\\.corrupt-\\d{8}-\\d{6}\\.json$"))
                        .match(rescued[0])
                        .hasMatch());
        EXPECT_EQ(readAll(dir + "/" + rescued[0]), garbage);
        EXPECT_EQ(modeOf(dir + "/" + rescued[0]), 0600u);
    }
}

// A token file is read within its own cap of 1 MiB, its count of values too (131,072, not the 500,000
// of a 16 MiB text); a file set aside is named with the reader's words, not as "not a JSON object".
TEST_F(ZunoCreditsAccountManagerTest, AFileNotReadIsSetAsideInTheReadersWords)
{
    const QString dir = folder("acc");
    const QString file = dir + "/account.json";
    const QByteArray entry = "\"" + kDefaultKey.toUtf8() + "\":\"stale\"";
    // One token entry plus an array of 499,000 zeros: at about two bytes a zero that is under 1
    // MiB, so the file passes the byte cap but far exceeds the value count.
    QByteArray bomb = "{" + entry + ",\"pad\":[0";
    for (int value = 1; value < 499'000; ++value)
        bomb += ",0";
    bomb += "]}";
    ASSERT_LT(bomb.size(), 1024 * 1024);
    const struct {
        const char *name;
        QByteArray bytes;
        QString why;
    } rows[] = {
        { "499,000 values in 1 MiB", bomb, QStringLiteral("the JSON holds more than 131072 values") },
        { "text after the object", "{" + entry + "} and more",
            QStringLiteral("the JSON is not one well-formed JSON value") },
        { "200 levels deep", "{" + entry + ",\"deep\":" + QByteArray(200, '[') + QByteArray(200, ']') + "}",
            QStringLiteral("the JSON nests deeper than 128 levels") },
        { "an array", "[\"an array\"]", QStringLiteral("it is not a JSON object") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(dir).removeRecursively();
        writeFile(file, row.bytes);
        // Every row holds the key with "stale", yet the reader yields no token at all rather than
        // a partial reading.
        EXPECT_EQ(ZunoAccountTokenFile::value(file, kDefaultKey), std::nullopt);
        const ZunoMessageCapture capture;
        EXPECT_TRUE(ZunoAccountTokenFile::setValue(file, kDefaultKey, QStringLiteral("fresh")));
        EXPECT_EQ(readJson(file), Json({ { kDefaultKey.toStdString(), "fresh" } }));
        // Only warnings naming this file count, and exactly one must explain why it was not read
        // and where it was moved.
        const QStringList lines = capture.messages(QtWarningMsg).filter(file);
        EXPECT_EQ(lines.size(), 1) << capture.messages(QtWarningMsg).join(u'\n').toStdString();
        if (lines.size() == 1) {
            EXPECT_TRUE(lines.front().contains(
                QStringLiteral("was not read (") + row.why + QStringLiteral("); it was moved to")))
                << lines.front().toStdString();
        }
    }
}

// Whatever the reader takes, a save of it takes too and reads back: compact when pretty would pass the
// cap of 1 MiB. A save that could not be read back fails in words and leaves the file; a file whose own
// save could not be read back (numbers that a save spells out longer) is not taken at all.
TEST_F(ZunoCreditsAccountManagerTest, AFileThatIsReadIsSavedBackWithinTheCap)
{
    constexpr qsizetype kCap = 1024 * 1024;
    const QString dir = folder("acc");
    const QString file = dir + "/account.json";
    const QByteArray key = kDefaultKey.toUtf8();
    // {"<key>":"tok","pad":"aaa…"}, compact or pretty, padded to `size` bytes.
    const auto padded = [&](qsizetype size, bool pretty) {
        const QByteArray head = pretty ? "{\n  \"" + key + "\": \"tok\",\n  \"pad\": \""
                                       : "{\"" + key + "\":\"tok\",\"pad\":\"";
        const QByteArray tail = pretty ? "\"\n}" : "\"}";
        return head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
    };
    // 100,000 numbers of 4 bytes that a save writes as 17 ("100000000000000.0"): under half the cap on
    // disk, past it as a save spells them.
    QByteArray spelledLonger = "{\"" + key + "\":\"tok\",\"n\":[1e14";
    for (int index = 1; index < 100'000; ++index)
        spelledLonger += ",1e14";
    spelledLonger += "]}";
    // 100,000 entries of "1e14" and a comma take about 500,000 bytes, under the 524,288 of half
    // the cap; written as 17 characters plus a comma each, they take about 1.8 MB.
    ASSERT_LT(spelledLonger.size(), kCap / 2);
    // 131,072 values, the budget of a 1 MiB file: one entry more is one value too many.
    QByteArray fullBudget = "{\"" + key + "\":\"tok\",\"pad\":[0";
    // The object, "tok", the array and these 131,069 zeros make 131,072 values, exactly the
    // budget, so adding the "sibling" entry exceeds it by one.
    for (int index = 1; index < 131'069; ++index)
        fullBudget += ",0";
    fullBudget += "]}";
    const struct {
        const char *name;
        QByteArray bytes;
        QString key; // the entry the save sets, to `value`
        QString value;
        bool readable; // value() sees "tok" before the save
        bool saved;
        const char *why; // the warning of a save that was not written, or of a file set aside
    } rows[] = {
        { "compact, a byte under the cap", padded(kCap - 1, false), kDefaultKey, "tok", true, true, nullptr },
        { "compact, at the cap", padded(kCap, false), kDefaultKey, "tok", true, true, nullptr },
        { "pretty, at the cap", padded(kCap, true), kDefaultKey, "tok", true, true, nullptr },
        { "compact, a byte over the cap", padded(kCap + 1, false), kDefaultKey, "tok", false, false,
            "cannot be read; it is left as it is" },
        { "compact, at the cap, a longer token", padded(kCap, false), kDefaultKey, "token", true, false,
            "was not written: the JSON is larger than" },
        { "pretty, a byte under the cap, a longer token", padded(kCap - 1, true), kDefaultKey, "tokkk", true,
            true, nullptr },
        { "the whole budget of values, one entry more", fullBudget, "sibling", "x", true, false,
            "was not written: the JSON holds more than 131072 values" },
        { "numbers a save spells longer", spelledLonger, kDefaultKey, "tok", false, true,
            "was not read (the JSON, as a save writes it, is larger than" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(dir).removeRecursively();
        writeFile(file, row.bytes);
        EXPECT_EQ(ZunoAccountTokenFile::value(file, kDefaultKey),
            row.readable ? std::optional<QString>(QStringLiteral("tok")) : std::nullopt);
        const ZunoMessageCapture capture;
        EXPECT_EQ(bool(ZunoAccountTokenFile::setValue(file, row.key, row.value)), row.saved);
        const QStringList warnings = capture.messages(QtWarningMsg).filter(file);
        if (row.why) {
            EXPECT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
            if (!warnings.isEmpty()) {
                EXPECT_TRUE(warnings.front().contains(QLatin1String(row.why)))
                    << warnings.front().toStdString();
            }
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
        }
        // A successful save must stay within the cap and read back through the reader itself; a
        // refused save must leave the original bytes.
        if (row.saved) {
            // Read back by the reader itself, within its cap.
            EXPECT_LE(QFileInfo(file).size(), kCap);
            EXPECT_EQ(ZunoAccountTokenFile::value(file, row.key), row.value);
        } else {
            EXPECT_EQ(readAll(file), row.bytes);
        }
    }
}

// A file this process may not read (left by another user, or by a run under sudo) may hold entries of
// other applications: it is never replaced. Root reads past file modes, so the calls run on a thread
// that has given that up.
TEST_F(ZunoCreditsAccountManagerTest, UnreadableFileIsLeftAlone)
{
    const QString dir = folder("acc");
    const QString file = dir + "/account.json";
    writeFile(file, R"({"sibling": "keep"})");
    // 0200 leaves the owner only write permission, so the file can be neither read nor parsed by
    // the calls below.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0200), 0);
    const ZunoCreditsAccountManager manager(dir);
    int openError = 0;
    bool saved = true;
    std::optional<QString> token;
    // The probe opens the file inside the same call as the manager, so it sees exactly the
    // permissions the manager sees.
    ASSERT_TRUE(zunoRunWithoutFileOverride([&] {
        if (const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC); fd >= 0)
            ::close(fd);
        else
            openError = errno;
        saved = manager.saveToken(QStringLiteral("t"));
        token = manager.savedToken();
    }));
    // If the probe could open the file, the results below would not be about an unreadable file,
    // so the test stops here.
    ASSERT_EQ(openError, EACCES) << "the file must be unreadable to the calls";
    EXPECT_FALSE(saved);
    EXPECT_FALSE(token);
    // Read permission is restored first because readAll returns an empty array for a file it
    // cannot open.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(readAll(file).toStdString(), R"({"sibling": "keep"})");
    // Only account.json is present, so the unreadable file was neither replaced nor moved aside as
    // a corrupt one.
    EXPECT_EQ(
        QDir(dir).entryList({ QStringLiteral("account*") }, QDir::Files), QStringList { "account.json" });
}

// Watches the account folder while saving, clearing and rescuing under umask 000: every file that
// appears there, temporary ones included, must be owner-only from the start.
TEST_F(ZunoCreditsAccountManagerTest, NoFileIsEverReadableByOthers)
{
    const QString dir = folder("acc");
    // With umask 0, any file created without an explicit owner-only mode would come out readable
    // by others, which the watcher then reports.
    const mode_t previousMask = ::umask(0);
    const ZunoCreditsAccountManager manager(dir);
    manager.saveToken(QStringLiteral("first"));
    EXPECT_EQ(modeOf(dir), 0700u);

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(
                  watch, QFile::encodeName(dir).constData(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY),
        0);
    std::atomic<bool> done { false };
    std::vector<std::string> exposed;
    int seen = 0;
    std::thread watcher([&] {
        // Aligned so that casting into the buffer yields a properly aligned inotify_event.
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            pollfd descriptor { watch, POLLIN, 0 };
            // Read before polling: once done is set, one more non-blocking poll and read drain
            // events queued by the last save, and the loop ends only when a read finds nothing.
            const bool finishing = done;
            ::poll(&descriptor, 1, finishing ? 0 : 20);
            const ssize_t length = ::read(watch, buffer, sizeof buffer);
            if (length <= 0) {
                if (finishing)
                    return;
                continue;
            }
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                // Events on the watched folder itself carry no name and are skipped.
                if (event->len > 0) {
                    const QString path = dir + "/" + QString::fromLocal8Bit(event->name);
                    const unsigned mode = modeOf(path);
                    ++seen;
                    // Files already renamed or removed by the time of the stat report 01000 and
                    // are not counted as exposed.
                    if (mode != 01000 && (mode & 0077))
                        exposed.push_back(path.toStdString() + " " + std::to_string(mode));
                }
                // Each record is a fixed header followed by len bytes of name, so this steps to
                // the next record.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    });

    // Each round adds a new gateway entry and rewrites the main one, creating many temporary
    // files; the count check below makes sure the watcher actually observed them.
    for (int round = 0; round < 10; ++round) {
        ZunoCreditsAccountManager(dir, std::nullopt, QStringLiteral("https://g%1.example").arg(round))
            .saveToken(QStringLiteral("t%1").arg(round));
        manager.saveToken(QStringLiteral("again%1").arg(round));
    }
    manager.clearLocalToken();
    writeFile(dir + "/account.json", "{garbage");
    ::chmod(QFile::encodeName(dir + "/account.json").constData(), 0600);
    manager.saveToken(QStringLiteral("after rescue"));
    done = true;
    watcher.join();
    ::close(watch);
    ::umask(previousMask);

    EXPECT_GT(seen, 20);
    // GoogleTest builds the streamed message only when the check fails, so front() is reached only
    // when the list is not empty.
    EXPECT_TRUE(exposed.empty()) << exposed.front();
    // Also covers hidden entries, such as a lock file, that remain after all the saves.
    for (const QFileInfo &entry : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        EXPECT_EQ(modeOf(entry.filePath()) & 0077, 0u) << entry.fileName().toStdString();
}

// Run as a child process by the test below: saves its own tokens into the shared folder.
TEST(ZunoCreditsAccountManagerChildRole, Saver)
{
    // Without the folder variable this test is being run by the whole suite, not as a child, so it
    // skips.
    const QString dir = qEnvironmentVariable("ZUNO_CREDITS_CHILD_FOLDER");
    if (dir.isEmpty())
        GTEST_SKIP() << "runs only as a child of SeveralProcessesLoseNoEntry";
    const int child = qEnvironmentVariableIntValue("ZUNO_CREDITS_CHILD");
    const int saves = qEnvironmentVariableIntValue("ZUNO_CREDITS_CHILD_SAVES");
    for (int n = 0; n < saves; ++n) {
        // A distinct gateway per child and save makes every key unique, so any lost write shows up
        // as a missing key.
        ZunoCreditsAccountManager(
            dir, std::nullopt, QStringLiteral("https://c%1-n%2.example").arg(child).arg(n))
            .saveToken(QStringLiteral("token"));
    }
}

// Four processes each make 40 read-modify-write saves to one file; exactly 160 keys at the end
// show that no save overwrote another's entry. No temporary or leftover files may remain
// afterwards.
TEST(ZunoCreditsAccountManagerConcurrency, SeveralProcessesLoseNoEntry)
{
    constexpr int kProcesses = 4;
    constexpr int kSaves = 40;
    ZunoTestHome home;
    const QString dir = home.filePath(QStringLiteral("shared"));
    std::vector<std::unique_ptr<QProcess>> children;
    for (int p = 0; p < kProcesses; ++p) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZUNO_CREDITS_CHILD_FOLDER", dir);
        environment.insert("ZUNO_CREDITS_CHILD", QString::number(p));
        environment.insert("ZUNO_CREDITS_CHILD_SAVES", QString::number(kSaves));
        child->setProcessEnvironment(environment);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Relaunches this test binary filtered to the Saver role; the child's errors are
        // forwarded, and its output is shown only on failure.
        child->start(QCoreApplication::applicationFilePath(),
            { "--gtest_filter=ZunoCreditsAccountManagerChildRole.Saver" });
        children.push_back(std::move(child));
    }
    for (auto &child : children) {
        ASSERT_TRUE(child->waitForFinished(zunoTestMs(120'000)));
        ASSERT_EQ(child->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().constData();
    }
    const Json map = readJson(dir + "/account.json");
    // Exactly kProcesses * kSaves entries, 160, since the folder started empty and no other
    // entries were written.
    EXPECT_EQ(map.size(), std::size_t(kProcesses * kSaves));
    for (int p = 0; p < kProcesses; ++p) {
        for (int n = 0; n < kSaves; ++n) {
            const std::string key
                = QStringLiteral("account-token https://c%1-n%2.example").arg(p).arg(n).toStdString();
            EXPECT_TRUE(map.contains(key)) << key;
        }
    }
    EXPECT_TRUE(QDir(dir)
                    .entryList({ QStringLiteral(".account.*.tmp"), QStringLiteral("account.json.*") },
                        QDir::Files | QDir::Hidden)
                    .isEmpty());
}

TEST_F(ZunoCreditsAccountManagerTest, MovingALinkedFileAsideLeavesItsTargetAlone)
{
    const QString dir = folder("acc");
    // A target outside the account folder, with a mode that differs from the owner-only one a save
    // would set.
    const QString outside = folder("elsewhere/notes.txt");
    writeFile(outside, "not json");
    ::chmod(QFile::encodeName(outside).constData(), 0644);
    QDir().mkpath(dir);
    // account.json becomes a link to a file that is not JSON, so the save must rescue it.
    ASSERT_TRUE(QFile::link(outside, dir + "/account.json"));

    // Moving the link aside must not follow it: the target keeps its mode and bytes, while
    // account.json ends up holding only the fresh token.
    EXPECT_TRUE(ZunoCreditsAccountManager(dir).saveToken(QStringLiteral("fresh")));
    EXPECT_EQ(modeOf(outside), 0644u);
    EXPECT_EQ(readAll(outside), "not json");
    EXPECT_EQ(readJson(dir + "/account.json"), Json({ { kDefaultKey.toStdString(), "fresh" } }));
}

TEST_F(ZunoCreditsAccountManagerTest, SaveReportsAFileThatCannotBeWritten)
{
    // The account folder is a link to nowhere.
    ASSERT_TRUE(QFile::link(folder("nowhere"), folder("acc")));
    const ZunoCreditsAccountManager manager(folder("acc"));
    EXPECT_FALSE(manager.saveToken(QStringLiteral("t")));
    EXPECT_FALSE(manager.savedToken());
}

// A sign-out's clearing meets a folder that takes no change (immutable, or on a read-only mount): the
// token stays in that file, which is named with why; the other file is cleared all the same, and the
// token is still the saved one.
TEST_F(ZunoCreditsAccountManagerTest, ClearingThatCannotWriteAFileSaysWhichAndWhy)
{
    // Freezes each folder in turn, so both the primary and the legacy clearing paths meet an
    // unwritable folder.
    for (const bool legacyFrozen : { false, true }) {
        SCOPED_TRACE(legacyFrozen ? "the legacy folder frozen" : "the primary folder frozen");
        QDir(folder("p")).removeRecursively();
        QDir(folder("l")).removeRecursively();
        const ZunoCreditsAccountManager manager(folder("p"), folder("l"));
        ASSERT_TRUE(manager.saveToken(QStringLiteral("tok")));
        const QString frozenFile = legacyFrozen ? *manager.legacyAccountFile() : manager.primaryAccountFile();
        const QString clearedFile
            = legacyFrozen ? manager.primaryAccountFile() : *manager.legacyAccountFile();
        const ZunoReadOnlyFolder frozen(QFileInfo(frozenFile).absolutePath());
        ASSERT_TRUE(frozen.holds()) << frozen.failure().toStdString();

        // Clearing reports failure by throwing ZunoCreditsError, whereas saveToken returns whether
        // it succeeded.
        std::optional<ZunoCreditsError> failure;
        try {
            manager.clearLocalToken();
        } catch (const ZunoCreditsError &error) {
            failure = error;
        }
        ASSERT_TRUE(failure) << "the clearing reported no failure";
        EXPECT_EQ(failure->kind(), ZunoCreditsError::Kind::tokenNotRemoved);
        EXPECT_EQ(failure->message(), frozenFile);
        // The reason shows the write goes through a temporary file made in the same folder, which
        // a frozen folder refuses.
        EXPECT_TRUE(failure->reason().english().startsWith(
            QStringLiteral("could not be written: creating a temporary file failed: ")))
            << failure->reason().english().toStdString();
        EXPECT_EQ(ZunoAccountTokenFile::value(frozenFile, kDefaultKey), QStringLiteral("tok"));
        EXPECT_FALSE(ZunoAccountTokenFile::value(clearedFile, kDefaultKey));
        // With the primary frozen, the token is read from it; with the legacy frozen, the cleared
        // primary falls back to the legacy file, so either way the token remains.
        EXPECT_EQ(manager.savedToken(), QStringLiteral("tok"));
    }
}

// A change is never written without the lock of its folder: when another program keeps the lock past
// the patience, when the caller stops waiting, or when the lock file is not a file, saving and removing
// fail in words naming the lock file, and the account file stays as it was.
TEST_F(ZunoCreditsAccountManagerTest, AChangeIsNeverWrittenWithoutTheLock)
{
    const QByteArray contents = "{\"" + kDefaultKey.toUtf8() + "\": \"old\", \"other\": \"x\"}";
    // Shortens the lock patience to 300 ms for this test and sets it back to 15 s when the test
    // ends, even when an ASSERT returns early.
    struct PatienceForThisTest {
        PatienceForThisTest() { ZunoAccountTokenFile::setLockPatienceForTesting(300ms); }
        ~PatienceForThisTest() { ZunoAccountTokenFile::setLockPatienceForTesting(15s); }
    } patience;
    // A stop source already stopped, so the wait for the lock is abandoned from the start.
    std::stop_source stopped;
    stopped.request_stop();
    const struct {
        const char *name;
        bool held; // else the lock file is a folder
        std::stop_token stop;
        QString why;
        QString whyInTurkish;
    } rows[] = {
        { "held past the patience", true, {},
            QStringLiteral("was held by another program for more than 300 ms"),
            QStringLiteral("300 ms'den uzun süre başka bir programın elinde kaldı") },
        { "held when the caller stops", true, stopped.get_token(),
            QStringLiteral("was still held by another program when the wait for it was stopped"),
            QStringLiteral("beklemesi durdurulduğunda hâlâ başka bir programın elindeydi") },
        { "a folder in its place", false, {}, QStringLiteral("cannot be taken: a folder, not a regular file"),
            QStringLiteral("alınamıyor: normal bir dosya değil, bir klasör") },
    };
    int folders = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A folder for each row: a wait the caller gave up goes on until the holder lets go, and then
        // takes the lock file for a moment, which may make it anew in a folder of the same name.
        const QString dir = folder(QStringLiteral("acc-%1").arg(++folders));
        const QString file = dir + "/account.json";
        const QString lockPath = dir + "/.account.lock";
        writeFile(file, contents);
        ZunoFileGate::Lock holder;
        if (row.held) {
            // A zero wait must succeed, since nothing else holds this new lock file.
            holder = ZunoFileGate::lock(lockPath, 0ms);
            ASSERT_TRUE(holder) << holder.reason().toStdString();
        } else {
            // A folder at the lock path, which the lock cannot take as a file.
            ASSERT_TRUE(QDir().mkpath(lockPath));
        }
        // Saving and removing give the same words: "was not written: its lock file <path> <why>"
        // in English, with the matching Turkish sentence.
        const QString expected
            = QStringLiteral("was not written: its lock file ") + lockPath + QLatin1Char(' ') + row.why;
        const QString expectedInTurkish = QStringLiteral("dosya yazılmadı: kilit dosyası ") + lockPath
            + QLatin1Char(' ') + row.whyInTurkish;
        const ZunoWords set
            = ZunoAccountTokenFile::setValue(file, kDefaultKey, QStringLiteral("new"), row.stop).failure;
        EXPECT_EQ(zunoText(set, ZunoLanguage::en), expected);
        EXPECT_EQ(zunoText(set, ZunoLanguage::tr), expectedInTurkish);
        const ZunoWords removed = ZunoAccountTokenFile::removeValue(file, kDefaultKey, row.stop).failure;
        EXPECT_EQ(removed.english(), expected);
        EXPECT_EQ(zunoText(removed, ZunoLanguage::tr), expectedInTurkish);
        // Neither failed call may touch the account file.
        EXPECT_EQ(readAll(file), contents);
    }
}

// Run as a child process by the test below: changes its own entry of the shared file, saying when it
// starts and what came of it.
TEST(ZunoCreditsAccountManagerChildRole, Writer)
{
    const QString file = qEnvironmentVariable("ZUNO_CREDITS_WRITER_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as a child of WritersWaitTheirTurnBehindAHeldLock";
    // A patience well above the parent's 7-second hold, so the writer waits out the held lock
    // instead of failing.
    ZunoAccountTokenFile::setLockPatienceForTesting(zunoTestTime(15s));
    // Printed and flushed before setValue blocks on the lock, so the parent knows both writers are
    // waiting.
    std::printf("writing\n");
    std::fflush(stdout);
    const QString key = qEnvironmentVariable("ZUNO_CREDITS_WRITER_KEY");
    const ZunoAccountTokenFile::Change saved = ZunoAccountTokenFile::setValue(file, key, key + "-value");
    EXPECT_TRUE(saved) << saved.failure.english().toStdString();
    std::printf(saved ? "saved\n" : "not saved\n");
}

// Two programs change their entries of one account file while a third keeps its lock for 7 s (a stopped
// sibling, a stalled disk): each waits its turn, none says "saved" while the lock is held, and both
// entries are there in the end.
TEST(ZunoCreditsAccountManagerConcurrency, WritersWaitTheirTurnBehindAHeldLock)
{
    ZunoTestHome home;
    const QString dir = home.filePath(QStringLiteral("shared"));
    const QString file = dir + "/account.json";
    ASSERT_TRUE(QDir().mkpath(dir));
    // The parent takes the folder's lock with a zero wait before any writer starts, so both
    // writers must wait behind it.
    ZunoFileGate::Lock held = ZunoFileGate::lock(dir + "/.account.lock", 0ms);
    ASSERT_TRUE(held) << held.reason().toStdString();

    const QStringList keys { QStringLiteral("first"), QStringLiteral("second") };
    std::vector<std::unique_ptr<QProcess>> writers;
    std::vector<QByteArray> output(keys.size());
    for (const QString &key : keys) {
        auto writer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZUNO_CREDITS_WRITER_FILE", file);
        environment.insert("ZUNO_CREDITS_WRITER_KEY", key);
        writer->setProcessEnvironment(environment);
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QCoreApplication::applicationFilePath(),
            { "--gtest_filter=ZunoCreditsAccountManagerChildRole.Writer" });
        writers.push_back(std::move(writer));
    }
    const auto read = [&] {
        for (std::size_t index = 0; index < writers.size(); ++index)
            output[index] += writers[index]->readAllStandardOutput();
    };
    // Accumulates each writer's output and checks that every writer has printed the given line,
    // newline included.
    const auto said = [&](const char *line) {
        read();
        return std::all_of(output.begin(), output.end(),
            [line](const QByteArray &each) { return each.contains(QByteArray(line) + '\n'); });
    };
    ASSERT_TRUE(waitUntil([&] { return said("writing"); }, 60s, "both writers to start writing"));

    // Held past the 5 s after which a writer once went ahead without the lock.
    EXPECT_FALSE(waitUntil(
        [&] {
            return std::any_of(writers.begin(), writers.end(),
                [](const auto &writer) { return writer->state() == QProcess::NotRunning; });
        },
        7s, "a writer to end while the lock is held"));
    read();
    EXPECT_FALSE(output[0].contains("saved") || output[1].contains("saved"))
        << output[0].constData() << output[1].constData();
    // No writer created the account file while the lock was held.
    EXPECT_FALSE(QFileInfo::exists(file));

    // Assigning an empty Lock drops the held one, letting the writers take the lock one after
    // another.
    held = {};
    for (std::size_t index = 0; index < writers.size(); ++index) {
        // A writer may already have ended after the release, so waiting is needed only while it
        // still runs.
        ASSERT_TRUE(writers[index]->state() == QProcess::NotRunning
            || writers[index]->waitForFinished(zunoTestMs(60'000)));
        read();
        EXPECT_EQ(writers[index]->exitCode(), 0) << output[index].constData();
        // The leading newline makes "saved" a whole line following "writing", so "not saved"
        // cannot match.
        EXPECT_TRUE(output[index].contains("\nsaved\n")) << output[index].constData();
    }
    Json expected;
    for (const QString &key : keys)
        expected[key.toStdString()] = (key + "-value").toStdString();
    // Exactly the two writers' entries, so neither write lost the other's.
    EXPECT_EQ(readJson(file), expected);
}

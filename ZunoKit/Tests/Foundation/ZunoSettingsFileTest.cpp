#include "ZunoDefaults.h"
#include "ZunoIniBytes.h"
#include "ZunoNotificationCenter.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoSettingsTestParts.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoWaitForChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString kLanguageKey = QStringLiteral("com.quarnwell.preferredLanguage");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Reading the settings needs nothing but the file: the stored Turkish reads as Turkish however the
// runtime and temporary folders are, and a write there still succeeds.
struct RuntimeFolderRow {
    const char *name;
    // Where XDG_RUNTIME_DIR and TMPDIR point, made in `home`.
    std::function<QByteArray(const ZunoTestHome &home)> place;

    friend void PrintTo(const RuntimeFolderRow &row, std::ostream *out) { *out << row.name; }
};

class ZunoSettingsRuntimeFolder : public ::testing::TestWithParam<RuntimeFolderRow> { };

TEST_P(ZunoSettingsRuntimeFolder, TheStoredLanguageReadsAndAWriteSucceeds)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\ncom.quarnwell.preferredLanguage=tr\n");
    const QByteArray folder = GetParam().place(home);
    ZunoScopedEnvironment environment("XDG_RUNTIME_DIR", folder);
    environment.set("TMPDIR", folder);

    ZunoDefaults defaults(path);
    EXPECT_EQ(defaults.string(kLanguageKey), "tr") << "the stored Turkish read as nothing";
    EXPECT_TRUE(defaults.setValue(QStringLiteral("other"), QStringLiteral("1")));
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    EXPECT_EQ(readAll(path), "[General]\ncom.quarnwell.preferredLanguage=tr\nother=1\n");
}

INSTANTIATE_TEST_SUITE_P(Every, ZunoSettingsRuntimeFolder,
    ::testing::Values(
        // Root writes anywhere: a folder of the kernel's takes no new entry from anyone.
        RuntimeFolderRow {
            "Unwritable", [](const ZunoTestHome &) { return QByteArray("/proc/self/fdinfo"); } },
        RuntimeFolderRow { "Missing",
            [](const ZunoTestHome &home) {
                return QFile::encodeName(home.filePath(QStringLiteral("gone")));
            } },
        RuntimeFolderRow { "AFile",
            [](const ZunoTestHome &home) {
                const QString file = home.filePath(QStringLiteral("runtime-file"));
                writeAll(file, "x");
                return QFile::encodeName(file);
            } },
        RuntimeFolderRow { "ReadOnlyFolder",
            [](const ZunoTestHome &home) {
                const QString folder = home.filePath(QStringLiteral("runtime"));
                QDir().mkpath(folder);
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                return QFile::encodeName(folder);
            } }),
    [](const ::testing::TestParamInfo<RuntimeFolderRow> &info) { return std::string(info.param.name); });

// A file edited by hand: a write changes the line of its key only, every other byte stays.
struct HandEditRow {
    const char *name;
    QByteArray before; // holds "preferredLanguage=en" once

    friend void PrintTo(const HandEditRow &row, std::ostream *out) { *out << row.name; }
};

class ZunoSettingsHandEdit : public ::testing::TestWithParam<HandEditRow> { };

TEST_P(ZunoSettingsHandEdit, AWriteChangesOnlyItsLine)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    const QByteArray before = GetParam().before;
    writeAll(path, before);
    const QVariantMap valuesBefore = ZunoIniBytes::read(before);

    ZunoDefaults defaults(path);
    ASSERT_TRUE(defaults.setValue(kLanguageKey, QStringLiteral("tr")));
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    QByteArray expected = before;
    expected.replace("preferredLanguage=en", "preferredLanguage=tr");
    EXPECT_EQ(readAll(path).toStdString(), expected.toStdString());

    // And reads back as it did, but for the key.
    QVariantMap valuesAfter = ZunoIniBytes::read(readAll(path));
    valuesAfter.remove(kLanguageKey);
    QVariantMap others = valuesBefore;
    others.remove(kLanguageKey);
    EXPECT_EQ(valuesAfter, others);
}

INSTANTIATE_TEST_SUITE_P(Every, ZunoSettingsHandEdit,
    ::testing::Values(
        HandEditRow { "SlashBeforeEquals", "[General]\nk/=1\ncom.quarnwell.preferredLanguage=en\n" },
        HandEditRow {
            "ListHoldingANul", "[General]\nlist=a, \"b\\0c\"\ncom.quarnwell.preferredLanguage=en\n" },
        HandEditRow { "OddKey", "[General]\nodd%ZZkey =  spaced  \ncom.quarnwell.preferredLanguage=en\n" },
        HandEditRow { "CommentsAndBlankLines",
            "; mine\n\n[General]\n; the language\ncom.quarnwell.preferredLanguage=en ; keep\n\n\n" },
        HandEditRow { "AnotherSection",
            "[Window]\nsize=@Size(10 20)\nx=\"quoted, "
            "text\"\n\n[General]\ncom.quarnwell.preferredLanguage=en\n" },
        HandEditRow {
            "CarriageReturns", "[General]\r\na=1\r\ncom.quarnwell.preferredLanguage=en\r\nb=2\r\n" },
        HandEditRow { "UnreadableVariant",
            "[General]\nbroken=@Variant(\\0\\0\\x3\\xe7)\ncom.quarnwell.preferredLanguage=en\n" }),
    [](const ::testing::TestParamInfo<HandEditRow> &info) { return std::string(info.param.name); });

// A key that is not there yet goes at the end of its own section; the other lines stay.
TEST(ZunoSettingsHandEdit, ANewKeyGoesToTheEndOfItsSection)
{
    const QByteArray before = "; mine\n[General]\na=1\n\n[Window]\nw=2\n";
    const auto general = ZunoIniBytes::edit(before, QStringLiteral("b"), QVariant(QStringLiteral("x")));
    ASSERT_TRUE(general.has_value());
    EXPECT_EQ(general->bytes, "; mine\n[General]\na=1\nb=x\n\n[Window]\nw=2\n");
    const auto grouped = ZunoIniBytes::edit(before, QStringLiteral("Other/c d"), QVariant(3));
    ASSERT_TRUE(grouped.has_value());
    EXPECT_EQ(grouped->bytes, before + "\n[Other]\nc%20d=3\n");
}

// A file saved by an editor that puts a byte order mark first reads as QSettings reads it.
TEST(ZunoSettingsHandEdit, AByteOrderMarkIsNotPartOfTheFirstLine)
{
    const QVariantMap values = ZunoIniBytes::read("\xef\xbb\xbf[Window]\nw=1\n");
    EXPECT_EQ(values.value(QStringLiteral("Window/w")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(values.contains(QStringLiteral("w")));
}

// An edit keeps the byte order mark, also one that removes the line right after it.
TEST(ZunoSettingsHandEdit, AByteOrderMarkStaysThroughEveryEdit)
{
    const QByteArray mark = "\xef\xbb\xbf";
    const struct {
        const char *name;
        QByteArray before;
        std::optional<QVariant> value; // none: removed
        QByteArray after;
    } rows[] = {
        { "first key removed", mark + "k=1\nkeep=1\n", std::nullopt, mark + "keep=1\n" },
        { "first of two lines removed", mark + "k=1\nkeep=1\nk=2\n", std::nullopt, mark + "keep=1\n" },
        { "first key changed", mark + "k=1\nkeep=1\n", QVariant(2), mark + "k=2\nkeep=1\n" },
        { "added to a file of the mark alone", mark, QVariant(2), mark + "[General]\nk=2\n" },
    };
    for (const auto &row : rows) {
        const auto edited = ZunoIniBytes::edit(row.before, QStringLiteral("k"), row.value);
        ASSERT_TRUE(edited.has_value()) << row.name;
        EXPECT_EQ(edited->bytes.toStdString(), row.after.toStdString()) << row.name;
    }
}

// Removing a key spelled oddly in the file removes it, as the next start sees.
struct RemoveRow {
    const char *name;
    QByteArray file;
    const char *key;

    friend void PrintTo(const RemoveRow &row, std::ostream *out) { *out << row.name; }
};

class ZunoSettingsRemove : public ::testing::TestWithParam<RemoveRow> { };

TEST_P(ZunoSettingsRemove, RemovesItForTheNextStart)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, GetParam().file);
    const QString key = QString::fromUtf8(GetParam().key);
    ZunoDefaults defaults(path);
    ASSERT_TRUE(defaults.contains(key)) << "the file's line was not read as " << GetParam().key;
    ASSERT_TRUE(defaults.remove(key));
    EXPECT_FALSE(defaults.contains(key));
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    EXPECT_FALSE(ZunoDefaults(path).contains(key)) << "reported removed, kept in the file:\n"
                                                   << readAll(path).toStdString();
    EXPECT_EQ(ZunoDefaults(path).string(QStringLiteral("keep")), "1");
}

INSTANTIATE_TEST_SUITE_P(Every, ZunoSettingsRemove,
    ::testing::Values(RemoveRow { "TrailingSlash", "[General]\nk/=1\nkeep=1\n", "k" },
        RemoveRow { "DoubledSlash", "[General]\na\\\\b=1\nkeep=1\n", "a/b" },
        RemoveRow { "EscapedInSection", "[a%20b]\nc%2Fd=1\n[General]\nkeep=1\n", "a b/c/d" },
        RemoveRow { "Twice", "[General]\nk=1\nkeep=1\nk=2\n", "k" },
        RemoveRow { "SpacesAroundEquals", "[General]\n  k   =   1  \nkeep=1\n", "k" }),
    [](const ::testing::TestParamInfo<RemoveRow> &info) { return std::string(info.param.name); });

// What we write reads the same in QSettings, and what QSettings wrote reads the same here.
struct ValueRow {
    const char *name;
    QVariant value;

    friend void PrintTo(const ValueRow &row, std::ostream *out) { *out << row.name; }
};

class ZunoSettingsValueCoding : public ::testing::TestWithParam<ValueRow> { };

TEST_P(ZunoSettingsValueCoding, ReadsTheSameInQSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QSettings keeps a file it has read in memory for the process: each read is of a new path.
    const auto readByQt = [&dir](const QByteArray &bytes, const char *name, const QString &key) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeAll(path, bytes);
        return QSettings(path, QSettings::IniFormat).value(key);
    };
    const QString key = QStringLiteral("group/the key");
    const QVariant value = GetParam().value;
    const QString written = dir.filePath(QStringLiteral("written.ini"));
    {
        QSettings settings(written, QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    const QByteArray theirs = readAll(written);
    const QVariant expected = readByQt(theirs, "theirs.ini", key);
    EXPECT_EQ(ZunoIniBytes::read(theirs).value(key), expected) << theirs.toStdString();

    const auto ours = ZunoIniBytes::edit(QByteArray(), key, value);
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(ours->bytes.toStdString(), theirs.toStdString());
    EXPECT_EQ(readByQt(ours->bytes, "ours.ini", key), expected);
}

INSTANTIATE_TEST_SUITE_P(Every, ZunoSettingsValueCoding,
    ::testing::Values(ValueRow { "Plain", QStringLiteral("tr") },
        ValueRow { "Turkish", QStringLiteral("Türkçe ğış") }, ValueRow { "Emoji", QStringLiteral("a 🎥 b") },
        ValueRow { "Nul",
            QString::fromUtf16(u"a\0"
                               "1b",
                4) },
        ValueRow { "At", QStringLiteral("@home") }, ValueRow { "Separators", QStringLiteral("a,b;c=d") },
        ValueRow { "OuterSpaces", QStringLiteral("  spaced  ") },
        ValueRow { "QuotesAndBackslashes", QStringLiteral("say \"hi\" \\ there") },
        ValueRow { "Controls",
            QStringLiteral("line\nnext\ttab\x01"
                           "f") },
        ValueRow { "Int", 42 }, ValueRow { "Bool", true }, ValueRow { "Double", 2.5 },
        ValueRow { "List", QStringList { QStringLiteral("a"), QStringLiteral("b, c") } },
        ValueRow { "ListWithNul", QStringList { QStringLiteral("a"), QString::fromUtf16(u"b\0c", 3) } },
        ValueRow { "EmptyList", QStringList {} },
        ValueRow { "OneItemList", QStringList { QStringLiteral("x") } },
        ValueRow { "Map",
            QVariantMap { { QStringLiteral("a"), 1 },
                { QStringLiteral("b"), QVariantMap { { QStringLiteral("c"), QStringLiteral("ç") } } } } },
        ValueRow { "Bytes",
            QByteArray("\x00\xff\x7f"
                       "abc",
                6) },
        ValueRow { "Invalid", QVariant() }),
    [](const ::testing::TestParamInfo<ValueRow> &info) { return std::string(info.param.name); });

// Any string reads back as it was written, through the file's bytes and through the store (the rows are
// made with QStringView: QString::fromUtf16 would take a leading U+FEFF for a byte order mark): a byte
// order mark first in a run of the value (first, or after an escape), a lone surrogate, escapes that
// look like the format's own.
struct AwkwardStringRow {
    const char *name;
    QString value;

    friend void PrintTo(const AwkwardStringRow &row, std::ostream *out) { *out << row.name; }
};

class ZunoSettingsAwkwardString : public ::testing::TestWithParam<AwkwardStringRow> { };

TEST_P(ZunoSettingsAwkwardString, ReadsBackAsWritten)
{
    const QString key = QStringLiteral("group/the key");
    const QString value = GetParam().value;
    const auto units = [](const QString &text) {
        QStringList codes;
        for (const QChar ch : text)
            codes << QString::number(ch.unicode(), 16);
        return codes.join(u' ').toStdString();
    };
    // Alone, and in a list (one of strings that hold a NUL reads back as a list of values, as in QSettings).
    for (const QStringList &written : { QStringList { value }, QStringList { value, QStringLiteral("x") } }) {
        const QVariant asWritten = written.size() == 1 ? QVariant(value) : QVariant(written);
        const auto edited = ZunoIniBytes::edit(QByteArray(), key, asWritten);
        ASSERT_TRUE(edited.has_value());
        const QVariant back = ZunoIniBytes::read(edited->bytes).value(key);
        EXPECT_EQ(back.toStringList(), written)
            << units(back.toStringList().value(0)) << " from " << edited->bytes.toStdString();
    }

    ZunoTestHome home;
    const QString path = settingsPath(home);
    {
        ZunoDefaults defaults(path);
        ASSERT_TRUE(defaults.setValue(key, value));
        EXPECT_EQ(units(defaults.string(key)), units(value)) << "as shown";
        ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    }
    EXPECT_EQ(units(ZunoDefaults(path).string(key)), units(value)) << "as the next start reads it";
}

INSTANTIATE_TEST_SUITE_P(Every, ZunoSettingsAwkwardString,
    ::testing::Values(AwkwardStringRow { "NulThenMark", QStringView(u"\0\uFEFF", 2).toString() },
        AwkwardStringRow { "LeadingMark", QStringView(u"\uFEFFtext").toString() },
        AwkwardStringRow { "OnlyMarks", QStringView(u"\uFEFF\uFEFF").toString() },
        AwkwardStringRow { "MarkAfterAnEscape", QStringView(u"a\n\uFEFFb").toString() },
        AwkwardStringRow { "MarkAfterAQuote", QStringView(u"\"\uFEFF, x").toString() },
        AwkwardStringRow { "LoneHighSurrogate", QString(QChar(0xD800)) + QStringLiteral("1a") },
        AwkwardStringRow { "LoneLowSurrogate", QStringLiteral("x") + QChar(0xDC00) },
        AwkwardStringRow { "SurrogatesReversed", QString(QChar(0xDC00)) + QChar(0xD800) },
        AwkwardStringRow { "NulThenHexDigits",
            QStringView(u"\0"
                        "a1",
                3)
                .toString() },
        AwkwardStringRow { "Noncharacters", QStringView(u"\uFFFE\uFFFF\uFDD0").toString() },
        AwkwardStringRow { "FormatWords", QStringLiteral("@String(x)") },
        AwkwardStringRow { "InvalidWord", QStringLiteral("@Invalid()") },
        AwkwardStringRow { "Escapes", QStringLiteral("\\x41\\0\\\"") },
        AwkwardStringRow { "OnlySpaces", QStringLiteral("   ") }, AwkwardStringRow { "Empty", QString() }),
    [](const ::testing::TestParamInfo<AwkwardStringRow> &info) { return std::string(info.param.name); });

// Another program holding the lock for a moment: the write returns at once, is shown at once and
// reaches the file once the lock is free. Taking the lock blocking, or giving up after a wait, fails here.
TEST(ZunoSettingsLock, AWriteDoesNotWaitForAnotherProcessNorGetLostToIt)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\ncom.quarnwell.preferredLanguage=en\n");
    ZunoDefaults defaults(path);
    SettingsLockHolder holder(path + QStringLiteral(".lock"));
    ASSERT_TRUE(holder.held());
    const SettingsFailureRecorder failures;

    bool written = false;
    EXPECT_TRUE(endsWithin([&] { written = defaults.setValue(kLanguageKey, QStringLiteral("tr")); }, 500ms,
        [&] { holder.letGo(); }))
        << "the write waited on a lock another process holds";
    EXPECT_TRUE(written) << "the write was lost to a lock another process held";
    EXPECT_EQ(defaults.string(kLanguageKey), "tr");
    if (holder.held()) {
        EXPECT_EQ(ZunoDefaults(path).string(kLanguageKey), "en") << "written under another process's lock";
    }
    holder.letGo();
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    EXPECT_EQ(ZunoDefaults(path).string(kLanguageKey), "tr") << "the write was lost once the lock was free";
    EXPECT_TRUE(failures.all().isEmpty());
}

// A lock held for good: the pending change is given up after the writer's patience, said so, and no
// longer shown. Without a limit it would wait for ever and the user would never hear.
TEST(ZunoSettingsLock, ALockHeldForGoodFailsTheChangeInWords)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\ncom.quarnwell.preferredLanguage=en\n");
    ZunoDefaults::setLockPatienceForTesting(300ms);
    const SettingsFailureRecorder failures;
    {
        ZunoDefaults defaults(path);
        SettingsLockHolder holder(path + QStringLiteral(".lock"));
        ASSERT_TRUE(holder.held());
        EXPECT_TRUE(defaults.setValue(kLanguageKey, QStringLiteral("tr")));
        const bool gaveUp = defaults.waitForPendingWrites(zunoTestTime(10s));
        ZunoDefaults::setLockPatienceForTesting(15s);
        EXPECT_TRUE(gaveUp) << "the writer waited for ever on a lock held for good";
        EXPECT_EQ(defaults.string(kLanguageKey), "en") << "a change that was not kept is still shown";
    }
    const QList<QVariantMap> all = failures.all();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value(QStringLiteral("key")).toString(), kLanguageKey);
    EXPECT_TRUE(
        all[0].value(QStringLiteral("reason")).toString().contains(QStringLiteral("held by another program")))
        << all[0].value(QStringLiteral("reason")).toString().toStdString();
}

// Writes from this process and another one at once: none is lost.
TEST(ZunoSettingsLock, TwoProcessesWritingAtOnceLoseNothing)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\n");
    constexpr int kWrites = 200;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ZunoDefaults other(path);
        bool ok = true;
        for (int i = 0; i < kWrites; ++i)
            ok = other.setValue(QStringLiteral("theirs/%1").arg(i), i) && ok;
        ok = other.waitForPendingWrites(zunoTestTime(20s)) && ok;
        ::_exit(ok ? 0 : 1);
    }
    ZunoDefaults defaults(path);
    for (int i = 0; i < kWrites; ++i)
        EXPECT_TRUE(defaults.setValue(QStringLiteral("ours/%1").arg(i), i));
    EXPECT_TRUE(defaults.waitForPendingWrites(zunoTestTime(20s)));
    const std::optional<int> status = zunoWaitForChild(child, 30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const ZunoDefaults after(path);
    int lost = 0;
    for (int i = 0; i < kWrites; ++i)
        lost += !after.contains(QStringLiteral("ours/%1").arg(i))
            + !after.contains(QStringLiteral("theirs/%1").arg(i));
    EXPECT_EQ(lost, 0);
}

// A writer killed halfway through its write (by a file-size limit its write crosses): the file is
// still the old one, whole, and what the write left beside it is gone at the next start. A write that
// truncates the file and writes it in place leaves it cut short here.
TEST(ZunoSettingsKilledWrite, LeavesTheOldFileWholeAndNothingPastTheNextStart)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    const QByteArray old = "[General]\ncom.quarnwell.preferredLanguage=tr\n" + QByteArray(8000, ';') + '\n';
    writeAll(path, old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit { 16 * 1024, RLIM_INFINITY };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(4);
        ZunoDefaults defaults(path);
        static_cast<void>(defaults.setValue(QStringLiteral("big"), QString(64 * 1024, u'x')));
        static_cast<void>(defaults.waitForPendingWrites(std::chrono::seconds(20)));
        ::_exit(0);
    }
    const std::optional<int> status = zunoWaitForChild(child, 20s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGXFSZ) << "the writer was not stopped halfway";

    const QByteArray after = readAll(path);
    EXPECT_TRUE(after == old) << "the settings file was left half-written: " << after.size()
                              << " bytes where the old one had " << old.size();
    const QDir folder(QFileInfo(path).path());
    const QStringList left
        = folder.entryList({ QStringLiteral("ZunoCam.conf.*") }, QDir::Files | QDir::Hidden);
    EXPECT_FALSE(
        left.filter(QRegularExpression(QStringLiteral("^ZunoCam\\.conf\\.[A-Za-z0-9]{6}$"))).isEmpty())
        << "the killed write left nothing to clear: " << left.join(u' ').toStdString();

    // The next start.
    EXPECT_EQ(ZunoDefaults(path).string(kLanguageKey), "tr");
    const QStringList remaining = folder.entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(
        remaining, (QStringList { QStringLiteral("ZunoCam.conf"), QStringLiteral("ZunoCam.conf.lock") }));
}

// Leftovers of earlier builds: their private copies under the runtime folder go at the next start.
TEST(ZunoSettingsKilledWrite, EarlierPrivateCopiesGoAtTheNextStart)
{
    ZunoTestHome home;
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ZunoScopedEnvironment environment("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString copy = runtime.filePath(QStringLiteral("zuno-settings-Ab12Cd"));
    const QString fresh = runtime.filePath(QStringLiteral("zuno-settings-Zz99Yy"));
    const QString foreign = runtime.filePath(QStringLiteral("zuno-settings-Qq11Ww"));
    writeAll(copy + QStringLiteral("/settings.ini"), "[General]\n");
    writeAll(fresh + QStringLiteral("/settings.ini"), "[General]\n");
    writeAll(foreign + QStringLiteral("/notes.txt"), "mine");
    const timespec old[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
    for (const QString &folder : { copy, foreign })
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), old, 0), 0);
    static_cast<void>(ZunoDefaults::standard());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(fresh)) << "a copy an earlier build may be using went";
    EXPECT_TRUE(QFileInfo::exists(foreign + QStringLiteral("/notes.txt")));
}

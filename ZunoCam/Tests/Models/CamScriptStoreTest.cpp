/*
 * Tests for the store that keeps the document in one JSON file in a folder: loading a missing file
 * gives defaults and writes nothing, saving and loading round-trip, and a file that can't be taken
 * is moved aside under a "corrupt" name and reported once. Other tests pin the exact bytes a save
 * writes, the one size cap applied both on load and on save, and what stays on disk when a save
 * fails, is killed midway, or left temporary files behind. The fixture gives each test a fresh
 * temporary folder and a store over it whose messages are recorded, so tests can count them and
 * check their level and wording.
 */
#include "CamScriptStore.h"
#include "CamModelsJson.h"
#include "ZunoBoundedJson.h"
#include "ZunoSourcePaths.h"
#include "ZunoTestHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sys/resource.h>

namespace {

// A file that can't be opened, including a missing one, reads as an empty array.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate matters because tests rewrite the same path in turn, and a shorter write must not keep
// the tail of a longer earlier file.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Qt::UTC makes saved dates come out with a trailing "Z", as the format test expects for
// "updatedAt".
QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// A document unlike the default one in every part.
CamPersistedPayload sampleDocument()
{
    CamPersistedPayload payload;
    // The first body holds a newline, a non-ASCII letter and double quotes to exercise escaping;
    // the second has an empty body and a date at the last second of a year.
    payload.scripts = {
        TeleprompterScript(QUuid::fromString(QStringLiteral("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0ff")),
            QStringLiteral("Launch"), QString::fromUtf8("Line one\nİkinci satır \"quoted\""),
            utc(2026, 3, 1, 9, 30, 0)),
        TeleprompterScript(QUuid::fromString(QStringLiteral("22222222-2222-4222-8222-222222222201")),
            QStringLiteral("Empty"), QString(), utc(2025, 12, 31, 23, 59, 59)),
    };
    payload.teleprompter.wordsPerMinute = 150;
    payload.teleprompter.fontSize = 30.5;
    payload.teleprompter.voicePacingEnabled = true;
    payload.teleprompter.remoteControlPort = 9000;
    payload.camera.lookPreset = CameraLookPreset::warmStudio;
    payload.camera.portraitBackgroundMode = PortraitBackgroundMode::softBlur;
    payload.camera.showLowerThird = true;
    payload.camera.lowerThirdName = QString::fromUtf8("Çağla Işık");
    payload.camera.exposureEV = -0.5;
    payload.overlayMode = PresentationOverlayMode::highlightBox;
    return payload;
}

// One call of the store's message handler, kept in order.
struct StoreMessage {
    CamScriptStore::MessageLevel level;
    QString text;
};

class CamScriptStoreTest : public ::testing::Test {
protected:
    CamScriptStoreTest()
        : m_store(m_dir.path())
    {
        // Every warning or error goes into m_messages, so a test can expect exactly one per
        // set-aside file or failed save.
        m_store.setMessageHandler([this](CamScriptStore::MessageLevel level, const QString &text) {
            m_messages.push_back({ level, text });
        });
    }

    // Every file in the folder but the lock of the saves, which stays as the settings' does.
    QStringList entries() const
    {
        // QDir::Hidden is needed so hidden files are listed at all; name order keeps comparisons
        // with fixed lists stable.
        QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        files.removeOne(QStringLiteral(".zunocam-store.json.lock"));
        return files;
    }

    // Declared before m_store, so members are built in this order and the folder exists when the
    // store's constructor takes its path.
    QTemporaryDir m_dir;
    CamScriptStore m_store;
    std::vector<StoreMessage> m_messages;
};

} // namespace

TEST_F(CamScriptStoreTest, MissingFileGivesTheDefaultDocumentAndCreatesNothing)
{
    const CamPersistedPayload loaded = m_store.load();
    EXPECT_EQ(loaded.scripts, TeleprompterScript::sampleScripts());
    EXPECT_EQ(loaded.teleprompter, TeleprompterSettings());
    EXPECT_EQ(loaded.camera, CameraAdjustments());
    EXPECT_EQ(loaded.overlayMode, PresentationOverlayMode::fadingLaser);
    // A load alone, even one that falls back to defaults, leaves the folder empty.
    EXPECT_TRUE(entries().isEmpty());

    // Nothing was unreadable, so the first save writes plainly.
    ASSERT_TRUE(m_store.save(loaded));
    EXPECT_EQ(entries(), QStringList { QStringLiteral("zunocam-store.json") });
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CamScriptStoreTest, DocumentsAreReadTolerantlyButOneBadValueRejectsAll)
{
    const CamPersistedPayload defaults;
    CamPersistedPayload emptyScripts;
    emptyScripts.scripts.clear();
    CamPersistedPayload keptCamera;
    keptCamera.camera.contrast = 1.5;
    keptCamera.camera.isMirrored = false;
    keptCamera.overlayMode = PresentationOverlayMode::cursorSpotlight;
    CamPersistedPayload oneScript;
    oneScript.scripts
        = { TeleprompterScript(QUuid::fromString(QStringLiteral("abcdefab-cdef-4abc-8def-abcdefabcdef")),
            QStringLiteral("x"), QStringLiteral("y"), utc(2026, 1, 2, 3, 4, 5)) };

    // A lower-case id and an unknown "extra" key, both of which the load accepts.
    const char *validScript = R"({"id": "abcdefab-cdef-4abc-8def-abcdefabcdef", "title": "x", "body": "y",
                                  "updatedAt": "2026-01-02T03:04:05Z", "extra": 1})";
    // No document (nullopt): the default one is used and the file is set aside as it was.
    const std::vector<std::tuple<const char *, std::string, std::optional<CamPersistedPayload>>> cases = {
        { "empty object", "{}", defaults },
        { "all null", R"({"scripts": null, "teleprompter": null, "camera": null, "overlayMode": null})",
            defaults },
        { "empty script list stays empty", R"({"scripts": []})", emptyScripts },
        { "camera lacking saturation",
            R"({"camera": {"contrast": 1.5, "isMirrored": false}, "overlayMode": "cursorSpotlight", "x": {}})",
            keptCamera },
        { "lower-case id, unknown script key", std::string(R"({"scripts": [)") + validScript + "]}",
            oneScript },
        { "unknown overlay mode", R"({"overlayMode": "laser"})", std::nullopt },
        { "script lacking updatedAt",
            R"({"scripts": [{"id": "abcdefab-cdef-4abc-8def-abcdefabcdef", "title": "x",
                                       "body": "y"}]})",
            std::nullopt },
        { "one bad script among good ones",
            std::string(R"({"scripts": [)") + validScript + R"(, {"id": 5}]})", std::nullopt },
        { "scripts not a list", R"({"scripts": {}})", std::nullopt },
        { "wrong type deep inside", R"({"camera": {"contrast": 1.5}, "teleprompter": {"fontSize": "big"}})",
            std::nullopt },
        { "top level not an object", "[]", std::nullopt },
        { "not JSON", "zunocam", std::nullopt },
        { "truncated", R"({"camera": {"contrast": 1.5)", std::nullopt },
        { "empty file", "", std::nullopt },
        { "invalid UTF-8", "{\"camera\": {\"lowerThirdName\": \"\xff\xfe\"}}", std::nullopt },
    };
    // Counts the rejected cases; each one must produce exactly one message, checked after the
    // loop.
    std::size_t setAside = 0;
    for (const auto &[name, text, expected] : cases) {
        SCOPED_TRACE(name);
        // Every case writes to the same path; a rejected file was moved away and its rescue
        // removed, so each case starts with only its own bytes in the folder.
        writeBytes(m_store.fileURL(), QByteArray::fromStdString(text));
        EXPECT_EQ(m_store.load(), expected.value_or(defaults));
        // An accepted file stays in place; a rejected one no longer exists at the document's path.
        EXPECT_EQ(QFile::exists(m_store.fileURL()), expected.has_value());
        // Where the bytes must still be: in place when taken, else at the rescue path the store
        // reports.
        const QString file = expected ? m_store.fileURL() : m_store.rescuedFileURL().value_or(QString());
        EXPECT_EQ(readBytes(file), QByteArray::fromStdString(text)) << "read, or set aside, byte for byte";
        setAside += expected ? 0 : 1;
        if (!expected) {
            // Clears the rescue so later cases find no earlier file in the folder.
            ASSERT_TRUE(QFile::remove(file));
        }
    }
    EXPECT_EQ(m_messages.size(), setAside);
}

TEST_F(CamScriptStoreTest, SavedDocumentLoadsBackEqual)
{
    const CamPersistedPayload document = sampleDocument();
    ASSERT_TRUE(m_store.save(document));
    EXPECT_EQ(m_store.load(), document);

    // A second store over the same folder reads the same file.
    EXPECT_EQ(CamScriptStore(m_dir.path()).load(), document);
}

TEST_F(CamScriptStoreTest, FileHasTheStoredFormatExactly)
{
    ASSERT_TRUE(m_store.save(sampleDocument()));
    const QByteArray written = readBytes(m_store.fileURL());
    const QByteArray expected = readBytes(zunoTestData(QStringLiteral("/Models/zunocam-store-format.json")));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(written.toStdString(), expected.toStdString());

    // The same facts without the fixture: sorted keys, upper-case ids, UTC dates with whole seconds.
    EXPECT_TRUE(written.startsWith("{\n  \"camera\": {\n    \"autoFaceFraming\": true,"));
    // Top-level keys must appear in the order camera, overlayMode, scripts, teleprompter, that is,
    // alphabetically.
    const qsizetype camera = written.indexOf("\"camera\"");
    const qsizetype overlay = written.indexOf("\"overlayMode\"");
    const qsizetype scripts = written.indexOf("\"scripts\"");
    const qsizetype teleprompter = written.indexOf("\"teleprompter\"");
    EXPECT_TRUE(camera < overlay && overlay < scripts && scripts < teleprompter);
    EXPECT_LT(written.indexOf("\"vignetteIntensity\""), written.indexOf("\"warmthShift\""));
    // The id was given in lower case in sampleDocument and must be written in upper case.
    EXPECT_TRUE(written.contains("\"id\": \"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0FF\""));
    EXPECT_TRUE(written.contains("\"updatedAt\": \"2026-03-01T09:30:00Z\""));
    EXPECT_TRUE(written.contains("\"countdownSecondsBeforeStart\": 3,"));
}

TEST_F(CamScriptStoreTest, StoreCreatesItsFolderWithParents)
{
    const QString nested = m_dir.filePath(QStringLiteral("a/b/ZunoCam"));
    CamScriptStore store(nested);
    EXPECT_TRUE(QDir(nested).exists());
    // The file is always "zunocam-store.json" directly inside the given folder.
    EXPECT_EQ(store.fileURL(), nested + QStringLiteral("/zunocam-store.json"));

    // Removed behind the store's back, the folder comes back with the next save.
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("a"))).removeRecursively());
    EXPECT_TRUE(store.save(CamPersistedPayload()));
    EXPECT_TRUE(QFile::exists(store.fileURL()));
}

// A store made without a folder puts its file under XDG_DATA_HOME's ZunoCam folder and creates
// that folder at construction.
TEST(CamScriptStoreDefaultFolder, LivesInApplicationSupport)
{
    ZunoTestHome home;
    const CamScriptStore store;
    EXPECT_EQ(store.fileURL(),
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/ZunoCam/zunocam-store.json"));
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/ZunoCam")).exists());
}

TEST_F(CamScriptStoreTest, UnreadableDocumentIsMovedAsideAtLoad)
{
    // The id is not a UUID and there is no "updatedAt", so the whole document is rejected.
    const QByteArray broken = R"({"scripts": [{"id": "my only copy", "title": "Keynote"}]})";
    writeBytes(m_store.fileURL(), broken);
    EXPECT_EQ(m_store.load(), CamPersistedPayload());
    // After the load only the rescued copy is left: the original is moved, not copied.
    const QStringList files = entries();
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    const QString rescued = files.first();
    EXPECT_TRUE(rescued.startsWith(QStringLiteral("zunocam-store.corrupt-"))
        && rescued.endsWith(QStringLiteral(".json")));
    EXPECT_EQ(readBytes(m_dir.filePath(rescued)), broken);
    EXPECT_EQ(m_store.rescuedFileURL(), m_dir.filePath(rescued));
    ASSERT_EQ(m_messages.size(), 1u);
    // A rescue is reported as a warning, while failed saves further down are reported as errors.
    EXPECT_EQ(m_messages[0].level, CamScriptStore::MessageLevel::warn);
    EXPECT_TRUE(m_messages[0].text.contains(rescued));

    // The save that follows writes plainly: the rescue was told at load.
    const CamPersistedPayload document = sampleDocument();
    const CamScriptStore::SaveResult saved = m_store.save(document);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved.rescuedFileURL);
    EXPECT_EQ(m_store.load(), document);
    // The newly saved document plus the earlier rescue.
    EXPECT_EQ(entries().size(), 2);
    EXPECT_EQ(m_messages.size(), 1u);

    // A second broken file in the same second keeps the first rescue too.
    writeBytes(m_store.fileURL(), "not json");
    m_store.load();
    // A second rescue must get a name of its own and not overwrite the first.
    EXPECT_EQ(entries().filter(QStringLiteral(".corrupt-")).size(), 2);
    EXPECT_FALSE(QFile::exists(m_store.fileURL()));
}

TEST_F(CamScriptStoreTest, BytesAfterTheDocumentMakeItUnreadable)
{
    // The document as its JSON encoding spells it, with no trailing bytes.
    const QByteArray valid = QByteArray::fromStdString(nlohmann::json(sampleDocument()).dump(2));
    // As a save writes it: with the key every save of this build writes.
    nlohmann::json marked = sampleDocument();
    marked["mergingSaves"] = true;
    // What a save of sampleDocument is expected to write: the pretty-printed encoding with the
    // marker key added.
    const QByteArray saved = QByteArray::fromStdString(marked.dump(2));
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // In the NUL cases a reader that stopped at the first NUL would see a valid document, so each
    // must still be rejected.
    const std::vector<Case> cases = {
        { "{} NUL garbage", QByteArray("{}\0garbage", 10) },
        { "{} NUL", QByteArray("{}\0", 3) },
        { "a whole document, NUL, garbage", valid + '\0' + "garbage" },
        { "a second value", "{} {}" },
        { "a letter after the value", "{}x" },
        { "nesting 200 levels", R"({"extra":)" + QByteArray(200, '[') + QByteArray(200, ']') + "}" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(m_store.fileURL(), c.bytes);
        EXPECT_EQ(m_store.load(), CamPersistedPayload());
        ASSERT_TRUE(m_store.rescuedFileURL());
        EXPECT_EQ(readBytes(*m_store.rescuedFileURL()), c.bytes);
        // Each case also checks that the save after a rescue writes the expected bytes exactly.
        ASSERT_TRUE(m_store.save(sampleDocument()));
        EXPECT_EQ(readBytes(m_store.fileURL()), saved);
    }
    EXPECT_EQ(m_messages.size(), cases.size());

    // Whitespace after the value is no damage.
    const std::optional<QString> lastRescue = m_store.rescuedFileURL();
    writeBytes(m_store.fileURL(), valid + "\n \t\r\n");
    EXPECT_EQ(m_store.load(), sampleDocument());
    EXPECT_EQ(m_store.rescuedFileURL(), lastRescue);
    // A save after a clean load reports no rescue.
    EXPECT_FALSE(m_store.save(sampleDocument()).rescuedFileURL);
}

// One cap for the document, on load and on save: a file past it is set aside unread, and a save that
// would pass it fails in words and leaves the file on disk as it was.
TEST_F(CamScriptStoreTest, DocumentOverItsCapIsSetAsideAtLoad)
{
    const QByteArray valid = QByteArray::fromStdString(nlohmann::json(sampleDocument()).dump(2));
    const qsizetype cap = CamScriptStore::kMaxDocumentBytes;
    // Each ",0" adds two bytes and one value; the 16 repetitions held back leave room for the
    // inserted key. For example, with n repetitions the bomb is valid.size() + 13 + 2n bytes,
    // which comes to about the cap minus 20, yet holds about half the cap in values.
    QByteArray zeros = "[0" + QByteArray(",0").repeated((cap - valid.size()) / 2 - 16) + "]";
    QByteArray bomb = valid;
    // Inserting at 1 puts the key just after the opening brace, so the result stays valid JSON.
    bomb.insert(1, "\"extra\": " + zeros + ",");
    struct Case {
        const char *name;
        QByteArray bytes;
        QString words;
    };
    // The first case pads with spaces alone, so only its size can reject it; the third is not JSON
    // at all and is still rejected by size first.
    const std::vector<Case> cases = {
        { "a valid document one byte over the cap", valid + QByteArray(cap + 1 - valid.size(), ' '),
            QStringLiteral("larger than %1 bytes").arg(cap) },
        { "a value bomb within the cap", bomb,
            QStringLiteral("holds more than %1 values").arg(ZunoBoundedJson::maxValues(cap)) },
        { "junk far over the cap", QByteArray(2 * cap, '"'),
            QStringLiteral("larger than %1 bytes").arg(cap) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        writeBytes(m_store.fileURL(), c.bytes);
        EXPECT_EQ(m_store.load(), CamPersistedPayload());
        // Every over-cap file is moved away, not left in place.
        EXPECT_FALSE(QFile::exists(m_store.fileURL()));
        ASSERT_TRUE(m_store.rescuedFileURL());
        EXPECT_EQ(readBytes(*m_store.rescuedFileURL()), c.bytes);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_TRUE(m_messages[0].text.contains(c.words)) << m_messages[0].text.toStdString();
        ASSERT_TRUE(QFile::remove(*m_store.rescuedFileURL()));
    }
}

TEST_F(CamScriptStoreTest, SaveOverTheCapFailsInWordsAndKeepsTheFile)
{
    ASSERT_TRUE(m_store.save(sampleDocument()));
    // Holds the bytes of the last successful save; each failing case must leave exactly these on
    // disk.
    QByteArray before = readBytes(m_store.fileURL());
    // A script whose body brings the saved bytes, compact (the smallest a save writes), to the cap
    // plus `over`.
    const auto documentOver = [](qsizetype over) {
        // The body is cleared first so base measures everything but the body; each 'a' adds one
        // byte to the compact encoding, so the result is exactly the cap plus over.
        CamPersistedPayload payload = sampleDocument();
        payload.scripts[1].body.clear();
        const qsizetype base = qsizetype(nlohmann::json(payload).dump().size());
        payload.scripts[1].body = QString(CamScriptStore::kMaxDocumentBytes - base + over, QLatin1Char('a'));
        return payload;
    };
    struct Case {
        const char *name;
        qsizetype over;
        bool saved;
    };
    // "exactly the cap" must save, so a document of exactly kMaxDocumentBytes is within the cap.
    const std::vector<Case> cases = {
        { "exactly the cap", 0, true },
        { "one byte over the cap", 1, false },
        { "a script of twice the cap", CamScriptStore::kMaxDocumentBytes, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        const CamPersistedPayload document = documentOver(c.over);
        const CamScriptStore::SaveResult result = m_store.save(document);
        EXPECT_EQ(bool(result), c.saved);
        if (c.saved) {
            EXPECT_EQ(m_store.load(), document) << "what is saved is read back";
            EXPECT_FALSE(m_store.rescuedFileURL());
            // A successful case moves the baseline that later failing cases compare against.
            before = readBytes(m_store.fileURL());
            continue;
        }
        const QString words
            = QStringLiteral("is larger than %1 bytes").arg(CamScriptStore::kMaxDocumentBytes);
        EXPECT_TRUE(result.message.contains(words)) << result.message.toStdString();
        EXPECT_EQ(readBytes(m_store.fileURL()), before);
        // A save refused for size leaves no temporary file behind.
        EXPECT_EQ(entries(), QStringList { QStringLiteral("zunocam-store.json") });
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].level, CamScriptStore::MessageLevel::error);
        // The handler receives the same text the result carries.
        EXPECT_EQ(m_messages[0].text, result.message);
    }
}

// Whatever a load takes, a save of it unchanged writes: pretty-printed where that fits the cap, else
// compact (the file of any build reads both). A document that fits only as it is on disk, not as a save
// spells it, is set aside at the load rather than taken and never saved again.
TEST_F(CamScriptStoreTest, DocumentThatLoadsSavesBackUnchangedAtTheCap)
{
    const qsizetype cap = CamScriptStore::kMaxDocumentBytes;
    enum class Layout { compact, pretty };
    const auto dump = [](const nlohmann::json &document, Layout layout) {
        return QByteArray::fromStdString(layout == Layout::pretty ? document.dump(2) : document.dump());
    };
    // The sample document with a script body that brings it to `bytes` in `layout`, without `dropped`.
    const auto documentOf = [&](qsizetype bytes, Layout layout, const char *dropped) {
        CamPersistedPayload payload = sampleDocument();
        payload.scripts[1].body.clear();
        nlohmann::json document = payload;
        if (dropped)
            document.erase(dropped);
        const qsizetype base = dump(document, layout).size();
        payload.scripts[1].body = QString(bytes - base, QLatin1Char('a'));
        // Writes the body into the JSON as well, so the bytes on disk and the payload describe the
        // same document.
        document["scripts"][1]["body"] = payload.scripts[1].body.toStdString();
        return std::make_pair(payload, dump(document, layout));
    };
    struct Case {
        const char *name;
        Layout layout;
        qsizetype bytes;
        const char *dropped; // a key the file lacks, filled in with its default by the load
        bool loads;
    };
    const std::vector<Case> cases = {
        { "compact, one byte under the cap", Layout::compact, cap - 1, nullptr, true },
        { "compact, at the cap", Layout::compact, cap, nullptr, true },
        { "compact, one byte over the cap", Layout::compact, cap + 1, nullptr, false },
        { "pretty, one byte under the cap", Layout::pretty, cap - 1, nullptr, true },
        { "pretty, at the cap", Layout::pretty, cap, nullptr, true },
        { "pretty, one byte over the cap", Layout::pretty, cap + 1, nullptr, false },
        { "compact under the cap, over it with its defaults written", Layout::compact, cap - 1,
            "teleprompter", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        auto [document, bytes] = documentOf(c.bytes, c.layout, c.dropped);
        // Guards the sizing above: each case must sit exactly where its name says relative to the
        // cap.
        ASSERT_EQ(bytes.size(), c.bytes);
        // The load fills the missing teleprompter with its defaults, so the expected payload must
        // too.
        if (c.dropped)
            document.teleprompter = TeleprompterSettings();
        writeBytes(m_store.fileURL(), bytes);
        const CamPersistedPayload loaded = m_store.load();
        if (!c.loads) {
            EXPECT_EQ(loaded, CamPersistedPayload());
            EXPECT_FALSE(QFile::exists(m_store.fileURL())) << "set aside";
            ASSERT_TRUE(m_store.rescuedFileURL());
            EXPECT_EQ(readBytes(*m_store.rescuedFileURL()), bytes);
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_TRUE(m_messages[0].text.contains(QStringLiteral("larger than %1 bytes").arg(cap)))
                << m_messages[0].text.toStdString();
            ASSERT_TRUE(QFile::remove(*m_store.rescuedFileURL()));
            continue;
        }
        EXPECT_EQ(loaded, document);
        const CamScriptStore::SaveResult saved = m_store.save(loaded);
        EXPECT_TRUE(saved) << saved.message.toStdString();
        // Pretty where it fits, so a file that was pretty stays byte for byte what it was.
        const QByteArray pretty = dump(nlohmann::json(document), Layout::pretty);
        // A pretty-printed file that fits stays byte for byte as it was; a document too large
        // pretty-printed is saved compact.
        EXPECT_EQ(readBytes(m_store.fileURL()),
            pretty.size() <= cap ? pretty : dump(nlohmann::json(document), Layout::compact));
        EXPECT_EQ(m_store.load(), document) << "and reads back";
        EXPECT_TRUE(m_messages.empty());
    }
}

// Years of scripts: 4,665 of them, about 4 MiB as a save writes them. Reading them back encodes none
// of them again to see that a save fits; a file whose scripts are not its own is still encoded.
TEST_F(CamScriptStoreTest, ALargeDocumentLoadsWithoutEncodingItsScripts)
{
    CamPersistedPayload large = sampleDocument();
    large.scripts.clear();
    // 4,665 scripts with 150 five-byte words each make about 3.5 MB of bodies, enough to pass
    // three quarters of the cap as asserted below.
    for (int i = 0; i < 4665; ++i)
        large.scripts.emplace_back(QUuid::createUuid(), QStringLiteral("Script %1").arg(i),
            QStringLiteral("word ").repeated(150), utc(2026, 3, 1, 9, 30, 0).addSecs(i));
    ASSERT_TRUE(m_store.save(large));
    const QByteArray saved = readBytes(m_store.fileURL());
    ASSERT_GT(saved.size(), CamScriptStore::kMaxDocumentBytes * 3 / 4);
    // The samples are not in the file: what a save would add is not bounded by it.
    nlohmann::json scriptless = CamPersistedPayload();
    scriptless.erase("scripts");
    QByteArray padded = QByteArray::fromStdString(scriptless.dump(2));
    // Pads the file to three quarters of the cap, so the load must check that the samples it adds
    // still fit under the cap.
    padded.insert(1, "\"notes\": \"" + QByteArray(CamScriptStore::kMaxDocumentBytes * 3 / 4, 'n') + "\",");
    struct Case {
        const char *name;
        QByteArray bytes;
        CamPersistedPayload document;
        quint64 encodings;
    };
    const std::vector<Case> cases = {
        { "scripts of its own", saved, large, 0 },
        { "no scripts of its own", padded, CamPersistedPayload(), 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(m_store.fileURL(), c.bytes);
        // scriptEncodings is a running count, so only the difference made by this load is
        // compared.
        const quint64 before = CamModelsJson::scriptEncodings();
        EXPECT_EQ(m_store.load(), c.document);
        EXPECT_EQ(CamModelsJson::scriptEncodings() - before, c.encodings);
        EXPECT_FALSE(m_store.rescuedFileURL());
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CamScriptStoreTest, DocumentThatCannotBeEncodedIsReportedAndNotWritten)
{
    ASSERT_TRUE(m_store.save(sampleDocument()));
    const QByteArray before = readBytes(m_store.fileURL());

    CamPersistedPayload bad = sampleDocument();
    // NaN has no JSON spelling, so encoding fails, and the message must name the field.
    bad.teleprompter.panelOpacity = std::numeric_limits<double>::quiet_NaN();
    const CamScriptStore::SaveResult result = m_store.save(bad);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.message.contains(QStringLiteral("panelOpacity")));
    EXPECT_EQ(readBytes(m_store.fileURL()), before);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].level, CamScriptStore::MessageLevel::error);
}

namespace {

// Limits the size of files this process may write, as a full disk or quota would.
class FileSizeLimit {
public:
    // Only the soft limit changes, so the destructor can put it back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // SIGXFSZ is ignored so that writing past the limit makes the write fail instead of
        // killing the process.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores both the limit and the signal handler, so later saves and tests run unlimited.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved {};
    void (*m_savedHandler)(int) = nullptr;
};

} // namespace

TEST_F(CamScriptStoreTest, FailedWriteKeepsThePreviousDocumentAndIsReported)
{
    const CamPersistedPayload previous = sampleDocument();
    ASSERT_TRUE(m_store.save(previous));
    const QByteArray before = readBytes(m_store.fileURL());
    // The 256-byte limit below must be smaller than the document, so the next save can't be
    // written whole.
    ASSERT_GT(before.size(), 512);

    CamPersistedPayload next = sampleDocument();
    next.overlayMode = PresentationOverlayMode::arrowTool;
    CamScriptStore::SaveResult result;
    {
        // The block ends the limit before the checks, so the loads and the final save below run
        // unlimited.
        FileSizeLimit limit(256);
        result = m_store.save(next);
    }
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_EQ(readBytes(m_store.fileURL()), before);
    EXPECT_EQ(m_store.load(), previous);
    EXPECT_EQ(entries(), QStringList { QStringLiteral("zunocam-store.json") })
        << "no temporary file left behind";
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].level, CamScriptStore::MessageLevel::error);

    // With the limit gone the same document saves, so the failure left nothing that blocks later
    // saves.
    EXPECT_TRUE(m_store.save(next));
    EXPECT_EQ(m_store.load(), next);
}

TEST_F(CamScriptStoreTest, CrashInTheMiddleOfASaveKeepsThePreviousDocument)
{
    const CamPersistedPayload previous = sampleDocument();
    ASSERT_TRUE(m_store.save(previous));
    const QByteArray before = readBytes(m_store.fileURL());

    // The child process is killed by the kernel partway through writing the new document.
    const auto saveUntilKilled = [this] {
        // No core file for the expected kill.
        rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        // Puts back the default action of SIGXFSZ, which kills the process once it writes past the
        // limit.
        std::signal(SIGXFSZ, SIG_DFL);
        // 300 bytes is below the size of the encoded default document, so the child is killed
        // partway through writing it.
        rlimit limit { 300, RLIM_INFINITY };
        setrlimit(RLIMIT_FSIZE, &limit);
        m_store.save(CamPersistedPayload());
        // Reached only if the save finished without being killed, which would fail the kill
        // expectation.
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(saveUntilKilled(), ::testing::KilledBySignal(SIGXFSZ), "");

    // Whatever the child had written when it was killed, the document in place is still the
    // previous one.
    EXPECT_EQ(readBytes(m_store.fileURL()), before);
    EXPECT_EQ(m_store.load(), previous);
}

TEST(CamScriptStoreTemporaries, OpeningTheStoreRemovesSavesCutShortByAKill)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(CamScriptStore(dir.path()).save(CamPersistedPayload()));
    // Names in the pattern of a save's temporary files: the document's name plus a dot and six
    // characters.
    const QStringList left { QStringLiteral("zunocam-store.json.Ab12Cd"),
        QStringLiteral("zunocam-store.json.x9Y8z7") };
    for (const QString &name : left) {
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ \"scripts\": [");
    }
    CamScriptStore store(dir.path());
    // Constructing the store removed both leftovers and kept only the document.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("zunocam-store.json") });
    // The store still saves after that cleanup.
    EXPECT_TRUE(store.save(CamPersistedPayload()));
}

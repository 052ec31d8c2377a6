/*
 * Unit tests for `ZunoAppLogger` and `ZunoLogLevel` covering limit clamping, folder and file
 * naming, the exact JSON line format, the rotation threshold and generation shifting, secret
 * redaction, mirroring to the system log, failure reports on standard error, reading recent
 * entries, plain-text export, clearing, revealing and rolling back short writes. `ZunoInstalled`
 * fakes stand in for the system log and desktop services for the duration of a test.
 * `StandardErrorCapture` redirects file descriptor 2 into a temporary file so failure lines can be
 * counted. Entries built by `entry` have a fixed id and timestamp, so their encoded lines compare
 * exactly with decoded ones.
 */
#include "ZunoAppLogger.h"
#include "ZunoFileSizeLimit.h"
#include "ZunoLoggerFakes.h"
#include "ZunoNonRegularFile.h"
#include "ZunoPaths.h"
#include "ZunoTestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

ZunoAppLogger::VersionProvider fixedVersion(
    const QString &version = QStringLiteral("1.0.0"), const QString &build = QStringLiteral("100"))
{
    // The lambda captures its own copies of the strings, so it returns the same version and build
    // on every call.
    return [version, build] { return ZunoAppVersion { version, build }; };
}

QList<QByteArray> fileLines(const QString &path)
{
    QList<QByteArray> lines = readFile(path).split('\n');
    // Splitting "a\nb\n" yields a trailing empty piece, which is dropped so the count equals the
    // number of lines; an empty file gives 0.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A file of exactly `size` bytes that is not a log line, to tell generations apart.
QByteArray filler(qsizetype size, char c)
{
    return QByteArray(size, c);
}

ZunoLogEntry entry(
    ZunoLogLevel level, const QString &message, const QString &category = QStringLiteral("camera"))
{
    // Fixed id and timestamp make `entry(...)` compare equal to what `recentEntries` decodes from
    // its encoded line.
    return { QStringLiteral("8C1F7B0E-2D44-4E3A-9C55-0D1A2B3C4D5E"),
        QStringLiteral("2026-03-01T09:15:02.417Z"), level, category, message, QStringLiteral("1.0.0"),
        QStringLiteral("100") };
}

// Captures what the process writes to file descriptor 2 while alive.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        // Flushes stdio first so text already buffered for stderr is not written into the capture.
        std::fflush(stderr);
        // Keeps a duplicate of the original descriptor 2 so `restore` can put it back.
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    QByteArray text()
    {
        // Restores before reading, which flushes pending stderr text into the temporary file and
        // stops further capture. The `m_saved` guard makes a second restore from the destructor do
        // nothing.
        restore();
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[4096];
        while (const size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            bytes.append(buffer, qsizetype(n));
        return bytes;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        // Flushes stdio so text buffered while redirected reaches the temporary file before
        // descriptor 2 is switched back.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    int m_saved = -1;
    FILE *m_file = nullptr;
};

} // namespace

// One clamping case: the limits passed to the constructor and the values the logger must report
// back.
struct LimitCase {
    const char *name;
    std::uint64_t maxFileBytes;
    std::int64_t maxRotatedFiles;
    std::uint64_t expectedBytes;
    std::int64_t expectedFiles;
};

// Makes gtest print the case name rather than the raw bytes of the struct.
void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

class ZunoAppLoggerLimits : public ::testing::TestWithParam<LimitCase> { };

TEST_P(ZunoAppLoggerLimits, AreRaisedToTheirMinimum)
{
    const LimitCase &c = GetParam();
    // A folder that does not exist is fine here, because construction touches no file.
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), QStringLiteral("/nonexistent/logs"), c.maxFileBytes,
        c.maxRotatedFiles, fixedVersion());
    EXPECT_EQ(logger.maxFileBytes(), c.expectedBytes);
    EXPECT_EQ(logger.maxRotatedFiles(), c.expectedFiles);
}

// The logger raises file size to at least 4096 bytes and generations to at least 1; for example,
// "one" passes 1 and -3 and gets 4096 and 1. Larger values are kept as given.
INSTANTIATE_TEST_SUITE_P(, ZunoAppLoggerLimits,
    ::testing::Values(LimitCase { "zero", 0, 0, 4096, 1 }, LimitCase { "one", 1, -3, 4096, 1 },
        LimitCase { "atMinimum", 4096, 1, 4096, 1 }, LimitCase { "aboveMinimum", 4097, 2, 4097, 2 },
        LimitCase { "registrySize", 2'097'152, 5, 2'097'152, 5 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ZunoAppLogger, NameWithSpaceAndCapitalsKeepsFolderAndLowersFile)
{
    // The one-argument constructor places its folder under `ZunoPaths::applicationSupport()`,
    // resolved within this test home.
    ZunoTestHome home;
    ZunoAppLogger logger(QStringLiteral("My App"));
    const QString folder = ZunoPaths::applicationSupport() + "/Quarnwell/My App/logs";
    EXPECT_EQ(logger.appName(), "My App");
    EXPECT_EQ(logger.logDirectoryPath(), folder);
    // The folder keeps "My App" as written, while the file name and subsystem are lowercased with
    // the space turned into a hyphen.
    EXPECT_EQ(logger.currentLogFilePath(), folder + "/my-app.log");
    EXPECT_EQ(logger.systemLogSubsystem(), "com.quarnwell.my-app");
    EXPECT_EQ(logger.maxFileBytes(), 2'097'152u);
    EXPECT_EQ(logger.maxRotatedFiles(), 5);
    // The folder and file appear only at the first write, as the lines that follow check.
    EXPECT_FALSE(QFileInfo::exists(folder)) << "construction touches no file";

    logger.info(QStringLiteral("first"), QStringLiteral("lifecycle"));
    ASSERT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { "my-app.log" });
    EXPECT_EQ(fileLines(logger.currentLogFilePath()).size(), 1);
}

TEST(ZunoAppLogger, WritesOneSortedJsonLinePerEntry)
{
    QTemporaryDir dir;
    // A size of 0 is raised to 4096, as the limit cases show.
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 0, 5, fixedVersion("2.1.0", "7"));
    // One message covers JSON escaping (newline, quote, backslash, slash, tab, control character),
    // non-ASCII text, an emoji and a `password=` value, so escaping and redaction are checked
    // together.
    const QString message = QStringLiteral("line one\nsaid \"hi\" at C:\\tmp/a\tb\x01 ğüş 🎥 password=x");
    logger.warn(message, QStringLiteral("camera/usb"));

    const QList<QByteArray> lines = fileLines(logger.currentLogFilePath());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(readFile(logger.currentLogFilePath()).endsWith("}\n"));
    // The keys must appear in sorted order, the slash in the category is escaped as `\/`, the id
    // is an uppercase UUID, and the timestamp is UTC with milliseconds.
    static const QRegularExpression shape(QString::fromUtf8(
        R"re(^\{"build":"7","category":"camera\\/usb","id":"([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})",)re"
        R"re("level":"warn","message":"(.*)","timestamp":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)","version":"2\.1\.0"\}$)re"));
    const QRegularExpressionMatch match = shape.match(QString::fromUtf8(lines.first()));
    ASSERT_TRUE(match.hasMatch()) << lines.first().constData();
    EXPECT_EQ(match.captured(2),
        QString::fromUtf8(R"(line one\nsaid \"hi\" at C:\\tmp\/a\tb\u0001 ğüş 🎥 password=[REDACTED])"));

    const QList<ZunoLogEntry> entries = logger.recentEntries(10, ZunoLogLevel::debug);
    ASSERT_EQ(entries.size(), 1);
    // What is stored and read back is the redacted message, not the original one.
    EXPECT_EQ(entries.first().message, ZunoAppLogger::redactSecrets(message));
    EXPECT_EQ(entries.first().category, "camera/usb");
    EXPECT_EQ(entries.first().id, match.captured(1));
    EXPECT_EQ(entries.first().timestamp, match.captured(3));
    EXPECT_EQ(entries.first().level, ZunoLogLevel::warn);
    EXPECT_EQ(entries.first().version, "2.1.0");
    EXPECT_EQ(entries.first().build, "7");
}

TEST(ZunoAppLogger, BrokenTextStillWritesReadableUtf8)
{
    // A lone surrogate must not make the whole file unreadable for the logs view.
    QTemporaryDir dir;
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 0, 5, fixedVersion());
    logger.info(QStringLiteral("before"), QStringLiteral("camera"));
    // 0xD83C is a high surrogate with no low surrogate after it.
    logger.info(QStringLiteral("half ") + QChar(0xD83C) + QStringLiteral(" pair"), QStringLiteral("camera"));
    logger.info(QStringLiteral("after"), QStringLiteral("camera"));
    const auto entries = logger.recentEntries(10, ZunoLogLevel::debug);
    ASSERT_EQ(entries.size(), 3);
    // Only the text around the surrogate is checked; the test fixes nothing about what stands in
    // its place.
    EXPECT_TRUE(entries[1].message.startsWith("half "));
    EXPECT_TRUE(entries[1].message.endsWith(" pair"));
}

TEST(ZunoAppLogger, AsksTheVersionProviderAtEveryLine)
{
    QTemporaryDir dir;
    int calls = 0;
    // Each call returns a different version and build, which shows the provider is called once per
    // line.
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 0, 5, [&calls] {
        ++calls;
        return ZunoAppVersion { QStringLiteral("1.0.%1").arg(calls), QString::number(100 + calls) };
    });
    logger.debug(QStringLiteral("a"), QStringLiteral("x"));
    logger.error(QStringLiteral("b"), QStringLiteral("x"));
    EXPECT_EQ(calls, 2);
    const auto entries = logger.recentEntries(5, ZunoLogLevel::debug);
    ASSERT_EQ(entries.size(), 2);
    // `recentEntries` returns the newest entry first, so the second call's "1.0.2#102" comes
    // first.
    EXPECT_EQ(entries[0].version + "#" + entries[0].build, "1.0.2#102");
    EXPECT_EQ(entries[1].version + "#" + entries[1].build, "1.0.1#101");
}

struct RotationBoundaryCase {
    const char *name;
    qsizetype existingBytes;
    bool rotates;
};

void PrintTo(const RotationBoundaryCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

class ZunoAppLoggerRotationBoundary : public ::testing::TestWithParam<RotationBoundaryCase> { };

TEST_P(ZunoAppLoggerRotationBoundary, RotatesFromExactlyTheLimit)
{
    const RotationBoundaryCase &c = GetParam();
    QTemporaryDir dir;
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 5000, 5, fixedVersion());
    // The filler is placed before the first log call, so the logger meets an existing file of
    // exactly `existingBytes` bytes.
    ASSERT_TRUE(writeFile(logger.currentLogFilePath(), filler(c.existingBytes, 'x')));
    logger.info(QStringLiteral("next"), QStringLiteral("camera"));

    const QString first = logger.currentLogFilePath() + ".1";
    // Rotation happens once the size reaches the limit: the old content moves to .1 unchanged, and
    // the new line is alone in the current file.
    if (c.rotates) {
        EXPECT_EQ(readFile(first), filler(c.existingBytes, 'x'));
        EXPECT_EQ(fileLines(logger.currentLogFilePath()).size(), 1);
    } else {
        EXPECT_FALSE(QFileInfo::exists(first));
        // Below the limit, the new line is appended directly after the filler, with no separator
        // added.
        EXPECT_TRUE(readFile(logger.currentLogFilePath()).startsWith(filler(c.existingBytes, 'x') + "{"));
    }
}

// 4999, 5000 and 6000 bytes against a limit of 5000 pin down that the comparison is "at least the
// limit".
INSTANTIATE_TEST_SUITE_P(, ZunoAppLoggerRotationBoundary,
    ::testing::Values(RotationBoundaryCase { "oneByteBelow", 4999, false },
        RotationBoundaryCase { "exactlyAtLimit", 5000, true },
        RotationBoundaryCase { "aboveLimit", 6000, true }),
    [](const auto &info) { return std::string(info.param.name); });

struct GenerationCase {
    const char *name;
    std::int64_t maxRotatedFiles;
    QList<int> existing; // generations present before the write, each holding "g<i>"
    QList<std::pair<int, QByteArray>> expected; // generation -> content after the write
    // Generations that must not exist after the write.
    QList<int> absent;
};

void PrintTo(const GenerationCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

class ZunoAppLoggerGenerations : public ::testing::TestWithParam<GenerationCase> { };

TEST_P(ZunoAppLoggerGenerations, ShiftWhenTheCurrentFileIsFull)
{
    const GenerationCase &c = GetParam();
    QTemporaryDir dir;
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 4096, c.maxRotatedFiles, fixedVersion());
    const QString current = logger.currentLogFilePath();
    // A current file of exactly 4096 bytes is full, so the next line triggers a rotation.
    ASSERT_TRUE(writeFile(current, filler(4096, 'c')));
    for (int i : c.existing)
        ASSERT_TRUE(writeFile(current + "." + QString::number(i), "g" + QByteArray::number(i)));

    logger.info(QStringLiteral("new line"), QStringLiteral("camera"));

    const QList<ZunoLogEntry> entries = logger.recentEntries(10, ZunoLogLevel::debug);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().message, "new line");
    EXPECT_EQ(fileLines(current).size(), 1);
    // In every case, .1 receives the whole of the former current file.
    EXPECT_EQ(readFile(current + ".1"), filler(4096, 'c'));
    for (const auto &[generation, content] : c.expected)
        EXPECT_EQ(readFile(current + "." + QString::number(generation)), content)
            << "generation " << generation;
    for (int generation : c.absent)
        EXPECT_FALSE(QFileInfo::exists(current + "." + QString::number(generation)))
            << "generation " << generation;
}

INSTANTIATE_TEST_SUITE_P(, ZunoAppLoggerGenerations,
    ::testing::Values(GenerationCase { "allFivePresent", 5, { 1, 2, 3, 4, 5 },
                          { { 2, "g1" }, { 3, "g2" }, { 4, "g3" }, { 5, "g4" } }, { 6 } },
        GenerationCase { "singleGeneration", 1, { 1 }, {}, { 2 } },
        GenerationCase { "secondMissing", 5, { 1, 3 }, { { 2, "g1" }, { 4, "g3" } }, { 3, 5 } },
        GenerationCase { "noneYet", 5, {}, {}, { 2 } }),
    [](const auto &info) { return std::string(info.param.name); });

struct RedactionCase {
    const char *name;
    const char *input;
    const char *expected;
};

void PrintTo(const RedactionCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

class ZunoAppLoggerRedaction : public ::testing::TestWithParam<RedactionCase> { };

TEST_P(ZunoAppLoggerRedaction, HidesSecrets)
{
    const RedactionCase &c = GetParam();
    EXPECT_EQ(ZunoAppLogger::redactSecrets(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
}

// A bare "Bearer" needs whitespace and at least 8 credential characters, while under a secret's
// name any length goes. The scheme word matches in any case. Credentials may contain `.`, `_` and
// `-`. `sk-` keys need 10 characters and no word character before them. The `AIza` prefix is
// case-sensitive. Names match inside longer words. Values stop at a comma, semicolon, apostrophe
// or quote, and a Bearer match takes the `sk-` text with it.
INSTANTIATE_TEST_SUITE_P(, ZunoAppLoggerRedaction,
    ::testing::Values(
        RedactionCase { "bearerSevenCharactersStay", "sent Bearer abcdefg", "sent Bearer abcdefg" },
        // Under a secret's name the credential goes whatever its length; the scheme's word stays.
        RedactionCase { "authorizationCredentialOfSevenCharactersGoes", "Authorization: Bearer abcdefg",
            "Authorization: Bearer [REDACTED]" },
        RedactionCase {
            "bearerEightCharactersGo", "Authorization: Bearer abcdefgh", "Authorization: Bearer [REDACTED]" },
        RedactionCase { "bearerAnyCaseAndWhitespace", "BEARER\t\tab.cd_ef-gh!", "BEARER\t\t[REDACTED]!" },
        RedactionCase { "bearerWithoutWhitespace", "Bearerabcdefghij", "Bearerabcdefghij" },
        RedactionCase { "openAiKey", "key sk-abcdefghij end", "key [REDACTED_KEY] end" },
        RedactionCase { "openAiKeyTooShort", "key sk-abcdefghi end", "key sk-abcdefghi end" },
        RedactionCase { "openAiKeyInsideWord", "xsk-abcdefghijkl", "xsk-abcdefghijkl" },
        RedactionCase { "openAiKeyTrailingHyphen", "(sk-abcdefghij-)", "([REDACTED_KEY]-)" },
        RedactionCase { "googleKey", "AIzaSyA1234567890abcdef tail", "[REDACTED_KEY] tail" },
        RedactionCase { "googleKeyWrongCase", "aizaSyA1234567890abcdef", "aizaSyA1234567890abcdef" },
        RedactionCase {
            "passwordBeforeComma", "password=hunter2, user=bob", "password=[REDACTED], user=bob" },
        RedactionCase { "apiKeySpacedColon", "API_KEY : abc123;next", "API_KEY : [REDACTED];next" },
        RedactionCase { "apiKeyHyphen", "api-key=abc", "api-key=[REDACTED]" },
        RedactionCase { "nameInsideLongerWord", "accesstoken=xyz mytoken:abc",
            "accesstoken=[REDACTED] mytoken:[REDACTED]" },
        RedactionCase { "quotedValueGoes", "token = \"abc\"", "token = \"[REDACTED]\"" },
        RedactionCase { "valueEndsAtApostrophe", "secret=ab'cd", "secret=[REDACTED]'cd" },
        RedactionCase {
            "schemeAndCredentialUnderAName", "token=Bearer abcdefgh12", "token=Bearer [REDACTED]" },
        RedactionCase { "bearerSwallowsKey", "Bearer sk-abcdefghijkl", "Bearer [REDACTED]" },
        RedactionCase { "nothingSecret", "camera started: 1280x720 ✓", "camera started: 1280x720 ✓" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ZunoAppLogger, RedactsTheMessageOnlyInFileAndMirror)
{
    QTemporaryDir dir;
    ZunoInstalled<ZunoSystemLog, ZunoCapturedSystemLog> systemLog;
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 0, 5, fixedVersion());
    // The category contains "token=abc" but is stored and mirrored as given; only the message is
    // redacted.
    logger.info(QStringLiteral("Bearer abcdefgh"), QStringLiteral("token=abc"));

    const auto entries = logger.recentEntries(1, ZunoLogLevel::debug);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().message, "Bearer [REDACTED]");
    EXPECT_EQ(entries.first().category, "token=abc");
    const auto records = systemLog.fake->records();
    ASSERT_EQ(records.size(), 1);
    // The mirror writes "[category] message" using the already redacted message.
    EXPECT_EQ(records.first().message, "[token=abc] Bearer [REDACTED]");
}

TEST(ZunoAppLogger, MirrorsEveryLevelToTheSystemLog)
{
    QTemporaryDir dir;
    ZunoInstalled<ZunoSystemLog, ZunoCapturedSystemLog> systemLog;
    ZunoAppLogger logger(QStringLiteral("Zuno Cam"), dir.path(), 0, 5, fixedVersion());
    logger.debug(QStringLiteral("d"), QStringLiteral("camera"));
    logger.info(QStringLiteral("i"), QStringLiteral("remote"));
    logger.warn(QStringLiteral("w"), QStringLiteral("recorder"));
    logger.error(QStringLiteral("e"), QStringLiteral("portrait"));

    using Type = ZunoSystemLog::Type;
    // Warn is mirrored as the error type; debug, info and error keep their matching types.
    const QList<std::pair<Type, QString>> expected { { Type::debug, "[camera] d" },
        { Type::info, "[remote] i" }, { Type::error, "[recorder] w" }, { Type::error, "[portrait] e" } };
    const auto records = systemLog.fake->records();
    ASSERT_EQ(records.size(), expected.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        // "Zuno Cam" becomes the subsystem "com.quarnwell.zuno-cam", and every record uses the
        // category "runtime".
        EXPECT_EQ(records[i].subsystem, "com.quarnwell.zuno-cam");
        EXPECT_EQ(records[i].category, "runtime");
        EXPECT_EQ(records[i].type, expected[i].first);
        EXPECT_EQ(records[i].message, expected[i].second);
    }
}

TEST(ZunoAppLogger, FailedWriteDropsTheEntryWithOneStandardErrorLine)
{
    QTemporaryDir dir;
    // A regular file named "occupied" makes the folder "occupied/logs" impossible to create.
    ASSERT_TRUE(writeFile(dir.filePath("occupied"), "a file where a folder should be"));
    ZunoInstalled<ZunoSystemLog, ZunoCapturedSystemLog> systemLog;

    struct Case {
        const char *name;
        QString folder;
    };
    // A folder sitting at the log file's own path makes opening the file fail while the folder
    // itself exists.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("taken/zuno-cam.log")));
    for (const Case &c : { Case { "folderCannotBeCreated", dir.filePath("occupied/logs") },
             Case { "fileCannotBeOpened", dir.filePath("taken") } }) {
        SCOPED_TRACE(c.name);
        ZunoAppLogger logger(QStringLiteral("Zuno Cam"), c.folder, 1 << 20, 5, fixedVersion());
        // The capture starts after construction, so only the output of the failed write is
        // counted.
        StandardErrorCapture capture;
        logger.error(QStringLiteral("lost"), QStringLiteral("camera"));
        const QByteArray text = capture.text();
        EXPECT_TRUE(text.startsWith("[ZunoAppLogger:Zuno Cam] write failed: ")) << text.constData();
        EXPECT_TRUE(text.endsWith('\n'));
        // Exactly one line: the prefix with the app name, "write failed: " and a non-empty reason.
        EXPECT_EQ(text.count('\n'), 1);
        EXPECT_GT(text.size(), qsizetype(strlen("[ZunoAppLogger:Zuno Cam] write failed: \n")));
        // The lost entry is dropped, not kept back for later.
        EXPECT_TRUE(logger.recentEntries(5, ZunoLogLevel::debug).isEmpty());
    }
    // One record per case shows that the entry still reaches the system log even when the file
    // write fails.
    EXPECT_EQ(systemLog.fake->records().size(), 2) << "the mirror is written before the file";
}

// A file in the log's place that is no regular file stays so: its failure is told once, not for every
// entry, and again only after a write has succeeded in between.
TEST(ZunoAppLogger, AFailureThatStaysIsToldOnce)
{
    ZunoInstalled<ZunoSystemLog, ZunoCapturedSystemLog> systemLog;
    for (const ZunoNonRegularFile kind : { ZunoNonRegularFile::fifo, ZunoNonRegularFile::folder,
             ZunoNonRegularFile::linkToFifo, ZunoNonRegularFile::device }) {
        SCOPED_TRACE(zunoNonRegularFileName(kind));
        QTemporaryDir dir;
        ZunoAppLogger logger(QStringLiteral("Zuno Cam"), dir.path(), 1 << 20, 5, fixedVersion());
        const QString path = logger.currentLogFilePath();
        // Puts the non-regular file where the log file belongs, before anything has been written.
        zunoPlaceNonRegularFile(kind, path, 0);
        const auto failuresOf = [&](int entries) {
            StandardErrorCapture capture;
            for (int i = 0; i < entries; ++i)
                logger.info(QStringLiteral("entry %1").arg(i), QStringLiteral("camera"));
            return capture.text().count("write failed");
        };
        // The first batch reports the failure once; the second batch, with the same failure still
        // there, reports nothing.
        EXPECT_EQ(failuresOf(5), 1);
        EXPECT_EQ(failuresOf(5), 0);

        // Once the log can be written again, a new failure is told again.
        ASSERT_TRUE(QFile::remove(path) || QDir(path).removeRecursively());
        // This write succeeds and creates a regular log file, which re-arms the report.
        EXPECT_EQ(failuresOf(1), 0);
        ASSERT_TRUE(QFile::remove(path));
        // The link kind is placed again as a plain fifo; the other kinds are placed as they were.
        zunoPlaceNonRegularFile(
            kind == ZunoNonRegularFile::linkToFifo ? ZunoNonRegularFile::fifo : kind, path, 0);
        // The failure is reported again, once, for three entries.
        EXPECT_EQ(failuresOf(3), 1);
    }
}

TEST(ZunoAppLogger, RecentEntriesSkipGarbageAndLowerLevels)
{
    QTemporaryDir dir;
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 0, 5, fixedVersion());
    QByteArray content;
    content += entry(ZunoLogLevel::error, "old error").encoded() + "\n";
    content += entry(ZunoLogLevel::debug, "debug").encoded() + "\n";
    content += entry(ZunoLogLevel::info, "info").encoded() + "\n";
    // After the three valid entries come a garbage line, an empty line, an unknown level
    // ("fatal"), a numeric build and a missing build; all of these must be skipped.
    content += "garbage {\n\n";
    content
        += R"({"build":"1","category":"c","id":"x","level":"fatal","message":"m","timestamp":"t","version":"v"})"
           "\n";
    content
        += R"({"build":1,"category":"c","id":"x","level":"info","message":"m","timestamp":"t","version":"v"})"
           "\n";
    content += R"({"category":"c","id":"x","level":"info","message":"m","timestamp":"t","version":"v"})"
               "\n";
    content += entry(ZunoLogLevel::warn, "warn").encoded() + "\n";
    content += entry(ZunoLogLevel::error, "error").encoded() + "\n";
    ASSERT_TRUE(writeFile(logger.currentLogFilePath(), content));

    QStringList messages;
    for (const ZunoLogEntry &e : logger.recentEntries(3, ZunoLogLevel::info))
        messages << e.message;
    // Newest first and limited to 3 at info or above: debug and invalid lines are skipped, and
    // "old error" falls beyond the count.
    EXPECT_EQ(messages, QStringList({ "error", "warn", "info" }));
    EXPECT_EQ(logger.recentEntries(1, ZunoLogLevel::debug).first(), entry(ZunoLogLevel::error, "error"));
    // Five lines are valid in total, and two of them are at error level.
    EXPECT_EQ(logger.recentEntries(100, ZunoLogLevel::debug).size(), 5);
    EXPECT_EQ(logger.recentEntries(100, ZunoLogLevel::error).size(), 2);
}

TEST(ZunoAppLogger, RecentEntriesReadOnlyAReadableCurrentFile)
{
    QTemporaryDir dir;
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 0, 5, fixedVersion());
    const QByteArray line = entry(ZunoLogLevel::info, "kept in a generation").encoded() + "\n";
    ASSERT_TRUE(writeFile(logger.currentLogFilePath() + ".1", line));
    // Only the current file is read; a line sitting in .1 alone gives nothing.
    EXPECT_TRUE(logger.recentEntries(10, ZunoLogLevel::debug).isEmpty()) << "generations are never read";

    // A torn write leaves one line that is not UTF-8; only that line is lost.
    ZunoLogEntry torn = entry(ZunoLogLevel::warn, "torn");
    QByteArray tornLine = torn.encoded();
    // 0xFF can never appear in valid UTF-8, so this line fails to decode.
    tornLine.replace("torn", "to\xffrn");
    const QByteArray newer = entry(ZunoLogLevel::error, "after the tear").encoded() + "\n";
    ASSERT_TRUE(writeFile(logger.currentLogFilePath(), line + tornLine + "\n" + newer));
    QStringList messages;
    for (const ZunoLogEntry &e : logger.recentEntries(10, ZunoLogLevel::debug))
        messages << e.message;
    // Only the torn line is lost; the valid lines on either side of it are still read.
    EXPECT_EQ(messages, QStringList({ "after the tear", "kept in a generation" }));
    // Two exported entries are joined by one line feed, with no trailing one.
    EXPECT_EQ(logger.exportPlainText(10, ZunoLogLevel::debug).count(QLatin1Char('\n')), 1);

    ASSERT_TRUE(writeFile(logger.currentLogFilePath(), ""));
    EXPECT_TRUE(logger.recentEntries(10, ZunoLogLevel::debug).isEmpty());
}

TEST(ZunoAppLogger, ExportsPlainTextOldestFirst)
{
    QTemporaryDir dir;
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 0, 5, fixedVersion());
    // With no log file, the export is an empty string.
    EXPECT_EQ(logger.exportPlainText(250, ZunoLogLevel::debug), "");

    ZunoLogEntry second = entry(ZunoLogLevel::error, "disk full", "recorder");
    second.timestamp = "2026-03-01T09:15:03.000Z";
    ASSERT_TRUE(writeFile(logger.currentLogFilePath(),
        entry(ZunoLogLevel::info, "camera started").encoded() + "\n" + second.encoded() + "\n"));
    // Each line reads "[timestamp] [LABEL] [v<version>#<build>] [category] message"; a count of 1
    // keeps only the newest entry.
    EXPECT_EQ(logger.exportPlainText(1, ZunoLogLevel::debug),
        "[2026-03-01T09:15:03.000Z] [ERROR] [v1.0.0#100] [recorder] disk full");
    // Entries are listed oldest first, the reverse of `recentEntries`.
    EXPECT_EQ(logger.exportPlainText(250, ZunoLogLevel::debug),
        "[2026-03-01T09:15:02.417Z] [INFO] [v1.0.0#100] [camera] camera started\n"
        "[2026-03-01T09:15:03.000Z] [ERROR] [v1.0.0#100] [recorder] disk full");
}

TEST(ZunoAppLogger, ClearDeletesEveryGenerationAndKeepsTheFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("logs");
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), folder, 0, 3, fixedVersion());
    // Clearing before any write neither creates the folder nor fails on it.
    logger.clear();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing written, nothing touched";

    logger.info(QStringLiteral("a"), QStringLiteral("camera"));
    for (int i : { 1, 3, 4 })
        ASSERT_TRUE(writeFile(logger.currentLogFilePath() + "." + QString::number(i), "old"));
    EXPECT_TRUE(logger.clear());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // `clear` deletes the current file and .1 through .maxRotatedFiles, but keeps the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { "zunocam.log.4" })
        << "beyond the limit stays";

    // A generation that cannot be deleted (root deletes any file, so a non-empty folder stands in).
    logger.info(QStringLiteral("b"), QStringLiteral("camera"));
    // A non-empty folder at .2 cannot be removed like a file, so `clear` reports false.
    ASSERT_TRUE(QDir(folder).mkpath("zunocam.log.2/inside"));
    EXPECT_FALSE(logger.clear());
    // One failure does not stop the other deletions.
    EXPECT_FALSE(QFileInfo::exists(logger.currentLogFilePath())) << "the others are still deleted";
}

TEST(ZunoAppLogger, RevealShowsTheFileOrElseTheFolder)
{
    QTemporaryDir dir;
    ZunoInstalled<ZunoDesktopServices, ZunoRecordingDesktop> desktop;
    const QString folder = dir.filePath("nested/logs");
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), folder, 0, 5, fixedVersion());

    // With no log file yet, reveal creates the folder and opens it instead of revealing a file.
    logger.revealInFinder();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(desktop.fake->opened, QList<QUrl> { QUrl::fromLocalFile(folder) });
    EXPECT_TRUE(desktop.fake->revealed.isEmpty());

    logger.info(QStringLiteral("a"), QStringLiteral("camera"));
    logger.revealInFinder();
    // Once the file exists, it is revealed, and no second open happens.
    EXPECT_EQ(desktop.fake->revealed, QStringList { logger.currentLogFilePath() });
    EXPECT_EQ(desktop.fake->opened.size(), 1);
}

TEST(ZunoLogLevel, RawValuesLabelsAndOrder)
{
    const QList<std::tuple<ZunoLogLevel, QString, QString>> table { { ZunoLogLevel::debug, "debug", "DEBUG" },
        { ZunoLogLevel::info, "info", "INFO" }, { ZunoLogLevel::warn, "warn", "WARN" },
        { ZunoLogLevel::error, "error", "ERROR" } };
    // `allCases` lists exactly these four levels, in ascending order.
    ASSERT_EQ(qsizetype(ZunoLogLevels::allCases.size()), table.size());
    for (qsizetype i = 0; i < table.size(); ++i) {
        const auto &[level, raw, text] = table[i];
        EXPECT_EQ(ZunoLogLevels::allCases[size_t(i)], level);
        EXPECT_EQ(rawValue(level), raw);
        EXPECT_EQ(label(level), text);
        EXPECT_EQ(ZunoLogLevels::fromRawValue(raw), level);
        if (i > 0) {
            EXPECT_LT(std::get<0>(table[i - 1]), level);
        }
    }
    // `fromRawValue` accepts only the exact lowercase raw names.
    for (const char *unknown : { "Debug", "WARN", "warning", "fatal", "" })
        EXPECT_FALSE(ZunoLogLevels::fromRawValue(unknown)) << unknown;
}

// A full disk stands in as a file-size limit: the line that does not fit is written in part.
TEST(ZunoAppLogger, ShortWriteIsCutBackAndTheNextLineStandsAlone)
{
    QTemporaryDir dir;
    ZunoAppLogger logger(QStringLiteral("Zuno Cam"), dir.path(), 1 << 20, 5, fixedVersion());
    logger.info(QStringLiteral("before"), QStringLiteral("camera"));
    const QString file = dir.filePath(QStringLiteral("zuno-cam.log"));
    const qint64 size = QFileInfo(file).size();
    {
        // Caps the file at 40 bytes past its current size within this scope, so the long line can
        // be written only in part.
        ZunoFileSizeLimit limit(size + 40);
        ASSERT_TRUE(limit.isActive());
        StandardErrorCapture capture;
        logger.info(
            QStringLiteral("does not fit %1").arg(QString(200, QLatin1Char('x'))), QStringLiteral("camera"));
        EXPECT_TRUE(capture.text().contains("write failed")) << "the failure is not silent";
    }
    // After the failed write, the logger cuts the file back to its size before the partial line.
    EXPECT_EQ(QFileInfo(file).size(), size) << "the half line is cut back";
    logger.info(QStringLiteral("after"), QStringLiteral("camera"));

    const QList<QByteArray> lines = fileLines(file);
    // Both remaining lines decode, so "after" starts on a line of its own rather than joining a
    // fragment.
    ASSERT_EQ(lines.size(), 2);
    for (const QByteArray &line : lines)
        EXPECT_TRUE(ZunoLogEntry::decoded(line).has_value()) << line.constData();
    EXPECT_EQ(ZunoLogEntry::decoded(lines.last())->message, QStringLiteral("after"));
}

/*
 * Checks that concurrent writers lose no line, split no line and keep each writer's own order,
 * whether they are threads in one process or child processes that rerun this same test binary.
 * `collect` rebuilds the full history by reading rotated generations from oldest to newest and
 * then the current file, and it also checks that each rotated file was cut at the right size.
 * `expectEveryLineOnceInOrder` decodes every line and checks each writer's sequence numbers one
 * after another. The process test passes each child's role through environment variables and a
 * gtest filter, waits for all of them, and then reads the shared folder through a fresh logger
 * with the same name.
 */
#include "ZunoAppLogger.h"
#include "ZunoLoggerFakes.h"
#include "ZunoTestTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace {

ZunoAppVersion testVersion()
{
    return { QStringLiteral("1.0.0"), QStringLiteral("100") };
}

// "w<writer> n<sequence>" followed by padding, so lines are long enough to rotate often.
QString writerMessage(int writer, int sequence)
{
    // The prefix plus 80 dots makes each encoded line roughly 200 bytes, so a 4096-byte file fills
    // after about 20 lines.
    return QStringLiteral("w%1 n%2 ").arg(writer).arg(sequence) + QString(80, QLatin1Char('.'));
}

struct CollectedLines {
    QList<QByteArray> lines; // oldest first, across generations
    QStringList problems;
};

// Reads the generations from the oldest to the current file, checking each rotated file's size.
CollectedLines collect(const ZunoAppLogger &logger)
{
    CollectedLines result;
    QStringList files;
    // A higher suffix is older, so the loop runs from .maxRotatedFiles down to .1, and the current
    // file comes last. Generations that are missing are skipped.
    for (std::int64_t i = logger.maxRotatedFiles(); i >= 1; --i) {
        const QString path = logger.currentLogFilePath() + "." + QString::number(i);
        if (QFileInfo::exists(path))
            files << path;
    }
    files << logger.currentLogFilePath();
    for (const QString &path : files) {
        const QByteArray content = readFile(path);
        // A file that does not end in a line feed means a line was torn at a rotation or by a
        // concurrent write.
        if (!content.endsWith('\n'))
            result.problems << path + ": does not end with a line feed";
        QList<QByteArray> lines = content.split('\n');
        // Drops the empty piece after the final line feed. If the file has no final line feed,
        // this drops the partial tail line instead, which was already reported.
        lines.removeLast();
        if (path != logger.currentLogFilePath()) {
            const auto size = std::uint64_t(content.size());
            // `withoutLast` is the size the file had before its last line. With a limit of 4096, a
            // 4150-byte file whose last line is 199 bytes gives 3950, which passes. If
            // `withoutLast` reached 4096, the file should have rotated before that line was
            // written; if `size` is under 4096, it rotated too early.
            const auto withoutLast = size - std::uint64_t(lines.last().size() + 1);
            if (size < logger.maxFileBytes() || withoutLast >= logger.maxFileBytes())
                result.problems << path + ": rotated at " + QString::number(size) + " bytes";
        }
        result.lines += lines;
    }
    return result;
}

// Every writer's lines appear exactly once and in the order it wrote them.
void expectEveryLineOnceInOrder(const QList<QByteArray> &lines, int writers, int linesPerWriter)
{
    static const QRegularExpression pattern(QStringLiteral("^w(\\d+) n(\\d+) "));
    // Maps each writer to the sequence number expected next; `operator[]` starts a newly seen
    // writer at 0.
    std::map<int, int> next;
    for (const QByteArray &line : lines) {
        const auto entry = ZunoLogEntry::decoded(line);
        ASSERT_TRUE(entry) << "split or broken line: " << line.constData();
        const QRegularExpressionMatch match = pattern.match(entry->message);
        ASSERT_TRUE(match.hasMatch()) << entry->message.toStdString();
        const int writer = match.captured(1).toInt();
        ASSERT_EQ(match.captured(2).toInt(), next[writer]) << "writer " << writer;
        ++next[writer];
    }
    // Every writer must appear, and no extra writer number may show up.
    ASSERT_EQ(int(next.size()), writers);
    for (const auto &[writer, count] : next)
        EXPECT_EQ(count, linesPerWriter) << "writer " << writer;
}

} // namespace

TEST(ZunoAppLoggerConcurrency, ThreadsRotatingLoseAndSplitNoLine)
{
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 150;
    QTemporaryDir dir;
    // Enough generations to keep every line: about 200 bytes a line, 4096 bytes a file.
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 4096, 200, testVersion);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, t] {
            for (int n = 0; n < kLinesPerThread; ++n)
                logger.log(ZunoLogLevel(n % 4), QStringLiteral("camera"), writerMessage(t, n));
        });
    }
    for (auto &thread : threads)
        thread.join();

    const CollectedLines collected = collect(logger);
    EXPECT_TRUE(collected.problems.isEmpty()) << collected.problems.join("\n").toStdString();
    // 1200 lines of about 200 bytes is about 240000 bytes, so 4096-byte files should produce far
    // more than 20 files.
    EXPECT_GT(QDir(dir.path()).entryList(QDir::Files).size(), 20) << "the run should rotate many times";
    EXPECT_EQ(collected.lines.size(), kThreads * kLinesPerThread);
    expectEveryLineOnceInOrder(collected.lines, kThreads, kLinesPerThread);
}

// Run as a child process by the test below: writes its share of lines into the shared folder.
TEST(ZunoAppLoggerChildRole, Writer)
{
    // With no folder given, this is a normal test run rather than a child, so the test is skipped.
    const QString folder = qEnvironmentVariable("ZUNO_LOGGER_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as a child of SeveralProcessesLoseNoLine";
    const int writer = qEnvironmentVariableIntValue("ZUNO_LOGGER_CHILD_WRITER");
    const int lines = qEnvironmentVariableIntValue("ZUNO_LOGGER_CHILD_LINES");
    // A 1 << 30 byte limit keeps every child writing into the single current file, so the test
    // exercises appends from several processes without any rotation.
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), folder, 1 << 30, 5, testVersion);
    for (int n = 0; n < lines; ++n)
        logger.info(writerMessage(writer, n), QStringLiteral("camera"));
}

TEST(ZunoAppLoggerConcurrency, SeveralProcessesLoseNoLine)
{
    constexpr int kProcesses = 3;
    constexpr int kLinesPerProcess = 400;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int p = 0; p < kProcesses; ++p) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZUNO_LOGGER_CHILD_FOLDER", dir.path());
        environment.insert("ZUNO_LOGGER_CHILD_WRITER", QString::number(p));
        environment.insert("ZUNO_LOGGER_CHILD_LINES", QString::number(kLinesPerProcess));
        child->setProcessEnvironment(environment);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Relaunches this same executable, filtered down to the Writer role; the environment above
        // tells it where to write and how much.
        child->start(
            QCoreApplication::applicationFilePath(), { "--gtest_filter=ZunoAppLoggerChildRole.Writer" });
        children.push_back(std::move(child));
    }
    for (auto &child : children) {
        ASSERT_TRUE(child->waitForFinished(zunoTestMs(60'000)));
        ASSERT_EQ(child->exitStatus(), QProcess::NormalExit);
        // Standard error is forwarded to this process, so on failure only the child's standard
        // output is shown here.
        ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().constData();
    }

    // Same name, folder and limits as the children, so `collect` resolves the same file paths.
    ZunoAppLogger logger(QStringLiteral("ZunoCam"), dir.path(), 1 << 30, 5, testVersion);
    const CollectedLines collected = collect(logger);
    EXPECT_TRUE(collected.problems.isEmpty()) << collected.problems.join("\n").toStdString();
    EXPECT_EQ(collected.lines.size(), kProcesses * kLinesPerProcess);
    expectEveryLineOnceInOrder(collected.lines, kProcesses, kLinesPerProcess);
}

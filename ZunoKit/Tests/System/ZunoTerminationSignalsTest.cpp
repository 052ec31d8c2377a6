// A termination signal ends a process whose main thread is stuck (here, opening a FIFO nobody writes,
// as a library may do), within the bound the process set, and a second signal ends it at once; a main
// thread that gets free in time still takes the orderly quit. Each case runs in a child process.
#include "ZunoTerminationSignals.h"
#include "ZunoProcessState.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kFifoVariable[] = "ZUNO_SIGNALS_CHILD_FIFO";
constexpr char kBoundVariable[] = "ZUNO_SIGNALS_CHILD_BOUND";

// The child's end: its status and what it said on stderr.
struct Child {
    QProcess process;
    QTemporaryDir dir;
    QString fifo;
    int writer = -1;

    // Starts the child role with its signal bound (0: endWithin is not called) and waits until its
    // main thread is stuck on the FIFO.
    ::testing::AssertionResult startStuck(int boundSeconds)
    {
        if (!dir.isValid())
            return ::testing::AssertionFailure() << "no temporary folder";
        fifo = dir.filePath(QStringLiteral("fonts.conf"));
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return ::testing::AssertionFailure() << "mkfifo: " << std::strerror(errno);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFifoVariable), fifo);
        environment.insert(QString::fromLatin1(kBoundVariable), QString::number(boundSeconds));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=ZunoTerminationSignalsChildRole.StuckOnAFifo") });
        if (!process.waitForStarted(zunoTestMs(10000)))
            return ::testing::AssertionFailure() << "the child did not start";
        return waitUntil([&] { return zunoBlockedOpeningFifo(process.processId()); }, 20000,
            "the child's main thread to block on the FIFO");
    }

    // Sends `signalNumber` and waits until it has been delivered (a second one would merge with it).
    ::testing::AssertionResult send(int signalNumber)
    {
        if (::kill(pid_t(process.processId()), signalNumber) != 0)
            return ::testing::AssertionFailure() << "kill: " << std::strerror(errno);
        return waitUntil([&] { return !zunoSignalPending(process.processId(), signalNumber); }, 10000,
            "the signal's delivery");
    }

    // Gives the stuck open a writer, kept open: an open that a signal's handler interrupted starts
    // again and must find the writer still there.
    ::testing::AssertionResult unblock()
    {
        return waitUntil(
            [&] {
                writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer >= 0;
            },
            10000, "a reader at the FIFO");
    }

    ::testing::AssertionResult endsWithin(int limitMs)
    {
        // An end already seen (while waiting for a signal's delivery) makes waitForFinished say false.
        if (process.state() == QProcess::NotRunning || process.waitForFinished(zunoTestMs(limitMs)))
            return ::testing::AssertionSuccess();
        process.kill();
        process.waitForFinished(zunoTestMs(5000));
        return ::testing::AssertionFailure()
            << "still running " << limitMs << " ms (stretched) after the signal";
    }

    ~Child()
    {
        if (writer >= 0)
            ::close(writer);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

struct SignalCase {
    const char *name;
    int signalNumber;
};

void PrintTo(const SignalCase &c, std::ostream *out)
{
    *out << c.name;
}

const SignalCase kCases[] = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGHUP", SIGHUP } };

class ZunoTerminationSignalsStuck : public ::testing::TestWithParam<SignalCase> { };

} // namespace

// Run as a child process by the tests below: handles the signals as the studio does, then blocks its
// main thread opening the FIFO; once free, runs the event loop, which takes the orderly quit.
TEST(ZunoTerminationSignalsChildRole, StuckOnAFifo)
{
    const QByteArray fifo = qgetenv(kFifoVariable);
    if (fifo.isEmpty())
        GTEST_SKIP() << "runs only as a child of ZunoTerminationSignalsStuck";
    ZunoTerminationSignals handler;
    ASSERT_TRUE(handler.isInstalled());
    if (const int bound = qEnvironmentVariableIntValue(kBoundVariable); bound > 0)
        handler.endWithin(std::chrono::seconds(bound));
    int asked = 0;
    QObject::connect(
        &handler, &ZunoTerminationSignals::terminationRequested, &handler, [&](int signalNumber) {
            asked = signalNumber;
            QCoreApplication::quit();
        });
    const int fd = ::open(fifo.constData(), O_RDONLY);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ::close(fd);
    QTimer::singleShot(zunoTestMs(30000), [] { QCoreApplication::exit(7); });
    ASSERT_EQ(QCoreApplication::exec(), 0) << "no termination signal reached the event loop";
    std::fprintf(stderr, "orderly quit on signal %d\n", asked);
}

TEST_P(ZunoTerminationSignalsStuck, EndsTheProcessWithinTheBound)
{
    Child child;
    ASSERT_TRUE(child.startStuck(1));
    ASSERT_TRUE(child.send(GetParam().signalNumber));
    ASSERT_TRUE(child.endsWithin(10000));
    const QByteArray said = child.process.readAllStandardError();
    EXPECT_EQ(child.process.exitStatus(), QProcess::CrashExit) << said.toStdString();
    EXPECT_EQ(child.process.exitCode(), GetParam().signalNumber) << "ended by the signal it was sent";
    EXPECT_TRUE(said.contains(QByteArray("the quit asked by ") + GetParam().name + " did not end within 1 s"))
        << said.toStdString();
}

TEST_P(ZunoTerminationSignalsStuck, ASecondSignalEndsItAtOnce)
{
    Child child;
    ASSERT_TRUE(child.startStuck(600));
    ASSERT_TRUE(child.send(SIGTERM));
    ASSERT_TRUE(child.send(GetParam().signalNumber));
    // Far within the bound of 600 s.
    ASSERT_TRUE(child.endsWithin(10000));
    const QByteArray said = child.process.readAllStandardError();
    EXPECT_EQ(child.process.exitStatus(), QProcess::CrashExit) << said.toStdString();
    EXPECT_EQ(child.process.exitCode(), GetParam().signalNumber);
    EXPECT_TRUE(said.contains(QByteArray(GetParam().name) + " while quitting after SIGTERM; ending now"))
        << said.toStdString();
}

TEST_P(ZunoTerminationSignalsStuck, AMainThreadFreedInTimeTakesTheOrderlyQuit)
{
    Child child;
    ASSERT_TRUE(child.startStuck(600));
    ASSERT_TRUE(child.send(GetParam().signalNumber));
    ASSERT_TRUE(child.unblock());
    ASSERT_TRUE(child.endsWithin(20000));
    const QByteArray said = child.process.readAllStandardError();
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(child.process.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("orderly quit on signal " + QByteArray::number(GetParam().signalNumber)))
        << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, ZunoTerminationSignalsStuck, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

// A termination signal ends a process whose main thread is stuck (here, opening a FIFO nobody writes,
// as a library may do) or whose teardown hangs, within the bound the process set, and a second signal
// ends it at once; a main thread that gets free in time still takes the orderly quit. Each case runs
// in a child process.
#include "ZunoTerminationSignals.h"
#include "ZunoProcessState.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace {

constexpr char kFifoVariable[] = "ZUNO_SIGNALS_CHILD_FIFO";
constexpr char kBoundVariable[] = "ZUNO_SIGNALS_CHILD_BOUND_MS";
constexpr char kModeVariable[] = "ZUNO_SIGNALS_CHILD_MODE";
// What the child says once its handler has taken the quit's first signal (or the quit it began),
// followed by the moment its end is forced, in nanoseconds of the monotonic clock, and " ns".
constexpr char kQuitTaken[] = "quit taken, forced end at ";
// The exit code the child gives a forced end of the quit it began itself.
constexpr int kQuitExitCode = 5;
// Beyond the tenth of the bound the product leaves the kernel, what a machine at load 40 and more takes
// to run the child's alarm, end it and wake this process (hundreds of milliseconds at times): a forced
// end that never fires still fails, as the child then never ends by itself, and where the forced end is
// set is checked apart (quitBoundEnds), exactly.
std::chrono::milliseconds kSchedulerSlack()
{
    return zunoTestTime(std::chrono::milliseconds(1500));
}

// How the child spends its time. stuck: its main thread opens a FIFO nobody writes, as a library may
// do, then takes the orderly quit once free. slowTeardown: it runs its event loop, takes the orderly
// quit and then hangs in its teardown (a destructor that never returns). windowQuit: as slowTeardown,
// but the quit is its own (the window's), begun without a signal.
enum class Mode { stuck, slowTeardown, windowQuit };

// The child's end: its status and what it said on stdout and stderr.
struct Child {
    QProcess process;
    QTemporaryDir dir;
    QString fifo;
    QByteArray output;
    int writer = -1;

    // Starts the child role with its quit's bound (0: endWithin is not called) and waits until its
    // main thread is stuck on the FIFO, or its handlers are in place.
    ::testing::AssertionResult start(Mode mode, std::chrono::milliseconds bound)
    {
        if (!dir.isValid())
            return ::testing::AssertionFailure() << "no temporary folder";
        fifo = dir.filePath(QStringLiteral("fonts.conf"));
        if (mode == Mode::stuck && ::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return ::testing::AssertionFailure() << "mkfifo: " << std::strerror(errno);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFifoVariable), fifo);
        environment.insert(QString::fromLatin1(kBoundVariable), QString::number(bound.count()));
        environment.insert(QString::fromLatin1(kModeVariable), QString::number(int(mode)));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=ZunoTerminationSignalsChildRole.QuitsAsTold") });
        if (!process.waitForStarted(zunoTestMs(10000)))
            return ::testing::AssertionFailure() << "the child did not start";
        if (mode == Mode::stuck)
            return waitUntil([&] { return zunoBlockedOpeningFifo(process.processId()); }, 20000,
                "the child's main thread to block on the FIFO");
        return said("ready\n");
    }

    // Waits until the child has said `line` on stdout.
    ::testing::AssertionResult said(const QByteArray &line)
    {
        const QDeadlineTimer deadline(zunoTestMs(20000));
        while (!output.contains(line)) {
            if (deadline.hasExpired()
                || !process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                return ::testing::AssertionFailure()
                    << "the child did not say " << line.trimmed().toStdString() << "; it said "
                    << output.toStdString() << process.readAllStandardError().toStdString();
            output += process.readAllStandardOutput();
        }
        return ::testing::AssertionSuccess();
    }

    // Sends `signalNumber` and waits until the child's handler has taken it, so a second signal is
    // taken as the second (pending together, the lower number would be delivered first).
    ::testing::AssertionResult sendFirst(int signalNumber)
    {
        if (::kill(pid_t(process.processId()), signalNumber) != 0)
            return ::testing::AssertionFailure() << "kill: " << std::strerror(errno);
        return said(kQuitTaken);
    }

    // Once the child said its quit started: the moment its `bound` ends, counted from where the child's
    // handler started it (its end is forced a tenth of the bound before), not from the signal's sending,
    // which a busy machine may deliver late. The forced end it names must lie a bound less its tenth
    // after the quit began: after `askedAt` (the signal's sending, or the child's start) and before
    // the line was read, which holds on any machine however busy.
    ::testing::AssertionResult quitBoundEnds(
        std::chrono::milliseconds bound, QDeadlineTimer &end, std::chrono::steady_clock::time_point askedAt)
    {
        if (const auto told = said(" ns\n"); !told)
            return told;
        const auto toldAt = std::chrono::steady_clock::now();
        const qsizetype from = output.indexOf(kQuitTaken) + qsizetype(std::strlen(kQuitTaken));
        bool ok = false;
        const qint64 forcedEndNs = output.mid(from, output.indexOf(" ns\n", from) - from).toLongLong(&ok);
        if (from < qsizetype(std::strlen(kQuitTaken)) || !ok)
            return ::testing::AssertionFailure() << "the child said " << output.toStdString();
        const std::chrono::steady_clock::time_point forcedEnd { std::chrono::nanoseconds(forcedEndNs) };
        const auto early = bound - bound / 10;
        if (forcedEnd < askedAt + early || forcedEnd > toldAt + early)
            return ::testing::AssertionFailure()
                << "the forced end is not a bound less its tenth after the quit began: "
                << std::chrono::duration_cast<std::chrono::milliseconds>(forcedEnd - askedAt).count()
                << " ms after it was asked, "
                << std::chrono::duration_cast<std::chrono::milliseconds>(forcedEnd - toldAt).count()
                << " ms after it was told";
        end = QDeadlineTimer(forcedEnd + bound / 10 + kSchedulerSlack());
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult send(int signalNumber)
    {
        if (::kill(pid_t(process.processId()), signalNumber) != 0)
            return ::testing::AssertionFailure() << "kill: " << std::strerror(errno);
        return ::testing::AssertionSuccess();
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

    // Whether the child has ended by `deadline`; one still running is killed.
    ::testing::AssertionResult endsBy(const QDeadlineTimer &deadline, const char *what)
    {
        // An end already seen (while reading its output) makes waitForFinished say false.
        if (process.state() == QProcess::NotRunning
            || process.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1))))
            return ::testing::AssertionSuccess();
        process.kill();
        process.waitForFinished(zunoTestMs(5000));
        return ::testing::AssertionFailure() << "still running " << what;
    }

    ::testing::AssertionResult endsWithin(int limitMs)
    {
        return endsBy(QDeadlineTimer(zunoTestMs(limitMs)), "long (stretched) after the signal");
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

// Hangs the process's teardown: destroyed last in the child role, it never returns.
struct EndlessTeardown {
    ~EndlessTeardown()
    {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
};

} // namespace

// Run as a child process by the tests below: handles the signals as the studio does and quits as
// ZUNO_SIGNALS_CHILD_MODE says (see Mode). Says on stdout when its handlers are in place ("ready") and
// when the quit's deadline has started (kQuitTaken), from a thread of its own, since its main thread
// may be stuck.
TEST(ZunoTerminationSignalsChildRole, QuitsAsTold)
{
    const QByteArray fifo = qgetenv(kFifoVariable);
    if (fifo.isEmpty())
        GTEST_SKIP() << "runs only as a child of ZunoTerminationSignalsStuck";
    const auto mode = Mode(qEnvironmentVariableIntValue(kModeVariable));
    std::optional<EndlessTeardown> endless;
    if (mode != Mode::stuck)
        endless.emplace();
    ZunoTerminationSignals handler;
    ASSERT_TRUE(handler.isInstalled());
    if (const int bound = qEnvironmentVariableIntValue(kBoundVariable); bound > 0)
        handler.endWithin(std::chrono::milliseconds(bound));
    std::jthread watcher([](std::stop_token stop) {
        while (!stop.stop_requested() && !ZunoTerminationSignals::quitDeadline())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (const auto deadline = ZunoTerminationSignals::quitDeadline()) {
            const std::string line = kQuitTaken
                + std::to_string(std::chrono::nanoseconds(deadline->time_since_epoch()).count()) + " ns\n";
            [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
        }
    });
    int asked = 0;
    QObject::connect(
        &handler, &ZunoTerminationSignals::terminationRequested, &handler, [&](int signalNumber) {
            asked = signalNumber;
            QCoreApplication::quit();
        });
    if (mode == Mode::stuck) {
        const int fd = ::open(fifo.constData(), O_RDONLY);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
    } else {
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, "ready\n", 6);
    }
    if (mode == Mode::windowQuit) {
        handler.beginQuit();
        ZunoTerminationSignals::setExitCode(kQuitExitCode);
        return;
    }
    QTimer::singleShot(zunoTestMs(30000), [] { QCoreApplication::exit(7); });
    ASSERT_EQ(QCoreApplication::exec(), 0) << "no termination signal reached the event loop";
    std::fprintf(stderr, "orderly quit on signal %d\n", asked);
}

// The quit's bound holds whatever keeps the process: a main thread stuck in a library, or a teardown
// that hangs after the orderly quit. The process is gone by the bound, measured from the signal, and
// ends by that signal.
TEST_P(ZunoTerminationSignalsStuck, EndsTheProcessWithinTheBound)
{
    const auto bound = zunoTestTime(std::chrono::milliseconds(2000));
    for (const Mode mode : { Mode::stuck, Mode::slowTeardown }) {
        SCOPED_TRACE(mode == Mode::stuck ? "a stuck main thread" : "a teardown that hangs");
        Child child;
        ASSERT_TRUE(child.start(mode, bound));
        const auto sentAt = std::chrono::steady_clock::now();
        ASSERT_TRUE(child.send(GetParam().signalNumber));
        QDeadlineTimer deadline;
        ASSERT_TRUE(child.quitBoundEnds(bound, deadline, sentAt));
        ASSERT_TRUE(child.endsBy(deadline, "when the quit's bound ran out"));
        const QByteArray said = child.process.readAllStandardError();
        EXPECT_EQ(child.process.exitStatus(), QProcess::CrashExit) << said.toStdString();
        EXPECT_EQ(child.process.exitCode(), GetParam().signalNumber) << "ended by the signal it was sent";
        EXPECT_TRUE(
            said.contains(QByteArray("the quit asked by ") + GetParam().name + " did not end within "))
            << said.toStdString();
    }
}

// A quit no signal asked for (the window's) is bounded the same way, teardown included, and ends with
// the exit code the quit set.
TEST(ZunoTerminationSignalsQuit, AQuitWithoutASignalEndsWithinTheBound)
{
    const auto bound = zunoTestTime(std::chrono::milliseconds(2000));
    Child child;
    // The child begins its quit right after it said it is ready.
    const auto startedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(child.start(Mode::windowQuit, bound));
    QDeadlineTimer deadline;
    ASSERT_TRUE(child.quitBoundEnds(bound, deadline, startedAt));
    ASSERT_TRUE(child.endsBy(deadline, "when the quit's bound ran out"));
    const QByteArray said = child.process.readAllStandardError();
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(child.process.exitCode(), kQuitExitCode) << said.toStdString();
    EXPECT_TRUE(said.contains("the quit did not end within ")) << said.toStdString();
    // The time it says is the time the quit had: its end is forced a tenth of the bound early.
    const qint64 had = std::chrono::milliseconds(bound).count() * 9 / 10;
    const QByteArray time
        = had % 1000 == 0 ? QByteArray::number(had / 1000) + " s" : QByteArray::number(had) + " ms";
    EXPECT_TRUE(said.contains("did not end within " + time + "; ending now")) << said.toStdString();
}

TEST_P(ZunoTerminationSignalsStuck, ASecondSignalEndsItAtOnce)
{
    Child child;
    ASSERT_TRUE(child.start(Mode::stuck, std::chrono::seconds(600)));
    ASSERT_TRUE(child.sendFirst(SIGTERM));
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
    ASSERT_TRUE(child.start(Mode::stuck, std::chrono::seconds(600)));
    ASSERT_TRUE(child.sendFirst(GetParam().signalNumber));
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

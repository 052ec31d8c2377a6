// Starts the studio with a FIFO at the user's fontconfig file, which the font library (not the studio)
// opens on the window's thread and waits on: the window never comes, yet SIGTERM ends the studio within
// the quit's bound (shortened for the test, stretched by the time scale), measured from the signal, and
// a second SIGTERM ends it at once.

#include "ZunoPrivateBus.h"
#include "ZunoProcessState.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

#include <memory>
#include <ostream>

namespace {

struct Case {
    const char *name;
    int sigterms; // SIGTERMs sent, each once the one before was delivered
    int endsWithinMs; // after the first, at scale 1
    bool shortBound; // whether the studio's quit bound is shortened to endsWithinMs (stretched)
    const char *said; // the studio's last line on stderr
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class ZunoCamStuckStart : public ::testing::TestWithParam<Case> { };

// The README's promise: every quit ends within 10 s.
constexpr int kBoundMs = 10000;

TEST_P(ZunoCamStuckStart, SigtermEndsTheStudio)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test session starts Xvfb)";
    const QString studio = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ZunoCam"));
    ASSERT_TRUE(QFileInfo(studio).isExecutable()) << qPrintable(studio);
    ZunoPrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";

    ZunoTestHome home;
    const QString fifo = home.filePath(QStringLiteral(".config/fontconfig/fonts.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fifo).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // The studio keeps the bound it is given; a shorter one than the README's 10 s keeps the test short.
    const int boundMs = std::min(zunoTestMs(GetParam().endsWithinMs), kBoundMs);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (GetParam().shortBound)
        environment.insert(QStringLiteral("ZUNOCAM_TEST_QUIT_BOUND_MS"), QString::number(boundMs));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(studio, {});
    ASSERT_TRUE(process.waitForStarted(zunoTestMs(10000)));
    // One that waits on the FIFO and ignores SIGTERM is killed.
    auto stop = std::unique_ptr<QProcess, void (*)(QProcess *)>(&process, [](QProcess *p) {
        if (p->state() == QProcess::NotRunning)
            return;
        p->kill();
        p->waitForFinished(5000);
    });
    ASSERT_TRUE(waitUntil(
        [&] { return zunoBlockedOpeningFifo(process.processId()); }, 30000, "the studio to wait on the FIFO"))
        << process.readAllStandardError().toStdString();

    // Measured from the first signal, not stretched again: the bound is the promise.
    const QDeadlineTimer bound(boundMs);
    for (int sent = 0; sent < GetParam().sigterms; ++sent) {
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
        ASSERT_TRUE(waitUntil([&] { return !zunoSignalPending(process.processId(), SIGTERM); }, 10000,
            "the SIGTERM's delivery"));
    }
    ASSERT_TRUE(process.state() == QProcess::NotRunning
        || process.waitForFinished(int(std::max<qint64>(bound.remainingTime(), 1))))
        << "the studio still runs " << boundMs << " ms after the signal";
    const QByteArray said = process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << said.toStdString();
    EXPECT_EQ(process.exitCode(), SIGTERM) << "ended by the signal it was sent";
    EXPECT_TRUE(said.contains(GetParam().said)) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(FifoAtTheFontConfiguration, ZunoCamStuckStart,
    ::testing::Values(Case { "OneSigtermWithinTheQuitBound", 1, 3000, true,
                          "ZunoCam: the quit asked by SIGTERM did not end within " },
        Case { "ASecondSigtermAtOnce", 2, 3000, false,
            "ZunoCam: SIGTERM while quitting after SIGTERM; ending now" }),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace

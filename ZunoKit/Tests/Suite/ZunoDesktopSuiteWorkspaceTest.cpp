// The Linux desktop as the suite sees it, for real: processes in /proc, names and activation on a
// private session bus, and starting a desktop entry.
#include "ZunoDesktopSuiteWorkspace.h"
#include "FakeSuiteWorkspace.h"
#include "ZunoPrivateBus.h"
#include "ZunoSingleInstanceService.h"
#include "ZunoSuiteApp.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The bound on each wait below for a process, a file or a signal, passed through zunoTestMs before
// use.
constexpr int kWait = 20000;

// A copy of the system's sleep under another name, so that the process lists under that name.
class RenamedSleep {
public:
    RenamedSleep(const QString &folder, const QString &name)
        : path(folder + QLatin1Char('/') + name)
    {
        // Any earlier copy is removed first, since QFile::copy does not overwrite an existing
        // file; when the copy still fails no process is started and started() stays false, which
        // the tests assert on.
        QDir().mkpath(folder);
        QFile::remove(path);
        if (!QFile::copy(QStringLiteral("/usr/bin/sleep"), path))
            return;
        // Sixty seconds outlasts every check; the destructor ends it well before.
        m_process.start(path, { QStringLiteral("60") });
        m_process.waitForStarted(zunoTestMs(kWait));
    }
    ~RenamedSleep()
    {
        // Killed and waited for, so the process is reaped and no longer listed once the object is
        // gone.
        m_process.kill();
        m_process.waitForFinished(zunoTestMs(kWait));
    }
    // False when the copy or the start failed.
    bool started() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

    QString path;

private:
    QProcess m_process;
};

// A linear search of one reading of the workspace's list for that pid; nullopt when it is not
// there.
std::optional<ZunoRunningApplication> listed(ZunoSuiteWorkspace &workspace, qint64 pid)
{
    for (const ZunoRunningApplication &running : workspace.runningApplications()) {
        if (running.pid == pid)
            return running;
    }
    return std::nullopt;
}

} // namespace

TEST(ZunoDesktopSuiteWorkspace, AProcessNamedAsTheApplicationRunsButItsToolDoesNot)
{
    ZunoTestHome home;
    // No bus: only /proc speaks.
    auto desktop = std::make_shared<ZunoDesktopSuiteWorkspace>(QDBusConnection(QString()));
    // For the test's length this desktop is the shared workspace that isRunning and launch read;
    // the one before comes back when `scoped` goes.
    ScopedSuiteWorkspace scoped(desktop);
    {
        // Listed under its own lowercase name, this process does not count as the application,
        // whose name differs in case.
        RenamedSleep tool(home.filePath("bin"), QStringLiteral("zunopulse"));
        ASSERT_TRUE(tool.started());
        const auto entry = listed(*desktop, tool.pid());
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->executableName, QStringLiteral("zunopulse"));
        // With no bus connection no entry can carry a bus name.
        EXPECT_FALSE(entry->busName);
        EXPECT_FALSE(isRunning(ZunoSuiteApp::zunoPulse));
    }
    RenamedSleep application(home.filePath("bin"), QStringLiteral("ZunoPulse"));
    ASSERT_TRUE(application.started());
    EXPECT_TRUE(isRunning(ZunoSuiteApp::zunoPulse));
    // Running as a process only, with nothing to bring forward: launch says it could not.
    EXPECT_FALSE(launch(ZunoSuiteApp::zunoPulse));
}

TEST(ZunoDesktopSuiteWorkspace, ProcessesAreListedInPidOrderWithoutZombies)
{
    // No bus: the list comes from /proc alone.
    auto desktop = ZunoDesktopSuiteWorkspace(QDBusConnection(QString()));
    QProcess zombieParent;
    // A shell whose child exits unreaped while the shell sleeps on. The child waits for a byte on our
    // pipe until the shell has become sleep: a child that ended before that would be reaped by it.
    zombieParent.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("exec 3<&0; head -c 1 <&3 >/dev/null & echo $!; exec /usr/bin/sleep 60") });
    ASSERT_TRUE(zombieParent.waitForStarted(zunoTestMs(kWait)));
    // The first line is the pid of the background child, from `echo $!`.
    ASSERT_TRUE(zombieParent.waitForReadyRead(zunoTestMs(kWait)));
    const qint64 zombie = zombieParent.readLine().trimmed().toLongLong();
    ASSERT_GT(zombie, 0);
    // Sending the byte before the shell has become sleep could let the shell reap the child, and
    // no zombie would be left.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(zombieParent.processId()));
            return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep";
        },
        zunoTestMs(kWait)));
    // The byte ends `head`; the parent is now sleep, which does not reap it, so it stays a zombie.
    ASSERT_EQ(zombieParent.write("x"), 1);
    ASSERT_TRUE(zombieParent.waitForBytesWritten(zunoTestMs(kWait)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(zombie));
            // State Z follows the last ')' in the stat line.
            return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
        },
        zunoTestMs(kWait)));
    const auto running = desktop.runningApplications();
    qint64 previous = 0;
    bool sawSelf = false;
    for (const ZunoRunningApplication &app : running) {
        ASSERT_TRUE(app.executableName);
        // Strictly rising pids prove the pid order and that no process is listed twice.
        EXPECT_GT(app.pid, previous);
        previous = app.pid;
        EXPECT_NE(app.pid, zombie);
        // Finding the test's own process shows the list was read and not simply empty.
        sawSelf = sawSelf || app.pid == QCoreApplication::applicationPid();
    }
    EXPECT_TRUE(sawSelf);
    // With its parent gone the zombie is reparented and reaped.
    zombieParent.kill();
    zombieParent.waitForFinished(zunoTestMs(kWait));
}

TEST(ZunoDesktopSuiteWorkspace, ANameOwnedOnTheBusRunsAndLaunchActivatesIt)
{
    ZunoPrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";
    QDBusConnection ours = bus.connect(QStringLiteral("suite-workspace"));
    QDBusConnection sibling = bus.connect(QStringLiteral("suite-sibling"));
    ASSERT_TRUE(ours.isConnected());
    // The sibling's connection takes the ZunoRAM name; `primary` means it owns that name on this
    // bus.
    ZunoSingleInstanceService ram(
        QStringLiteral("com.quarnwell.ZunoRAM"), QStringLiteral("/com/quarnwell/ZunoRAM"), sibling);
    ASSERT_EQ(ram.start(), ZunoSingleInstanceService::Role::primary);
    QSignalSpy activated(&ram, &ZunoSingleInstanceService::activationRequested);

    auto desktop = std::make_shared<ZunoDesktopSuiteWorkspace>(ours);
    ScopedSuiteWorkspace scoped(desktop);
    const auto running = desktop->runningApplications();
    ASSERT_FALSE(running.empty());
    // The first entry carries a bus name, since the sibling owns one on this bus.
    EXPECT_TRUE(running.front().busName);
    EXPECT_TRUE(isRunning(ZunoSuiteApp::zunoRAM));
    // Neither a process of that name nor a bus name is there, so it does not run.
    EXPECT_FALSE(isRunning(ZunoSuiteApp::zunoKill));

    // Already running, so launch activates it, which the service reports through
    // activationRequested.
    EXPECT_TRUE(launch(ZunoSuiteApp::zunoRAM));
    EXPECT_TRUE(activated.wait(zunoTestMs(kWait)));
    // Dots become slashes and '-' becomes '_', behind a leading slash: "com.quarnwell.Zuno-RAM"
    // gives "/com/quarnwell/Zuno_RAM".
    EXPECT_EQ(ZunoDesktopSuiteWorkspace::objectPathForBusName(QStringLiteral("com.quarnwell.Zuno-RAM")),
        QStringLiteral("/com/quarnwell/Zuno_RAM"));
}

namespace {

// A sibling on the bus that keeps the platform data of every Activate it is sent.
class ActivationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // One map per Activate call, in the order they came.
    std::vector<QVariantMap> received;

public slots:
    // Scriptable, so ExportScriptableSlots exports it as the Activate method of the interface
    // named above.
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData) { received.push_back(platformData); }
};

} // namespace

TEST(ZunoDesktopSuiteWorkspace, BringingForwardCarriesAStartupTokenOfTheServersTime)
{
    // The token is built against the X server's time, so without a display there is none to check.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display for a startup token";
    ZunoTestHome home;
    ZunoPrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";
    QDBusConnection sibling = bus.connect(QStringLiteral("suite-sibling"));
    ActivationRecorder recorder;
    ASSERT_TRUE(sibling.registerObject(
        QStringLiteral("/com/quarnwell/ZunoRAM"), &recorder, QDBusConnection::ExportScriptableSlots));
    // The name is taken after the object is registered, so an activation that finds the name finds
    // its object too.
    ASSERT_TRUE(sibling.registerService(QStringLiteral("com.quarnwell.ZunoRAM")));
    auto desktop
        = std::make_shared<ZunoDesktopSuiteWorkspace>(bus.connect(QStringLiteral("suite-workspace")));
    ScopedSuiteWorkspace scoped(desktop);

    // A running sibling: Activate with the token as both platform keys.
    ASSERT_TRUE(launch(ZunoSuiteApp::zunoRAM));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.received.empty(); }, zunoTestMs(kWait)));
    const QString token = recorder.received[0].value("desktop-startup-id").toString();
    // The token ends in _TIME and the server's time in digits.
    EXPECT_TRUE(token.contains(QRegularExpression("_TIME[0-9]+$"))) << qPrintable(token);
    EXPECT_EQ(recorder.received[0].value("activation-token").toString(), token);

    // A started one: the token in its environment, only when it is to come forward.
    const QString seen = home.filePath("environment");
    const QString entry = home.filePath("entry.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // printenv prints only the variables that are set, one per line, so the file holds two equal
    // lines or nothing.
    file.write("[Desktop Entry]\nType=Application\nName=ZunoTask\nExec=/bin/sh -c \"printenv "
               "DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN > '"
        + QFile::encodeName(seen) + "'\"\n");
    file.close();
    for (bool activates : { true, false }) {
        SCOPED_TRACE(activates);
        QFile::remove(seen);
        ASSERT_TRUE(desktop->openDesktopEntry(entry, activates).started);
        // The redirection creates the file at once, so while activating the wait is for content;
        // otherwise the file's existence is the only sign the command ran.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QFileInfo(seen).size() > 0 || (!activates && QFile::exists(seen)); },
                zunoTestMs(kWait)));
        // A short pause lets a write that is still under way finish before the file is read.
        QTest::qWait(100);
        QFile out(seen);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = out.readAll().trimmed().split('\n');
        if (activates) {
            ASSERT_EQ(lines.size(), 2);
            EXPECT_TRUE(lines[0].contains("_TIME"));
            EXPECT_EQ(lines[0], lines[1]);
        } else {
            // An empty file, trimmed and split, gives a single empty line: neither variable was
            // set.
            EXPECT_EQ(lines, QList<QByteArray>({ QByteArray() }));
        }
    }
}

TEST(ZunoDesktopSuiteWorkspace, LaunchStartsTheInstalledDesktopEntry)
{
    ZunoTestHome home;
    ZunoPrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";
    auto desktop = std::make_shared<ZunoDesktopSuiteWorkspace>(bus.connect());
    ScopedSuiteWorkspace scoped(desktop);
    const QString marker = home.filePath("launched");
    // The entry goes into the applications folder under the test's home, named after ZunoTask.
    const QString entry = home.filePath(".local/share/applications/com.quarnwell.zunotask.desktop");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=ZunoTask\nExec=/usr/bin/touch \""
        + QFile::encodeName(marker) + "\"\n");
    file.close();

    // Installed is known from the entry alone; nothing of the program has to run.
    EXPECT_TRUE(isInstalled(ZunoSuiteApp::zunoTask));
    EXPECT_FALSE(isRunning(ZunoSuiteApp::zunoTask));
    // Not running, so launch starts the entry; its Exec line touches the marker, which shows the
    // start.
    EXPECT_TRUE(launch(ZunoSuiteApp::zunoTask));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, zunoTestMs(kWait)));

    // Not a desktop entry: nothing is started and the caller hears so.
    EXPECT_FALSE(desktop->openDesktopEntry(home.filePath("missing.desktop"), true).started);
}

#include "ZunoDesktopSuiteWorkspaceTest.moc"

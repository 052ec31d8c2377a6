// Starting a sibling from its desktop entry for real: a start counts only once the program came up (took
// its command, or still runs after the grace), so a command for a sibling whose program cannot be
// executed, or ends at once, is reported undelivered in words and leaves no file. The same holds for a
// sibling activated over D-Bus and for one started in a terminal.
#include "SuiteTestFiles.h"
#include "ZunoDesktopEntryCommand.h"
#include "ZunoDesktopSuiteWorkspace.h"
#include "ZunoDistributedNotificationCenter.h"
#include "ZunoPrivateBus.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoSuiteCommandBus.h"
#include "ZunoTestHome.h"
#include "ZunoText.h"
#include "ZunoWaitUntil.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

constexpr int kWait = 20000;

// The desktop, counting how often the running list is read: a watch that spins reads it without end.
class CountingWorkspace final : public ZunoSuiteWorkspace {
public:
    explicit CountingWorkspace(std::shared_ptr<ZunoSuiteWorkspace> desktop)
        : m_desktop(std::move(desktop))
    {
    }

    std::atomic<int> reads { 0 };

    std::vector<ZunoRunningApplication> runningApplications() override
    {
        ++reads;
        return m_desktop->runningApplications();
    }
    void activate(const QString &busName) override { m_desktop->activate(busName); }
    ZunoDesktopEntryStart openDesktopEntry(const QString &path, bool activates) override
    {
        return m_desktop->openDesktopEntry(path, activates);
    }
    QStringList applicationFolders() override { return m_desktop->applicationFolders(); }

private:
    std::shared_ptr<ZunoSuiteWorkspace> m_desktop;
};

// Answers every call to its path, as an application answers Activate.
class AnsweringApplication final : public QDBusVirtualObject {
public:
    std::atomic<bool> answered { false };

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        connection.send(message.createReply());
        answered = true;
        return true;
    }
};

// The parent of a process, from /proc; 0 when it cannot be read.
pid_t parentOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "pid (comm) state ppid ...": the name may hold spaces, so count from the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields[1].toInt()) : 0;
}

} // namespace

TEST(ZunoDesktopEntryCommand, ExpandsTheFieldCodesOfAStartWithoutFiles)
{
    struct Case {
        const char *name;
        QString exec;
        std::optional<ZunoDesktopEntryCommand> expected;
    };
    const QString entry = QStringLiteral("/apps/mail.desktop");
    const std::vector<Case> cases {
        { "file and URL codes go", "zunomail %U --new %f",
            ZunoDesktopEntryCommand { "zunomail", { "--new" } } },
        { "quoted program, name, entry and icon", "\"/opt/zuno mail/run\" --class=%c %k %i",
            ZunoDesktopEntryCommand {
                "/opt/zuno mail/run", { "--class=Zuno Mail", entry, "--icon", "mail" } } },
        { "a literal percent stays, deprecated codes go", "run --level=100%% %d %m",
            ZunoDesktopEntryCommand { "run", { "--level=100%" } } },
        { "unbalanced quote", "run \"--open", std::nullopt },
        { "no program", "%F", std::nullopt },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ZunoDesktopEntryCommand::parse(
                      test.exec, QStringLiteral("Zuno Mail"), QStringLiteral("mail"), entry),
            test.expected);
    }
}

TEST(ZunoDesktopEntryLaunch, ACommandCountsAsDispatchedOnlyWhenTheProgramCameUp)
{
    ZunoTestHome home;
    ZunoPrivateBus privateBus;
    if (privateBus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";
    auto desktop
        = std::make_shared<ZunoDesktopSuiteWorkspace>(privateBus.connect(QStringLiteral("workspace")));
    ZunoDistributedNotificationCenter center(privateBus.connect(QStringLiteral("sender")));
    ZunoSuiteCommandBus bus(home.filePath("suite"), desktop, &center);
    const QString entry
        = desktop->applicationFolders().front() + QStringLiteral("/com.quarnwell.zunomail.desktop");
    const auto commandFiles = [&] { return QDir(bus.commandsDirectory()).entryList(QDir::Files); };

    const QString plain = home.filePath("bin/plain-text");
    writeFile(plain, "not a program\n");
    writeFile(home.filePath("bin/missing-interpreter"), "#!/nonexistent/interp\n", true);
    writeFile(home.filePath("bin/unexecutable-interpreter"), "#!" + QFile::encodeName(plain) + "\n", true);
    // Each start leaves its mark in a file of its own (a row's execute and its send are two starts), so
    // a program that comes up late marks only its own start. The scripts are written for each start.
    QString marker;
    const QString pidFile = home.filePath("stays-up.pid");
    const auto writeScripts = [&] {
        const QByteArray touch = "touch '" + QFile::encodeName(marker) + "'\n";
        writeFile(home.filePath("bin/exits-1"), "#!/bin/sh\n" + touch + "exit 1\n", true);
        writeFile(home.filePath("bin/killed"), "#!/bin/sh\n" + touch + "kill -KILL $$\n", true);
        writeFile(home.filePath("bin/stays-up"),
            "#!/bin/sh\necho $$ >> '" + QFile::encodeName(pidFile) + "'\n" + touch + "exec sleep 60\n", true);
        // It leaves its mark before it takes its command: once the command is taken the launch counts
        // as reached.
        const QByteArray takeCommand
            = touch + "rm -f '" + QFile::encodeName(bus.commandsDirectory()) + "'/zunomail-cmd-*.json\n";
        writeFile(home.filePath("bin/no-interpreter-line"), takeCommand, true);
        // A launcher that starts the real program in the background and leaves; the program takes its
        // command once the launcher is gone.
        writeFile(home.filePath("bin/starts-it-and-leaves"),
            "#!/bin/sh\nlauncher=$$\n(\n  while kill -0 $launcher 2>/dev/null; do sleep 0.05; done\n  "
                + takeCommand + ") &\nexit 0\n",
            true);
    };
    // Stands for the start's mark in an Exec line.
    const QString kMark = QStringLiteral("@MARK@");
    // A terminal of the test's, first on PATH under the first names a launcher looks for: it runs its
    // command in place, so it ends or stays up as the command does.
    const QString terminals = home.filePath("terminals");
    for (const char *name : { "x-terminal-emulator", "gnome-terminal" })
        writeFile(
            terminals + "/" + name, "#!/bin/sh\ncase \"$1\" in -e|-x|--) shift ;; esac\nexec \"$@\"\n", true);
    ZunoScopedEnvironment path("PATH", QFile::encodeName(terminals) + ":" + qgetenv("PATH"));
    const QString terminal = terminals + "/x-terminal-emulator";
    // A DBusActivatable entry is activated on the bus, which starts the service of that name.
    const QString service = home.filePath(".local/share/dbus-1/services/com.quarnwell.zunomail.service");
    QDBusConnection control = privateBus.connect(QStringLiteral("control"));
    const QByteArray sibling = "/usr/bin/env ZUNO_SIBLING_MARKER=" + kMark.toUtf8() + " "
        + QFile::encodeName(QCoreApplication::applicationFilePath())
        + " --gtest_filter=ZunoDesktopEntryLaunchChildRole.ActivatedSibling";
    // A sibling that came onto the bus leaves it before the next start, which would find it running.
    const auto offTheBus = [&] {
        return waitUntil([&] { return !isOnSessionBus(ZunoSuiteApp::zunoMail, *desktop); }, kWait,
            "ZunoMail to leave the bus");
    };

    struct Case {
        const char *name;
        QString exec;
        // Why it could not be started; none: it was reached.
        std::optional<QString> failure;
        // Whether its exec succeeded (or its activation was asked for): only a failed exec is known before
        // `send` answers.
        bool execs;
        // Whether the test's own script ran.
        bool runs;
        // Left pending after each of execute and send.
        int files = 0;
        QByteArray moreKeys = {};
        // The Exec line of the D-Bus service named after the entry; none: there is no such service.
        std::optional<QByteArray> serviceExec = std::nullopt;
        // Whether it marks its end too (beside its mark), which the next start waits for.
        bool marksItsEnd = false;
    };
    const QString bin = home.filePath("bin/");
    const std::vector<Case> cases {
        { "ends at once", "/bin/false", "/bin/false exited with status 1", true, false },
        { "interpreter missing", bin + "missing-interpreter",
            bin + "missing-interpreter (its interpreter): No such file or directory", false, false },
        { "interpreter not executable", bin + "unexecutable-interpreter",
            bin + "unexecutable-interpreter: Permission denied", false, false },
        { "program not executable", plain, plain + ": Permission denied", false, false },
        { "program missing", bin + "nowhere", bin + "nowhere: No such file or directory", false, false },
        // Its exec never happened: the folder it is to run in is not there.
        { "working folder missing", "/bin/sh -c \"touch '" + kMark + "'\"",
            "/nonexistent: No such file or directory", false, false, 0, "Path=/nonexistent\n" },
        // It ran, but ended before it took its command: not reached, and the command goes with it.
        { "started, then exited 1", bin + "exits-1", bin + "exits-1 exited with status 1", true, true },
        { "started, then killed", bin + "killed", bin + "killed was killed by signal 9 (SIGKILL)", true,
            true },
        // Reached: what it does from here on is the sibling's own business.
        { "a script without a #! line runs in the shell and takes its command", bin + "no-interpreter-line",
            std::nullopt, true, true },
        { "stays up without taking its command", bin + "stays-up", std::nullopt, true, true, 1 },
        // A launcher that left may have started the real program: it is given the grace to take its
        // command, and what was seen is said when nothing did.
        { "exits 0 and nothing takes the command", "/bin/true", "/bin/true ended before taking the command",
            true, false },
        { "a launcher starts the program in the background and leaves", bin + "starts-it-and-leaves",
            std::nullopt, true, true },
        // Activated over D-Bus: the bus's answer says whether the service came up.
        { "activated, no such service", "/bin/false",
            "The name com.quarnwell.zunomail was not provided by any .service files", true, false, 0,
            "DBusActivatable=true\n" },
        { "activated, its service ends at once", "/bin/false",
            "Process com.quarnwell.zunomail exited with status 1", true, true, 0, "DBusActivatable=true\n",
            QFile::encodeName(bin) + "exits-1" },
        { "activated, its service comes onto the bus and answers", "/bin/false", std::nullopt, true, true, 1,
            "DBusActivatable=true\n", sibling, true },
        // In a terminal: the terminal is what runs, and what ends.
        { "in a terminal that ends at once", "/bin/false", terminal + " exited with status 1", true, false, 0,
            "Terminal=true\n" },
        { "in a terminal that stays up", bin + "stays-up", std::nullopt, true, true, 1, "Terminal=true\n" },
    };
    int start = 0;
    // Ready for the next start: its own mark, the scripts and the entry naming it, the D-Bus service.
    const auto prepare = [&](const Case &test) {
        marker = home.filePath(QStringLiteral("started-%1").arg(++start));
        writeScripts();
        writeFile(entry,
            "[Desktop Entry]\nType=Application\nName=ZunoMail\nExec="
                + QString(test.exec).replace(kMark, marker).toUtf8() + "\n" + test.moreKeys);
        QDir(bus.commandsDirectory()).removeRecursively();
        QFile::remove(service);
        if (test.serviceExec)
            writeFile(service,
                "[D-BUS Service]\nName=com.quarnwell.zunomail\nExec="
                    + QByteArray(*test.serviceExec).replace(kMark.toUtf8(), QFile::encodeName(marker))
                    + "\n");
        return control.interface()->call(QStringLiteral("ReloadConfig")).type() == QDBusMessage::ReplyMessage;
    };
    // A program that runs leaves its mark, maybe only after the command's result (an activated service
    // still under way counts as reached); one that does not run leaves none.
    const auto marked = [&](const Case &test) {
        if (!test.runs)
            return QFile::exists(marker)
                ? ::testing::AssertionFailure() << "a mark of a program that never ran"
                : ::testing::AssertionSuccess();
        const QString mark = test.marksItsEnd ? marker + QStringLiteral(".ended") : marker;
        return waitUntil([&] { return QFile::exists(mark); }, kWait, "the program's mark");
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(prepare(test));

        const QFuture<ZunoSuiteCommandResult> future
            = bus.execute(ZunoSuiteCommandKind::mailCompose, ZunoSuiteApp::zunoCam, ZunoSuiteApp::zunoMail,
                std::nullopt, std::nullopt, std::nullopt, true, false);
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, kWait, "the command's result"));
        const ZunoSuiteCommandResult result = future.result();
        EXPECT_EQ(result.transport, ZunoSuiteCommandTransport::guiLaunch());
        if (test.failure) {
            EXPECT_FALSE(result.succeeded);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.stderr, "ZunoMail could not be started: " + *test.failure);
            EXPECT_EQ(result.summary,
                zunoText("ZunoMail could not be started: " + *test.failure + ".",
                    "ZunoMail başlatılamadı: " + *test.failure + "."));
        } else {
            EXPECT_TRUE(result.succeeded);
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.summary,
                zunoText("Dispatched mailCompose to ZunoMail.", "ZunoMail uygulamasına iletildi."));
        }
        EXPECT_TRUE(marked(test));
        // A command that was not delivered is taken back, so that no later start runs it unasked.
        EXPECT_EQ(commandFiles().size(), test.files);
        ASSERT_TRUE(offTheBus());

        ASSERT_TRUE(prepare(test));
        // Only an exec that failed is known at once; an early end is seen after send has answered.
        EXPECT_EQ(bus.send(ZunoSuiteCommandKind::mailCompose, ZunoSuiteApp::zunoCam, ZunoSuiteApp::zunoMail,
                      std::nullopt, std::nullopt, std::nullopt, true, false),
            test.execs);
        bus.waitForBackgroundRuns();
        EXPECT_TRUE(marked(test));
        EXPECT_EQ(commandFiles().size(), test.files);
        ASSERT_TRUE(offTheBus());
    }
    QFile pids(pidFile);
    ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
    const QList<QByteArray> stayingUp = pids.readAll().trimmed().split('\n');
    // The program that stays up, by itself and in a terminal, each for execute and send.
    EXPECT_EQ(stayingUp.size(), 4);
    // No longer watched, it goes on alone.
    for (const QByteArray &pid : stayingUp) {
        EXPECT_TRUE(processRuns(pid.toLongLong())) << pid.constData();
        ::kill(pid.toInt(), SIGKILL);
    }
}

// The service of the D-Bus rows: it leaves its mark, takes its name on the bus that started it, answers
// the Activate call waiting there, and ends, marking its end once off the bus.
TEST(ZunoDesktopEntryLaunchChildRole, ActivatedSibling)
{
    const QString marker = qEnvironmentVariable("ZUNO_SIBLING_MARKER");
    if (marker.isEmpty())
        GTEST_SKIP() << "runs only as the D-Bus service of the launch table";
    {
        QDBusConnection bus
            = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_STARTER_ADDRESS"), "sibling");
        AnsweringApplication application;
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/com/quarnwell/zunomail"), &application));
        writeFile(marker, "up\n");
        ASSERT_TRUE(bus.registerService(QStringLiteral("com.quarnwell.zunomail")));
        EXPECT_TRUE(waitUntil([&] { return application.answered.load(); }, kWait, "the Activate call"));
    }
    QDBusConnection::disconnectFromBus("sibling");
    // Off the bus: the next start of the table may begin.
    writeFile(marker + QStringLiteral(".ended"), "ended\n");
}

// The watcher of a started program is killed (by the OOM killer, say) while the grace runs: the program
// ran and runs on unwatched, which is an answer; looking on would only spin until the grace is up.
TEST(ZunoDesktopEntryLaunch, ALostWatcherIsAnAnswer)
{
    ZunoTestHome home;
    ZunoPrivateBus privateBus;
    if (privateBus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";
    auto desktop = std::make_shared<CountingWorkspace>(
        std::make_shared<ZunoDesktopSuiteWorkspace>(privateBus.connect(QStringLiteral("workspace"))));
    ZunoDistributedNotificationCenter center(privateBus.connect(QStringLiteral("sender")));
    ZunoSuiteCommandBus bus(home.filePath("suite"), desktop, &center);
    const QString pidFile = home.filePath("program.pid");
    writeFile(home.filePath("bin/stays-up"),
        "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 60\n", true);
    writeFile(desktop->applicationFolders().front() + QStringLiteral("/com.quarnwell.zunomail.desktop"),
        "[Desktop Entry]\nType=Application\nName=ZunoMail\nExec="
            + QFile::encodeName(home.filePath("bin/stays-up")) + "\n");

    const QFuture<ZunoSuiteCommandResult> future = bus.execute(ZunoSuiteCommandKind::mailCompose,
        ZunoSuiteApp::zunoCam, ZunoSuiteApp::zunoMail, std::nullopt, std::nullopt, std::nullopt, true, false);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(pidFile).size() > 0; }, kWait, "the program's pid"));
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t program = pid_t(pid.readAll().trimmed().toInt());
    const pid_t watcher = parentOf(program);
    ASSERT_GT(watcher, 1);
    ASSERT_EQ(::kill(watcher, SIGKILL), 0);

    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, kWait, "the command's result"));
    EXPECT_EQ(future.result(),
        (ZunoSuiteCommandResult { true, 0, QString(), QString(), ZunoSuiteCommandTransport::guiLaunch(),
            zunoText("Dispatched mailCompose to ZunoMail.", "ZunoMail uygulamasına iletildi.") }));
    // Once a look (kLaunchLookMs) at most, and one before the start; a watch that spins reads the list
    // hundreds of times.
    EXPECT_LE(desktop->reads, ZunoSuiteCommandBus::kLaunchGraceMs / ZunoSuiteCommandBus::kLaunchLookMs + 2);
    EXPECT_TRUE(processRuns(program));
    ::kill(program, SIGKILL);
}

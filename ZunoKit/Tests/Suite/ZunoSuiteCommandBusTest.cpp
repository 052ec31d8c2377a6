// The command bus end to end on a private session bus: listeners, every route of execute and send,
// other processes as senders, enqueuers and consumers, and shutdown during a tool run.
#include "ZunoSuiteCommandBus.h"
#include "FakeSuiteWorkspace.h"
#include "SuiteTestFiles.h"
#include "ZunoAwait.h"
#include "ZunoDistributedNotificationCenter.h"
#include "ZunoPrivateBus.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoSuiteCLIBridge.h"
#include "ZunoSuiteCommandFolder.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <csignal>

namespace {

using A = ZunoSuiteApp;
using K = ZunoSuiteCommandKind;
using T = ZunoSuiteCommandTransport;
using Envelopes = std::vector<ZunoSuiteCommandEnvelope>;

// Drives the suite command bus end to end: two buses share one suite folder and a fake workspace,
// each with its own notification center on a private session bus, so `bus` acts as the sending
// application and `peer` as the receiving one. The tests check which route execute and send choose
// from the running, installed, launch, front and tool conditions, which command files and
// notifications each leaves behind, and that destroying a bus stops its tool run. The last tests
// start this binary again as children, chosen through environment variables, that listen, enqueue
// or drain on the parent's bus and folder.
constexpr int kWait = 20000;

// Two applications on one private session bus and one suite folder: `bus` sends, `peer` hears.
class ZunoSuiteCommandBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (privateBus.address.isEmpty())
            GTEST_SKIP() << "cannot start a private D-Bus session bus";
        // Desktop entries are looked up under the home's share folder, and the fake workspace is
        // given that same applications folder.
        environment.set("XDG_DATA_DIRS", QFile::encodeName(home.filePath("share")));
        workspace->folders = { home.filePath("share/applications") };
        center = std::make_unique<ZunoDistributedNotificationCenter>(privateBus.connect("sender"));
        peerCenter = std::make_unique<ZunoDistributedNotificationCenter>(privateBus.connect("peer"));
        // Both buses use the same suite folder, so files written by one are seen by the other.
        bus = std::make_unique<ZunoSuiteCommandBus>(home.filePath("suite"), workspace, center.get());
        peer = std::make_unique<ZunoSuiteCommandBus>(home.filePath("suite"), workspace, peerCenter.get());
        // Counts every A::zunoRAM command notification that the peer's center hears;
        // notificationsSince reads and resets the count.
        peerCenter->addObserver(ZunoSuiteCommandBus::notificationName(A::zunoRAM),
            [this](const QString &, const QString &) { ++ramNotifications; });
    }
    void TearDown() override
    {
        bus.reset();
        peer.reset();
        center.reset();
        peerCenter.reset();
    }

    void setRunning(A app)
    {
        // Replaces the running list with this one app's identifier.
        workspace->running = { { QStringLiteral("com.quarnwell.") + rawValue(app), std::nullopt, 0 } };
    }
    QString install(A app)
    {
        // The desktop entry named after the bundle identifier is what makes the app count as
        // installed; its path is returned so tests can compare it with what the workspace was
        // asked to open.
        const QString entry = home.filePath("share/applications/" + bundleIdentifier(app) + ".desktop");
        writeFile(entry, "[Desktop Entry]\n", false);
        return entry;
    }
    // The commands folder made impossible: a regular file stands where it should be.
    void blockCommandsFolder() { writeFile(bus->commandsDirectory(), "", false); }
    // Counts the regular files in the commands folder; when that path is a blocking file, QDir
    // lists nothing.
    int commandFiles() const { return int(QDir(bus->commandsDirectory()).entryList(QDir::Files).size()); }

    // The command notifications of ZunoRAM that reached the peer since the last call: a marker posted
    // after them arrives after them, so "none" is known without waiting for nothing.
    int notificationsSince()
    {
        const QString marker = QStringLiteral("com.quarnwell.test.marker");
        bool markerSeen = false;
        // A temporary observer of the marker: posts from one sender arrive in order, so once the
        // marker is seen every earlier command notification has already been counted.
        const auto markers
            = peerCenter->addObserver(marker, [&](const QString &, const QString &) { markerSeen = true; });
        center->post(marker);
        EXPECT_TRUE(QTest::qWaitFor([&] { return markerSeen; }, zunoTestMs(kWait)));
        peerCenter->removeObserver(markers);
        // Returns the count and sets it back to zero, so each call reports only what arrived since
        // the previous call.
        return std::exchange(ramNotifications, 0);
    }

    // Members are destroyed in reverse order, so the private bus outlives both centers; TearDown
    // also drops the buses before the centers, since each bus was given its center as a raw
    // pointer.
    ZunoTestHome home;
    ZunoScopedEnvironment environment;
    ZunoPrivateBus privateBus;
    std::shared_ptr<FakeSuiteWorkspace> workspace = std::make_shared<FakeSuiteWorkspace>();
    std::unique_ptr<ZunoDistributedNotificationCenter> center;
    std::unique_ptr<ZunoDistributedNotificationCenter> peerCenter;
    std::unique_ptr<ZunoSuiteCommandBus> bus;
    std::unique_ptr<ZunoSuiteCommandBus> peer;
    int ramNotifications = 0;
};

ZunoSuiteCommandResult resultOf(QFuture<ZunoSuiteCommandResult> future)
{
    // Waits for the future through zunoAwaitResult, bounded by kWait, with a label for the failure
    // message.
    return zunoAwaitResult(future, kWait, "the command's result");
}

ZunoSuiteCommandResult expected(bool succeeded, int exitCode, const QString &stderrText, T transport,
    const QString &en, const QString &tr)
{
    // stdout is always empty in these expectations; the two texts go through zunoText to form the
    // localized summary.
    return { succeeded, exitCode, QString(), stderrText, transport, zunoText(en, tr) };
}

} // namespace

TEST_F(ZunoSuiteCommandBusTest, ListenerGetsEarlierAndNotifiedCommandsUntilRemoved)
{
    // Written before anyone listened: the first look after the start finds it.
    setRunning(A::zunoRAM);
    // The command is written before any listener exists; apart from the payload, the optional
    // arguments stay empty.
    ASSERT_TRUE(bus->send(K::ramToggleHUD, A::zunoCam, A::zunoRAM, std::nullopt, std::nullopt, "early"));
    Envelopes got, removedGot;
    // Removing this listener at once shows that a removed listener gets nothing, not even the
    // command already waiting.
    const auto removed = peer->startListening(A::zunoRAM, [&](const auto &e) { removedGot.push_back(e); });
    peer->removeObserver(removed);
    peer->startListening(A::zunoRAM, [&](const auto &e) { got.push_back(e); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 1; }, zunoTestMs(kWait)));
    EXPECT_EQ(got[0].payload, "early");

    // Now woken by the notification; several at once come out in the order they were sent.
    for (const char *payload : { "one", "two", "three" })
        ASSERT_TRUE(bus->send(
            K::ramOpenDiskLab, A::zunoCam, A::zunoRAM, std::nullopt, std::nullopt, payload, true, false));
    // Three sends, each with the two trailing flags true and false, must all arrive after the
    // early command and in send order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 4; }, zunoTestMs(kWait)));
    EXPECT_EQ(got[1].payload, "one");
    EXPECT_EQ(got[2].payload, "two");
    EXPECT_EQ(got[3].payload, "three");
    EXPECT_EQ(got[3].kind, K::ramOpenDiskLab);
    EXPECT_TRUE(removedGot.empty());
}

TEST_F(ZunoSuiteCommandBusTest, AListenerDropsCommandsOlderThanTwentyFiveSeconds)
{
    // Files go straight into the commands folder, bypassing send, so that their timestamps can lie
    // in the past.
    const QString folder = home.filePath("suite/Commands");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A nanosecond write time, raised by one per file, keeps the two file names distinct and in
    // order.
    qint64 writeNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    // 26 s is past the 25 s limit and 23 s within it, so only "fresh" may reach the listener.
    for (const auto &[payload, ageSeconds] : { std::pair { "stale", 26 }, std::pair { "fresh", 23 } }) {
        ZunoSuiteCommandEnvelope envelope;
        envelope.id = QUuid::createUuid();
        envelope.timestamp = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
        envelope.sourceApp = A::zunoCam;
        envelope.targetApp = A::zunoRAM;
        envelope.kind = K::ramToggleHUD;
        envelope.payload = QString::fromLatin1(payload);
        writeFile(folder + "/" + ZunoSuiteCommandFolder::commandFileName(A::zunoRAM, ++writeNs, envelope.id),
            envelope.encoded(), false);
    }
    Envelopes got;
    peer->startListening(A::zunoRAM, [&](const auto &e) { got.push_back(e); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, zunoTestMs(kWait)));
    // A further 50 ms gives a wrongly delivered stale command the chance to show up before the
    // count is checked.
    QTest::qWait(50);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, "fresh");
}

TEST_F(ZunoSuiteCommandBusTest, AStartedTargetIsReachedOnlyOnceItComesUp)
{
    // Installed but never running, so every execute and send here has to start the target.
    install(A::zunoRAM);
    const QString commands = bus->commandsDirectory();
    const QString pidFile = home.filePath("stays-up.pid");
    // A detached /bin/sh -c run with the full system environment, handed to the fake workspace as
    // the program its open starts.
    const auto shell = [](const QString &script) {
        return ZunoDetachedProcess::Options { "/bin/sh", { "-c", script }, QProcess::systemEnvironment(),
            {} };
    };
    const auto couldNotStart = [](const QString &why) {
        return expected(false, 1, "ZunoRAM could not be started: " + why, T::guiLaunch(),
            "ZunoRAM could not be started: " + why + ".", "ZunoRAM başlatılamadı: " + why + ".");
    };
    const auto reached = expected(true, 0, "", T::guiLaunch(), "Dispatched ramOpenDiskLab to ZunoRAM.",
        "ZunoRAM uygulamasına iletildi.");
    struct Case {
        const char *name;
        bool openSucceeds;
        std::optional<ZunoDetachedProcess::Options> program;
        bool comesOntoTheBus;
        ZunoSuiteCommandResult result;
        // Whether `send` answers that it handed the command on: only a refused start is known at once.
        bool sent;
        // Left pending after each of execute and send.
        int files;
    };
    const Case cases[] = {
        // Started by hand later, the app must not run what the user was told did not happen.
        { "start refused", false, std::nullopt, false, couldNotStart("the start was refused"), false, 0 },
        { "ends at once", true, shell("exit 3"), false, couldNotStart("/bin/sh exited with status 3"), true,
            0 },
        { "killed at once", true, shell("kill -KILL $$"), false,
            couldNotStart("/bin/sh was killed by signal 9 (SIGKILL)"), true, 0 },
        // It handed over to the application that is now on the bus, which will take the command.
        { "ends at once, its application on the bus", true, shell("exit 0"), true, reached, true, 1 },
        { "takes its command, then ends", true, shell("rm -f '" + commands + "'/zunoram-cmd-*.json"), false,
            reached, true, 0 },
        // Neither takes its command nor comes onto the bus, but still runs after the grace.
        { "keeps running", true, shell("echo $$ >> '" + pidFile + "'; exec sleep 60"), false, reached, true,
            1 },
    };
    // Each case runs twice from an empty commands folder and an empty running list: once through
    // execute, whose result is compared, and once through send, whose boolean answer comes before
    // the start is judged in the background.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        workspace->openSucceeds = c.openSucceeds;
        workspace->program = c.program;
        // runningAfterOpen is what the workspace reports once the app is opened; only the case
        // that comes onto the bus fills it.
        workspace->runningAfterOpen.clear();
        if (c.comesOntoTheBus)
            workspace->runningAfterOpen = { { "com.quarnwell.ZunoRAM", std::nullopt, 0 } };

        QDir(commands).removeRecursively();
        workspace->running.clear();
        // Both launchIfNeeded and bringToFront are true, there are no extra tool folders, and the
        // limit is 10 s.
        EXPECT_EQ(resultOf(bus->execute(K::ramOpenDiskLab, A::zunoCam, A::zunoRAM, std::nullopt, "name",
                      std::nullopt, true, true, {}, 10)),
            c.result);
        // A failed start leaves no file behind; a command stays pending only where the app came
        // onto the bus or keeps running without taking it.
        EXPECT_EQ(commandFiles(), c.files);

        QDir(commands).removeRecursively();
        workspace->running.clear();
        EXPECT_EQ(bus->send(K::ramOpenDiskLab, A::zunoCam, A::zunoRAM), c.sent);
        // Waits for the background judgement of the start, so the file count reflects its outcome.
        bus->waitForBackgroundRuns();
        EXPECT_EQ(commandFiles(), c.files);
    }
    QFile pids(pidFile);
    ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
    // The keeps-running case ran once for execute and once for send, so two pids were appended.
    const QList<QByteArray> started = pids.readAll().trimmed().split('\n');
    EXPECT_EQ(started.size(), 2);
    // No longer watched, it goes on alone.
    for (const QByteArray &pid : started) {
        // Each started program must still run once the bus no longer watches it; it is then killed
        // so the test leaves nothing behind.
        EXPECT_TRUE(processRuns(pid.toLongLong())) << pid.constData();
        ::kill(pid.toInt(), SIGKILL);
    }
}

TEST_F(ZunoSuiteCommandBusTest, DataChangedReachesItsObservers)
{
    int calls = 0;
    const auto token = peer->observeDataChanged(A::zunoRAM, [&] { ++calls; });
    center->post(ZunoSuiteCLIBridge::dataChangedNotificationName(A::zunoRAM));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, zunoTestMs(kWait)));
    // After removal, a second post must not reach the callback.
    peer->removeObserver(token);
    center->post(ZunoSuiteCLIBridge::dataChangedNotificationName(A::zunoRAM));
    // The marker, posted after the second data-changed post by the same sender, shows that post
    // was already delivered.
    notificationsSince();
    // Lets any callback queued behind the delivery run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(ZunoSuiteCommandBusTest, ExecuteTakesEachRoute)
{
    const QString extra = home.filePath("tools");
    // Only zunokill-cli exists in extra, so only kinds that need that tool can take the tool
    // route.
    writeTool(extra + "/zunokill-cli", "echo '{\"summary\":\"Killed 2 frozen apps\"}'");
    struct Case {
        const char *name;
        K kind;
        std::optional<std::int32_t> pid;
        bool running;
        bool installed;
        bool launchIfNeeded;
        bool bringToFront;
        bool blocked;
        ZunoSuiteCommandResult result;
        int files;
        int notifications;
        QStringList activated;
        std::optional<bool> openedWithActivates;
    };
    const QString ram = "ZunoRAM";
    const auto dispatchedTo = [&](const char *kind, T transport) {
        return expected(true, 0, "", transport, QString("Dispatched %1 to ZunoRAM.").arg(kind),
            "ZunoRAM uygulamasına iletildi.");
    };
    // Exit code 2 marks a rejected PID, 127 a missing tool with no running app, and 1 the other
    // failures.
    const auto invalid = expected(false, 2, "Invalid target PID.", T::unavailable(),
        "Invalid target process ID.", "Geçersiz hedef süreç kimliği.");
    const auto notInstalled = expected(false, 1, "ZunoRAM is not installed or unavailable.", T::unavailable(),
        "ZunoRAM is not installed.", "ZunoRAM kurulu değil.");
    const auto failedRunning
        = expected(false, 1, "Failed to enqueue silent IPC command.", T::liveDaemonSilentIPC(),
            "Failed to send command to ZunoRAM.", "ZunoRAM uygulamasına komut gönderilemedi.");
    // The same enqueue failure while launching reports the unavailable transport instead.
    auto failedLaunching = failedRunning;
    failedLaunching.transport = T::unavailable();
    const auto silent = expected(true, 0, "", T::liveDaemonSilentIPC(),
        "Sent ramSmartOffload silently to running ZunoRAM.", "ZunoRAM arka plan işlemine sessizce iletildi.");
    const auto unavailable = expected(false, 127, "ZunoRAM CLI is unavailable and ZunoRAM is not running.",
        T::unavailable(), "ZunoRAM CLI not found and app is not running in background.",
        "ZunoRAM CLI bulunamadı ve arka planda çalışmıyor.");
    const ZunoSuiteCommandResult tool { true, 0, "{\"summary\":\"Killed 2 frozen apps\"}", "",
        T::cli("zunokill-cli"), "Killed 2 frozen apps" };
    const QStringList front = { "com.quarnwell.ZunoRAM" };
    // PIDs 0 and 1 are rejected first; a running app gets a file and a notification, and is
    // activated only for a window kind with bringToFront; an installed app that is not running is
    // opened, activating only for window kinds, and gets a file without a notification; headless
    // kinds use the tool when there is one, else the running app silently, else fail with 127.
    const Case cases[] = {
        // clang-format off
        { "PID 0", K::ramOpenDiskLab, 0, true, true, true, true, false, invalid, 0, 0, {}, {} },
        { "PID 1", K::ramFreezePID, 1, true, true, true, true, false, invalid, 0, 0, {}, {} },
        { "window kind, running, front", K::ramOpenDiskLab, 4242, true, true, true, true, false, dispatchedTo("ramOpenDiskLab", T::liveDaemonSilentIPC()), 1, 1, front, {} },
        { "overlay kind never comes forward", K::ramToggleHUD, std::nullopt, true, false, true, true, false, dispatchedTo("ramToggleHUD", T::liveDaemonSilentIPC()), 1, 1, {}, {} },
        { "window kind, running, not front", K::ramOpenDiskLab, std::nullopt, true, false, true, false, false, dispatchedTo("ramOpenDiskLab", T::liveDaemonSilentIPC()), 1, 1, {}, {} },
        { "window kind, installed", K::ramOpenDiskLab, std::nullopt, false, true, true, true, false, dispatchedTo("ramOpenDiskLab", T::guiLaunch()), 1, 0, {}, true },
        { "overlay kind, installed", K::ramToggleHUD, std::nullopt, false, true, true, true, false, dispatchedTo("ramToggleHUD", T::guiLaunch()), 1, 0, {}, false },
        { "installed, no launching", K::ramOpenDiskLab, std::nullopt, false, true, false, true, false, notInstalled, 0, 0, {}, {} },
        { "neither running nor installed", K::ramOpenAppFreezer, std::nullopt, false, false, true, true, false, notInstalled, 0, 0, {}, {} },
        { "running, folder blocked", K::ramOpenDiskLab, std::nullopt, true, true, true, true, true, failedRunning, 0, 0, {}, {} },
        { "installed, folder blocked", K::ramOpenDiskLab, std::nullopt, false, true, true, true, true, failedLaunching, 0, 0, {}, {} },
        { "headless with a tool", K::killAllFrozen, std::nullopt, true, true, true, true, false, tool, 0, 0, {}, {} },
        { "headless without a tool, running", K::ramSmartOffload, std::nullopt, true, false, true, true, false, silent, 1, 1, {}, {} },
        { "headless without a tool, not running", K::ramSmartOffload, std::nullopt, false, true, true, true, false, unavailable, 0, 0, {}, {} },
        { "headless, running, folder blocked", K::ramSmartOffload, std::nullopt, true, false, true, true, true, failedRunning, 0, 0, {}, {} },
        // clang-format on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no suite folder, no desktop entry and empty fake-workspace
        // records.
        QDir(home.filePath("suite")).removeRecursively();
        QFile::remove(home.filePath("share/applications/com.quarnwell.zunoram.desktop"));
        workspace->running.clear();
        workspace->activated.clear();
        workspace->opened.clear();
        if (c.running)
            setRunning(A::zunoRAM);
        const QString entry = c.installed ? install(A::zunoRAM) : QString();
        if (c.blocked)
            blockCommandsFolder();
        const auto result = resultOf(bus->execute(c.kind, A::zunoCam, A::zunoRAM, c.pid, "name", std::nullopt,
            c.launchIfNeeded, c.bringToFront, { extra }, 10));
        EXPECT_EQ(result, c.result) << result.summary.toStdString() << " / " << result.stderr.toStdString();
        // With the folder blocked there is no directory whose files could be counted.
        if (!c.blocked) {
            EXPECT_EQ(commandFiles(), c.files);
        }
        // notificationsSince also resets the counter, so each case sees only its own
        // notifications.
        EXPECT_EQ(notificationsSince(), c.notifications);
        EXPECT_EQ(workspace->activated, c.activated);
        // A set flag means exactly one open of the desktop entry with that activation flag; an
        // unset one means no open at all.
        if (c.openedWithActivates) {
            ASSERT_EQ(workspace->opened.size(), 1u);
            EXPECT_EQ(workspace->opened[0], std::make_pair(entry, *c.openedWithActivates));
        } else {
            EXPECT_TRUE(workspace->opened.empty());
        }
    }
}

TEST_F(ZunoSuiteCommandBusTest, SendHandsOnOrSaysItCouldNot)
{
    // Send searches tools without extra folders: ~/.local/bin is the test home's.
    const QString marker = home.filePath("ran");
    // The tool writes its arguments into the marker file so that the test can check what send ran.
    writeTool(home.filePath(".local/bin/zunoram-cli"), "echo \"$@\" > '" + QFile::encodeName(marker) + "'");
    struct Case {
        const char *name;
        K kind;
        A to;
        std::optional<std::int32_t> pid;
        bool running;
        bool installed;
        bool blocked;
        bool expected;
        int files;
    };
    // send answers true when it left a command for a running or installed target or started a
    // tool; PID 1, a blocked folder, or a target neither running nor installed gives false.
    const Case cases[] = {
        { "PID 1", K::ramOpenDiskLab, A::zunoRAM, 1, true, true, false, false, 0 },
        { "window kind, running", K::ramOpenDiskLab, A::zunoRAM, std::nullopt, true, false, false, true, 1 },
        { "window kind, installed", K::ramOpenDiskLab, A::zunoRAM, std::nullopt, false, true, false, true,
            1 },
        { "window kind, neither", K::ramOpenDiskLab, A::zunoRAM, std::nullopt, false, false, false, false,
            0 },
        { "window kind, folder blocked", K::ramOpenDiskLab, A::zunoRAM, std::nullopt, true, true, true, false,
            0 },
        { "headless, running, no tool", K::vpnConnect, A::zunoVPN, std::nullopt, true, false, false, true,
            1 },
        { "headless, not running, no tool", K::vpnConnect, A::zunoVPN, std::nullopt, false, true, false,
            false, 0 },
        // The tool of the kind's application runs, whatever the target: ZunoRAM's tool for ZunoKill.
        { "tool of the kind, not of the target", K::ramThawAll, A::zunoKill, std::nullopt, false, false,
            false, true, 0 },
        // The target's tool is there, but the kind needs ZunoKill's: nothing to run, and nobody to tell.
        { "tool of the target only", K::killAllFrozen, A::zunoRAM, std::nullopt, false, false, false, false,
            0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.filePath("suite")).removeRecursively();
        QFile::remove(marker);
        // All three entries are removed so that no earlier case's installation carries over.
        for (const A app : { A::zunoRAM, A::zunoVPN, A::zunoKill })
            QFile::remove(home.filePath("share/applications/" + bundleIdentifier(app) + ".desktop"));
        workspace->running.clear();
        if (c.running)
            setRunning(c.to);
        if (c.installed)
            install(c.to);
        if (c.blocked)
            blockCommandsFolder();
        EXPECT_EQ(bus->send(c.kind, A::zunoCam, c.to, c.pid), c.expected);
        // Tool runs and launches finish in the background, so wait for them before counting files
        // or reading the marker.
        bus->waitForBackgroundRuns();
        if (!c.blocked) {
            EXPECT_EQ(commandFiles(), c.files);
        }
        // Only the ramThawAll case runs a tool, and its arguments must be thaw --all --json.
        if (c.kind == K::ramThawAll) {
            QFile ran(marker);
            ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
            EXPECT_EQ(ran.readAll().trimmed(), "thaw --all --json");
        }
    }
}

TEST_F(ZunoSuiteCommandBusTest, DestroyingTheBusStopsALongToolRun)
{
    const QString extra = home.filePath("tools");
    const QString started = home.filePath("started");
    // The tool touches a file on start, then ignores TERM and sleeps, so stopping it takes the
    // kill that follows the grace period.
    writeTool(extra + "/zunokill-cli",
        "touch '" + QFile::encodeName(started) + "'\ntrap '' TERM\nexec /usr/bin/sleep 30");
    // With a 60 s limit, only destroying the bus can end the run within the test.
    auto future = bus->execute(K::killAllFrozen, A::zunoCam, A::zunoKill, std::nullopt, std::nullopt,
        std::nullopt, true, true, { extra }, 60);
    // The bus is destroyed only once the tool is known to run, so there is a real run to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, zunoTestMs(kWait)));
    QElapsedTimer timer;
    timer.start();
    // Destruction is expected to return only after the run ended, which the finished future below
    // confirms.
    bus.reset();
    // Asked to stop, killed 2 s later: far from the tool's 30 s and the 60 s limit.
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_TRUE(future.isFinished());
}

// ---- Other processes: this test binary started again in a role, on the parent's private bus.

namespace {

// The child's role travels in the environment; an empty value marks the ordinary parent run.
const char *const kRole = "ZUNO_SUITE_CHILD_ROLE";

// Flushing after each line lets the parent, reading through a pipe, see the line at once rather
// than when the child exits.
void printFlushed(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::unique_ptr<QProcess> startChild(
    const QString &role, const QString &base, const QString &busAddress, int count = 0, int writer = 0)
{
    // Starts this executable again with only the child-role test selected, passing the role, suite
    // folder, bus address, a count and a writer number through the environment; separate channels
    // keep stderr out of the parsed stdout.
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kRole, role);
    environment.insert("ZUNO_SUITE_CHILD_BASE", base);
    environment.insert("ZUNO_SUITE_CHILD_BUS", busAddress);
    environment.insert("ZUNO_SUITE_CHILD_COUNT", QString::number(count));
    environment.insert("ZUNO_SUITE_CHILD_WRITER", QString::number(writer));
    child->setProcessEnvironment(environment);
    child->setProcessChannelMode(QProcess::SeparateChannels);
    child->start(
        QCoreApplication::applicationFilePath(), { "--gtest_filter=ZunoSuiteCommandBusChildRole.Role" });
    return child;
}

// Payloads printed by a child, one per line; its gtest output is left out.
QStringList payloadLines(const QByteArray &output)
{
    // Lines without the "payload " prefix are gtest's own and are dropped; the eight-character
    // prefix is cut off the rest.
    QStringList lines;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("payload "))
            lines << QString::fromUtf8(line.mid(8));
    }
    return lines;
}

} // namespace

TEST(ZunoSuiteCommandBusChildRole, Role)
{
    const QString role = qEnvironmentVariable(kRole);
    // The variable is unset in an ordinary run, so this test skips there and only works inside a
    // child.
    if (role.isEmpty())
        GTEST_SKIP() << "runs only as a child of the multi-process bus tests";
    const QString base = qEnvironmentVariable("ZUNO_SUITE_CHILD_BASE");
    const int count = qEnvironmentVariableIntValue("ZUNO_SUITE_CHILD_COUNT");
    // Connects to the parent's private bus by its address under the name "child", so this center
    // hears the parent's posts.
    ZunoDistributedNotificationCenter center(
        QDBusConnection::connectToBus(qEnvironmentVariable("ZUNO_SUITE_CHILD_BUS"), "child"));
    // The child's bus uses the parent's suite folder, so it sees the same command files.
    ZunoSuiteCommandBus bus(base, std::make_shared<FakeSuiteWorkspace>(), &center);
    if (role == "listen") {
        int received = 0;
        // listen: prints each received payload and ends once count commands have arrived or the
        // wait runs out.
        bus.startListening(A::zunoRAM, [&](const ZunoSuiteCommandEnvelope &envelope) {
            printFlushed("payload " + envelope.payload.value_or(QString()).toUtf8());
            ++received;
        });
        // "ready" tells the parent that the listener is in place before anything is sent.
        printFlushed("ready");
        EXPECT_TRUE(QTest::qWaitFor([&] { return received >= count; }, zunoTestMs(kWait)));
    } else if (role == "enqueue") {
        // enqueue: payloads are writer:n, so each command is unique across both writers.
        const QString writer = qEnvironmentVariable("ZUNO_SUITE_CHILD_WRITER");
        for (int n = 0; n < count; ++n) {
            ZunoSuiteCommandEnvelope envelope;
            envelope.id = QUuid::createUuid();
            envelope.timestamp = QDateTime::currentDateTimeUtc();
            envelope.sourceApp = A::zunoCam;
            envelope.targetApp = A::zunoRAM;
            envelope.kind = K::ramToggleHUD;
            envelope.payload = writer + ":" + QString::number(n);
            ASSERT_TRUE(bus.enqueue(envelope));
        }
    } else if (role == "drain") {
        // Until the parent says the writers are done and nothing is left.
        const QString stop = base + "/stop";
        // drain: the stop file is checked before consuming, so the loop ends only when stop had
        // been seen and a later look still found nothing, and no command written before the stop
        // file is left behind.
        for (;;) {
            const bool stopping = QFile::exists(stop);
            const auto envelope
                = bus.consumePendingCommand(A::zunoRAM, QDateTime::currentDateTimeUtc(), 3600);
            if (envelope)
                printFlushed("payload " + envelope->payload.value_or(QString()).toUtf8());
            else if (stopping)
                break;
        }
    }
    // Drops the named connection before the child exits.
    QDBusConnection::disconnectFromBus("child");
}

TEST_F(ZunoSuiteCommandBusTest, AnotherProcessListensAndGetsWhatIsSent)
{
    // The child listens until it has received two commands.
    const auto child = startChild("listen", home.filePath("suite"), privateBus.address, 2);
    ASSERT_TRUE(child->waitForStarted(kWait));
    QByteArray output;
    // stdout is collected until the ready line shows that the child is listening.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            output += child->readAllStandardOutput();
            return output.contains("ready\n");
        },
        zunoTestMs(kWait)));
    // The target must count as running for send to enqueue and notify rather than launch.
    setRunning(A::zunoRAM);
    ASSERT_TRUE(bus->send(K::ramOpenDiskLab, A::zunoCam, A::zunoRAM, std::nullopt, std::nullopt, "first"));
    ASSERT_TRUE(bus->send(K::ramToggleHUD, A::zunoCam, A::zunoRAM, std::nullopt, std::nullopt, "second"));
    // The child ends by itself once it has both commands.
    ASSERT_TRUE(child->waitForFinished(kWait));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    output += child->readAllStandardOutput();
    // Both payloads must arrive, in send order.
    EXPECT_EQ(payloadLines(output), QStringList({ "first", "second" }));
}

TEST_F(ZunoSuiteCommandBusTest, ConcurrentWritersAndConsumersLoseAndRepeatNothing)
{
    constexpr int kPerWriter = 300;
    const QString base = home.filePath("suite");
    // Two writers and a second consumer run at the same time while the parent drains too.
    const auto writerA = startChild("enqueue", base, privateBus.address, kPerWriter, 0);
    const auto writerB = startChild("enqueue", base, privateBus.address, kPerWriter, 1);
    const auto drainer = startChild("drain", base, privateBus.address);
    QStringList ours;
    // Consumes until nothing is pending for A::zunoRAM.
    const auto drainOnce = [&] {
        while (const auto envelope
            = bus->consumePendingCommand(A::zunoRAM, QDateTime::currentDateTimeUtc(), 3600))
            ours << envelope->payload.value_or(QString());
    };
    // The parent keeps draining while it waits for both writers to exit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            drainOnce();
            return writerA->state() == QProcess::NotRunning && writerB->state() == QProcess::NotRunning;
        },
        zunoTestMs(60000)));
    EXPECT_EQ(writerA->exitCode(), 0);
    EXPECT_EQ(writerB->exitCode(), 0);
    // A last drain after the writers ended; the stop file then lets the child drainer finish once
    // it too finds nothing.
    drainOnce();
    writeFile(base + "/stop", "", false);
    ASSERT_TRUE(drainer->waitForFinished(zunoTestMs(60000)));
    const QStringList theirs = payloadLines(drainer->readAllStandardOutput());
    // Between the two consumers, every command exactly once.
    QStringList all = ours + theirs;
    // The total catches a lost or double-taken command; if it still holds after removeDuplicates,
    // no command was taken twice.
    EXPECT_EQ(all.size(), 2 * kPerWriter);
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 2 * kPerWriter);
    // Every writer:n payload must be present, so no command was lost.
    for (int writer = 0; writer < 2; ++writer) {
        for (int n = 0; n < kPerWriter; ++n)
            EXPECT_TRUE(all.contains(QString("%1:%2").arg(writer).arg(n))) << writer << ":" << n;
    }
}

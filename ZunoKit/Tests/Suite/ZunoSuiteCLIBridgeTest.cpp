// Finding a sibling's tool, running it under a time limit, and the summary line of what it said.
#include "ZunoSuiteCLIBridge.h"
#include "FakeSuiteWorkspace.h"
#include "SuiteTestFiles.h"
#include "ZunoDesktopSuiteWorkspace.h"
#include "ZunoDistributedNotificationCenter.h"
#include "ZunoPrivateBus.h"
#include "ZunoProcessCancellation.h"
#include "ZunoProcessError.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <cmath>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

namespace {

using A = ZunoSuiteApp;

// Checks the bridge to sibling applications' command-line tools: the order in which a tool is
// searched for, how its output is reduced to one summary line, what a run returns, how a time
// limit or a caller's cancellation ends the tool together with what it started, and the
// data-changed notification. The fixture's temporary home, desktop workspace on an unnamed
// connection and scoped environment keep XDG_DATA_DIRS and PATH inside the home, so only files the
// test writes are found. envelope builds a command from zunoCam with a fresh id and the current
// UTC time, for the runCLI cases.
ZunoSuiteCommandEnvelope envelope(ZunoSuiteCommandKind kind, A target)
{
    ZunoSuiteCommandEnvelope e;
    e.id = QUuid::createUuid();
    e.timestamp = QDateTime::currentDateTimeUtc();
    e.sourceApp = A::zunoCam;
    e.targetApp = target;
    e.kind = kind;
    return e;
}

// A temporary home without the desktop's bus, so that only the test's files are installed or found.
class ZunoSuiteCLIBridgeTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so home exists before extra asks it for a path.
    ZunoTestHome home;
    ScopedSuiteWorkspace desktop { std::make_shared<ZunoDesktopSuiteWorkspace>(QDBusConnection(QString())) };
    ZunoScopedEnvironment environment;
    QString extra = home.filePath("extra");

    void SetUp() override
    {
        // Desktop entries are looked up only under the home's prefix/share; the prefix folders in
        // ToolSearchOrder sit beside this share folder.
        environment.set("XDG_DATA_DIRS", QFile::encodeName(home.filePath("prefix/share")));
        // The home's path folder comes first, and /usr/bin and /bin stay on PATH so that the tool
        // scripts can still run ordinary commands such as mv and touch.
        environment.set("PATH", QFile::encodeName(home.filePath("path")) + ":/usr/bin:/bin");
    }
};

} // namespace

TEST_F(ZunoSuiteCLIBridgeTest, ToolSearchOrder)
{
    // This entry marks A::zunoRAM as installed under prefix/share, which is what puts the prefix
    // folders into the search.
    writeFile(
        home.filePath("prefix/share/applications/com.quarnwell.zunoram.desktop"), "[Desktop Entry]\n", false);
    // From last to first in search order; each step removes the winner and the next one wins.
    const QStringList order = {
        extra + "/zunoram-cli",
        extra + "/zunoram",
        home.filePath("prefix/bin/zunoram-cli"),
        home.filePath("prefix/libexec/zunoram/zunoram"),
        home.filePath("prefix/share/zunoram/bin/zunoram-cli"),
        home.filePath(".local/bin/zunoram"),
        home.filePath("path/zunoram-cli"),
    };
    // All candidates exist at once, so each check below shows which one takes priority over every
    // later one.
    for (const QString &path : order)
        writeTool(path, "exit 0");
    // Neither a folder nor a file without the execute bit counts as the tool.
    ASSERT_TRUE(QDir().mkpath(home.filePath("first/zunoram-cli")));
    writeFile(home.filePath("first/zunoram"), "#!/bin/sh\n", false);
    const QStringList extras = { home.filePath("first"), extra };
    // Removing each winner walks the order: extra's -cli name, extra's plain name, prefix/bin,
    // prefix/libexec/<app>, prefix/share/<app>/bin, ~/.local/bin, then PATH; within one folder the
    // -cli name beats the plain name.
    for (const QString &expected : order) {
        EXPECT_EQ(cliExecutableURL(A::zunoRAM, extras), expected);
        ASSERT_TRUE(QFile::remove(expected));
    }
    // With all seven removed nothing qualifies, and isCLIAvailable agrees.
    EXPECT_FALSE(cliExecutableURL(A::zunoRAM, extras));
    EXPECT_FALSE(isCLIAvailable(A::zunoRAM));
    // A tool in ~/.local/bin, found without any extra folder, is enough for isCLIAvailable.
    writeTool(home.filePath(".local/bin/zunoram-cli"), "exit 0");
    EXPECT_TRUE(isCLIAvailable(A::zunoRAM));
}

TEST_F(ZunoSuiteCLIBridgeTest, AnEntryOutsideAShareFolderGivesNoInstallationFolders)
{
    // The data folder is not named share, so no prefix folders are derived from it, and home/bin
    // is never searched even though the application counts as installed.
    environment.set("XDG_DATA_DIRS", QFile::encodeName(home.filePath("data")));
    writeFile(home.filePath("data/applications/com.quarnwell.zunovm.desktop"), "[Desktop Entry]\n", false);
    writeTool(home.filePath("bin/zunovm"), "exit 0");
    ASSERT_TRUE(isInstalled(A::zunoVM));
    EXPECT_FALSE(cliExecutableURL(A::zunoVM));
}

TEST(ZunoSuiteCLIBridgeSummary, OneLineFromTheToolsOutput)
{
    // Each case gives extractSummary stdout, stderr and an exit code with the tool name
    // zunoram-cli, and states the one line expected.
    struct Case {
        const char *name;
        QString out;
        QString err;
        int exitCode;
        QString expected;
    };
    // Precedence, top to bottom: in a JSON object a non-empty string summary, then message, then
    // error, each untrimmed, else the object's own text; a JSON array gives an item count whatever
    // the exit code; plain text gives the first non-blank line, from stdout on success or in the
    // exit-2 case here, from stderr on other failures, trimmed, with U+2028 splitting lines and
    // VT, FF and NEL treated as blanks; empty output gives a completion or exit-code sentence.
    const Case cases[] = {
        { "summary member", R"({"summary":"Thawed 3 apps","message":"m"})", "", 0, "Thawed 3 apps" },
        { "message when summary is empty", R"({"summary":"","message":"Queued"})", "", 0, "Queued" },
        { "error when the others are not strings", R"({"summary":5,"message":null,"error":"Denied"})", "x", 1,
            "Denied" },
        { "member as it stands", R"({"summary":" padded "})", "", 0, " padded " },
        { "object without a usable member", R"({"summary":"","error":[]})", "", 0,
            R"({"summary":"","error":[]})" },
        { "array on success", "[1,2,3]", "", 0, "zunoram-cli: 3 item(s)" },
        { "array on failure", "[{}, {}, {}]", "boom", 5, "zunoram-cli: 3 item(s)" },
        { "a lone JSON string is text", R"("done")", "", 0, R"("done")" },
        { "usage line on exit 2", "\n  \t\nusage: zunoram-cli <command>\nmore", "", 2,
            "usage: zunoram-cli <command>" },
        { "standard error on failure", "partial", "error: denied\nsecond", 1, "error: denied" },
        { "standard output on success", "ok", "warning", 0, "ok" },
        { "CR LF lines", " \t \r\n second line \r\n", "", 0, "second line" },
        { "U+2028 lines", QString::fromUtf16(u"\u2028first\u2028second"), "", 0, "first" },
        { "VT, FF and NEL", QString::fromUtf16(u" \u000B\u000C\u0085  x  "), "", 0, "x" },
        { "nothing on exit 0", " \n\t", "", 0, "zunoram-cli completed." },
        { "nothing on exit 5", "", "", 5, "zunoram-cli exited with code 5." },
    };
    for (const Case &c : cases) {
        // The case name goes into the failure message so the failing row can be told apart.
        EXPECT_EQ(ZunoSuiteCLIBridge::extractSummary(c.out, c.err, "zunoram-cli", c.exitCode), c.expected)
            << c.name;
    }
}

TEST_F(ZunoSuiteCLIBridgeTest, RunsATool)
{
    // The script answers thaw by printing all its arguments as a JSON summary, and fail with a
    // stdout line, a padded stderr line and exit code 3.
    writeTool(extra + "/zunoram-cli",
        "case \"$1\" in\n"
        "thaw) printf '{\"summary\":\"%s\"}\\n' \"$*\" ;;\n"
        "fail) echo partial; echo ' disk full ' >&2; exit 3 ;;\n"
        "esac");
    // The last argument is the time limit in seconds.
    const auto ok = ZunoSuiteCLIBridge::runRawCLI(A::zunoRAM, { "thaw", "--all" }, { extra }, 10);
    // Fields in order: succeeded, exit code, stdout without its trailing newline, stderr, the
    // transport naming the tool, and the summary taken from the JSON.
    EXPECT_EQ(ok,
        (ZunoSuiteCommandResult { true, 0, R"({"summary":"thaw --all"})", "",
            ZunoSuiteCommandTransport::cli("zunoram-cli"), "thaw --all" }));
    const auto failed = ZunoSuiteCLIBridge::runRawCLI(A::zunoRAM, { "fail" }, { extra }, 10);
    // On failure the summary is the trimmed stderr line, even though stdout had text.
    EXPECT_EQ(failed,
        (ZunoSuiteCommandResult {
            false, 3, "partial", "disk full", ZunoSuiteCommandTransport::cli("zunoram-cli"), "disk full" }));

    // The envelope's invocation picks the tool by kind, whatever the target.
    const auto viaEnvelope
        = ZunoSuiteCLIBridge::runCLI(envelope(ZunoSuiteCommandKind::ramThawAll, A::zunoCam), { extra }, 10);
    ASSERT_TRUE(viaEnvelope);
    EXPECT_EQ(viaEnvelope->summary, "thaw --all --json");
    // No invocation, or no tool: none, so that the bus can try its other route.
    EXPECT_FALSE(
        ZunoSuiteCLIBridge::runCLI(envelope(ZunoSuiteCommandKind::vpnConnect, A::zunoVPN), { extra }, 10));
    EXPECT_FALSE(ZunoSuiteCLIBridge::runCLI(
        envelope(ZunoSuiteCommandKind::killAllFrozen, A::zunoKill), { extra }, 10));
}

TEST_F(ZunoSuiteCLIBridgeTest, ToolThatIsMissingOrCannotStart)
{
    const auto missing = ZunoSuiteCLIBridge::runRawCLI(A::zunoPulse, { "x" }, { extra }, 10);
    // Nothing named after the app exists anywhere in the search: exit code 127, the unavailable
    // transport and a localized not-installed summary.
    EXPECT_EQ(missing,
        (ZunoSuiteCommandResult { false, 127, "", "ZunoPulse CLI binary not found.",
            ZunoSuiteCommandTransport::unavailable(),
            zunoText("ZunoPulse CLI is not installed.", "ZunoPulse CLI aracı kurulu değil.") }));

    // Executable by its mode, but not a program the system can start.
    writeFile(extra + "/zunopulse", "not a program\n", true);
    const auto broken = ZunoSuiteCLIBridge::runRawCLI(A::zunoPulse, {}, { extra }, 10);
    EXPECT_FALSE(broken.succeeded);
    // -1 marks a run that produced no exit status; the start error becomes both stderr and
    // summary, while the transport still names the tool.
    EXPECT_EQ(broken.exitCode, -1);
    EXPECT_TRUE(broken.stdout.isEmpty());
    EXPECT_FALSE(broken.stderr.isEmpty());
    EXPECT_EQ(broken.summary, broken.stderr);
    EXPECT_EQ(broken.transport, ZunoSuiteCommandTransport::cli("zunopulse"));
}

TEST_F(ZunoSuiteCLIBridgeTest, TheTimeLimitStopsAToolAndKillsOneThatIgnoresIt)
{
    // A run ended by its time limit reports this localized text as both stderr and summary.
    const QString cancelled = ZunoProcessError::cancelled().localizedDescription();
    writeTool(extra + "/zunotask-cli", "exec /usr/bin/sleep 30");
    // This tool ignores SIGTERM, so only a later kill can end it.
    writeTool(extra + "/zunofocus-cli", "trap '' TERM\nexec /usr/bin/sleep 30");
    struct Case {
        A app;
        double limit;
        qint64 atLeastMs;
    };
    // A limit below one second waits one second; a tool deaf to the request is killed 2 s later.
    for (const Case &c : { Case { A::zunoTask, 0, 900 }, Case { A::zunoTask, -3, 900 },
             Case { A::zunoTask, std::nan(""), 900 }, Case { A::zunoFocus, 0.2, 2900 } }) {
        SCOPED_TRACE(rawValue(c.app).toStdString() + " " + std::to_string(c.limit));
        QElapsedTimer timer;
        timer.start();
        const auto result = ZunoSuiteCLIBridge::runRawCLI(c.app, {}, { extra }, c.limit);
        // The elapsed time must reach the expected wait, less some slack for timer granularity.
        EXPECT_GE(timer.elapsed(), c.atLeastMs);
        // Well before the tool's own 30 s.
        EXPECT_LT(timer.elapsed(), 25000);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.exitCode, -1);
        EXPECT_EQ(result.stderr, cancelled);
        EXPECT_EQ(result.summary, cancelled);
    }
}

namespace {

// Whether a process lives (a zombie that no one reaps has ended).
bool isLive(long pid)
{
    // A stat line reads pid, the command name in parentheses, then the state; the name may itself
    // contain ')', so the state letter is taken two characters after the last one.
    QFile stat("/proc/" + QString::number(pid) + "/stat");
    // An unreadable stat file means there is no such process.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    // Z is a zombie and X a dead process; any other state counts as alive.
    return state != "Z" && state != "X";
}

long readPid(const QString &path)
{
    QFile file(path);
    // Gives 0 when the file cannot be read, which the caller's check for a pid above 1 rejects.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLong() : 0;
}

} // namespace

TEST_F(ZunoSuiteCLIBridgeTest, AStoppedToolEndsWithEverythingItStarted)
{
    // A wrapper that ignores SIGTERM and starts a worker that ignores it too and outlives it.
    const QByteArray worker = QFile::encodeName(home.filePath("worker"));
    // The worker writes its pid to a temporary file and renames it, so the file never holds a
    // partial pid; both loops ignore TERM and sleep in 0.1 s steps, so only a kill ends either of
    // them.
    writeTool(extra + "/zunotask-cli",
        "/bin/sh -c 'echo $$ > " + worker + ".tmp; mv " + worker + ".tmp " + worker
            + "; trap \"\" TERM; while :; do /usr/bin/sleep 0.1; done' &\n"
            + "trap '' TERM\nwhile :; do /usr/bin/sleep 0.1; done");
    const QString cancelled = ZunoProcessError::cancelled().localizedDescription();
    // The time limit leaves the worker, a shell started by a shell, ample time to write its pid on a
    // loaded machine; the caller stops the tool as soon as the pid is there.
    const double limit = double(zunoTestTime(std::chrono::seconds(5)).count()) / 1000;
    struct Case {
        const char *name;
        bool stoppedByCaller; // else it runs into its time limit
    };
    for (const Case &c : { Case { "stopped", true }, Case { "timed out", false } }) {
        SCOPED_TRACE(c.name);
        QFile::remove(worker);
        // The shared cancellation lets the stopper thread end a run that blocks the main thread.
        const auto cancellation = std::make_shared<ZunoProcessCancellation>();
        // returned lets the stopper leave its poll if the run ends before the pid file appears.
        std::atomic<bool> returned = false;
        std::thread stopper;
        if (c.stoppedByCaller) {
            stopper = std::thread([&] {
                // Polled off the main thread, which runs the tool.
                while (!QFile::exists(worker) && !returned)
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                // When the run has already returned, this cancel arrives too late to have any
                // effect.
                cancellation->cancel();
            });
        }
        const auto result = ZunoSuiteCLIBridge::runRawCLI(
            A::zunoTask, {}, { extra }, c.stoppedByCaller ? 3 * limit : limit, cancellation);
        returned = true;
        if (stopper.joinable())
            stopper.join();
        // Both ways of stopping report the same cancellation text.
        EXPECT_EQ(result.summary, cancelled);
        const long workerPid = readPid(worker);
        // A pid of 0 or 1 means the worker never wrote its file, and no kill may be aimed at such
        // a value.
        ASSERT_GT(workerPid, 1);
        // Reported only once the worker is gone too.
        EXPECT_FALSE(isLive(workerPid));
        // Kills a surviving worker so that it does not outlive the test.
        if (isLive(workerPid))
            ::kill(workerPid, SIGKILL);
    }
}

TEST(ZunoSuiteCLIBridgeDataChanged, IsPostedUnderTheApplicationsName)
{
    // The name is the data-changed prefix plus the app's raw name in lower case, as zunoDownloader
    // gives zunodownloader.
    EXPECT_EQ(ZunoSuiteCLIBridge::dataChangedNotificationName(A::zunoDownloader),
        "com.quarnwell.suite.datachanged.zunodownloader");
    ZunoPrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";
    ZunoDistributedNotificationCenter poster(bus.connect("poster"));
    ZunoDistributedNotificationCenter listener(bus.connect("listener"));
    std::vector<std::pair<QString, QString>> received;
    listener.addObserver("com.quarnwell.suite.datachanged.zunoram",
        [&](const QString &name, const QString &object) { received.emplace_back(name, object); });
    // The listener is expected to receive the name with an empty object.
    EXPECT_TRUE(ZunoSuiteCLIBridge::postDataChanged(A::zunoRAM, &poster));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, zunoTestMs(20000)));
    EXPECT_EQ(
        received.front(), std::make_pair(QString("com.quarnwell.suite.datachanged.zunoram"), QString()));
}

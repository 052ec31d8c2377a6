/*
 * Turns a suite command envelope into a command line for one of the suite's tools, finds that tool
 * on disk, and runs it with a timeout. mapped() picks the verb and options for each command kind
 * from the envelope's payload, target name and PID, and Arguments refuses any value that the tool
 * could read as an option. runExecutable() runs the tool under a watchdog thread that first asks
 * it to stop and then kills it, and extractSummary() turns its output into a one-line summary.
 * cliExecutableURL() searches the caller's folders, the installation prefix taken from the
 * application's desktop entry, the user's local bin folder and finally ZunoBinaryLocator::locate.
 */
#include "ZunoSuiteCLIBridge.h"

#include "ZunoBinaryLocator.h"
#include "ZunoBoundedJson.h"
#include "ZunoDistributedNotificationCenter.h"
#include "ZunoPaths.h"
#include "ZunoProcessRunner.h"
#include "ZunoSuiteWorkspace.h"
#include "ZunoText.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using K = ZunoSuiteCommandKind;
using A = ZunoSuiteApp;
using Invocation = std::optional<ZunoSuiteCLIInvocation>;

// A value trimmed of white space and line breaks; empty counts as absent.
std::optional<QString> present(const std::optional<QString> &value)
{
    // A missing value stays missing; a value of only spaces or line breaks is turned into a
    // missing one too, so callers test presence alone.
    if (!value)
        return std::nullopt;
    QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(std::move(trimmed));
}

// Maps a payload to one of the three words that the toggle verbs take; the payload arrives already
// trimmed by present().
QString toggleWord(const std::optional<QString> &payload)
{
    if (!payload)
        return QStringLiteral("toggle");
    // The match ignores case, so "ON", "Enable" and "True" all give "on", and any other word, such
    // as "maybe", falls back to "toggle".
    const QString word = payload->toLower();
    for (const char *on : { "on", "enable", "enabled", "true", "1" }) {
        if (word == QLatin1String(on))
            return QStringLiteral("on");
    }
    for (const char *off : { "off", "disable", "disabled", "false", "0" }) {
        if (word == QLatin1String(off))
            return QStringLiteral("off");
    }
    return QStringLiteral("toggle");
}

// A database path and the statement to run against it, both trimmed and both non-empty when
// returned.
struct PathAndStatement {
    QString path;
    QString statement;
};

// Tries three forms in turn: a JSON object with "path"/"file" and "sql"/"query", then
// "path::statement", then the target name as the path with the whole payload as the statement.
std::optional<PathAndStatement> pathAndStatement(
    const std::optional<QString> &payload, const std::optional<QString> &name)
{
    if (!payload)
        return std::nullopt;
    // A payload that only looks like JSON, or an object that lacks either part, is not refused
    // here and goes on to the two forms below.
    if (payload->startsWith(QLatin1Char('{'))) {
        const QByteArray bytes = payload->toUtf8();
        const nlohmann::json object = ZunoBoundedJson::parse(bytes);
        // Returns the first of the two keys that holds a string, so "path" wins over "file" when
        // both are present.
        const auto firstString = [&](const char *first, const char *second) {
            for (const char *key : { first, second }) {
                const auto it = object.find(key);
                if (it != object.end() && it->is_string())
                    return QString::fromStdString(it->get<std::string>()).trimmed();
            }
            return QString();
        };
        if (object.is_object()) {
            PathAndStatement parts { firstString("path", "file"), firstString("sql", "query") };
            if (!parts.path.isEmpty() && !parts.statement.isEmpty())
                return parts;
        }
    }
    // The first "::" splits the text, so "a.db :: SELECT 'x::y'" gives the path "a.db" and the
    // statement "SELECT 'x::y'".
    const qsizetype separator = payload->indexOf(QLatin1String("::"));
    if (separator >= 0) {
        PathAndStatement parts { payload->left(separator).trimmed(), payload->mid(separator + 2).trimmed() };
        if (!parts.path.isEmpty() && !parts.statement.isEmpty())
            return parts;
    }
    // Last resort: with a target name, the whole payload, JSON text included, becomes the
    // statement run against that name.
    if (name)
        return PathAndStatement { *name, *payload };
    return std::nullopt;
}

// The argument vector of one row. A value taken from the payload or the target name lands where the
// tool parses options: one that begins with "-" would be read as an option, and one holding U+0000
// would be cut short, so either refuses the whole invocation.
class Arguments {
public:
    // Fixed words are literals written in this file, so they are added without the option check
    // that value() makes.
    Arguments(std::initializer_list<const char *> fixed) { add(fixed); }

    Arguments &add(std::initializer_list<const char *> fixed)
    {
        for (const char *word : fixed)
            m_list.append(QString::fromLatin1(word));
        return *this;
    }
    // Adds the word even when refused, because only the flag matters: a refused list never leaves
    // this class, since of() returns nothing.
    Arguments &value(const QString &text)
    {
        if (text.startsWith(QLatin1Char('-')) || text.contains(QChar(u'\0')))
            m_refused = true;
        m_list.append(text);
        return *this;
    }
    // For text built in this file, such as a PID number or a toggle word, which needs no option
    // check.
    Arguments &word(const QString &text)
    {
        m_list.append(text);
        return *this;
    }
    // One refused value anywhere in the list turns the whole invocation into nothing.
    Invocation of(A app) const
    {
        if (m_refused)
            return std::nullopt;
        return ZunoSuiteCLIInvocation { app, m_list };
    }

private:
    QStringList m_list;
    bool m_refused = false;
};

// Returns nothing for an unmapped kind, for a kind whose required value is missing, or when any
// value would be read as an option.
Invocation mapped(const ZunoSuiteCommandEnvelope &envelope)
{
    const std::optional<QString> p = present(envelope.payload);
    const std::optional<QString> n = present(envelope.targetName);
    const std::optional<std::int32_t> pid = envelope.targetPID;
    // pElseN prefers the payload and falls back to the name; nElseP prefers the name. Each kind
    // below picks the order that suits what it names.
    const std::optional<QString> pElseN = p ? p : n;
    const std::optional<QString> nElseP = n ? n : p;
    const auto fixed
        = [](A app, std::initializer_list<const char *> words) { return Arguments(words).of(app); };
    // "<verb> <value> <tail…>", or none without the value.
    const auto required = [](A app, const char *verb, const std::optional<QString> &value,
                              std::initializer_list<const char *> tail) -> Invocation {
        if (!value)
            return std::nullopt;
        return Arguments({ verb }).value(*value).add(tail).of(app);
    };
    // "<verb> [value] <tail…>": the value is left out when absent.
    const auto optional = [](A app, const char *verb, const std::optional<QString> &value,
                              std::initializer_list<const char *> tail) {
        Arguments arguments({ verb });
        if (value)
            arguments.value(*value);
        return arguments.add(tail).of(app);
    };
    // Toggle verbs take only the word from toggleWord(), so a missing payload still builds a valid
    // "<verb> toggle --json".
    const auto toggle = [&](A app, const char *verb) {
        return Arguments({ verb }).word(toggleWord(p)).add({ "--json" }).of(app);
    };
    const auto query = [&](A app, const char *verb) -> Invocation {
        const auto parts = pathAndStatement(p, n);
        if (!parts)
            return std::nullopt;
        return Arguments({ verb }).value(parts->path).value(parts->statement).add({ "--json" }).of(app);
    };

    switch (envelope.kind) {
    case K::ramSmartOffload:
        return fixed(A::zunoRAM, { "offload", "--mode", "gentle", "--json" });
    case K::ramBalancedOffload:
        return fixed(A::zunoRAM, { "offload", "--mode", "balanced", "--json" });
    case K::ramThawAll:
        return fixed(A::zunoRAM, { "thaw", "--all", "--json" });
    case K::ramFreezePID: {
        // PIDs 0 and 1 and negative ones are refused outright, so freeze never reaches init or a
        // process group.
        if (!pid || *pid < 2)
            return std::nullopt;
        Arguments arguments({ "freeze" });
        // The PID goes in through word() because a number of 2 or more never begins with "-".
        arguments.word(QString::number(*pid)).add({ "--json" });
        if (n)
            arguments.add({ "--name" }).value(*n);
        return arguments.of(A::zunoRAM);
    }
    case K::killAllFrozen:
        return fixed(A::zunoKill, { "kill-frozen", "--json" });
    case K::killProcessTree:
        // A usable PID wins; otherwise the tree is named by the target name or the payload, as in
        // "kill-tree firefox --json".
        if (pid && *pid >= 2)
            return Arguments({ "kill-tree" }).word(QString::number(*pid)).add({ "--json" }).of(A::zunoKill);
        return required(A::zunoKill, "kill-tree", nElseP, { "--json" });
    case K::voltToggleTopUp:
        return toggle(A::zunoVolt, "topup");
    case K::torNewIdentity:
        return fixed(A::zunoTor, { "newnym", "--json" });
    case K::dnsToggleShield:
        return toggle(A::zunoDNS, "shield");
    case K::dnsSwitchProfile:
        return required(A::zunoDNS, "profile", pElseN, { "--json" });
    case K::flowRunWorkflow:
        return optional(A::zunoFlow, "run", nElseP, { "--json" });
    case K::findQuickSearch:
        return required(A::zunoFind, "search", pElseN, { "--limit", "25", "--json" });
    case K::readSaveURL: {
        // With no payload, the tool is told to take the URL from the clipboard.
        if (!p)
            return fixed(A::zunoRead, { "save", "--clipboard", "--json" });
        Arguments arguments({ "save" });
        arguments.value(*p).add({ "--json" });
        if (n)
            arguments.add({ "--title" }).value(*n);
        return arguments.of(A::zunoRead);
    }
    case K::mindAskPrompt:
        return required(A::zunoMind, "ask", p, { "--json" });
    case K::mindIndexFolder:
        return required(A::zunoMind, "index", p, { "--json" });
    case K::dbRunQuery:
        return query(A::zunoDB, "query");
    case K::serveParkFolder:
        return required(A::zunoServe, "park", p, {});
    case K::serveToggleTLS:
        // With a payload this gives "secure <payload>"; without one, "secure all", with no --json
        // in either case.
        return p ? required(A::zunoServe, "secure", p, {}) : fixed(A::zunoServe, { "secure", "all" });
    case K::containerRefresh:
        return fixed(A::zunoContainer, { "status", "--json" });
    case K::containerStartAll:
        return fixed(A::zunoContainer, { "start-all", "--json" });
    case K::containerStopAll:
        return fixed(A::zunoContainer, { "stop-all", "--json" });
    case K::containerPruneDangling:
        return fixed(A::zunoContainer, { "prune", "--json" });
    case K::gitRefresh:
        return optional(A::zunoGit, "refresh", pElseN, { "--json" });
    case K::gitGenerateAICommit:
        return optional(A::zunoGit, "ai-commit", pElseN, { "--json" });
    case K::diskRefreshDrives:
        return fixed(A::zunoDisk, { "list", "--json" });
    case K::diskEjectAllExternal:
        return fixed(A::zunoDisk, { "eject-all", "--json" });
    case K::sheetRunSQL:
        return query(A::zunoSheet, "sql");
    case K::wallToggleLockdown:
        return toggle(A::zunoWall, "lockdown");
    case K::wallSetMode:
        return required(A::zunoWall, "mode", pElseN, { "--json" });
    case K::wallSwitchProfile:
        return required(A::zunoWall, "profile", pElseN, { "--json" });
    case K::wallBlockProcess:
        return required(A::zunoWall, "block", nElseP, { "--json" });
    case K::vmRefresh:
        return fixed(A::zunoVM, { "list", "--json" });
    case K::vmStartMachine:
        return required(A::zunoVM, "start", nElseP, { "--headless" });
    case K::vmStopMachine:
        return required(A::zunoVM, "stop", nElseP, {});
    case K::vmCreateSnapshot: {
        // The machine is named by the name, or by the payload when no name was given; with both
        // present, the payload follows as the snapshot's label, as in "snapshot vm1
        // before-upgrade".
        if (!nElseP)
            return std::nullopt;
        Arguments arguments({ "snapshot" });
        arguments.value(*nElseP);
        if (n && p)
            arguments.value(*p);
        return arguments.of(A::zunoVM);
    }
    case K::photoQuickUpscale:
        return required(A::zunoPhoto, "upscale", pElseN, { "--scale", "2", "--json" });
    case K::photoRemoveBackground:
        return required(A::zunoPhoto, "remove-bg", pElseN, { "--json" });
    case K::phoneScanDevices:
        return fixed(A::zunoPhone, { "scan", "--json" });
    case K::phoneStartBackup:
        return optional(A::zunoPhone, "backup", pElseN, { "--json" });
    case K::phoneExportMessages:
        return optional(A::zunoPhone, "export-messages", pElseN, { "--json" });
    case K::rescueScanSnapshots:
        return p ? required(A::zunoRescue, "snapshots", p, { "--json" })
                 : fixed(A::zunoRescue, { "snapshots", "/", "--json" });
    case K::vpnSwitchTopology:
        return required(A::zunoVPN, "mode", p, { "--json" });
    case K::vpnToggleKillSwitch:
        return toggle(A::zunoVPN, "killswitch");
    case K::vpnImportURI:
        return required(A::zunoVPN, "import", p, { "--json" });
    case K::backupRunAll:
        return fixed(A::zunoBackup, { "run", "--all" });
    case K::backupRunPlan:
        // Without a plan name this is the same command line as backupRunAll.
        return pElseN ? required(A::zunoBackup, "run", pElseN, {}) : fixed(A::zunoBackup, { "run", "--all" });
    case K::focusToggleShield:
        return toggle(A::zunoFocus, "shield");
    case K::focusSyncProjectRules:
        return fixed(A::zunoFocus, { "sync-rules", "--json" });
    case K::taskCompleteTask:
        return required(A::zunoTask, "done", p, {});
    case K::taskRefreshFromFocus:
        return fixed(A::zunoTask, { "status", "--json" });
    default:
        return std::nullopt;
    }
}

// The lines of a text, split at every kind of line break, empty pieces left out.
QStringList lines(const QString &text)
{
    // Splits by hand rather than on "\n" alone, so that Windows endings, old Mac endings and
    // Unicode line and paragraph separators all end a line.
    QStringList pieces;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool lineBreak = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x0085
            || c == 0x2028 || c == 0x2029;
        if (!lineBreak) {
            current.append(QChar(c));
            continue;
        }
        // A "\r\n" pair counts as one break; as empty pieces are dropped anyway, "a\r\n\r\nb"
        // gives ["a", "b"].
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        if (!current.isEmpty())
            pieces.append(current);
        current.clear();
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

// Only spaces and tabs count as blank here; an empty piece is blank too, though lines() never
// yields one.
bool isBlank(const QString &piece)
{
    for (const QChar c : piece) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

// The longest a run waits before it asks the tool to stop, and how long a tool that ignores that
// request is given before it is killed.
constexpr std::chrono::hours kLongestLimit(24);
constexpr std::chrono::seconds kKillGrace(2);

// Turns a timeout in seconds into the watchdog's wait: 2.5 gives 2500 ms, 0.2 or -3 give 1000 ms,
// and infinity gives one day.
std::chrono::milliseconds watchdogDelay(double timeoutSeconds)
{
    // max(T, 1) seconds; NaN counts as below one second, and the limit stays within a day so that the
    // conversion to a duration cannot overflow.
    const double seconds = std::isnan(timeoutSeconds)
        ? 1.0
        : std::clamp(timeoutSeconds, 1.0, double(std::chrono::seconds(kLongestLimit).count()));
    // Rounds to the nearest millisecond, so 1.0004 s gives 1000 ms.
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

} // namespace

namespace ZunoSuiteCLIBridge {

// The public entry to the mapping; the invocation's app can differ from the envelope's target, and
// tool lookups use the invocation's app.
std::optional<ZunoSuiteCLIInvocation> invocation(const ZunoSuiteCommandEnvelope &envelope)
{
    return mapped(envelope);
}

QString dataChangedNotificationName(ZunoSuiteApp app)
{
    // The name is the fixed prefix followed by the app's raw value in lower case.
    return QStringLiteral("com.quarnwell.suite.datachanged.") + rawValue(app).toLower();
}

bool postDataChanged(ZunoSuiteApp app, ZunoDistributedNotificationCenter *center)
{
    // A null center means the shared one; the result is false when there is no center at all or
    // the post fails.
    if (!center)
        center = ZunoDistributedNotificationCenter::shared();
    return center && center->post(dataChangedNotificationName(app));
}

// Returns nothing, instead of a failed result, when the kind maps to no command line or no tool is
// found, so callers can try another route.
std::optional<ZunoSuiteCommandResult> runCLI(const ZunoSuiteCommandEnvelope &envelope,
    const QStringList &extraSearchDirectories, double timeoutSeconds,
    const std::shared_ptr<ZunoProcessCancellation> &cancellation)
{
    const auto command = invocation(envelope);
    if (!command)
        return std::nullopt;
    const auto tool = cliExecutableURL(command->targetApp, extraSearchDirectories);
    if (!tool)
        return std::nullopt;
    return runExecutable(*tool, command->arguments, timeoutSeconds, cancellation);
}

ZunoSuiteCommandResult runRawCLI(ZunoSuiteApp app, const QStringList &arguments,
    const QStringList &extraSearchDirectories, double timeoutSeconds,
    const std::shared_ptr<ZunoProcessCancellation> &cancellation)
{
    // The tool is looked up for the app given, and the arguments are used as they stand, without
    // Arguments' checks.
    if (const auto tool = cliExecutableURL(app, extraSearchDirectories))
        return runExecutable(*tool, arguments, timeoutSeconds, cancellation);
    const QString name = rawValue(app);
    ZunoSuiteCommandResult result;
    // 127 is the shell's exit status for a command not found, so callers that test exit codes see
    // the usual meaning.
    result.exitCode = 127;
    result.stderr = name + QStringLiteral(" CLI binary not found.");
    result.transport = ZunoSuiteCommandTransport::unavailable();
    result.summary = zunoText(
        name + QStringLiteral(" CLI is not installed."), name + QStringLiteral(" CLI aracı kurulu değil."));
    return result;
}

// Blocks the calling thread until the tool ends; the watchdog runs beside it and may end it early
// through the shared cancellation.
ZunoSuiteCommandResult runExecutable(const QString &executable, const QStringList &arguments,
    double timeoutSeconds, const std::shared_ptr<ZunoProcessCancellation> &givenCancellation)
{
    const QString binaryName = QFileInfo(executable).fileName();
    // Without a cancellation from the caller, a private one is made so the watchdog still has
    // something to signal.
    const auto cancellation
        = givenCancellation ? givenCancellation : std::make_shared<ZunoProcessCancellation>();
    // The mutex, condition variable and flag live on this stack frame and the watchdog captures
    // them by reference, so the thread must be joined before the function returns.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&, delay = watchdogDelay(timeoutSeconds)] {
        std::unique_lock lock(mutex);
        // The predicate form returns true as soon as done is set, and it also copes with spurious
        // wakeups.
        if (ended.wait_for(lock, delay, [&] { return done; }))
            return;
        // First a request to stop; only if the tool is still running kKillGrace later is it
        // killed.
        cancellation->cancel();
        if (!ended.wait_for(lock, kKillGrace, [&] { return done; }))
            cancellation->kill();
    });
    // Sets done under the lock before notifying, so a watchdog about to wait cannot miss the
    // signal; joining it is needed before the std::thread object is destroyed.
    const auto stopWatchdog = [&] {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_all();
        watchdog.join();
    };

    ZunoSuiteCommandResult result;
    result.transport = ZunoSuiteCommandTransport::cli(binaryName);
    // Every path, normal or thrown, calls stopWatchdog() before leaving, so the thread never
    // outlives the frame.
    try {
        const ZunoProcessResult run
            = ZunoProcessRunner::run(executable, arguments, std::nullopt, std::nullopt, true, cancellation);
        stopWatchdog();
        result.exitCode = run.exitCode;
        // Only exit code 0 counts as success; the summary is built from the trimmed output either
        // way.
        result.succeeded = run.exitCode == 0;
        result.stdout = run.stdoutString().trimmed();
        result.stderr = run.stderrString().trimmed();
        result.summary
            = ZunoSuiteCLIBridge::extractSummary(result.stdout, result.stderr, binaryName, result.exitCode);
    } catch (const ZunoProcessError &error) {
        stopWatchdog();
        result.exitCode = -1;
        result.stderr = result.summary = error.localizedDescription();
    } catch (const std::exception &error) {
        stopWatchdog();
        result.exitCode = -1;
        result.stderr = result.summary = QString::fromLocal8Bit(error.what());
    }
    return result;
}

// Prefers what the tool says about itself in JSON, then the first non-blank line of its output,
// then a generic sentence from the exit code.
QString extractSummary(
    const QString &stdoutText, const QString &stderrText, const QString &binaryName, std::int32_t exitCode)
{
    const QByteArray bytes = stdoutText.toUtf8();
    const nlohmann::json parsed = ZunoBoundedJson::parse(bytes);
    if (parsed.is_object()) {
        // The first of these keys that holds a non-empty string wins, so {"summary":"",
        // "error":"disk full"} gives "disk full".
        for (const char *key : { "summary", "message", "error" }) {
            const auto it = parsed.find(key);
            if (it != parsed.end() && it->is_string() && !it->get_ref<const std::string &>().empty())
                return QString::fromStdString(it->get<std::string>());
        }
    } else if (parsed.is_array()) {
        // A list result is only counted, as in "zunodisk: 3 item(s)" for [1,2,3].
        return binaryName + QStringLiteral(": ") + QString::number(parsed.size())
            + QStringLiteral(" item(s)");
    }
    // stderr is read only for a failed run that wrote to it; otherwise stdout is read, which for a
    // JSON object without those keys gives its first line.
    const QString &source = exitCode != 0 && !stderrText.isEmpty() ? stderrText : stdoutText;
    for (const QString &piece : lines(source)) {
        if (!isBlank(piece))
            return piece.trimmed();
    }
    // With no usable text, the exit code alone decides between the two sentences.
    if (exitCode != 0)
        return binaryName + QStringLiteral(" exited with code ") + QString::number(exitCode)
            + QLatin1Char('.');
    return binaryName + QStringLiteral(" completed.");
}

} // namespace ZunoSuiteCLIBridge

// The shorter form uses the shared workspace to find the application's desktop entry.
std::optional<QString> cliExecutableURL(ZunoSuiteApp app, const QStringList &extraSearchDirectories)
{
    return cliExecutableURL(app, extraSearchDirectories, *ZunoSuiteWorkspace::shared());
}

std::optional<QString> cliExecutableURL(
    ZunoSuiteApp app, const QStringList &extraSearchDirectories, ZunoSuiteWorkspace &workspace)
{
    // Every folder is tried with every name before the next folder, so folder order decides first
    // and name order second.
    const QStringList names = cliBinaryNames(app);
    QStringList folders = extraSearchDirectories;
    // The caller's folders come first; the installation's folders, when found, are tried after
    // them.
    if (const auto entry = installedURL(app, workspace)) {
        // An entry at <prefix>/share/applications/ marks the installation prefix; one anywhere else
        // says nothing about where the tool lies.
        const QDir applications = QFileInfo(*entry).absoluteDir();
        const QDir share = QFileInfo(applications.absolutePath()).absoluteDir();
        if (applications.dirName() == QLatin1String("applications")
            && share.dirName() == QLatin1String("share")) {
            // For an entry at /opt/zt/share/applications/app.desktop the prefix is /opt/zt, giving
            // /opt/zt/bin, /opt/zt/libexec/<app> and /opt/zt/share/<app>/bin.
            const QString prefix = QFileInfo(share.absolutePath()).absolutePath();
            const QString lower = rawValue(app).toLower();
            folders << prefix + QStringLiteral("/bin") << prefix + QStringLiteral("/libexec/") + lower
                    << prefix + QStringLiteral("/share/") + lower + QStringLiteral("/bin");
        }
    }
    folders << ZunoPaths::home() + QStringLiteral("/.local/bin");
    for (const QString &folder : std::as_const(folders)) {
        for (const QString &name : names) {
            // The candidate is made absolute, so a relative folder from the caller still gives an
            // absolute path.
            const QString candidate = QFileInfo(QDir(folder).filePath(name)).absoluteFilePath();
            if (ZunoBinaryLocator::isExecutableFile(candidate))
                return candidate;
        }
    }
    // Only when no folder holds the tool is each name handed to ZunoBinaryLocator::locate, in name
    // order.
    for (const QString &name : names) {
        if (auto found = ZunoBinaryLocator::locate(name))
            return found;
    }
    return std::nullopt;
}

bool isCLIAvailable(ZunoSuiteApp app)
{
    // Searches as cliExecutableURL does for this app and only reports whether a tool was found.
    return cliExecutableURL(app).has_value();
}

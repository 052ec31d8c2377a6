// Shows the suite registry and command vocabulary as this desktop sees them, drives the
// command-line bridge and the command bus, and publishes, reads and watches live status on the
// telemetry bus.
#include "Telemetry.h"
#include "ZunoSuiteApp.h"
#include "ZunoSuiteCLIBridge.h"
#include "ZunoSuiteCommandBus.h"
#include "ZunoSuiteCommandKind.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Writes one line to stdout as UTF-8, so names outside ASCII print intact.
void printLine(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

// The usage, to stdout when asked for with --help (and 0), else to stderr (and 2).
int usage(bool asked = false)
{
    std::fprintf(asked ? stdout : stderr,
        "usage: SuiteBusDemo apps | kinds\n"
        "       SuiteBusDemo invocation --kind K [--pid N] [--name S] [--payload S]\n"
        "       SuiteBusDemo run --app RAW [--timeout S] [--extra-dir D]... -- ARGS...\n"
        "       SuiteBusDemo listen --app RAW [--count N] [--seconds S]\n"
        "       SuiteBusDemo send --from RAW --to RAW --kind K [--pid N] [--name S] [--payload S]\n"
        "                         [--no-launch] [--no-front]\n"
        "       SuiteBusDemo execute (as send) [--timeout S] [--extra-dir D]...\n"
        "       SuiteBusDemo stress --to RAW --senders K --count M\n"
        "       SuiteBusDemo publish|read|watch|hover ... (telemetry; see their own usage)\n"
        "run and execute exit 1 when the result did not succeed, send when nothing was handed on,\n"
        "stress when a command was lost or came twice.\n");
    // Status 2 marks a usage error, kept apart from the status 1 that the commands give when a
    // result failed.
    return asked ? 0 : 2;
}

// "--key value" and "--key=value" options; repeated keys keep every value; "--" ends them.
struct Options {
    // Keyed by option name without the leading dashes. Equal keys keep their command-line order,
    // which all() relies on, so "--extra-dir a --extra-dir b" yields a then b.
    std::multimap<QString, QString> values;
    // Only --no-launch and --no-front land here, stored as "no-launch" and "no-front"; every other
    // option needs a value.
    QSet<QString> flags;
    // Arguments after "--", passed on untouched even when they start with dashes.
    QStringList rest;
    // Cleared by parse() on a bare word before "--" or on a last option with no value; main() then
    // prints the usage.
    bool ok = true;

    bool has(const QString &flag) const { return flags.contains(flag); }

    // With a repeated key, multimap find() returns one of its entries without saying which, so
    // options read through here are meant to be given once.
    std::optional<QString> value(const QString &key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QStringList all(const QString &key) const
    {
        QStringList found;
        for (auto [it, end] = values.equal_range(key); it != end; ++it)
            found << it->second;
        return found;
    }
};

// For example, ["--kind", "k", "--pid=12", "--no-front", "--", "-x"] gives kind → k, pid → 12, the
// flag no-front and rest ["-x"]. A bare word where an option is expected stops parsing with ok
// false.
Options parse(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            options.rest = arguments.mid(i + 1);
            break;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            options.ok = false;
            break;
        }
        // Splits at the first '=' only, so "--payload=a=b" keeps "a=b" as the value.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // The two flags are matched before the '=' split, so they never swallow the next argument.
        if (argument == QLatin1String("--no-launch") || argument == QLatin1String("--no-front")) {
            options.flags.insert(argument.mid(2));
        } else if (equals > 0) {
            options.values.emplace(argument.mid(2, equals - 2), argument.mid(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken as the value even if it starts with "--", and the index
            // skips past it.
            options.values.emplace(argument.mid(2), arguments[++i]);
        } else {
            options.ok = false;
        }
    }
    return options;
}

// Text for the route that carried a command; for cli it also names the binary used.
QString transportText(const ZunoSuiteCommandTransport &transport)
{
    using Route = ZunoSuiteCommandTransport::Route;
    switch (transport.route) {
    case Route::cli:
        return QStringLiteral("cli(%1)").arg(transport.binaryName);
    case Route::liveDaemonSilentIPC:
        return QStringLiteral("liveDaemonSilentIPC");
    case Route::guiLaunch:
        return QStringLiteral("guiLaunch");
    case Route::unavailable:
        return QStringLiteral("unavailable");
    }
    // Reached only for a route value outside the four named ones, and gives an empty string.
    return {};
}

// Prints one tab-separated row per suite application: raw value, bundle identifier, installed
// location or "-", running state, and its command-line binary names joined by commas.
int apps()
{
    for (const ZunoSuiteApp app : ZunoSuiteApps::allCases()) {
        printLine(QStringList { rawValue(app), bundleIdentifier(app),
            installedURL(app).value_or(QStringLiteral("-")),
            isRunning(app) ? QStringLiteral("running") : QStringLiteral("-"),
            cliBinaryNames(app).join(QLatin1Char(',')) }
                      .join(QLatin1Char('\t')));
    }
    return 0;
}

// Prints each command kind with the raw value of its execution style, tab-separated.
int kinds()
{
    for (const ZunoSuiteCommandKind kind : ZunoSuiteCommandKinds::allCases())
        printLine(rawValue(kind) + QLatin1Char('\t') + rawValue(executionStyle(kind)));
    return 0;
}

// Builds an envelope as a sender would and prints what the command-line bridge would run for it,
// without running anything.
int invocation(const Options &options)
{
    const auto kind
        = ZunoSuiteCommandKinds::fromRawValue(options.value(QStringLiteral("kind")).value_or(QString()));
    // Arguments after "--" have no meaning here, so they count as a usage error rather than being
    // ignored.
    if (!kind || !options.rest.isEmpty())
        return usage();
    ZunoSuiteCommandEnvelope envelope;
    envelope.id = QUuid::createUuid();
    envelope.timestamp = QDateTime::currentDateTimeUtc();
    envelope.kind = *kind;
    if (const auto pid = options.value(QStringLiteral("pid"))) {
        bool ok = false;
        // toInt() fails on text such as "12x" or on values outside int, and that becomes a usage
        // error instead of sending pid 0.
        envelope.targetPID = pid->toInt(&ok);
        if (!ok)
            return usage();
    }
    envelope.targetName = options.value(QStringLiteral("name"));
    envelope.payload = options.value(QStringLiteral("payload"));
    // No command means the bridge has no command-line form for this envelope. That is printed as
    // "none" and still exits 0.
    const auto command = ZunoSuiteCLIBridge::invocation(envelope);
    if (!command) {
        printLine(QStringLiteral("none"));
        return 0;
    }
    // Printed as a JSON array so that each argument's exact text, spaces and quotes included, can
    // be read back by a script.
    nlohmann::json arguments = nlohmann::json::array();
    for (const QString &argument : command->arguments)
        arguments.push_back(argument.toStdString());
    printLine(QString::fromStdString(arguments.dump()));
    return 0;
}

// Keys come out in alphabetical order, because nlohmann::json's default object type sorts them.
std::string resultJson(const ZunoSuiteCommandResult &result)
{
    const nlohmann::json json = {
        { "succeeded", result.succeeded },
        { "exitCode", result.exitCode },
        { "stdout", result.stdout.toStdString() },
        { "stderr", result.stderr.toStdString() },
        { "transport", transportText(result.transport).toStdString() },
        { "summary", result.summary.toStdString() },
    };
    return json.dump();
}

// Prints the result and gives the exit status that says the same, so a script reading `$?` is not misled.
int printed(const ZunoSuiteCommandResult &result)
{
    printLine(QString::fromStdString(resultJson(result)));
    return result.succeeded ? 0 : 1;
}

// Runs the application's command-line binary with the arguments after "--" and waits up to
// --timeout seconds, 45 when absent. Repeated --extra-dir values are passed on in the order given.
int run(const Options &options)
{
    const auto app = ZunoSuiteApps::fromRawValue(options.value(QStringLiteral("app")).value_or(QString()));
    if (!app)
        return usage();
    bool ok = true;
    const double timeout
        = options.value(QStringLiteral("timeout")).value_or(QStringLiteral("45")).toDouble(&ok);
    // A timeout such as "4s" does not parse as a number and gives the usage.
    if (!ok)
        return usage();
    return printed(
        ZunoSuiteCLIBridge::runRawCLI(*app, options.rest, options.all(QStringLiteral("extra-dir")), timeout));
}

// Wall-clock nanoseconds since the epoch. Stress senders stamp payloads with it and the receiver
// subtracts, which works because the child senders run on the same machine and read the same
// clock.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Messages leave through the bus connection's own thread: a blocking call answered by the bus daemon
// proves that everything sent before it has left, so the process may exit.
void flushSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The reply is discarded; only the round trip matters. Without a connection there is
        // nothing queued to flush.
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetId")));
    }
}

// One bus command taken from the options. launchIfNeeded and bringToFront are true unless
// --no-launch or --no-front is given.
struct Command {
    ZunoSuiteCommandKind kind;
    ZunoSuiteApp from;
    ZunoSuiteApp to;
    std::optional<std::int32_t> pid;
    std::optional<QString> name;
    std::optional<QString> payload;
    bool launchIfNeeded;
    bool bringToFront;
};

// Empty when --kind, --from or --to is missing or unknown, or when --pid is not an integer;
// callers turn that into the usage.
std::optional<Command> commandFrom(const Options &options)
{
    const auto kind
        = ZunoSuiteCommandKinds::fromRawValue(options.value(QStringLiteral("kind")).value_or(QString()));
    const auto from = ZunoSuiteApps::fromRawValue(options.value(QStringLiteral("from")).value_or(QString()));
    const auto to = ZunoSuiteApps::fromRawValue(options.value(QStringLiteral("to")).value_or(QString()));
    if (!kind || !from || !to)
        return std::nullopt;
    Command command { *kind, *from, *to, std::nullopt, options.value(QStringLiteral("name")),
        options.value(QStringLiteral("payload")), !options.has(QStringLiteral("no-launch")),
        !options.has(QStringLiteral("no-front")) };
    if (const auto pid = options.value(QStringLiteral("pid"))) {
        bool ok = false;
        command.pid = pid->toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return command;
}

int send(const Options &options)
{
    const auto command = commandFrom(options);
    if (!command)
        return usage();
    ZunoSuiteCommandBus *bus = ZunoSuiteCommandBus::shared();
    // Exit 0 only when the bus reports the command as handed on; otherwise "false" is printed and
    // the status is 1.
    const bool handedOn = bus->send(command->kind, command->from, command->to, command->pid, command->name,
        command->payload, command->launchIfNeeded, command->bringToFront);
    printLine(handedOn ? QStringLiteral("true") : QStringLiteral("false"));
    // Waits for the bus's background runs before flushing, so the flush comes after them and the
    // process does not exit in the middle of one.
    bus->waitForBackgroundRuns();
    flushSessionBus();
    return handedOn ? 0 : 1;
}

int execute(const Options &options)
{
    // Takes the same options as send plus --timeout (default 45) and --extra-dir. Both the command
    // and the timeout are checked before anything is sent.
    const auto command = commandFrom(options);
    bool ok = true;
    const double timeout
        = options.value(QStringLiteral("timeout")).value_or(QStringLiteral("45")).toDouble(&ok);
    if (!command || !ok)
        return usage();
    ZunoSuiteCommandBus *bus = ZunoSuiteCommandBus::shared();
    bus->execute(command->kind, command->from, command->to, command->pid, command->name, command->payload,
           command->launchIfNeeded, command->bringToFront, options.all(QStringLiteral("extra-dir")), timeout)
        .then(qApp, [](const ZunoSuiteCommandResult &result) {
            const int status = printed(result);
            flushSessionBus();
            // Queued: for a result that was ready at once this runs before the event loop starts.
            QMetaObject::invokeMethod(
                qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
        });
    // Returns the status that the continuation passed to exit().
    return QCoreApplication::exec();
}

// Owns the application's name on the session bus, as a running suite application does, so that
// senders find it running.
bool claimName(ZunoSuiteApp app)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // registerService fails when another connection already owns this name; the caller then exits
    // 1.
    const QString name = QStringLiteral("com.quarnwell.") + rawValue(app);
    if (bus.isConnected() && bus.registerService(name))
        return true;
    std::fprintf(stderr, "cannot own %s on the session bus\n", qPrintable(name));
    return false;
}

// Prints each received envelope as its encoded text, one per line. --count N quits after N
// envelopes and --seconds S after S seconds, whichever comes first; with both at their default of
// 0 it runs until killed.
int listen(const Options &options)
{
    const auto app = ZunoSuiteApps::fromRawValue(options.value(QStringLiteral("app")).value_or(QString()));
    const int count = options.value(QStringLiteral("count")).value_or(QStringLiteral("0")).toInt();
    const double seconds = options.value(QStringLiteral("seconds")).value_or(QStringLiteral("0")).toDouble();
    if (!app)
        return usage();
    if (!claimName(*app))
        return 1;
    int received = 0;
    ZunoSuiteCommandBus::shared()->startListening(*app, [&](const ZunoSuiteCommandEnvelope &envelope) {
        printLine(QString::fromUtf8(envelope.encoded()));
        // Flushed at once so a pipe reader sees each envelope as it arrives, not when the buffer
        // fills.
        std::fflush(stdout);
        if (count > 0 && ++received >= count)
            QCoreApplication::quit();
    });
    if (seconds > 0)
        QTimer::singleShot(int(seconds * 1000), qApp, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// One sender of `stress`: `count` window commands to the target, each payload "<sender>:<n>:<ns>".
int stressSend(const Options &options)
{
    const auto to = ZunoSuiteApps::fromRawValue(options.value(QStringLiteral("to")).value_or(QString()));
    const int count = options.value(QStringLiteral("count")).value_or(QStringLiteral("0")).toInt();
    const QString sender = options.value(QStringLiteral("sender")).value_or(QStringLiteral("0"));
    if (!to || count <= 0)
        return usage();
    ZunoSuiteCommandBus *bus = ZunoSuiteCommandBus::shared();
    int sent = 0;
    for (int n = 0; n < count; ++n) {
        // Sender 3, message 7 gives "3:7:<now in ns>". The receiver dedupes on "3:7" and measures
        // latency from the last part.
        const QString payload = QStringLiteral("%1:%2:%3").arg(sender).arg(n).arg(nowNs());
        // A true result from send adds 1 to sent.
        sent += bus->send(ZunoSuiteCommandKind::ramToggleHUD, ZunoSuiteApp::zunoCam, *to, std::nullopt,
            std::nullopt, payload, false, false);
    }
    // Flushed before exiting, so messages still queued on the connection's thread leave before the
    // process ends.
    flushSessionBus();
    printLine(QString::number(sent));
    return sent == count ? 0 : 1;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    return values[index];
}

// Owns the target's bus name and listens as it, then starts --senders child copies of this program
// running stress-send, each sending --count commands. It reports arrivals, duplicates, losses, and
// the median and 99th-percentile latency.
int stress(const Options &options)
{
    const auto to = ZunoSuiteApps::fromRawValue(options.value(QStringLiteral("to")).value_or(QString()));
    const int senders = options.value(QStringLiteral("senders")).value_or(QStringLiteral("0")).toInt();
    const int count = options.value(QStringLiteral("count")).value_or(QStringLiteral("0")).toInt();
    if (!to || senders <= 0 || count <= 0)
        return usage();
    if (!claimName(*to))
        return 1;
    QSet<QString> seen;
    int received = 0;
    int duplicates = 0;
    std::vector<double> latencies;
    ZunoSuiteCommandBus::shared()->startListening(*to, [&](const ZunoSuiteCommandEnvelope &envelope) {
        const qint64 arrived = nowNs();
        // Counted before the format check, so received also includes malformed payloads and
        // duplicates.
        ++received;
        const QStringList parts = envelope.payload.value_or(QString()).split(QLatin1Char(':'));
        if (parts.size() != 3)
            return;
        // The key is sender and index, for example "3:7"; the time stamp is left out.
        const QString key = parts[0] + QLatin1Char(':') + parts[1];
        if (seen.contains(key)) {
            ++duplicates;
            return;
        }
        seen.insert(key);
        // Milliseconds from stamping to arrival: a difference of 3'500'000 ns gives 3.5.
        latencies.push_back(double(arrived - parts[2].toLongLong()) / 1e6);
    });

    int sent = 0;
    // Senders still running; it falls to 0 once each child has finished.
    int running = senders;
    std::vector<std::unique_ptr<QProcess>> processes;
    // Started only when the last sender finishes. If the check below never sees everything arrive,
    // this timer quits the loop 5 s later.
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, qApp, &QCoreApplication::quit);
    for (int i = 0; i < senders; ++i) {
        auto process = std::make_unique<QProcess>();
        // A child's stderr goes straight to this process's stderr, while its stdout is kept for
        // the count it prints.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcess *raw = process.get();
        // Capturing by reference is valid because exec() below keeps this frame alive while the
        // event loop runs.
        QObject::connect(raw, &QProcess::finished, qApp, [&, raw] {
            // A child whose output is not a number adds 0.
            sent += raw->readAllStandardOutput().trimmed().toInt();
            if (--running == 0)
                quiet.start(5000);
        });
        process->start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("stress-send"), QStringLiteral("--to"), rawValue(*to), QStringLiteral("--count"),
                QString::number(count), QStringLiteral("--sender"), QString::number(i) });
        // Kept in the vector until stress returns, so each QProcess outlives its finished signal.
        processes.push_back(std::move(process));
    }
    // Done once every sender has ended and all it sent has arrived, or 5 s after the last one ended.
    QTimer check;
    // Polled every 20 ms. seen counts distinct keys, so duplicates cannot make it reach sent
    // early.
    QObject::connect(&check, &QTimer::timeout, qApp, [&] {
        if (running == 0 && seen.size() >= sent)
            QCoreApplication::quit();
    });
    check.start(20);
    QCoreApplication::exec();
    // Clamped at 0 when more distinct keys arrived than the senders reported.
    const int lost = int(std::max<qsizetype>(0, sent - seen.size()));
    std::printf("sent %d received %d duplicates %d lost %d median-ms %.2f p99-ms %.2f\n", sent, received,
        duplicates, lost, percentile(latencies, 0.5), percentile(latencies, 0.99));
    // Fails when the senders handed on fewer than senders × count (4 senders with --count 100 need
    // 400), and also on any loss or duplicate.
    return sent == senders * count && lost == 0 && duplicates == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name. The first remaining word picks the command and the rest are its
    // arguments.
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    const QString &command = arguments.first();
    if (command == QLatin1String("--help") || command == QLatin1String("-h"))
        return usage(true);
    // apps and kinds take no options; anything after them is ignored.
    if (command == QLatin1String("apps"))
        return apps();
    if (command == QLatin1String("kinds"))
        return kinds();
    // Telemetry commands get their raw arguments and do their own parsing, so they are routed
    // before Options parsing could reject them.
    if (isTelemetryCommand(command))
        return runTelemetryCommand(command, arguments.mid(1));
    const Options options = parse(arguments.mid(1));
    if (!options.ok)
        return usage();
    if (command == QLatin1String("invocation"))
        return invocation(options);
    if (command == QLatin1String("run"))
        return run(options);
    if (command == QLatin1String("listen"))
        return listen(options);
    if (command == QLatin1String("send"))
        return send(options);
    if (command == QLatin1String("execute"))
        return execute(options);
    if (command == QLatin1String("stress"))
        return stress(options);
    if (command == QLatin1String("stress-send"))
        return stressSend(options);
    return usage();
}

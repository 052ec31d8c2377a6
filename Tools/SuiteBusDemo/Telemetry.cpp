/*
 * Implements the SuiteBusDemo command line over the suite telemetry bus. runTelemetryCommand
 * routes watch, hover and summary to handlers that read their own arguments. It sends publish and
 * read through parse, which checks the record kind and the options into an Arguments value.
 * publish loads a JSON object from a file, fills in a missing timestamp and sender PID, decodes
 * the object into the kind's record type and hands it to the bus. read prints the bus's current
 * record of a kind as one JSON line or as absent. watch prints bus signals until the event loop
 * ends, hover posts a dock-hover target, and summary prints the virtual-memory summary and can
 * time repeated reads. The exit status is 0 on success, 1 when a file, record or bus step fails,
 * and 2 after printing usage.
 */
#include "Telemetry.h"

#include "ZunoBoundedJson.h"
#include "ZunoJson.h"
#include "ZunoLiveStatusSupport.h"
#include "ZunoSuiteTelemetryBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Json = nlohmann::json;

// Accepted first arguments for publish and read: tile is only publishable and tiles only readable,
// which publish and read each enforce by falling back to usage.
const QStringList kKinds = { "ram", "pulse", "kill", "mixer", "music", "focus", "task", "tile", "tiles" };

// Returns 2 so every caller can hand the result straight back as the exit status of a malformed
// command.
int usage()
{
    std::fprintf(stderr,
        "usage: SuiteBusDemo publish ram|pulse|kill|mixer|music|focus|task|tile --json FILE [--pid N] "
        "[--notify]\n"
        "       SuiteBusDemo read ram|pulse|kill|mixer|music|focus|task|tiles [--max-age S]\n"
        "       SuiteBusDemo watch\n"
        "       SuiteBusDemo hover mini|studio|none\n"
        "       SuiteBusDemo summary [--json] [--root DIR] [--repeat N]\n");
    return 2;
}

// Flushes after each line so a reader on a pipe sees watch events as they happen, not when the
// buffer fills.
void printLine(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// maxAge defaults to 15 seconds; ok turns false on the first bad or unknown option and stays
// false.
struct Arguments {
    QString kind;
    QString jsonFile;
    std::optional<qint32> pid;
    bool notify = false;
    double maxAge = 15;
    bool ok = true;
};

// Walks the options after the kind; an option that needs a value but comes last fails the hasValue
// test and is treated as unknown. For example ram --pid 42 sets pid to 42, ram --pid gives ok
// false, and ram --pid x fails toInt and also gives ok false. A repeated option keeps its last
// value, and the loop stops at the first failure.
Arguments parse(const QStringList &list)
{
    Arguments arguments;
    if (list.isEmpty() || !kKinds.contains(list.first())) {
        arguments.ok = false;
        return arguments;
    }
    arguments.kind = list.first();
    for (qsizetype i = 1; i < list.size() && arguments.ok; ++i) {
        const QString &option = list[i];
        const bool hasValue = i + 1 < list.size();
        bool number = true;
        if (option == QLatin1String("--notify")) {
            arguments.notify = true;
        } else if (option == QLatin1String("--json") && hasValue) {
            arguments.jsonFile = list[++i];
        } else if (option == QLatin1String("--pid") && hasValue) {
            arguments.pid = list[++i].toInt(&number);
        } else if (option == QLatin1String("--max-age") && hasValue) {
            arguments.maxAge = list[++i].toDouble(&number);
        } else {
            arguments.ok = false;
        }
        arguments.ok = arguments.ok && number;
    }
    return arguments;
}

// A round trip to the bus daemon: signals sent before it have reached the daemon once it returns,
// so the process may exit without losing them.
void flushBus()
{
    // Without a session bus interface nothing is sent; the answer of isServiceRegistered is
    // ignored, since only the round trip matters.
    if (auto *bus = QDBusConnection::sessionBus().interface())
        bus->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

// Goes through the record's own decoder by dumping the JSON back to text; an object that does not
// fit the record yields no value.
template <typename Record> std::optional<Record> recordFrom(const Json &json)
{
    return ZunoLiveStatusSupport::decoded<Record>(QByteArray::fromStdString(json.dump()));
}

// Keeps a record that would not decode apart from one the bus refused, so publish can print a
// different message for each.
enum class Published { notDecoded, failed, written };

template <typename Record>
Published publishWith(const Json &json, const std::function<bool(const Record &)> &publish)
{
    const auto record = recordFrom<Record>(json);
    if (!record)
        return Published::notDecoded;
    return publish(*record) ? Published::written : Published::failed;
}

int publish(const Arguments &arguments)
{
    if (arguments.jsonFile.isEmpty() || arguments.kind == QLatin1String("tiles"))
        return usage();
    QFile file(arguments.jsonFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(
            stderr, "cannot read %s: %s\n", qPrintable(arguments.jsonFile), qPrintable(file.errorString()));
        return 1;
    }
    // Any result that is not a JSON object is refused below, whatever the file held.
    Json json = ZunoBoundedJson::parse(file.readAll());
    if (!json.is_object()) {
        std::fprintf(stderr, "%s does not hold a JSON object\n", qPrintable(arguments.jsonFile));
        return 1;
    }
    // Values already in the file win; a missing timestamp becomes the current UTC time and a
    // missing senderPID the --pid value or this process's own id.
    if (!json.contains("timestamp"))
        json["timestamp"] = ZunoJson::internetDateJson(QDateTime::currentDateTimeUtc());
    if (!json.contains("senderPID"))
        json["senderPID"] = arguments.pid.value_or(qint32(QCoreApplication::applicationPid()));

    const ZunoSuiteTelemetryBus &bus = ZunoSuiteTelemetryBus::shared();
    const bool notify = arguments.notify;
    const QString &kind = arguments.kind;
    Published published = Published::notDecoded;
    // Each kind decodes into its own record type; pulse and kill are published without the notify
    // flag, which the note further down reports.
    if (kind == QLatin1String("ram"))
        published = publishWith<ZunoRAMLiveStatus>(
            json, [&](const auto &r) { return bus.publishRAMStatus(r, notify); });
    else if (kind == QLatin1String("pulse"))
        published = publishWith<ZunoPulseLiveStatus>(
            json, [&](const auto &r) { return bus.publishPulseStatus(r); });
    else if (kind == QLatin1String("kill"))
        published
            = publishWith<ZunoKillLiveStatus>(json, [&](const auto &r) { return bus.publishKillStatus(r); });
    else if (kind == QLatin1String("mixer"))
        published = publishWith<ZunoMixerLiveStatus>(
            json, [&](const auto &r) { return bus.publishMixerStatus(r, notify); });
    else if (kind == QLatin1String("music"))
        published = publishWith<ZunoMusicLiveStatus>(
            json, [&](const auto &r) { return bus.publishMusicStatus(r, notify); });
    else if (kind == QLatin1String("focus"))
        published = publishWith<ZunoFocusLiveStatus>(
            json, [&](const auto &r) { return bus.publishFocusStatus(r, notify); });
    else if (kind == QLatin1String("task"))
        published = publishWith<ZunoTaskLiveStatus>(
            json, [&](const auto &r) { return bus.publishTaskStatus(r, notify); });
    else if (kind == QLatin1String("tile"))
        published = publishWith<ZunoLiveActivityTile>(
            json, [&](const auto &r) { return bus.publishLiveTile(r, notify); });
    // parse only admits kinds from kKinds and tiles was refused above, so notDecoded here means
    // the JSON did not fit the record.
    if (published == Published::notDecoded) {
        std::fprintf(stderr, "%s is not a %s record\n", qPrintable(arguments.jsonFile), qPrintable(kind));
        return 1;
    }
    if (published == Published::failed) {
        std::fprintf(stderr, "the %s record could not be written to %s\n", qPrintable(kind),
            qPrintable(bus.baseDirectory()));
        flushBus();
        return 1;
    }
    // A note only: the exit status stays 0.
    if (notify && (kind == QLatin1String("pulse") || kind == QLatin1String("kill")))
        std::fprintf(stderr, "note: %s status never notifies its peers\n", qPrintable(kind));
    flushBus();
    return 0;
}

// Prints the record as one line of JSON, or the word absent when the bus returned none.
template <typename Record> void printRecord(const std::optional<Record> &record)
{
    printLine(record ? QByteArray::fromStdString(record->toJson().dump()) : QByteArray("absent"));
}

int read(const Arguments &arguments)
{
    const ZunoSuiteTelemetryBus &bus = ZunoSuiteTelemetryBus::shared();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const double maxAge = arguments.maxAge;
    const QString &kind = arguments.kind;
    // Each kind's reader gets now and maxAge; tile, which parse accepts for publish, reaches the
    // final else and prints usage.
    if (kind == QLatin1String("ram"))
        printRecord(bus.readRAMStatus(now, maxAge));
    else if (kind == QLatin1String("pulse"))
        printRecord(bus.readPulseStatus(now, maxAge));
    else if (kind == QLatin1String("kill"))
        printRecord(bus.readKillStatus(now, maxAge));
    else if (kind == QLatin1String("mixer"))
        printRecord(bus.readMixerStatus(now, maxAge));
    else if (kind == QLatin1String("music"))
        printRecord(bus.readMusicStatus(now, maxAge));
    else if (kind == QLatin1String("focus"))
        printRecord(bus.readFocusStatus(now, maxAge));
    else if (kind == QLatin1String("task"))
        printRecord(bus.readTaskStatus(now, maxAge));
    else if (kind == QLatin1String("tiles")) {
        // Tiles print one line each, or a single absent line when there are none.
        const auto tiles = bus.readLiveTiles(now, maxAge);
        if (tiles.isEmpty())
            printLine("absent");
        for (const ZunoLiveActivityTile &tile : tiles)
            printLine(QByteArray::fromStdString(tile.toJson().dump()));
    } else
        return usage();
    return 0;
}

// Fails with 1 before observing when no session bus is connected; otherwise both observers print a
// line per signal and the function returns only when the event loop quits.
int watch(QCoreApplication &app)
{
    const ZunoSuiteTelemetryBus &bus = ZunoSuiteTelemetryBus::shared();
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "no D-Bus session bus\n");
        return 1;
    }
    bus.observeTelemetryUpdates([] { printLine("telemetryUpdated"); });
    bus.observeFocusDockHover([](const std::optional<QString> &target) {
        printLine("focusDockHover " + (target ? target->toUtf8() : QByteArray("absent")));
    });
    return app.exec();
}

// Takes exactly one of mini, studio or none; none posts no target, the other two post the word
// itself, and a round trip follows so the post reaches the daemon before exit.
int hover(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return usage();
    const QString &word = arguments.first();
    if (word != QLatin1String("mini") && word != QLatin1String("studio") && word != QLatin1String("none"))
        return usage();
    ZunoSuiteTelemetryBus::shared().postFocusDockHoverTarget(
        word == QLatin1String("none") ? std::nullopt : std::optional<QString>(word));
    flushBus();
    return 0;
}

Json stringList(const QStringList &list)
{
    Json array = Json::array();
    for (const QString &item : list)
        array.push_back(item.toStdString());
    return array;
}

// Holds both the stored fields and the values the summary derives; every key named in summary's
// printing loop must be present here, since json.at throws on a missing one.
Json summaryJson(const ZunoVirtualMemorySummary &s)
{
    return Json {
        { "physicalTotalBytes", s.physicalTotalBytes },
        { "physicalUsedBytes", s.physicalUsedBytes },
        { "compressedBytes", s.compressedBytes },
        { "swapTotalBytes", s.swapTotalBytes },
        { "swapUsedBytes", s.swapUsedBytes },
        { "swapFileCount", s.swapFileCount },
        { "swapEncrypted", s.swapEncrypted },
        { "pressureLevel", s.pressureLevel.toStdString() },
        { "isZunoRAMRunning", s.isZunoRAMRunning },
        { "activeDiskPoolCount", s.activeDiskPoolCount },
        { "diskPoolVirtualBytes", s.diskPoolVirtualBytes },
        { "diskPoolActualDiskBytes", s.diskPoolActualDiskBytes },
        { "diskPoolNames", stringList(s.diskPoolNames) },
        { "mountedSparseDiskCount", s.mountedSparseDiskCount },
        { "sparseDiskVirtualBytes", s.sparseDiskVirtualBytes },
        { "sparseDiskActualBytes", s.sparseDiskActualBytes },
        { "sparseDiskNames", stringList(s.sparseDiskNames) },
        { "mountedRAMDiskCount", s.mountedRAMDiskCount },
        { "ramDiskTotalBytes", s.ramDiskTotalBytes },
        { "ramDiskNames", stringList(s.ramDiskNames) },
        { "frozenAppCount", s.frozenAppCount },
        { "frozenPIDs", ZunoLiveStatusSupport::int32ListJson(s.frozenPIDs) },
        { "reclaimedFromFrozenBytes", s.reclaimedFromFrozenBytes },
        { "isZunoRAMVirtualExpansionActive", s.isZunoRAMVirtualExpansionActive() },
        { "isAnyVirtualMemoryActive", s.isAnyVirtualMemoryActive() },
        { "isSwapActive", s.isSwapActive() },
        { "physicalUsedPercent", s.physicalUsedPercent() },
        { "swapUsedPercent", s.swapUsedPercent() },
        { "totalZunoRAMVirtualCapacityBytes", s.totalZunoRAMVirtualCapacityBytes() },
        { "totalVirtualAllocatedBytes", s.totalVirtualAllocatedBytes() },
        { "totalVirtualUsedBytes", s.totalVirtualUsedBytes() },
        { "virtualUsedPercent", s.virtualUsedPercent() },
        { "totalEffectiveMemoryCapacityBytes", s.totalEffectiveMemoryCapacityBytes() },
        { "totalEffectiveUsedBytes", s.totalEffectiveUsedBytes() },
        { "compactBadgeText", s.compactBadgeText().toStdString() },
        { "virtualSpaceUsageText", s.virtualSpaceUsageText().toStdString() },
        { "compactVirtualUsedToken", s.compactVirtualUsedToken().toStdString() },
    };
}

// Options may come in any order; --root defaults to / and --repeat to 0, which skips timing. A
// non-number, a negative count, a missing value or any other word prints usage.
int summary(const QStringList &list)
{
    bool asJson = false;
    QString root = QStringLiteral("/");
    int repeat = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        bool ok = true;
        if (list[i] == QLatin1String("--json"))
            asJson = true;
        else if (list[i] == QLatin1String("--root") && i + 1 < list.size())
            root = list[++i];
        else if (list[i] == QLatin1String("--repeat") && i + 1 < list.size())
            repeat = list[++i].toInt(&ok);
        else
            ok = false;
        if (!ok || repeat < 0)
            return usage();
    }
    // A bus built here over ZunoKernelMemory(root) rather than the shared one; this is the only
    // place root is used.
    const ZunoSuiteTelemetryBus bus(std::nullopt, nullptr, ZunoKernelMemory(root));
    const ZunoVirtualMemorySummary result = bus.readVirtualMemorySummary(QDateTime::currentDateTimeUtc());
    const Json json = summaryJson(result);
    if (asJson) {
        printLine(QByteArray::fromStdString(json.dump()));
    } else {
        // In the record's order, not nlohmann's sorted one.
        for (const char *key :
            { "physicalTotalBytes", "physicalUsedBytes", "compressedBytes", "swapTotalBytes", "swapUsedBytes",
                "swapFileCount", "swapEncrypted", "pressureLevel", "isZunoRAMRunning", "activeDiskPoolCount",
                "diskPoolVirtualBytes", "diskPoolActualDiskBytes", "diskPoolNames", "mountedSparseDiskCount",
                "sparseDiskVirtualBytes", "sparseDiskActualBytes", "sparseDiskNames", "mountedRAMDiskCount",
                "ramDiskTotalBytes", "ramDiskNames", "frozenAppCount", "frozenPIDs",
                "reclaimedFromFrozenBytes", "isZunoRAMVirtualExpansionActive", "isAnyVirtualMemoryActive",
                "isSwapActive", "physicalUsedPercent", "swapUsedPercent", "totalZunoRAMVirtualCapacityBytes",
                "totalVirtualAllocatedBytes", "totalVirtualUsedBytes", "virtualUsedPercent",
                "totalEffectiveMemoryCapacityBytes", "totalEffectiveUsedBytes", "compactBadgeText",
                "virtualSpaceUsageText", "compactVirtualUsedToken" })
            printLine(QByteArray(key) + ": " + QByteArray::fromStdString(json.at(key).dump()));
    }
    // Times each extra read and reports the median on stderr, leaving stdout to the summary.
    // nth_element puts the value of index repeat / 2 in place: for 5 reads that is the third
    // fastest, for 4 the upper of the two middle ones.
    if (repeat > 0) {
        std::vector<qint64> nanoseconds;
        nanoseconds.reserve(repeat);
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer timer;
            timer.start();
            const auto again = bus.readVirtualMemorySummary(QDateTime::currentDateTimeUtc());
            nanoseconds.push_back(timer.nsecsElapsed());
            (void)again;
        }
        std::nth_element(nanoseconds.begin(), nanoseconds.begin() + repeat / 2, nanoseconds.end());
        std::fprintf(stderr, "median read of %d: %.3f ms\n", repeat, double(nanoseconds[repeat / 2]) / 1e6);
    }
    return 0;
}

} // namespace

// Names the five commands runTelemetryCommand handles.
bool isTelemetryCommand(const QString &command)
{
    return QStringList { "publish", "read", "watch", "hover", "summary" }.contains(command);
}

int runTelemetryCommand(const QString &command, const QStringList &arguments)
{
    // watch accepts no arguments; anything after it prints usage.
    if (command == QLatin1String("watch"))
        return arguments.isEmpty() ? watch(*QCoreApplication::instance()) : usage();
    if (command == QLatin1String("hover"))
        return hover(arguments);
    if (command == QLatin1String("summary"))
        return summary(arguments);
    // Only publish and read share parse; an unknown command reaches usage once its arguments
    // parse.
    const Arguments parsed = parse(arguments);
    if (!parsed.ok)
        return usage();
    if (command == QLatin1String("publish"))
        return publish(parsed);
    if (command == QLatin1String("read"))
        return read(parsed);
    return usage();
}

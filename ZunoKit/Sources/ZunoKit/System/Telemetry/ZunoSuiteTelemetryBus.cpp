/*
 * Publishes and reads the suite applications' live status files and activity tiles in the shared
 * suite folder, and relays cross-process notifications about them. Each publish first makes the
 * folder, then encodes the record through the live-status support, which refuses inexpressible
 * numbers and oversized output, then rewrites the file atomically with owner-only mode. Reads go
 * through the shared file reader and drop records that fail to decode or are not fresh. Observer
 * handlers are handed to the main thread. The memory summary prefers a fresh RAM-application file
 * and otherwise falls back to kernel figures plus a scan of sparse bundles.
 */
#include "ZunoSuiteTelemetryBus.h"

#include "ZunoAtomicFile.h"
#include "ZunoBoundedJson.h"
#include "ZunoLiveStatusSupport.h"
#include "ZunoMainThread.h"
#include "ZunoPaths.h"
#include "ZunoSharedFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>

// Messages below info level are off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcTelemetry, "com.quarnwell.zunokit.telemetry", QtInfoMsg)

namespace {

// Publishers and the readers below meet only through these names in the suite folder, so a name
// changed on one side leaves the other reading nothing.
const QString kRAMFile = QStringLiteral("zunoram-live.json");
const QString kPulseFile = QStringLiteral("zunopulse-live.json");
const QString kKillFile = QStringLiteral("zunokill-live.json");
const QString kMixerFile = QStringLiteral("zunomixer-live.json");
const QString kMusicFile = QStringLiteral("zunomusic-live.json");
const QString kFocusFile = QStringLiteral("zunofocus-live.json");
const QString kTaskFile = QStringLiteral("zunotask-live.json");
// How old (or how far ahead) the RAM application's file may be for the memory summary.
constexpr double kSummaryMaxAgeSeconds = 18;

// The seven applications that publish a live file.
std::optional<QString> liveFileName(ZunoSuiteApp app)
{
    // Any other application has no live file, so clearStatus does nothing for it.
    switch (app) {
    case ZunoSuiteApp::zunoKill:
        return kKillFile;
    case ZunoSuiteApp::zunoRAM:
        return kRAMFile;
    case ZunoSuiteApp::zunoPulse:
        return kPulseFile;
    case ZunoSuiteApp::zunoFocus:
        return kFocusFile;
    case ZunoSuiteApp::zunoTask:
        return kTaskFile;
    case ZunoSuiteApp::zunoMusic:
        return kMusicFile;
    case ZunoSuiteApp::zunoMixer:
        return kMixerFile;
    default:
        return std::nullopt;
    }
}

QString tileFileName(ZunoSuiteApp app)
{
    // Tile files are named by the lower-cased raw value, so a raw value "Abc" gives "abc.json",
    // and publishLiveTile and clearLiveTile always agree on the name.
    return rawValue(app).toLower() + QStringLiteral(".json");
}

// Live files are rewritten every second or so and need not outlive a crash: no flush to disk.
bool writeLiveFile(const QString &path, const QByteArray &bytes)
{
    // A failed write is logged with its English wording and reported as false; it is not retried.
    ZunoWords failure;
    ZunoAtomicFile::Options options;
    options.sync = false;
    // The bus's own files are the user's alone, whatever mode an earlier file was left with.
    options.mode = 0600;
    if (ZunoAtomicFile::write(path, bytes, &failure, options))
        return true;
    qCWarning(lcTelemetry).noquote() << "cannot write" << path << ":" << failure.english();
    return false;
}

void removeFile(const QString &path)
{
    QFile file(path);
    // A file that is already gone counts as removed; only a failed removal of an existing file is
    // logged.
    if (file.exists() && !file.remove())
        qCWarning(lcTelemetry).noquote() << "cannot remove" << path << ":" << file.errorString();
}

// The RAM application's own pool folder, when its configuration names one: used as written, only
// trimmed; anything unreadable or not a non-blank string is ignored.
std::optional<QString> customPoolDirectory()
{
    const auto read = ZunoSharedFileReader::read(
        ZunoPaths::applicationSupport() + QStringLiteral("/ZunoRAM/config.json"));
    if (!read)
        return std::nullopt;
    const QByteArray &bytes = *read;
    // The parse is bounded by the shared reader's cap; anything other than an object, including a
    // discarded parse, gives none.
    const auto json = ZunoBoundedJson::parse(bytes, ZunoSharedFileReader::kDefaultCap);
    if (!json.is_object())
        return std::nullopt;
    const auto value = json.find("customPoolDirectory");
    if (value == json.end() || !value->is_string())
        return std::nullopt;
    const QString path = QString::fromStdString(value->get<std::string>()).trimmed();
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// A drop counts when the dragged frame's centre lies in the target, inside on the left and top
// edges and outside on the right and bottom, or, failing that, when the overlap covers at least
// 22% of the dragged frame. A missing target never matches, and neither does any frame of 1 or
// less on a side.
bool matchesTarget(const QRectF &dragged, const std::optional<QRectF> &target)
{
    if (!target)
        return false;
    if (!(dragged.width() > 1 && dragged.height() > 1 && target->width() > 1 && target->height() > 1))
        return false;
    const QPointF centre = dragged.center();
    if (centre.x() >= target->left() && centre.x() < target->right() && centre.y() >= target->top()
        && centre.y() < target->bottom())
        return true;
    const QRectF overlap = dragged.intersected(*target);
    if (overlap.isEmpty())
        return false;
    // Example: dragged (0,0)–(100,100) and a target starting at (50,55) share 50×45 = 2250 of
    // 10000, so 0.225 ≥ 0.22 matches even though the centre (50,50) lies above the target.
    return overlap.width() * overlap.height() / (dragged.width() * dragged.height()) >= 0.22;
}

} // namespace

// One bus per process, built on first use with the constructor's default arguments; C++ makes this
// static's initialization happen once even across threads.
ZunoSuiteTelemetryBus &ZunoSuiteTelemetryBus::shared()
{
    static ZunoSuiteTelemetryBus bus;
    return bus;
}

// m_sharedCenter records that no center was given; the process-wide center is then looked up at
// each use instead of being stored.
ZunoSuiteTelemetryBus::ZunoSuiteTelemetryBus(
    std::optional<QString> baseDirectory, ZunoDistributedNotificationCenter *center, ZunoKernelMemory kernel)
    : m_folder(std::move(baseDirectory))
    , m_sharedCenter(center == nullptr)
    , m_center(center)
    , m_kernel(std::move(kernel))
{
}

ZunoDistributedNotificationCenter *ZunoSuiteTelemetryBus::center() const
{
    // The result may be null, so every caller below checks it before posting or observing.
    return m_sharedCenter ? ZunoDistributedNotificationCenter::shared() : m_center.data();
}

// A missing center or a failed post is only logged; the publishers that call this still return
// their write result.
void ZunoSuiteTelemetryBus::postTelemetryUpdated() const
{
    auto *notifications = center();
    if (!notifications || !notifications->post(QString::fromLatin1(kTelemetryUpdatedNotification)))
        qCWarning(lcTelemetry) << "cannot post the telemetry notification";
}

// The base folder is made first, because ensureSubfolder with an empty name targets the base
// itself. An encoding refusal is logged as, for example, "zunoram-live.json not written: it holds
// a number JSON cannot express".
template <typename Record>
bool ZunoSuiteTelemetryBus::publish(const QString &fileName, const Record &record) const
{
    QString failure;
    if (!m_folder.ensureSubfolder({}, &failure)) {
        qCWarning(lcTelemetry).noquote() << "cannot make the suite folder:" << failure;
        return false;
    }
    std::string why;
    const auto bytes = ZunoLiveStatusSupport::encoded(record, &why);
    if (!bytes) {
        qCWarning(lcTelemetry).noquote() << fileName << "not written: it" << QString::fromStdString(why);
        return false;
    }
    return writeLiveFile(m_folder.filePath(fileName), *bytes);
}

// When notifyPeers is set, the notification is posted even if the write failed; the return value
// reports only the write.
bool ZunoSuiteTelemetryBus::publishRAMStatus(const ZunoRAMLiveStatus &status, bool notifyPeers) const
{
    const bool written = publish(kRAMFile, status);
    if (notifyPeers)
        postTelemetryUpdated();
    return written;
}

// Pulse and kill statuses are written without notifying peers; their publishers have no
// notifyPeers choice.
bool ZunoSuiteTelemetryBus::publishPulseStatus(const ZunoPulseLiveStatus &status) const
{
    return publish(kPulseFile, status);
}

bool ZunoSuiteTelemetryBus::publishKillStatus(const ZunoKillLiveStatus &status) const
{
    return publish(kKillFile, status);
}

bool ZunoSuiteTelemetryBus::publishMixerStatus(const ZunoMixerLiveStatus &status, bool notifyPeers) const
{
    const bool written = publish(kMixerFile, status);
    if (notifyPeers)
        postTelemetryUpdated();
    return written;
}

bool ZunoSuiteTelemetryBus::publishMusicStatus(const ZunoMusicLiveStatus &status, bool notifyPeers) const
{
    const bool written = publish(kMusicFile, status);
    if (notifyPeers)
        postTelemetryUpdated();
    return written;
}

bool ZunoSuiteTelemetryBus::publishFocusStatus(const ZunoFocusLiveStatus &status, bool notifyPeers) const
{
    const bool written = publish(kFocusFile, status);
    if (notifyPeers)
        postTelemetryUpdated();
    return written;
}

bool ZunoSuiteTelemetryBus::publishTaskStatus(const ZunoTaskLiveStatus &status, bool notifyPeers) const
{
    const bool written = publish(kTaskFile, status);
    if (notifyPeers)
        postTelemetryUpdated();
    return written;
}

// Unlike publish, a folder failure does not stop the encoding step, so an unencodable tile is
// still logged, but the write is then skipped and false returned. The notification follows
// notifyPeers whatever happened.
bool ZunoSuiteTelemetryBus::publishLiveTile(const ZunoLiveActivityTile &tile, bool notifyPeers) const
{
    QString failure;
    const auto folder = m_folder.ensureSubfolder(QString::fromLatin1(kLiveTilesFolder), &failure);
    if (!folder)
        qCWarning(lcTelemetry).noquote() << "cannot make the live tiles folder:" << failure;
    std::string why;
    const auto bytes = ZunoLiveStatusSupport::encoded(tile, &why);
    if (!bytes) {
        qCWarning(lcTelemetry).noquote()
            << "the tile of" << tile.id() << "not written: it" << QString::fromStdString(why);
        return false;
    }
    // Writes straight into the resolved tiles folder, under the name that clearLiveTile also
    // derives from the application.
    const bool written = folder && writeLiveFile(*folder + QLatin1Char('/') + tileFileName(tile.app), *bytes);
    if (notifyPeers)
        postTelemetryUpdated();
    return written;
}

// A missing or unreadable file, undecodable bytes and a stale record all give none, so a caller
// cannot tell these cases apart.
template <typename Record>
std::optional<Record> ZunoSuiteTelemetryBus::read(
    const QString &fileName, const QDateTime &now, double maxAgeSeconds) const
{
    const auto bytes = ZunoSharedFileReader::read(m_folder.filePath(fileName));
    if (!bytes)
        return std::nullopt;
    auto record = ZunoLiveStatusSupport::decoded<Record>(*bytes);
    if (!record || !record->isFresh(now, maxAgeSeconds))
        return std::nullopt;
    return record;
}

std::optional<ZunoRAMLiveStatus> ZunoSuiteTelemetryBus::readRAMStatus(
    const QDateTime &now, double maxAge) const
{
    return read<ZunoRAMLiveStatus>(kRAMFile, now, maxAge);
}

std::optional<ZunoPulseLiveStatus> ZunoSuiteTelemetryBus::readPulseStatus(
    const QDateTime &now, double maxAge) const
{
    return read<ZunoPulseLiveStatus>(kPulseFile, now, maxAge);
}

std::optional<ZunoKillLiveStatus> ZunoSuiteTelemetryBus::readKillStatus(
    const QDateTime &now, double maxAge) const
{
    return read<ZunoKillLiveStatus>(kKillFile, now, maxAge);
}

std::optional<ZunoMixerLiveStatus> ZunoSuiteTelemetryBus::readMixerStatus(
    const QDateTime &now, double maxAge) const
{
    return read<ZunoMixerLiveStatus>(kMixerFile, now, maxAge);
}

std::optional<ZunoMusicLiveStatus> ZunoSuiteTelemetryBus::readMusicStatus(
    const QDateTime &now, double maxAge) const
{
    return read<ZunoMusicLiveStatus>(kMusicFile, now, maxAge);
}

std::optional<ZunoFocusLiveStatus> ZunoSuiteTelemetryBus::readFocusStatus(
    const QDateTime &now, double maxAge) const
{
    return read<ZunoFocusLiveStatus>(kFocusFile, now, maxAge);
}

std::optional<ZunoTaskLiveStatus> ZunoSuiteTelemetryBus::readTaskStatus(
    const QDateTime &now, double maxAge) const
{
    return read<ZunoTaskLiveStatus>(kTaskFile, now, maxAge);
}

QList<ZunoLiveActivityTile> ZunoSuiteTelemetryBus::readLiveTiles(
    const QDateTime &now, double maxAgeSeconds) const
{
    // The directory's own order; hidden files are left out of the listing.
    const QDir folder(m_folder.filePath(QString::fromLatin1(kLiveTilesFolder)));
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    QList<ZunoLiveActivityTile> tiles;
    for (const QFileInfo &entry : entries) {
        // Skips dot files and any file whose suffix, compared without case, is not json; a file
        // that fails to read, decode or pass the freshness check is dropped without stopping the
        // rest.
        if (entry.fileName().startsWith(QLatin1Char('.'))
            || entry.suffix().toLower() != QLatin1String("json"))
            continue;
        const auto bytes = ZunoSharedFileReader::read(entry.filePath());
        if (!bytes)
            continue;
        auto tile = ZunoLiveStatusSupport::decoded<ZunoLiveActivityTile>(*bytes);
        if (tile && tile->isFresh(now, maxAgeSeconds))
            tiles.append(std::move(*tile));
    }
    // Highest priority first, then newest first within a priority; the sort is stable, so tiles
    // equal on both keep the directory's order. Example: priorities 2 and 5 put the 5 first
    // whatever their ages.
    std::stable_sort(
        tiles.begin(), tiles.end(), [](const ZunoLiveActivityTile &a, const ZunoLiveActivityTile &b) {
            if (a.priority != b.priority)
                return a.priority > b.priority;
            return a.timestamp > b.timestamp;
        });
    return tiles;
}

void ZunoSuiteTelemetryBus::clearStatus(ZunoSuiteApp app) const
{
    if (const auto name = liveFileName(app))
        removeFile(m_folder.filePath(*name));
}

// Only the file name derived from the application is removed; other files in the tiles folder
// stay.
void ZunoSuiteTelemetryBus::clearLiveTile(ZunoSuiteApp app) const
{
    removeFile(
        m_folder.filePath(QString::fromLatin1(kLiveTilesFolder)) + QLatin1Char('/') + tileFileName(app));
}

// Signal 0 only tests whether the process exists. EPERM means it exists under another user, so it
// counts as alive. Zero and negative numbers are refused before the call, since kill would read
// them as process groups.
bool ZunoSuiteTelemetryBus::isPIDAlive(qint32 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// With no center the token is 0 and the handler is never called; otherwise each notification hands
// the handler to ZunoMainThread::post together with the center.
ZunoSuiteTelemetryBus::Token ZunoSuiteTelemetryBus::observeTelemetryUpdates(
    std::function<void()> handler) const
{
    auto *notifications = center();
    if (!notifications)
        return 0;
    return notifications->addObserver(QString::fromLatin1(kTelemetryUpdatedNotification),
        [notifications, handler = std::move(handler)](
            const QString &, const QString &) { ZunoMainThread::post(notifications, handler); });
}

// No target is sent as the text "none", which observers turn back into none because only "mini"
// and "studio" are known.
void ZunoSuiteTelemetryBus::postFocusDockHoverTarget(const std::optional<QString> &target) const
{
    auto *notifications = center();
    if (!notifications
        || !notifications->post(
            QString::fromLatin1(kFocusDockHoverNotification), target.value_or(QStringLiteral("none"))))
        qCWarning(lcTelemetry) << "cannot post the focus-dock hover target";
}

ZunoSuiteTelemetryBus::Token ZunoSuiteTelemetryBus::observeFocusDockHover(
    std::function<void(const std::optional<QString> &target)> handler) const
{
    auto *notifications = center();
    if (!notifications)
        return 0;
    return notifications->addObserver(QString::fromLatin1(kFocusDockHoverNotification),
        [notifications, handler = std::move(handler)](const QString &, const QString &object) {
            // Case matters: "Mini" is no target.
            const bool known = object == QLatin1String("mini") || object == QLatin1String("studio");
            // Anything else, including "none", an empty object or a different case, reaches the
            // handler as none.
            const std::optional<QString> target = known ? std::optional<QString>(object) : std::nullopt;
            ZunoMainThread::post(notifications, [handler, target] { handler(target); });
        });
}

// The token goes to whichever center this bus resolves at the time of the call.
void ZunoSuiteTelemetryBus::removeObserver(Token token) const
{
    if (auto *notifications = center())
        notifications->removeObserver(token);
}

// Mini is tested first, so a frame that matches both targets drops on mini.
std::optional<QString> ZunoSuiteTelemetryBus::detectDockDropTarget(const QRectF &draggedFrame,
    const std::optional<QRectF> &miniTarget, const std::optional<QRectF> &studioTarget)
{
    if (matchesTarget(draggedFrame, miniTarget))
        return QStringLiteral("mini");
    if (matchesTarget(draggedFrame, studioTarget))
        return QStringLiteral("studio");
    return std::nullopt;
}

ZunoKernelMemory::Figures ZunoSuiteTelemetryBus::readKernelMemoryAndSwap() const
{
    return m_kernel.read();
}

// Scans the RAM application's default pool folder under caches, plus the custom pool folder from
// its configuration when there is one. A bundle counts only when its name has a user mount point
// whose total capacity is at least 1 byte. Used bytes are total minus available, never below zero,
// and every sum stops at the 64-bit limits.
ZunoSuiteTelemetryBus::SparseDisks ZunoSuiteTelemetryBus::detectMountedZunoRAMSparseDisks() const
{
    QStringList folders { ZunoPaths::caches() + QStringLiteral("/ZunoRAM/Pools") };
    if (const auto custom = customPoolDirectory())
        folders << *custom;
    SparseDisks disks;
    QSet<QString> seen;
    for (const QString &folder : std::as_const(folders)) {
        const QFileInfoList entries
            = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo &entry : entries) {
            // suffix is the text after the last dot and keeps its case, so for "Pool.SparseBundle"
            // the name below drops 12 characters and the dot, leaving "Pool".
            const QString suffix = entry.suffix();
            if (entry.fileName().startsWith(QLatin1Char('.'))
                || suffix.toLower() != QLatin1String("sparsebundle"))
                continue;
            // A name counts once, even when the second folder holds a bundle of that name.
            const QString name = entry.fileName().chopped(suffix.size() + 1);
            if (seen.contains(name))
                continue;
            seen.insert(name);
            const auto mountPoint = m_kernel.userMountPoint(name);
            const auto capacity = mountPoint ? m_kernel.volumeCapacity(*mountPoint) : std::nullopt;
            // A skipped bundle stays in seen, so a bundle of the same name in the custom folder is
            // skipped too, even if that one is mounted.
            if (!capacity || capacity->total < 1)
                continue;
            ++disks.count;
            disks.totalCapacityBytes
                = ZunoLiveStatusSupport::saturatingSum(disks.totalCapacityBytes, capacity->total);
            disks.usedBytes = ZunoLiveStatusSupport::saturatingSum(
                disks.usedBytes, std::max<qint64>(0, capacity->total - capacity->available));
            disks.names << name;
        }
    }
    return disks;
}

ZunoVirtualMemorySummary ZunoSuiteTelemetryBus::readVirtualMemorySummary(const QDateTime &now) const
{
    const ZunoKernelMemory::Figures kernel = readKernelMemoryAndSwap();
    if (const auto ram = readRAMStatus(now, kSummaryMaxAgeSeconds)) {
        // Kernel figures are read in both cases. A RAM file fresh within 18 seconds supplies the
        // summary; its physical and compressed sizes give way to kernel ones when not positive,
        // and swap takes the larger of the two. Example: file swapUsed 0 and kernel 2 GB give 2
        // GB. The true argument marks the file as the source.
        const auto positiveOr
            = [](qint64 fromFile, qint64 fromKernel) { return fromFile > 0 ? fromFile : fromKernel; };
        return ZunoVirtualMemorySummary(positiveOr(ram->physicalTotalBytes, kernel.physicalTotal),
            positiveOr(ram->physicalUsedBytes, kernel.physicalUsed),
            positiveOr(ram->compressedBytes, kernel.compressed),
            std::max(kernel.swapTotal, ram->swapTotalBytes), std::max(kernel.swapUsed, ram->swapUsedBytes),
            ram->swapFileCount, ram->swapEncrypted, ram->pressureLevel, true, ram->activeDiskPoolCount,
            ram->diskPoolVirtualBytes, ram->diskPoolActualDiskBytes, ram->diskPoolNames,
            ram->mountedSparseDiskCount, ram->sparseDiskVirtualBytes, ram->sparseDiskActualBytes,
            ram->sparseDiskNames, ram->mountedRAMDiskCount, ram->ramDiskTotalBytes, ram->ramDiskNames,
            ram->frozenAppCount, ram->frozenPIDs, ram->reclaimedFromFrozenBytes);
    }
    // Without a fresh file, the summary holds kernel figures and scanned sparse disks, with zeros
    // and empty lists for what only the RAM application reports.
    const SparseDisks sparse = detectMountedZunoRAMSparseDisks();
    return ZunoVirtualMemorySummary(kernel.physicalTotal, kernel.physicalUsed, kernel.compressed,
        kernel.swapTotal, kernel.swapUsed, 0, kernel.swapEncrypted, kernel.pressureLevel, false, 0, 0, 0, {},
        sparse.count, sparse.totalCapacityBytes, sparse.usedBytes, sparse.names, 0, 0, {}, 0, {}, 0);
}

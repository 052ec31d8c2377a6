#include "ZunoDefaults.h"

#include "ZunoAppInfo.h"
#include "ZunoAtomicFile.h"
#include "ZunoFileGate.h"
#include "ZunoIniBytes.h"
#include "ZunoNotificationCenter.h"
#include "ZunoPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

struct ZunoDefaults::Outcome {
    enum class Kind { written, busy, failed };
    Kind kind = Kind::failed;
    QVariantMap values; // when written
    QString reason; // when failed
    int error = 0; // its errno, when there is one
    QString refused; // the file the gate refused as not a regular one, if that was it
};

namespace {

// Far beyond any settings file of ours; a larger one is not ours to parse, nor to write.
constexpr qint64 kMaxSettingsBytes = 8 * 1024 * 1024;
// A write holds the lock for a few milliseconds; one held this long is stuck, not busy.
std::atomic<std::chrono::milliseconds::rep> gLockPatience { 15000 };
// At the end of the process a held lock is waited on no longer than this.
constexpr auto kExitPatience = 2000ms;
constexpr auto kRetryMax = 50ms;

// The settings the file holds: none when it is missing, nothing when it was refused (the gate logs it,
// naming the file).
std::optional<QVariantMap> load(const QString &path)
{
    const ZunoFileRead file = ZunoFileGate::read(path, kMaxSettingsBytes);
    if (file.outcome == ZunoFileRead::Outcome::missing)
        return QVariantMap();
    if (!file)
        return std::nullopt;
    return ZunoIniBytes::read(file.bytes);
}

// The file a write replaces: a link's target, so a linked settings file stays linked.
QString writtenPath(const QString &path)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : QString();
    return target.isEmpty() ? path : target;
}

QString lockPathOf(const QString &path)
{
    return path + QStringLiteral(".lock");
}

// A write killed midway left its temporary file beside the settings: gone at the next start, when no
// writer holds the lock (one that does may be midway). A missing lock file means no write ever ran.
void removeCrashedWrites(const QString &path)
{
    if (!QFileInfo(lockPathOf(path)).isFile())
        return;
    const ZunoFileGate::Lock lock = ZunoFileGate::lock(lockPathOf(path), 0ms);
    if (lock)
        ZunoAtomicFile::removeStaleTemporaries(writtenPath(path));
}

void overlay(QVariantMap &values, const QString &key, const std::optional<QVariant> &value)
{
    if (value)
        values.insert(key, *value);
    else
        values.remove(key);
}

// Earlier builds parsed the settings through a private copy in "zuno-settings-XXXXXX" under the runtime
// (or temporary) folder, which a process killed midway left behind. Ours only (a folder, not a link,
// of this user), and only a minute old: a running earlier build may be using a fresh one.
void removeEarlierPrivateCopies()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QStringList bases { QDir::tempPath() };
    if (QDir::isAbsolutePath(runtime))
        bases.prepend(runtime);
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QString &base : bases) {
        const QDir folder(base);
        for (const QString &name : folder.entryList({ QStringLiteral("zuno-settings-??????") },
                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            const QString path = folder.filePath(name);
            struct stat info { };
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
                || info.st_uid != ::getuid() || QFileInfo(path).lastModified().toUTC() > stale)
                continue;
            QDir copy(path);
            const QStringList entries
                = copy.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            const bool onlyOurs = std::all_of(entries.begin(), entries.end(), [](const QString &entry) {
                return entry == QLatin1String("settings.ini") || entry == QLatin1String("settings.ini.lock");
            });
            if (!onlyOurs)
                continue;
            for (const QString &entry : entries)
                QFile::remove(copy.filePath(entry));
            folder.rmdir(name);
        }
    }
}

} // namespace

ZunoDefaults::ZunoDefaults(const QString &filePath)
    : m_filePath(filePath)
{
    // A refused file leaves the store empty: every value is its default.
    m_values = load(filePath).value_or(QVariantMap());
    removeCrashedWrites(filePath);
}

ZunoDefaults::~ZunoDefaults()
{
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

QString ZunoDefaults::standardFilePath()
{
    return ZunoPaths::configuration() + QStringLiteral("/Quarnwell/")
        + QString::fromUtf8(ZunoAppInfo::displayName) + QStringLiteral(".conf");
}

ZunoDefaults &ZunoDefaults::standard()
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<ZunoDefaults>> stores;
    const QString path = standardFilePath();
    std::lock_guard lock(mutex);
    auto &slot = stores[path];
    if (!slot) {
        removeEarlierPrivateCopies();
        slot = std::make_unique<ZunoDefaults>(path);
    }
    return *slot;
}

void ZunoDefaults::setLockPatienceForTesting(std::chrono::milliseconds patience)
{
    gLockPatience.store(patience.count());
}

QVariant ZunoDefaults::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(key);
}

bool ZunoDefaults::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

bool ZunoDefaults::setValue(const QString &key, const QVariant &value)
{
    return write(key, value);
}

bool ZunoDefaults::remove(const QString &key)
{
    return write(key, std::nullopt);
}

bool ZunoDefaults::waitForPendingWrites(std::chrono::milliseconds limit) const
{
    std::unique_lock guard(m_mutex);
    return m_changed.wait_for(guard, limit, [this] { return m_pending.empty(); });
}

bool ZunoDefaults::write(const QString &key, const std::optional<QVariant> &value)
{
    std::unique_lock guard(m_mutex);
    // Behind a pending change: in order, after it.
    if (!m_pending.empty()) {
        enqueue({ key, value });
        return true;
    }
    const Outcome outcome = apply({ { key, value } });
    switch (outcome.kind) {
    case Outcome::Kind::written:
        m_values = outcome.values;
        return true;
    case Outcome::Kind::busy:
        enqueue({ key, value });
        return true;
    case Outcome::Kind::failed:
        break;
    }
    guard.unlock();
    report(key, outcome);
    return false;
}

// Under m_mutex.
void ZunoDefaults::enqueue(Change change)
{
    overlay(m_values, change.key, change.value);
    m_pending.push_back(std::move(change));
    if (!m_writer.joinable())
        m_writer = std::thread([this] { runWriter(); });
    m_changed.notify_all();
}

void ZunoDefaults::runWriter()
{
    std::unique_lock guard(m_mutex);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || !m_pending.empty(); });
        if (m_pending.empty())
            return;
        const std::vector<Change> batch = m_pending;
        guard.unlock();

        const auto started = std::chrono::steady_clock::now();
        auto delay = 1ms;
        Outcome outcome;
        for (;;) {
            outcome = apply(batch);
            if (outcome.kind != Outcome::Kind::busy)
                break;
            const auto patience = m_stopping
                ? std::min(kExitPatience, std::chrono::milliseconds(gLockPatience.load()))
                : std::chrono::milliseconds(gLockPatience.load());
            if (std::chrono::steady_clock::now() - started >= patience) {
                outcome.kind = Outcome::Kind::failed;
                outcome.reason
                    = QStringLiteral("its lock file %1 was held by another program for more than %2 ms")
                          .arg(lockPathOf(m_filePath))
                          .arg(patience.count());
                outcome.error = EWOULDBLOCK;
                break;
            }
            std::this_thread::sleep_for(delay);
            delay = std::min(delay * 2, std::chrono::milliseconds(kRetryMax));
        }
        const std::optional<QVariantMap> onDisk
            = outcome.kind == Outcome::Kind::written ? std::optional(outcome.values) : load(m_filePath);

        guard.lock();
        m_pending.erase(m_pending.begin(), m_pending.begin() + qsizetype(batch.size()));
        // A refused file reads as empty, as at the start.
        m_values = onDisk.value_or(QVariantMap());
        for (const Change &change : m_pending)
            overlay(m_values, change.key, change.value);
        m_changed.notify_all();
        if (outcome.kind != Outcome::Kind::written) {
            guard.unlock();
            QStringList keys;
            for (const Change &change : batch) {
                if (!keys.contains(change.key)) {
                    keys.append(change.key);
                    report(change.key, outcome);
                }
            }
            guard.lock();
        }
    }
}

ZunoDefaults::Outcome ZunoDefaults::apply(const std::vector<Change> &changes) const
{
    Outcome outcome;
    const auto fail = [&outcome](const QString &why, int error = 0) {
        outcome.kind = Outcome::Kind::failed;
        outcome.reason = why;
        outcome.error = error;
        return outcome;
    };
    errno = 0;
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        const int error = errno;
        return fail(
            QStringLiteral("its folder cannot be made: %1")
                .arg(error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("unknown error")),
            error);
    }
    // Writers of this file in other processes read, change and replace it under the same lock. Tried,
    // never waited on: a busy lock is the writer thread's to wait for.
    const QString lockPath = lockPathOf(m_filePath);
    const ZunoFileGate::Lock lock = ZunoFileGate::lock(lockPath, 0ms);
    if (lock.busy()) {
        outcome.kind = Outcome::Kind::busy;
        return outcome;
    }
    if (!lock) {
        outcome.refused = lock.error() == 0 ? lockPath : QString();
        return fail(QStringLiteral("its lock file %1: %2").arg(lockPath, lock.reason()), lock.error());
    }
    // Under the lock no other writer is midway: a temporary file beside ours is a crashed write's.
    const QString target = writtenPath(m_filePath);
    ZunoAtomicFile::removeStaleTemporaries(target);
    // Read again under the lock: another process may have written since.
    const ZunoFileRead file = ZunoFileGate::read(m_filePath, kMaxSettingsBytes);
    if (file.refused()) {
        if (file.outcome == ZunoFileRead::Outcome::notRegular)
            outcome.refused = m_filePath;
        return fail(QStringLiteral("it is not a regular settings file (%1)").arg(file.reason));
    }
    QByteArray bytes = file.bytes;
    for (const Change &change : changes) {
        QString failure;
        std::optional<ZunoIniBytes::Edited> edited
            = ZunoIniBytes::edit(bytes, change.key, change.value, &failure);
        if (!edited)
            return fail(failure);
        bytes = std::move(edited->bytes);
        outcome.values = std::move(edited->values);
    }
    if (bytes.size() > kMaxSettingsBytes)
        return fail(QStringLiteral("the file would be larger than %1 bytes").arg(kMaxSettingsBytes), EFBIG);
    QString failure;
    if (!ZunoAtomicFile::write(target, bytes, &failure))
        return fail(failure, errno);
    outcome.kind = Outcome::Kind::written;
    return outcome;
}

void ZunoDefaults::report(const QString &key, const Outcome &outcome) const
{
    qWarning().noquote() << QStringLiteral("Settings: cannot write \"%1\" to %2: %3; the change is not kept")
                                .arg(key, m_filePath, outcome.reason);
    ZunoNotificationCenter::shared().post(QString::fromLatin1(kWriteDidFailNotification),
        QVariantMap { { QStringLiteral("key"), key }, { QStringLiteral("file"), m_filePath },
            { QStringLiteral("reason"), outcome.reason }, { QStringLiteral("error"), outcome.error },
            { QStringLiteral("refused"), outcome.refused } });
}

QString ZunoDefaults::string(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QVariantMap ZunoDefaults::dictionary(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

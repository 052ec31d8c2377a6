#include "ZunoDefaults.h"

#include "ZunoAppInfo.h"
#include "ZunoAtomicFile.h"
#include "ZunoFileGate.h"
#include "ZunoIniBytes.h"
#include "ZunoIniValue.h"
#include "ZunoNotificationCenter.h"
#include "ZunoPaths.h"
#include "ZunoSystemErrorWords.h"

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
    // givenUp: a flush gave the changes up while the writer waited for the lock, and told it.
    enum class Kind { written, failed, givenUp };
    Kind kind = Kind::failed;
    QVariantMap values; // when written
    QString reason; // when failed, in English for the log
    ZunoWords words; // the reason for the user, where neither `error` nor `refused` says it
    int error = 0; // its errno, when there is one
    QString refused; // the file the gate refused as not a regular one, if that was it

    // Marks it failed for `why` (with its errno, if there is one) and gives it back to be returned.
    Outcome failed(const QString &why, int errorNumber = 0)
    {
        kind = Kind::failed;
        reason = why;
        error = errorNumber;
        return *this;
    }
    Outcome failed(const ZunoWords &why)
    {
        failed(why.english());
        words = why;
        return *this;
    }
};

// Takes the settings lock for the writer on a thread of its own, blocked in the kernel's queue of
// waiters, so the writer itself can give up at its patience or a quit's deadline. A lock taken once
// nobody wants it any more is let go at once. Shared with its thread: a thread still blocked when the
// store goes is left to end by itself once the other holder lets go (or with the process).
struct ZunoDefaults::LockWaiter {
    explicit LockWaiter(QString lockPath)
        : path(std::move(lockPath))
    {
    }

    // The writer wants the lock; starts the thread the first time.
    static void want(const std::shared_ptr<LockWaiter> &self)
    {
        std::lock_guard guard(self->mutex);
        self->wanted = true;
        if (!self->thread.joinable())
            self->thread = std::thread([self] { self->run(); });
        self->changed.notify_all();
    }

    unsigned pokeCount()
    {
        std::lock_guard guard(mutex);
        return pokes;
    }

    // True with the lock in `out` once it is taken; false at `until`, or once poked after `seen`.
    bool waitUntil(Deadline until, unsigned seen, ZunoFileGate::Lock &out)
    {
        std::unique_lock guard(mutex);
        changed.wait_until(guard, until, [&] { return taken.has_value() || pokes != seen; });
        return handOver(out);
    }

    // The writer wants it no more; true with the lock in `out` when it was taken meanwhile.
    bool cancel(ZunoFileGate::Lock &out)
    {
        std::lock_guard guard(mutex);
        wanted = false;
        return handOver(out);
    }

    // Wakes the writer's wait, so it looks again at what it waits for.
    void poke()
    {
        std::lock_guard guard(mutex);
        ++pokes;
        changed.notify_all();
    }

    void shutdown()
    {
        bool stuck = false;
        {
            std::lock_guard guard(mutex);
            stopping = true;
            stuck = blocked;
            changed.notify_all();
        }
        if (!thread.joinable())
            return;
        if (stuck)
            thread.detach();
        else
            thread.join();
    }

    const QString path;

private:
    // Under the mutex.
    bool handOver(ZunoFileGate::Lock &out)
    {
        if (!taken)
            return false;
        out = std::move(*taken);
        taken.reset();
        wanted = false;
        return true;
    }

    void run()
    {
        std::unique_lock guard(mutex);
        for (;;) {
            changed.wait(guard, [this] { return stopping || (wanted && !taken); });
            if (stopping)
                return;
            blocked = true;
            guard.unlock();
            ZunoFileGate::Lock lock = ZunoFileGate::lockWhenFree(path);
            guard.lock();
            blocked = false;
            if (stopping)
                return;
            if (wanted) {
                taken = std::move(lock);
                changed.notify_all();
            } else {
                // Nobody waits any more: let go at once, outside the mutex.
                guard.unlock();
                lock = {};
                guard.lock();
            }
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool wanted = false;
    bool stopping = false;
    bool blocked = false; // in the kernel's queue for the lock
    std::optional<ZunoFileGate::Lock> taken; // for the writer, until it takes it
    unsigned pokes = 0;
    std::thread thread;
};

namespace {

// Far beyond any settings file of ours; a larger one is not ours to parse, nor to write.
constexpr qint64 kMaxSettingsBytes = 8 * 1024 * 1024;
// A write holds the lock for a few milliseconds; one held this long is stuck, not busy.
std::atomic<std::chrono::milliseconds::rep> gLockPatience { 15000 };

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

void addKey(QStringList &keys, const QString &key)
{
    if (!keys.contains(key))
        keys.append(key);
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
    m_disk = load(filePath).value_or(QVariantMap());
    m_values = m_disk;
    removeCrashedWrites(filePath);
}

ZunoDefaults::~ZunoDefaults()
{
    Deadline deadline = std::chrono::steady_clock::now() + kExitBound;
    {
        std::lock_guard guard(m_mutex);
        if (m_quitDeadline)
            deadline = std::min(deadline, *m_quitDeadline);
    }
    settle(deadline, false);
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    if (m_lockWaiter)
        m_lockWaiter->shutdown();
}

QString ZunoDefaults::standardFilePath()
{
    return ZunoPaths::configuration() + QStringLiteral("/Quarnwell/")
        + QString::fromUtf8(ZunoAppInfo::displayName) + QStringLiteral(".conf");
}

namespace {

struct StandardStores {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<ZunoDefaults>> stores;
};

StandardStores &standardStores()
{
    static StandardStores instance;
    return instance;
}

} // namespace

ZunoDefaults &ZunoDefaults::standard()
{
    StandardStores &standard = standardStores();
    const QString path = standardFilePath();
    std::lock_guard lock(standard.mutex);
    auto &slot = standard.stores[path];
    if (!slot) {
        removeEarlierPrivateCopies();
        slot = std::make_unique<ZunoDefaults>(path);
    }
    return *slot;
}

bool ZunoDefaults::waitForStandardStores(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // Not waited on under the stores' lock: an observer of a failure may ask for a store meanwhile.
    std::vector<const ZunoDefaults *> stores;
    {
        StandardStores &standard = standardStores();
        std::lock_guard lock(standard.mutex);
        for (const auto &[path, store] : standard.stores)
            stores.push_back(store.get());
    }
    bool settled = true;
    for (const ZunoDefaults *store : stores) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        settled = store->waitForPendingWrites(std::max(left, std::chrono::milliseconds(0))) && settled;
    }
    return settled;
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
    return change(key, value);
}

bool ZunoDefaults::remove(const QString &key)
{
    return change(key, std::nullopt);
}

bool ZunoDefaults::setValueWritten(const QString &key, const QVariant &value)
{
    return changeWritten(key, value);
}

bool ZunoDefaults::removeWritten(const QString &key)
{
    return changeWritten(key, std::nullopt);
}

bool ZunoDefaults::changeWritten(const QString &key, const std::optional<QVariant> &value)
{
    quint64 number = 0;
    if (!change(key, value, &number))
        return false;
    const QString normalized = ZunoIniValue::normalizedKey(key);
    // Only this change is waited for (or the newer one of its key that carries it on), never the
    // changes other threads keep making meanwhile. The writer gives a change up after its patience at
    // most; a write under way on a stalled disk is not waited for beyond twice that.
    std::unique_lock guard(m_mutex);
    const bool settled = m_settled.wait_for(guard, 2 * std::chrono::milliseconds(gLockPatience.load()),
        [&] { return !carries(normalized, number) && m_phase != Phase::telling; });
    return settled && m_lastFailed.value(normalized, 0) < number;
}

// Under m_mutex: whether a change of `key` numbered `number` or later is still to be written.
bool ZunoDefaults::carries(const QString &key, quint64 number) const
{
    const auto ofKey = [&](const Change &each) { return each.key == key && each.number >= number; };
    return std::any_of(m_pending.begin(), m_pending.end(), ofKey)
        || (!m_inFlightGivenUp && std::any_of(m_inFlight.begin(), m_inFlight.end(), ofKey));
}

bool ZunoDefaults::waitForPendingWrites(std::chrono::milliseconds limit) const
{
    std::unique_lock guard(m_mutex);
    return m_settled.wait_for(guard, limit, [this] { return m_pending.empty() && m_phase == Phase::idle; });
}

bool ZunoDefaults::flush(Deadline deadline)
{
    return settle(deadline, true);
}

bool ZunoDefaults::change(const QString &key, const std::optional<QVariant> &value, quint64 *number)
{
    // What no file can hold is refused here, in memory: the caller hears it at once.
    const QString normalized = ZunoIniValue::normalizedKey(key);
    std::optional<QVariant> stored;
    Outcome refusal;
    if (normalized.isEmpty()) {
        refusal.reason = QStringLiteral("a settings key cannot be empty");
    } else if (value) {
        stored = ZunoIniValue::decoded(ZunoIniValue::encoded(*value));
        if (!stored)
            refusal.reason = QStringLiteral("a value of type %1 cannot be kept in settings")
                                 .arg(QString::fromLatin1(value->typeName()));
    }
    if (!refusal.reason.isEmpty()) {
        report({ key }, refusal, true);
        return false;
    }

    std::lock_guard guard(m_mutex);
    // The newest change of the key still to be written writes this value already: nothing to add.
    const auto sameKey = [&normalized](const Change &each) { return each.key == normalized; };
    const auto pending = std::find_if(m_pending.rbegin(), m_pending.rend(), sameKey);
    if (pending != m_pending.rend()) {
        if (pending->value == stored) {
            if (number)
                *number = pending->number;
            return true;
        }
        m_pending.erase(std::next(pending).base());
    } else if (!m_inFlightGivenUp) {
        const auto inFlight = std::find_if(m_inFlight.rbegin(), m_inFlight.rend(), sameKey);
        if (inFlight != m_inFlight.rend() && inFlight->value == stored) {
            if (number)
                *number = inFlight->number;
            return true;
        }
    }
    m_pending.push_back({ normalized, stored, ++m_changes });
    if (number)
        *number = m_changes;
    overlay(m_values, normalized, stored);
    if (!m_writer.joinable())
        m_writer = std::thread([this] { runWriter(); });
    m_work.notify_one();
    return true;
}

// Under m_mutex: `changes` failed or were given up.
void ZunoDefaults::noteFailed(const std::vector<Change> &changes, QStringList &keys)
{
    for (const Change &each : changes) {
        addKey(keys, each.key);
        quint64 &last = m_lastFailed[each.key];
        last = std::max(last, each.number);
    }
}

// Under m_mutex.
void ZunoDefaults::refreshShown()
{
    m_values = m_disk;
    if (!m_inFlightGivenUp) {
        for (const Change &each : m_inFlight)
            overlay(m_values, each.key, each.value);
    }
    for (const Change &each : m_pending)
        overlay(m_values, each.key, each.value);
}

void ZunoDefaults::runWriter()
{
    std::unique_lock guard(m_mutex);
    for (;;) {
        m_work.wait(guard, [this] { return m_stopping || !m_pending.empty(); });
        if (m_pending.empty())
            return;
        m_inFlight = std::exchange(m_pending, {});
        m_inFlightGivenUp = false;
        m_phase = Phase::waitingForLock;
        guard.unlock();

        const Outcome outcome = takeLockAndWrite();
        std::optional<QVariantMap> onDisk;
        if (outcome.kind == Outcome::Kind::written)
            onDisk = outcome.values;
        else if (outcome.kind == Outcome::Kind::failed)
            onDisk = load(m_filePath).value_or(QVariantMap()); // a refused file reads as empty

        guard.lock();
        QStringList failed;
        if (outcome.kind == Outcome::Kind::failed) {
            // Every change still waiting would meet the same file and lock: it fails with these, so
            // none is told "not saved" and then saved after all.
            noteFailed(m_inFlight, failed);
            noteFailed(m_pending, failed);
            m_pending.clear();
        }
        if (onDisk)
            m_disk = *onDisk;
        m_inFlight.clear();
        m_inFlightGivenUp = false;
        refreshShown();
        if (!failed.isEmpty()) {
            // Told before the store counts as settled, so a flush returns after the failure is known.
            m_phase = Phase::telling;
            guard.unlock();
            report(failed, outcome, true);
            guard.lock();
        }
        m_phase = Phase::idle;
        m_settled.notify_all();
    }
}

ZunoDefaults::Outcome ZunoDefaults::takeLockAndWrite()
{
    Outcome outcome;
    errno = 0;
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        const int error = errno;
        return outcome.failed(
            QStringLiteral("its folder cannot be made: %1")
                .arg(error ? ZunoSystemErrorWords::english(error) : QStringLiteral("unknown error")),
            error);
    }
    // Writers of this file in other processes read, change and replace it under the same lock.
    const QString lockPath = lockPathOf(m_filePath);
    ZunoFileGate::Lock lock = ZunoFileGate::lock(lockPath, 0ms);
    if (lock.busy()) {
        std::shared_ptr<LockWaiter> waiter;
        {
            std::lock_guard guard(m_mutex);
            if (!m_lockWaiter)
                m_lockWaiter = std::make_shared<LockWaiter>(lockPath);
            waiter = m_lockWaiter;
        }
        LockWaiter::want(waiter);
        const std::chrono::milliseconds patience(gLockPatience.load());
        const Deadline until = std::chrono::steady_clock::now() + patience;
        bool taken = false;
        for (;;) {
            const unsigned seen = waiter->pokeCount();
            {
                std::lock_guard guard(m_mutex);
                if (m_inFlightGivenUp)
                    break;
            }
            if (waiter->waitUntil(until, seen, lock)) {
                taken = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= until)
                break;
        }
        // Taken just as the wait ended: written after all, never told otherwise.
        if (!taken && !waiter->cancel(lock)) {
            std::lock_guard guard(m_mutex);
            if (m_inFlightGivenUp) {
                outcome.kind = Outcome::Kind::givenUp;
                return outcome;
            }
            return outcome.failed(
                QStringLiteral("its lock file %1 was held by another program for more than %2 ms")
                    .arg(lockPath)
                    .arg(patience.count()),
                EWOULDBLOCK);
        }
    }
    if (!lock) {
        outcome.refused = lock.error() == 0 ? lockPath : QString();
        return outcome.failed(
            QStringLiteral("its lock file %1: %2").arg(lockPath, lock.reason()), lock.error());
    }
    std::vector<Change> changes;
    {
        // From here on the changes are being written: a flush gives them up only until the new file
        // takes the settings file's name (see apply).
        std::lock_guard guard(m_mutex);
        if (m_inFlightGivenUp) {
            outcome.kind = Outcome::Kind::givenUp;
            return outcome;
        }
        m_phase = Phase::writing;
        m_replacing = false;
        // The changes that came meanwhile go in the same write.
        for (Change &each : m_pending) {
            std::erase_if(m_inFlight, [&each](const Change &earlier) { return earlier.key == each.key; });
            m_inFlight.push_back(std::move(each));
        }
        m_pending.clear();
        changes = m_inFlight;
    }
    Outcome written = apply(changes);
    std::lock_guard guard(m_mutex);
    // Stopped by a flush before the file was replaced: that flush told it already.
    if (written.kind == Outcome::Kind::failed && m_inFlightGivenUp)
        written.kind = Outcome::Kind::givenUp;
    return written;
}

// Under the settings lock.
ZunoDefaults::Outcome ZunoDefaults::apply(const std::vector<Change> &changes)
{
    Outcome outcome;
    // Under the lock no other writer is midway: a temporary file beside ours is a crashed write's.
    const QString target = writtenPath(m_filePath);
    ZunoAtomicFile::removeStaleTemporaries(target);
    // Read again under the lock: another process may have written since, and its keys stay.
    const ZunoFileRead file = ZunoFileGate::read(m_filePath, kMaxSettingsBytes);
    if (file.refused()) {
        if (file.outcome == ZunoFileRead::Outcome::notRegular)
            outcome.refused = m_filePath;
        return outcome.failed(ZunoWords(QStringLiteral("it is not a regular settings file (%1)"),
            QStringLiteral("ayar dosyası okunabilen normal bir dosya değil"))
                                  .arg(file.reason));
    }
    QByteArray bytes = file.bytes;
    outcome.values = ZunoIniBytes::read(bytes);
    for (const Change &change : changes) {
        QString failure;
        std::optional<ZunoIniBytes::Edited> edited
            = ZunoIniBytes::edit(bytes, change.key, change.value, &failure);
        if (!edited)
            return outcome.failed(ZunoWords(QStringLiteral("%1"),
                QStringLiteral("seçim, ayar dosyasına geri okunabilir biçimde yazılamıyor"))
                                      .arg(failure));
        bytes = std::move(edited->bytes);
        outcome.values = std::move(edited->values);
    }
    outcome.kind = Outcome::Kind::written;
    // The file holds these already (the same choice made twice): nothing to write.
    if (bytes == file.bytes)
        return outcome;
    if (bytes.size() > kMaxSettingsBytes)
        return outcome.failed(
            QStringLiteral("the file would be larger than %1 bytes").arg(kMaxSettingsBytes), EFBIG);
    ZunoWords failure;
    ZunoAtomicFile::Options options;
    // A quit's flush that has said "not saved" keeps the file as it was; once the file is replaced, a
    // flush counts the changes saved.
    options.mayReplace = [this] {
        std::lock_guard guard(m_mutex);
        m_replacing = !m_inFlightGivenUp;
        return m_replacing;
    };
    if (!ZunoAtomicFile::write(target, bytes, &failure, options))
        return outcome.failed(failure.english(), errno);
    return outcome;
}

bool ZunoDefaults::settle(Deadline deadline, bool post)
{
    std::unique_lock guard(m_mutex);
    m_quitDeadline = m_quitDeadline ? std::min(*m_quitDeadline, deadline) : deadline;
    // The changes not yet on disk now: a failure of any of them, told by the writer, is not "saved".
    quint64 firstUnwritten = m_changes + 1;
    for (const std::vector<Change> *changes : { &m_inFlight, &m_pending }) {
        for (const Change &each : *changes)
            firstUnwritten = std::min(firstUnwritten, each.number);
    }
    const auto failedSince = [this](quint64 first) {
        return std::any_of(
            m_lastFailed.cbegin(), m_lastFailed.cend(), [first](quint64 n) { return n >= first; });
    };
    if (m_settled.wait_until(guard, deadline, [this] { return m_pending.empty() && m_phase == Phase::idle; }))
        return !failedSince(firstUnwritten);
    // A write under way may land a moment later: it gets a little more time before it is stopped.
    if (m_phase == Phase::writing || m_phase == Phase::telling)
        m_settled.wait_until(guard, std::max(deadline, std::chrono::steady_clock::now()) + kWriteVerdictGrace,
            [this] { return m_phase != Phase::writing && m_phase != Phase::telling; });
    if (m_pending.empty() && m_phase == Phase::idle)
        return !failedSince(firstUnwritten);
    // What has not reached the disk yet is given up: the writer never writes it. A write that has not
    // replaced the file yet is stopped before it does; one replacing it has saved its changes.
    QStringList keys;
    const bool waitingForLock = m_phase == Phase::waitingForLock;
    const bool stoppedWrite = m_phase == Phase::writing && !m_replacing;
    if (waitingForLock || stoppedWrite) {
        m_inFlightGivenUp = true;
        noteFailed(m_inFlight, keys);
    }
    noteFailed(m_pending, keys);
    m_pending.clear();
    refreshShown();
    // A failure told by the writer meanwhile was told already, and is no more saved than these.
    const bool lost = failedSince(firstUnwritten);
    const std::shared_ptr<LockWaiter> waiter = m_lockWaiter;
    guard.unlock();
    if (waiter)
        waiter->poke();

    Outcome outcome;
    if (waitingForLock) {
        outcome.reason
            = QStringLiteral("its lock file %1 was still held by another program when the program quit")
                  .arg(lockPathOf(m_filePath));
        outcome.error = EWOULDBLOCK;
    } else {
        outcome.reason = QStringLiteral("the file was still being written when the program quit, and keeps "
                                        "its earlier settings");
        outcome.error = ETIMEDOUT;
    }
    if (!keys.isEmpty())
        report(keys, outcome, post);
    return !lost;
}

void ZunoDefaults::report(const QStringList &keys, const Outcome &outcome, bool post) const
{
    for (const QString &key : keys) {
        qWarning().noquote() << QStringLiteral(
            "Settings: cannot write \"%1\" to %2: %3; the change is not kept")
                                    .arg(key, m_filePath, outcome.reason);
        if (!post)
            continue;
        ZunoNotificationCenter::shared().post(QString::fromLatin1(kWriteDidFailNotification),
            QVariantMap { { QStringLiteral("key"), key }, { QStringLiteral("file"), m_filePath },
                { QStringLiteral("reason"), outcome.reason },
                { QStringLiteral("words"), QVariant::fromValue(outcome.words) },
                { QStringLiteral("error"), outcome.error }, { QStringLiteral("refused"), outcome.refused } });
    }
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

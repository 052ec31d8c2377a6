#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The per-application settings store: one settings file per application in QSettings' ini format,
// $XDG_CONFIG_HOME/Quarnwell/<App>.conf. Thread-safe. Reading writes nothing anywhere: the file's
// bytes are parsed here (ZunoIniBytes). A write changes the line of its key only and replaces the file
// atomically under a lock (<App>.conf.lock) shared with other processes writing it, so another
// instance reads it back at once and a hand-edited file keeps its other lines. The file and its lock
// are opened only through the file gate, so nothing put in their place can block a read or a write: a
// settings file that is not a regular file (a FIFO, a folder) or is over 8 MiB is logged and left in
// place, every value reads as its default and writes fail; a lock file that is not a regular one
// fails the write in words.
//
// A change costs its caller no disk work: `setValue` and `remove` change the values in memory, which
// every reader of the store sees at once, and hand the change to the store's own writer thread. The
// writer waits its turn on the lock in the kernel's queue (another process that writes all the time
// cannot starve it), re-reads the file under it, applies its own changed keys only, so another
// process's keys stay, and replaces the file once for every change that came meanwhile; a change that
// leaves the file as it was writes nothing. A change is given up only when the file cannot be written,
// when the lock stays held past the writer's patience (15 s), or at a quit's deadline (`flush`): then
// it is never written later, no longer shown, logged (stderr) and posted as
// `kWriteDidFailNotification` for the window, together with every change still waiting behind it.
class ZunoDefaults {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Posted through ZunoNotificationCenter on the thread that found the failure. The payload is a
    // QVariantMap: "key", "file", "reason" (English words naming the cause for the log), "words" (the
    // cause as ZunoWords, for the user in any language, where "error" and "refused" do not say it), "error"
    // (its errno, or 0; EWOULDBLOCK when another program kept the lock) and "refused" (the settings file or
    // its lock when the gate refused it as not a regular file, else empty).
    static constexpr char kWriteDidFailNotification[] = "com.quarnwell.settingsWriteDidFail";
    // How long the destructor waits for pending changes when no quit gave a deadline earlier.
    static constexpr std::chrono::seconds kExitBound { 10 };
    // How long a flush whose deadline came during a write waits for that write's end, which then
    // decides whether its changes are saved (a write stalled longer is stopped and told as not done).
    static constexpr std::chrono::milliseconds kWriteVerdictGrace { 150 };

    explicit ZunoDefaults(const QString &filePath);
    // Writes what is pending, by the deadline of an earlier `flush`, or within kExitBound; what is
    // still waiting for the lock then is given up and said on stderr (not posted: nobody is left to
    // show it).
    ~ZunoDefaults();
    ZunoDefaults(const ZunoDefaults &) = delete;
    ZunoDefaults &operator=(const ZunoDefaults &) = delete;

    // The running application's store. The file is located from the environment at each call, so a
    // test that moves XDG_CONFIG_HOME gets a fresh store.
    static ZunoDefaults &standard();
    static QString standardFilePath();
    // Waits for what every store `standard()` made still writes; false when `limit` passed first.
    static bool waitForStandardStores(std::chrono::milliseconds limit);

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    // True when the change is kept in memory (and shown) for the writer; false, logged and posted, when
    // no settings file can hold it (an empty key, a type the format cannot keep). A write that fails
    // later is posted then, and the change is no longer shown.
    [[nodiscard]] bool setValue(const QString &key, const QVariant &value);
    [[nodiscard]] bool remove(const QString &key);
    // For a store whose answer must mean "on disk" (a one-time claim, a bookmark a caller relies on):
    // the change as above, then waits for the writer to write it (not for the changes others make
    // meanwhile); true once the file holds it, false when its write failed (told as above) or was not
    // done within twice the writer's patience. Its caller waits: not for the window's thread.
    [[nodiscard]] bool setValueWritten(const QString &key, const QVariant &value);
    [[nodiscard]] bool removeWritten(const QString &key);
    // True once no change is pending or being written; false when `limit` passed first. Gives nothing up.
    bool waitForPendingWrites(std::chrono::milliseconds limit) const;
    // For a quit: waits until every change is written or has failed, at most until `deadline`. The
    // changes still waiting for the lock then are given up (see above) and never written, and later
    // waits of this store (its destructor's) end by `deadline` too; a write under way then is waited
    // for kWriteVerdictGrace more, and one that has still not replaced the file is stopped before it
    // does, so what is said is what the file holds. False when a change not yet written at the call
    // failed or was given up.
    bool flush(Deadline deadline);

    // A string, or empty when absent or not a string.
    QString string(const QString &key) const;
    // A dictionary stored under `key`, or empty when absent or not a dictionary.
    QVariantMap dictionary(const QString &key) const;

    QString filePath() const { return m_filePath; }

    // How long the writer waits for a lock another process holds before it gives the changes up (15 s).
    static void setLockPatienceForTesting(std::chrono::milliseconds patience);

private:
    struct Change {
        QString key; // normalized
        std::optional<QVariant> value; // as the file gives it back
        quint64 number = 0; // in the order the changes were made
    };
    struct Outcome;
    struct LockWaiter;
    enum class Phase { idle, waitingForLock, writing, telling };

    bool change(const QString &key, const std::optional<QVariant> &value, quint64 *number = nullptr);
    bool changeWritten(const QString &key, const std::optional<QVariant> &value);
    bool carries(const QString &key, quint64 number) const;
    void runWriter();
    Outcome takeLockAndWrite();
    Outcome apply(const std::vector<Change> &changes);
    bool settle(Deadline deadline, bool post);
    void refreshShown();
    void noteFailed(const std::vector<Change> &changes, QStringList &keys);
    void report(const QStringList &keys, const Outcome &outcome, bool post) const;

    QString m_filePath;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_work; // the writer waits for changes
    mutable std::condition_variable m_settled; // flushes wait for the writer
    QVariantMap m_disk; // the file's settings when last read or written
    QVariantMap m_values; // m_disk with the changes in flight and pending: what readers see
    std::vector<Change> m_inFlight; // taken by the writer
    std::vector<Change> m_pending; // not yet taken, oldest first
    quint64 m_changes = 0; // the number of the newest change
    QHash<QString, quint64> m_lastFailed; // each key's newest change that failed or was given up
    Phase m_phase = Phase::idle;
    bool m_inFlightGivenUp = false; // a flush gave up the changes in flight before they were written
    bool m_replacing = false; // the write in flight has replaced the file, or is doing so
    bool m_stopping = false;
    std::optional<Deadline> m_quitDeadline;
    std::thread m_writer;
    std::shared_ptr<LockWaiter> m_lockWaiter;
};

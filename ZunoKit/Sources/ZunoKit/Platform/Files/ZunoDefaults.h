#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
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
// The lock is only ever tried, never waited on, by the caller: while another process holds it, the
// change is kept pending (and shown by `value`) and the store's own writer thread writes it once the
// lock is free, so no caller (the window's thread) waits for another process and no change is lost to
// a lock held for a moment. A change that cannot be kept is logged, posted as
// `kWriteDidFailNotification` and not shown, so the store never shows a value that the next start would
// not find.
class ZunoDefaults {
public:
    // Posted through ZunoNotificationCenter on the thread that found the failure. The payload is a
    // QVariantMap: "key", "file", "reason" (English words naming the cause for the log), "error" (its
    // errno, or 0) and "refused" (the settings file or its lock when the gate refused it as not a regular
    // file, else empty).
    static constexpr char kWriteDidFailNotification[] = "com.quarnwell.settingsWriteDidFail";

    explicit ZunoDefaults(const QString &filePath);
    // Writes what is pending, waiting a little for a lock another process holds.
    ~ZunoDefaults();
    ZunoDefaults(const ZunoDefaults &) = delete;
    ZunoDefaults &operator=(const ZunoDefaults &) = delete;

    // The running application's store. The file is located from the environment at each call, so a
    // test that moves XDG_CONFIG_HOME gets a fresh store.
    static ZunoDefaults &standard();
    static QString standardFilePath();

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    // True when written, or pending behind another process's lock; false (logged and posted) when the
    // file could not be written: the store then keeps what it held.
    [[nodiscard]] bool setValue(const QString &key, const QVariant &value);
    [[nodiscard]] bool remove(const QString &key);
    // True once no change is pending; false when `limit` passed first.
    bool waitForPendingWrites(std::chrono::milliseconds limit) const;

    // A string, or empty when absent or not a string.
    QString string(const QString &key) const;
    // A dictionary stored under `key`, or empty when absent or not a dictionary.
    QVariantMap dictionary(const QString &key) const;

    QString filePath() const { return m_filePath; }

    // How long the writer tries a lock another process holds before it gives the change up (15 s).
    static void setLockPatienceForTesting(std::chrono::milliseconds patience);

private:
    struct Change {
        QString key;
        std::optional<QVariant> value;
    };
    struct Outcome;

    bool write(const QString &key, const std::optional<QVariant> &value);
    Outcome apply(const std::vector<Change> &changes) const;
    void enqueue(Change change);
    void runWriter();
    void report(const QString &key, const Outcome &outcome) const;

    QString m_filePath;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QVariantMap m_values; // the file's settings when last read or written, with the pending changes
    std::vector<Change> m_pending; // oldest first, the ones being written included
    std::atomic<bool> m_stopping { false };
    std::thread m_writer;
};

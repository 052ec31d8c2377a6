#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <mutex>
#include <optional>

// The per-application settings store: one settings file per application in QSettings' ini format,
// $XDG_CONFIG_HOME/Quarnwell/<App>.conf. Thread-safe; every write is flushed at once so another
// instance or process reads it back. A write that cannot reach the file is logged and not kept in
// memory, so the store never shows a value that the next start would not find. The file and its lock
// (<App>.conf.lock) are opened only through the file gate, so nothing put in their place can block a
// read or a write: a settings file that is not a regular file (a FIFO, a folder) or is over 8 MiB is
// logged and left in place, every value reads as its default and writes fail; a lock file that is not a
// regular one, or is held for more than two seconds, fails the write in words.
class ZunoDefaults {
public:
    explicit ZunoDefaults(const QString &filePath);
    ~ZunoDefaults();
    ZunoDefaults(const ZunoDefaults &) = delete;
    ZunoDefaults &operator=(const ZunoDefaults &) = delete;

    // The running application's store. The file is located from the environment at each call, so a
    // test that moves XDG_CONFIG_HOME gets a fresh store.
    static ZunoDefaults &standard();
    static QString standardFilePath();

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    // False (and logged) when the file could not be written; the store then keeps what it held.
    [[nodiscard]] bool setValue(const QString &key, const QVariant &value);
    [[nodiscard]] bool remove(const QString &key);

    // A string, or empty when absent or not a string.
    QString string(const QString &key) const;
    // A dictionary stored under `key`, or empty when absent or not a dictionary.
    QVariantMap dictionary(const QString &key) const;

    QString filePath() const { return m_filePath; }

private:
    bool write(const QString &key, const std::optional<QVariant> &value);

    QString m_filePath;
    mutable std::mutex m_mutex;
    QVariantMap m_values; // the file's settings when last read or written
};

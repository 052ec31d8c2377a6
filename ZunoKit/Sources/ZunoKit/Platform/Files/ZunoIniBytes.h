#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// QSettings' ini format over bytes the caller read through the file gate. QSettings opens every file
// it reads or writes itself, and its lock file beside it, with blocking opens: here it works on a
// private copy in a folder of ours (mode 0700) that no one else can put a FIFO into, so it never waits
// on a file of the user's. Thread-safe.
namespace ZunoIniBytes {

// Every key ("group/name") with its value, or none when QSettings could not read the bytes.
std::optional<QVariantMap> read(const QByteArray &bytes);

struct Edited {
    QByteArray bytes; // the whole file after the change
    QVariantMap values; // every key after the change
};

// `bytes` with `key` set to `value`, or removed when there is none; none when it could not be done.
std::optional<Edited> edit(const QByteArray &bytes, const QString &key, const std::optional<QVariant> &value);

} // namespace ZunoIniBytes

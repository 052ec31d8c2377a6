#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// QSettings' ini format over bytes the caller read through the file gate, parsed here: nothing is
// written anywhere to read them (QSettings would open a copy itself, with blocking opens, and want a
// writable folder for it). An edit changes the line of its key only, so a file edited by hand keeps
// every other line byte for byte, including lines this parser cannot read. Thread-safe.
namespace ZunoIniBytes {

// Every key ("group/name") with its value as QSettings reads it. A line without "=" or with a value
// this build cannot make is left out (and left alone by `edit`).
QVariantMap read(const QByteArray &bytes);

struct Edited {
    QByteArray bytes; // the whole file after the change
    QVariantMap values; // every key after the change
};

// `bytes` with the line of `key` set to `value` (a new line at the end of its section, or in a new
// section at the end, when there is none), or every line of `key` removed when there is no value.
// None, with `failure` in words, when no line can hold the key or the result would not read back as
// the change.
std::optional<Edited> edit(const QByteArray &bytes, const QString &key, const std::optional<QVariant> &value,
    QString *failure = nullptr);

} // namespace ZunoIniBytes

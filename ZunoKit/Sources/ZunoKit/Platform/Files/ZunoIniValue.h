#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

// One key or value of QSettings' ini format, coded the way QSettings codes it, so that files we write
// read the same in QSettings and files QSettings wrote read the same here: keys with "%XX"/"%UXXXX"
// escapes and "\" for "/", values as escaped strings, "a, b" lists, "@Variant(…)" (a QDataStream of the
// value), "@ByteArray(…)", "@String(…)", "@Invalid()" and "@@" for a leading "@".
namespace ZunoIniValue {

// A key as it is written on its line ("a/b" is "a\b").
QByteArray escapedKey(const QString &key);
// The key a line's bytes name, before the section is put in front.
QString unescapedKey(QByteArrayView bytes);
// QSettings' key form: no leading, trailing or doubled "/".
QString normalizedKey(const QString &key);

// The text after "=" for `value`.
QByteArray encoded(const QVariant &value);
// The value the text after "=" holds, or none when it names a value this build cannot make (a
// "@Variant(…)" of an unknown type or cut short).
std::optional<QVariant> decoded(QByteArrayView bytes);

} // namespace ZunoIniValue

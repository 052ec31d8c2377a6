#pragma once

// GoogleTest printers for Qt's value types, so that a failed expectation shows text (as a std::string
// would print) instead of the object's bytes. Every test source sees them: ZunoTestSupport puts this
// header before each one (ADL finds a printer only where it is declared). QStringList and other lists
// print through these as containers.
#include <QtGlobal>

#include <iosfwd>

QT_BEGIN_NAMESPACE
class QByteArray;
class QString;
class QUrl;
class QVariant;

void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);
void PrintTo(const QUrl &url, std::ostream *out);
void PrintTo(const QVariant &value, std::ostream *out);
QT_END_NAMESPACE

#pragma once

// GoogleTest printers for Qt's value types, so that a failed expectation shows text (as a std::string
// would print) instead of the object's bytes. Every test source sees them: ZunoTestSupport puts this
// header before each one (ADL finds a printer only where it is declared). QStringList and other lists
// print through these as containers. An enumeration prints its Q_ENUM key, else through its own
// operator<<, else its raw value (ZunoLanguage("tr")), else its type and number (ZunoHttpError::Kind(2)).
#include <QtGlobal>

#include <QMetaEnum>

#include <iosfwd>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

QT_BEGIN_NAMESPACE
class QBrush;
class QByteArray;
class QColor;
class QDateTime;
class QImage;
class QKeySequence;
class QMargins;
class QMarginsF;
class QPainterPath;
class QPen;
class QPoint;
class QPointF;
class QRect;
class QRectF;
class QSize;
class QSizeF;
class QString;
class QTransform;
class QUrl;
class QUuid;
class QVariant;

void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);
void PrintTo(const QUrl &url, std::ostream *out);
void PrintTo(const QVariant &value, std::ostream *out);
void PrintTo(const QColor &color, std::ostream *out);
void PrintTo(const QDateTime &time, std::ostream *out);
void PrintTo(const QUuid &id, std::ostream *out);
void PrintTo(const QImage &image, std::ostream *out);
void PrintTo(const QPoint &point, std::ostream *out);
void PrintTo(const QPointF &point, std::ostream *out);
void PrintTo(const QSize &size, std::ostream *out);
void PrintTo(const QSizeF &size, std::ostream *out);
void PrintTo(const QRect &rect, std::ostream *out);
void PrintTo(const QRectF &rect, std::ostream *out);
void PrintTo(const QMargins &margins, std::ostream *out);
void PrintTo(const QMarginsF &margins, std::ostream *out);
void PrintTo(const QKeySequence &keys, std::ostream *out);
void PrintTo(const QTransform &transform, std::ostream *out);
void PrintTo(const QPen &pen, std::ostream *out);
void PrintTo(const QBrush &brush, std::ostream *out);
void PrintTo(const QPainterPath &path, std::ostream *out);
QT_END_NAMESPACE

namespace ZunoTestPrinting {

// The enumeration's name as the compiler spells it.
template <typename E> std::string_view enumTypeName()
{
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "E = ";
    const auto from = signature.find(marker);
    if (from == std::string_view::npos)
        return "enum";
    const auto start = from + marker.size();
    const auto end = signature.find_first_of(";]", start);
    return signature.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

} // namespace ZunoTestPrinting

// More constrained than GoogleTest's own PrintTo, so it is chosen for every enumeration that has no
// printer of its own; ADL finds it for the enumerations of the global namespace and its classes.
template <typename E>
requires std::is_enum_v<E>
void PrintTo(const E &value, std::ostream *out)
{
    if constexpr (QtPrivate::IsQEnumHelper<E>::Value) {
        if (const char *key = QMetaEnum::fromType<E>().valueToKey(int(value))) {
            *out << key;
            return;
        }
    }
    if constexpr (requires(std::ostream & stream) { stream << value; }) {
        *out << value;
    } else if constexpr (requires { rawValue(value).toStdString(); }) {
        *out << ZunoTestPrinting::enumTypeName<E>() << "(\"" << rawValue(value).toStdString() << "\")";
    } else {
        *out << ZunoTestPrinting::enumTypeName<E>() << '('
             << static_cast<long long>(static_cast<std::underlying_type_t<E>>(value)) << ')';
    }
}

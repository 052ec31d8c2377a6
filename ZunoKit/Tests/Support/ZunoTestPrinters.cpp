/*
 * Defines GoogleTest printers for Qt value types, inside Qt's namespace, so that
 * argument-dependent lookup finds them beside the types. Text goes through GoogleTest's own
 * std::string printer, which quotes and escapes it. Compound types print their parts through the
 * printers of their members, such as a pen through its colour.
 */
#include "ZunoTestPrinters.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QKeySequence>
#include <QMargins>
#include <QMetaType>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest-printers.h>

#include <ostream>
#include <string>

// QT_BEGIN_NAMESPACE puts these functions in the namespace Qt was built with, which is where
// lookup by argument looks for them.
QT_BEGIN_NAMESPACE

void PrintTo(const QString &text, std::ostream *out)
{
    *out << ::testing::PrintToString(text.toStdString());
}

// The bytes are converted to std::string so they print as one quoted, escaped string rather than
// as a container of chars.
void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << ::testing::PrintToString(bytes.toStdString());
}

void PrintTo(const QUrl &url, std::ostream *out)
{
    *out << "QUrl(";
    PrintTo(url.toString(), out);
    *out << ')';
}

void PrintTo(const QVariant &value, std::ostream *out)
{
    // An invalid variant has no metatype name to print, so it gets a form of its own.
    if (!value.isValid()) {
        *out << "QVariant()";
        return;
    }
    *out << "QVariant(" << value.metaType().name() << ", ";
    // A value that cannot convert to a string prints its type name followed by "...".
    if (value.canConvert<QString>())
        PrintTo(value.toString(), out);
    else
        *out << "...";
    *out << ')';
}

void PrintTo(const QColor &color, std::ostream *out)
{
    // An invalid colour would print channels that mean nothing, so it prints as QColor().
    if (!color.isValid()) {
        *out << "QColor()";
        return;
    }
    *out << "QColor(" << color.red() << ", " << color.green() << ", " << color.blue() << ", " << color.alpha()
         << ')';
}

void PrintTo(const QDateTime &time, std::ostream *out)
{
    *out << "QDateTime(" << (time.isValid() ? time.toString(Qt::ISODateWithMs).toStdString() : "invalid")
         << ')';
}

void PrintTo(const QUuid &id, std::ostream *out)
{
    *out << "QUuid(" << id.toString(QUuid::WithoutBraces).toStdString() << ')';
}

void PrintTo(const QImage &image, std::ostream *out)
{
    if (image.isNull()) {
        *out << "QImage()";
        return;
    }
    *out << "QImage(" << image.width() << 'x' << image.height() << ", format " << int(image.format())
         << ", key " << image.cacheKey() << ')';
}

void PrintTo(const QPoint &point, std::ostream *out)
{
    *out << "QPoint(" << point.x() << ", " << point.y() << ')';
}

void PrintTo(const QPointF &point, std::ostream *out)
{
    *out << "QPointF(" << point.x() << ", " << point.y() << ')';
}

void PrintTo(const QSize &size, std::ostream *out)
{
    *out << "QSize(" << size.width() << ", " << size.height() << ')';
}

void PrintTo(const QSizeF &size, std::ostream *out)
{
    *out << "QSizeF(" << size.width() << ", " << size.height() << ')';
}

void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << ' ' << rect.width() << 'x' << rect.height() << ')';
}

void PrintTo(const QRectF &rect, std::ostream *out)
{
    *out << "QRectF(" << rect.x() << ", " << rect.y() << ' ' << rect.width() << 'x' << rect.height() << ')';
}

void PrintTo(const QMargins &margins, std::ostream *out)
{
    *out << "QMargins(" << margins.left() << ", " << margins.top() << ", " << margins.right() << ", "
         << margins.bottom() << ')';
}

void PrintTo(const QMarginsF &margins, std::ostream *out)
{
    *out << "QMarginsF(" << margins.left() << ", " << margins.top() << ", " << margins.right() << ", "
         << margins.bottom() << ')';
}

void PrintTo(const QKeySequence &keys, std::ostream *out)
{
    *out << "QKeySequence(";
    // PortableText uses the same key names on every platform, so messages do not vary with the
    // host.
    PrintTo(keys.toString(QKeySequence::PortableText), out);
    *out << ')';
}

void PrintTo(const QTransform &transform, std::ostream *out)
{
    *out << "QTransform(" << transform.m11() << ", " << transform.m12() << ", " << transform.m21() << ", "
         << transform.m22() << ", " << transform.dx() << ", " << transform.dy() << ')';
}

void PrintTo(const QPen &pen, std::ostream *out)
{
    *out << "QPen(";
    PrintTo(pen.color(), out);
    *out << ", width " << pen.widthF() << ", style " << int(pen.style()) << ')';
}

void PrintTo(const QBrush &brush, std::ostream *out)
{
    *out << "QBrush(";
    PrintTo(brush.color(), out);
    *out << ", style " << int(brush.style()) << ')';
}

void PrintTo(const QPainterPath &path, std::ostream *out)
{
    *out << "QPainterPath(" << path.elementCount() << " elements, bounds ";
    PrintTo(path.boundingRect(), out);
    *out << ')';
}

QT_END_NAMESPACE

#include "ZunoTestPrinters.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest-printers.h>

#include <ostream>
#include <string>

QT_BEGIN_NAMESPACE

void PrintTo(const QString &text, std::ostream *out)
{
    *out << ::testing::PrintToString(text.toStdString());
}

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
    if (!value.isValid()) {
        *out << "QVariant()";
        return;
    }
    *out << "QVariant(" << value.metaType().name() << ", ";
    if (value.canConvert<QString>())
        PrintTo(value.toString(), out);
    else
        *out << "...";
    *out << ')';
}

QT_END_NAMESPACE

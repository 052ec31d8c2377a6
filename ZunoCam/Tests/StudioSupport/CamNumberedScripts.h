#pragma once

#include "TeleprompterScript.h"

#include <QStringList>

#include <vector>

// Scripts for tests of the studio document: ids made from a number, and lists compared by title.
inline TeleprompterScript numberedScript(int number, const QString &title, const QDateTime &updatedAt)
{
    return TeleprompterScript(
        QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))),
        title, QStringLiteral("Body of %1").arg(title), updatedAt);
}

inline QStringList scriptTitles(const std::vector<TeleprompterScript> &scripts)
{
    QStringList titles;
    for (const TeleprompterScript &script : scripts)
        titles << script.title;
    return titles;
}

/*
 * Reads the AI catalog fixtures from TestData/ai as raw bytes or parsed JSON.
 */
#pragma once


#include "ZunoSourcePaths.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

// Fixtures of the AI catalog tests, from the repository's TestData/ai.
inline QByteArray readAITestData(const QString &name)
{
    QFile file(zunoTestData(QStringLiteral("/ai/")) + name);
    // A fixture that can't be opened gives empty bytes, which nlohmann's parse rejects by
    // throwing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline nlohmann::json readAITestJson(const QString &name)
{
    const QByteArray data = readAITestData(name);
    return nlohmann::json::parse(data.constData(), data.constData() + data.size());
}

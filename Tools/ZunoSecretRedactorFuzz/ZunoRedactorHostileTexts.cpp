#include "ZunoRedactorHostileTexts.h"

#include <algorithm>

namespace {

constexpr qsizetype k64K = 64 * 1024;
constexpr qsizetype k2M = 2 * 1024 * 1024;

// A JSON body: 32 secrets of one letter ("aaaa…", of 16 to 47 letters) under their names, then a
// message of that letter, escaped into `wraps` more bodies; `size` characters in all.
QString secretsAndARun(qsizetype size, int wraps)
{
    const auto body = [wraps](qsizetype run) {
        QString text = QStringLiteral("{");
        for (int i = 0; i < 32; ++i)
            text += QStringLiteral("\"t%1_token\":\"%2\",").arg(i).arg(QString(16 + i, u'a'));
        text += QStringLiteral("\"detail\":\"") + QString(run, u'a') + QStringLiteral("\"}");
        for (int wrap = 0; wrap < wraps; ++wrap)
            text = QStringLiteral("{\"detail\":\"") + zunoJsonEscaped(text) + QStringLiteral("\"}");
        return text;
    };
    // The letters need no escaping: the run fills what the rest leaves.
    return body(std::max<qsizetype>(0, size - body(0).size()));
}

QString repeated(const QString &unit, qsizetype size)
{
    return unit.repeated(size / unit.size());
}

} // namespace

QString zunoJsonEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

std::vector<ZunoRedactorHostileText> zunoRedactorHostileTexts()
{
    return {
        { "64K: 32 secrets and a run of their letter", secretsAndARun(k64K, 0), 50 },
        { "64K: the same, escaped six layers deep", secretsAndARun(k64K, 5), 50 },
        { "64K: escaped escapes", repeated(QStringLiteral("\\\\u005c"), k64K), 50 },
        { "2M: escaped escapes", repeated(QStringLiteral("\\\\u005c"), k2M), 1000 },
        { "64K: backslashes", repeated(QStringLiteral("\\"), k64K), 50 },
        { "2M: backslashes", repeated(QStringLiteral("\\"), k2M), 1000 },
    };
}

#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Which of `words` stand in `text` as whole words, in any case, once `paths` (the same in every
// language) are taken out: how a test finds English left in a translated message.
inline QStringList zunoWordsIn(QString text, const QStringList &words, const QStringList &paths = {})
{
    for (const QString &path : paths)
        text.remove(path);
    QStringList found;
    for (const QString &word : words) {
        const QRegularExpression whole(QStringLiteral("\\b%1\\b").arg(word),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        if (whole.match(text).hasMatch())
            found << word;
    }
    return found;
}

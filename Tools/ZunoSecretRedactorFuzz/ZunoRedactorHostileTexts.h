#pragma once

#include <QString>

#include <vector>

// Texts built to cost a redactor the most: what the replay's time check and the benchmark measure.
struct ZunoRedactorHostileText {
    const char *name;
    QString text;
    // The most it may take to redact, in milliseconds.
    double budgetMs;
};

// An error body of 64 KB holding 32 short secrets and a long run of the letter they are made of; the
// same with its secrets escaped six layers deep; log lines of escaped escapes and of backslashes, of
// 64 KB and of 2 MB.
std::vector<ZunoRedactorHostileText> zunoRedactorHostileTexts();

// Texts of `size` characters of one kind each, to compare the time per character as a text grows: log
// lines with no secret, JSON bodies whose secrets are said again, doubly escaped bodies, a body shown in a
// page, authorization headers, and the body of 32 secrets and a run of their letter.
std::vector<std::pair<const char *, QString>> zunoRedactorScaledTexts(qsizetype size);

// `text` escaped into a JSON string.
QString zunoJsonEscaped(const QString &text);
// `text` as a web page shows it, its markup characters written as character references.
QString zunoHtmlEscaped(const QString &text);

/*
 * Builds the texts that the redactor's timing checks and benchmark run on. One is a JSON body of
 * 32 secrets followed by a run of their letter, optionally escaped into outer bodies. Others are
 * escape units repeated to a length, and repeating log and body lines cut to a set size.
 * zunoRedactorHostileTexts pairs each fixed text with a millisecond budget.
 * zunoRedactorScaledTexts builds one text of each kind at any size, so a caller can compare time
 * per character as the text grows.
 */
#include "ZunoRedactorHostileTexts.h"

#include <algorithm>

namespace {

constexpr qsizetype k64K = 64 * 1024;
constexpr qsizetype k2M = 2 * 1024 * 1024;

// A JSON body: 32 secrets of one letter ("aaaa…", of 16 to 47 letters) under their names, then a
// message of that letter, escaped into `wraps` more bodies; `size` characters in all.
QString secretsAndARun(qsizetype size, int wraps)
{
    // Called twice: once with a run of 0 to learn what everything but the run costs, then with the
    // run that fills the rest. The run's letters are never escaped, so each wrap leaves their
    // count unchanged. If body(0) came to 1,500 characters and size is 65,536, the run is 64,036
    // and the result is exactly 65,536. A size below body(0)'s length gives a run of 0 and a
    // longer text.
    const auto body = [wraps](qsizetype run) {
        QString text = QStringLiteral("{");
        for (int i = 0; i < 32; ++i)
            text += QStringLiteral("\"t%1_token\":\"%2\",").arg(i).arg(QString(16 + i, u'a'));
        text += QStringLiteral("\"detail\":\"") + QString(run, u'a') + QStringLiteral("\"}");
        // Each wrap escapes the whole previous text again, so a quote of the innermost body
        // becomes \" after one wrap and \\\" after two.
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

// Units made by `unit(i)` one after another up to `size` characters.
template <typename Unit> QString filled(qsizetype size, const Unit &unit)
{
    QString text;
    // The extra 256 leaves room for the last unit, which may pass `size` before truncate cuts it
    // back.
    text.reserve(size + 256);
    // `i` feeds each unit its number, so consecutive lines differ. A size of 0 skips the loop and
    // gives an empty text.
    for (int i = 0; text.size() < size; ++i)
        text += unit(i);
    text.truncate(size);
    return text;
}

} // namespace

// Only quotes and backslashes are escaped; control characters pass as they are. Applied twice, `"`
// becomes `\"` and then `\\\"`.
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

QString zunoHtmlEscaped(const QString &text)
{
    // The ampersand is replaced first; otherwise the & of each reference added later would itself
    // become &amp; (`<` would come out as &amp;lt;).
    QString out = text;
    return out.replace(u'&', QLatin1String("&amp;"))
        .replace(u'"', QLatin1String("&quot;"))
        .replace(u'\'', QLatin1String("&#39;"))
        .replace(u'<', QLatin1String("&lt;"))
        .replace(u'>', QLatin1String("&gt;"));
}

// The order of the kinds matters: the replay tool addresses them by index and counts them by
// calling this with a size of 1.
std::vector<std::pair<const char *, QString>> zunoRedactorScaledTexts(qsizetype size)
{
    return {
        { "log lines, no secret",
            filled(size,
                [](int i) {
                    return QStringLiteral(
                        "2026-01-01 12:00:%1 GET /v1/items?page=%1 200 took 12 ms user=bob\n")
                        .arg(i);
                }) },
        { "JSON bodies, secrets said again",
            filled(size,
                [](int i) {
                    return QStringLiteral(
                        R"({"access_token":"Zq9tok%1abcdefgh","detail":"refused Zq9tok%1abcdefgh"})"
                        "\n")
                        .arg(i);
                }) },
        { "doubly escaped bodies",
            filled(size,
                [](int i) {
                    const QString body = QStringLiteral(R"({"password":"Zq9p%1wxyz","n":1})").arg(i);
                    return QStringLiteral(R"({"detail":")") + zunoJsonEscaped(zunoJsonEscaped(body))
                        + QStringLiteral(R"("} Zq9p%1wxyz)").arg(i) + u'\n';
                }) },
        { "a body shown in a page",
            filled(size,
                [](int i) {
                    return QStringLiteral(
                        "{&quot;api_key&quot;:&quot;Zq9k%1ey&amp;x&quot;,&quot;n&quot;:%1} ")
                        .arg(i);
                }) },
        { "authorization headers",
            filled(size,
                [](int i) {
                    return QStringLiteral("Authorization: Bearer Zq9bear%1abcdefghij\r\n").arg(i);
                }) },
        { "32 secrets and a run of their letter", secretsAndARun(size, 0) },
    };
}

std::vector<ZunoRedactorHostileText> zunoRedactorHostileTexts()
{
    // Each budget is compared with the best of three redactions in the replay's time check: 50 ms
    // for the 64K texts, 1000 ms for the 2M ones.
    return {
        { "64K: 32 secrets and a run of their letter", secretsAndARun(k64K, 0), 50 },
        { "64K: the same, escaped six layers deep", secretsAndARun(k64K, 5), 50 },
        { "64K: escaped escapes", repeated(QStringLiteral("\\\\u005c"), k64K), 50 },
        { "2M: escaped escapes", repeated(QStringLiteral("\\\\u005c"), k2M), 1000 },
        { "64K: backslashes", repeated(QStringLiteral("\\"), k64K), 50 },
        { "2M: backslashes", repeated(QStringLiteral("\\"), k2M), 1000 },
    };
}

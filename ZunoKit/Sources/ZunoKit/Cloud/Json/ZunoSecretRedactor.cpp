#include "ZunoSecretRedactor.h"

#include "ZunoAppLogger.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::array kSecretSuffixes { u"token", u"secret", u"password", u"passwd", u"apikey" };
constexpr std::array kSecretNames { u"authorization", u"cookie", u"setcookie", u"privatekey", u"pwd" };
// Authorization schemes whose credential follows after a space.
constexpr std::array kSchemes { u"bearer", u"basic", u"token", u"digest" };

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.';
}

// A double quote always opens a string; a single one only where it is no apostrophe ("can't").
bool opensString(const QString &text, qsizetype at)
{
    const QChar c = text[at];
    if (c == u'"')
        return true;
    return c == u'\'' && (at == 0 || !text[at - 1].isLetterOrNumber());
}

qsizetype skipSpaces(const QString &text, qsizetype at)
{
    while (at < text.size() && text[at].isSpace())
        ++at;
    return at;
}

// The index after the string that opens at `at` with its quote, or the end of a text cut inside it.
qsizetype endOfString(const QString &text, qsizetype at)
{
    const QChar quote = text[at];
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == quote)
            return i + 1;
    }
    return text.size();
}

// The index after the object or array that opens at `at`, or the end of a text cut inside it.
qsizetype endOfNesting(const QString &text, qsizetype at)
{
    qsizetype depth = 0;
    for (qsizetype i = at; i < text.size();) {
        const QChar c = text[i];
        if (opensString(text, i)) {
            i = endOfString(text, i);
            continue;
        }
        if (c == u'{' || c == u'[')
            ++depth;
        else if ((c == u'}' || c == u']') && --depth == 0)
            return i + 1;
        ++i;
    }
    return text.size();
}

bool endsBareValue(QChar c)
{
    return c.isSpace() || c == u',' || c == u';' || c == u'&' || c == u'}' || c == u']' || c == u')'
        || c == u'"' || c == u'\'' || c == u'<' || c == u'>';
}

qsizetype endOfWord(const QString &text, qsizetype at)
{
    while (at < text.size() && !endsBareValue(text[at]))
        ++at;
    return at;
}

// The index after the value that starts at `at`: a string, an object or array, or a bare word (with the
// credential after it when the word is an authorization scheme).
qsizetype endOfValue(const QString &text, qsizetype at)
{
    if (at >= text.size())
        return at;
    const QChar c = text[at];
    if (opensString(text, at))
        return endOfString(text, at);
    if (c == u'{' || c == u'[')
        return endOfNesting(text, at);
    const qsizetype end = endOfWord(text, at);
    const QString word = text.sliced(at, end - at).toLower();
    for (const char16_t *scheme : kSchemes) {
        if (word == QStringView(scheme)) {
            qsizetype next = end;
            while (next < text.size() && (text[next] == u' ' || text[next] == u'\t'))
                ++next;
            if (next > end && next < text.size() && !endsBareValue(text[next]))
                return endOfWord(text, next);
        }
    }
    return end;
}

QString redactedValues(const QString &text);

// A string token that is no key, with the JSON a server escaped into it (\"access_token\": …) redacted.
QString withEscapedJsonRedacted(const QString &token)
{
    if (!token.contains(QLatin1String("\\\"")))
        return token;
    const bool closed = token.size() >= 2 && token.back() == token.front();
    QString inner = token.sliced(1, token.size() - (closed ? 2 : 1));
    inner.replace(QLatin1String("\\\""), QLatin1String("\""));
    const QString redacted = redactedValues(inner);
    if (redacted == inner)
        return token;
    return token.front() + QString(redacted).replace(QLatin1String("\""), QLatin1String("\\\""))
        + (closed ? QString(token.back()) : QString());
}

// Every secret-named key's value replaced, the rest left as it is. A key is a quoted string or a bare
// name, followed by ":" or "=".
QString redactedValues(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        qsizetype nameStart = i;
        qsizetype nameEnd = i;
        qsizetype tokenEnd = i;
        std::optional<QChar> keyQuote;
        if (opensString(text, i)) {
            tokenEnd = endOfString(text, i);
            nameStart = i + 1;
            nameEnd = tokenEnd > nameStart && text[tokenEnd - 1] == c ? tokenEnd - 1 : tokenEnd;
            keyQuote = c;
        } else if (isNameCharacter(c) && (i == 0 || !isNameCharacter(text[i - 1]))) {
            while (tokenEnd < text.size() && isNameCharacter(text[tokenEnd]))
                ++tokenEnd;
            nameEnd = tokenEnd;
        } else {
            out += c;
            ++i;
            continue;
        }
        const qsizetype separator = skipSpaces(text, tokenEnd);
        if (separator < text.size() && (text[separator] == u':' || text[separator] == u'=')
            && ZunoSecretRedactor::isSecretName(QStringView(text).sliced(nameStart, nameEnd - nameStart))) {
            const qsizetype value = skipSpaces(text, separator + 1);
            const qsizetype valueEnd = endOfValue(text, value);
            out += QStringView(text).sliced(i, value - i);
            const QString mark = QString::fromLatin1(ZunoSecretRedactor::kRedacted);
            // A string value keeps its quotes; any other value of a quoted key is written as one.
            std::optional<QChar> quote = keyQuote;
            if (value < text.size() && opensString(text, value))
                quote = text[value];
            out += quote ? *quote + mark + *quote : mark;
            i = std::max(valueEnd, value);
            continue;
        }
        out += keyQuote ? withEscapedJsonRedacted(text.sliced(i, tokenEnd - i))
                        : text.sliced(i, tokenEnd - i);
        i = tokenEnd;
    }
    return out;
}

} // namespace

namespace ZunoSecretRedactor {

bool isSecretName(QStringView name)
{
    QString folded;
    folded.reserve(name.size());
    for (const QChar c : name) {
        if (c.isLetterOrNumber())
            folded += c.toLower();
        else if (c != u'_' && c != u'-' && c != u'.' && !c.isSpace())
            return false;
    }
    for (const char16_t *suffix : kSecretSuffixes) {
        if (folded.endsWith(QStringView(suffix)))
            return true;
    }
    for (const char16_t *secret : kSecretNames) {
        if (folded == QStringView(secret))
            return true;
    }
    return false;
}

QString redacted(const QString &text)
{
    // The keys first: the logger's "token: …" rule stops at the first quote of an object value.
    return ZunoAppLogger::redactSecrets(redactedValues(text));
}

} // namespace ZunoSecretRedactor

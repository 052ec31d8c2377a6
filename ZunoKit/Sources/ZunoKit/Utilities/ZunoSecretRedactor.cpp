#include "ZunoSecretRedactor.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

// Each layer decodes one level of escaping; real texts need one or two.
constexpr int kMaxLayers = 6;
// How many distinct secrets are looked for elsewhere in a text, and the longest one: each search costs
// a pass over every layer.
constexpr qsizetype kMaxRepeatedSecrets = 32;
constexpr qsizetype kLongestRepeatedSecret = 1024;

constexpr std::array kSecretSuffixes { u"token", u"secret", u"password", u"passwd", u"apikey", u"privatekey",
    u"credentials" };
// A device code and a PKCE verifier are sign-in secrets; a user code is shown to the user on purpose.
constexpr std::array kSecretNames { u"authorization", u"proxyauthorization", u"cookie", u"setcookie", u"pwd",
    u"sessionid", u"devicecode", u"codeverifier" };
// Authorization schemes whose credential follows after a space.
constexpr std::array kSchemes { u"bearer", u"basic", u"token", u"digest" };
// Values that say nothing about a secret, so are never looked for elsewhere.
constexpr std::array kPlainValues { u"null", u"true", u"false", u"[REDACTED]", u"[REDACTED_KEY]" };

// One reading of the source text: as written, or with one more level of escaping decoded. Every
// character stands for a span of the source text (the whole escape it was decoded from).
struct Layer {
    QString text;
    std::vector<qsizetype> from; // empty: the source text itself
    std::vector<qsizetype> to;

    qsizetype begin(qsizetype i) const { return from.empty() ? i : from[size_t(i)]; }
    qsizetype end(qsizetype i) const { return to.empty() ? i + 1 : to[size_t(i)]; }
};

// A span of the source text and what replaces it.
struct Span {
    qsizetype begin;
    qsizetype end;
    QString replacement;
};

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool hexAt(const QString &s, qsizetype at, int digits, uint &value)
{
    if (at + digits > s.size())
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexDigit(s[at + i]);
        if (digit < 0)
            return false;
        value = value * 16 + uint(digit);
    }
    return true;
}

bool mayDecode(const QString &s)
{
    return s.contains(u'\\') || s.contains(u'%');
}

// `layer` with its JSON escapes (\uXXXX, \", \\, \/, \n …) and its percent-encoding (%XX, UTF-8 runs of
// them) decoded; "+" stays, since a token may hold one. Whether anything was decoded.
bool decodeInto(const Layer &layer, Layer &out)
{
    const QString &s = layer.text;
    out.text.clear();
    out.from.clear();
    out.to.clear();
    out.text.reserve(s.size());
    out.from.reserve(size_t(s.size()));
    out.to.reserve(size_t(s.size()));
    bool changed = false;
    const auto put = [&](QChar c, qsizetype first, qsizetype last) {
        out.text += c;
        out.from.push_back(layer.begin(first));
        out.to.push_back(layer.end(last - 1));
    };
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        uint value = 0;
        if (c == u'\\' && i + 1 < s.size()) {
            const char16_t e = s[i + 1].unicode();
            if (e == u'u' && hexAt(s, i + 2, 4, value)) {
                put(QChar(char16_t(value)), i, i + 6);
                i += 6;
                changed = true;
                continue;
            }
            if (e == u'x' && hexAt(s, i + 2, 2, value)) {
                put(QChar(char16_t(value)), i, i + 4);
                i += 4;
                changed = true;
                continue;
            }
            char16_t plain = 0;
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
            case u'\'':
                plain = e;
                break;
            case u'n':
                plain = u'\n';
                break;
            case u't':
                plain = u'\t';
                break;
            case u'r':
                plain = u'\r';
                break;
            case u'b':
                plain = u'\b';
                break;
            case u'f':
                plain = u'\f';
                break;
            default:
                break;
            }
            if (plain) {
                put(QChar(plain), i, i + 2);
                i += 2;
                changed = true;
                continue;
            }
        } else if (c == u'%' && hexAt(s, i + 1, 2, value)) {
            if (value < 0x80) {
                put(QChar(char16_t(value)), i, i + 3);
                i += 3;
                changed = true;
                continue;
            }
            const int needed = value >= 0xF0 && value < 0xF5 ? 4 : value >= 0xE0 ? 3 : value >= 0xC2 ? 2 : 0;
            QByteArray bytes(1, char(value));
            qsizetype next = i + 3;
            uint more = 0;
            while (bytes.size() < needed && next < s.size() && s[next] == u'%' && hexAt(s, next + 1, 2, more)
                && (more & 0xC0) == 0x80) {
                bytes += char(more);
                next += 3;
            }
            if (needed > 0 && bytes.size() == needed) {
                const QString decoded = QString::fromUtf8(bytes);
                if (!decoded.contains(QChar::ReplacementCharacter)) {
                    for (const QChar d : decoded)
                        put(d, i, next);
                    i = next;
                    changed = true;
                    continue;
                }
            }
        }
        put(c, i, i + 1);
        ++i;
    }
    return changed;
}

// Calls `visit` with the source text and each decoded layer of it, in order.
void forEachLayer(const QString &text, const std::function<void(const Layer &)> &visit)
{
    Layer current;
    current.text = text;
    visit(current);
    Layer next;
    for (int depth = 1; depth < kMaxLayers && mayDecode(current.text); ++depth) {
        if (!decodeInto(current, next))
            break;
        std::swap(current, next);
        visit(current);
    }
}

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.';
}

// A word character of a regular expression's \b: letters, marks, digits and connectors such as "_".
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool isLiteral(QStringView word)
{
    for (const char16_t *plain : kPlainValues) {
        if (word.compare(QStringView(plain), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

qsizetype skipSpaces(const QString &s, qsizetype at)
{
    while (at < s.size() && s[at].isSpace())
        ++at;
    return at;
}

// The index after the string whose quote is at `at`, or the end of a text cut inside it.
qsizetype endOfString(const QString &s, qsizetype at)
{
    const QChar quote = s[at];
    for (qsizetype i = at + 1; i < s.size(); ++i) {
        if (s[i] == u'\\')
            ++i;
        else if (s[i] == quote)
            return i + 1;
    }
    return s.size();
}

// The index after the object or array that opens at `at`, or the end of a text cut inside it.
qsizetype endOfNesting(const QString &s, qsizetype at)
{
    qsizetype depth = 0;
    for (qsizetype i = at; i < s.size();) {
        const QChar c = s[i];
        if (c == u'"') {
            i = endOfString(s, i);
            continue;
        }
        if (c == u'{' || c == u'[')
            ++depth;
        else if ((c == u'}' || c == u']') && --depth == 0)
            return i + 1;
        ++i;
    }
    return s.size();
}

bool endsBareValue(QChar c)
{
    return c.isSpace() || c == u',' || c == u';' || c == u'&' || c == u'}' || c == u']' || c == u')'
        || c == u'"' || c == u'\'' || c == u'<' || c == u'>';
}

// A bare value ends at one of the characters above, or at an escaped quote (JSON escaped into a string).
qsizetype endOfWord(const QString &s, qsizetype at)
{
    while (at < s.size() && !endsBareValue(s[at])
        && !(s[at] == u'\\' && at + 1 < s.size() && isQuote(s[at + 1])))
        ++at;
    return at;
}

// The length of the mark of a secret already hidden at `at` ("[REDACTED]", "[REDACTED_KEY]"), or 0: a
// text redacted twice comes out as it went in.
qsizetype markAt(const QString &s, qsizetype at)
{
    for (const char *mark : { ZunoSecretRedactor::kRedacted, ZunoSecretRedactor::kRedactedKey }) {
        const QLatin1String text(mark);
        if (QStringView(s).sliced(at).startsWith(text))
            return text.size();
    }
    return 0;
}

// Where the separator after a name that ends at `end` is (an optional closing quote, spaces, then ":",
// "=" or "=>"), or -1. A URL's "://" is no separator.
qsizetype separatorAfter(const QString &s, qsizetype end, qsizetype &quoteAt, qsizetype &separatorEnd)
{
    qsizetype p = end;
    quoteAt = -1;
    if (p < s.size() && isQuote(s[p]))
        quoteAt = p++;
    p = skipSpaces(s, p);
    if (p >= s.size())
        return -1;
    if (s[p] == u':') {
        if (p + 2 < s.size() && s[p + 1] == u'/' && s[p + 2] == u'/')
            return -1;
        separatorEnd = p + 1;
        return p;
    }
    if (s[p] == u'=') {
        separatorEnd = p + 1 < s.size() && s[p + 1] == u'>' ? p + 2 : p + 1;
        return p;
    }
    return -1;
}

bool isSecretNameFollowedBySeparator(const QString &s, qsizetype start, qsizetype end)
{
    qsizetype quoteAt = 0;
    qsizetype separatorEnd = 0;
    return ZunoSecretRedactor::isSecretName(QStringView(s).sliced(start, end - start))
        && separatorAfter(s, end, quoteAt, separatorEnd) >= 0;
}

// Finds every secret of one layer: the spans that hide it (in the source text) and its texts.
class LayerScan {
public:
    LayerScan(const Layer &layer, const QString &source, std::vector<Span> &spans, QStringList &found)
        : m_layer(layer)
        , m_s(layer.text)
        , m_source(source)
        , m_spans(spans)
        , m_found(found)
    {
    }

    void run()
    {
        scanNames();
        scanBearer();
        scanKeys(u"sk-", 10);
        scanKeys(u"AIza", 16);
    }

private:
    void hide(qsizetype begin, qsizetype end, const QString &replacement)
    {
        if (end > begin) {
            m_spans.push_back({ m_layer.begin(begin), m_layer.end(end - 1), replacement });
        } else {
            // An empty value gets the mark too, as a value the JSON reader replaced would.
            const qsizetype at = begin < m_s.size() ? m_layer.begin(begin) : m_source.size();
            m_spans.push_back({ at, at, replacement });
        }
    }

    void keep(qsizetype begin, qsizetype end)
    {
        // Spaces around a value are no part of it (a cut string runs on past them).
        while (begin < end && m_s[begin].isSpace())
            ++begin;
        while (end > begin && m_s[end - 1].isSpace())
            --end;
        if (end - begin >= ZunoSecretRedactor::kShortestRepeatedSecret) {
            const QString text = m_s.sliced(begin, end - begin);
            // A mark, or a mark cut at its bracket, is nothing to look for.
            if (!isLiteral(text) && !text.startsWith(QLatin1String("[REDACTED")))
                m_found.append(text);
        }
    }

    // How the character at `at` of this layer is written in the source text.
    QString spelling(qsizetype at) const
    {
        return m_source.sliced(m_layer.begin(at), m_layer.end(at) - m_layer.begin(at));
    }

    // A string's text, and its first word: a string cut short, or closed by a stray quote far on, runs
    // past its value, and the first word is the secret most likely said again.
    void keepString(qsizetype begin, qsizetype end)
    {
        keep(begin, end);
        const qsizetype word = std::min(endOfWord(m_s, begin), end);
        if (word < end)
            keep(begin, word);
    }

    // The strings and bare words inside an object or array value, keys aside.
    void keepNested(qsizetype begin, qsizetype end)
    {
        for (qsizetype i = begin; i < end;) {
            const QChar c = m_s[i];
            if (c == u'"') {
                const qsizetype close = std::min(endOfString(m_s, i), end);
                const qsizetype inner = close > i + 1 && m_s[close - 1] == u'"' ? close - 1 : close;
                const qsizetype after = skipSpaces(m_s, close);
                // A key is no secret; but a string cut short and closed by a stray quote before a colon
                // is no key, and shows it by its spaces.
                const bool key = after < end && m_s[after] == u':'
                    && std::none_of(
                        m_s.begin() + i + 1, m_s.begin() + inner, [](QChar k) { return k.isSpace(); });
                if (!key)
                    keepString(i + 1, inner);
                i = close;
            } else if (isNameCharacter(c)) {
                qsizetype j = i;
                while (j < end && isNameCharacter(m_s[j]))
                    ++j;
                keep(i, j);
                i = j;
            } else {
                ++i;
            }
        }
    }

    // The value at `at` of a secret's name, hidden; the index after it. `quoteAt` is the name's
    // closing quote, whose spelling a value written as a string of its own reuses.
    qsizetype hideValue(qsizetype at, qsizetype quoteAt)
    {
        const QString mark = QString::fromLatin1(ZunoSecretRedactor::kRedacted);
        if (at >= m_s.size())
            return at;
        if (const qsizetype hidden = markAt(m_s, at))
            return at + hidden;
        const QChar c = m_s[at];
        if (isQuote(c)) {
            const qsizetype end = endOfString(m_s, at);
            const bool closed = end > at + 1 && m_s[end - 1] == c;
            const qsizetype inner = closed ? end - 1 : end;
            // A string cut inside its value is shown closed, as the quote that opened it is written.
            hide(at + 1, inner, closed ? mark : mark + spelling(at));
            keepString(at + 1, inner);
            return end;
        }
        const QString quote = quoteAt >= 0 ? spelling(quoteAt) : QString();
        if (c == u'{' || c == u'[') {
            const qsizetype end = endOfNesting(m_s, at);
            hide(at, end, quote + mark + quote);
            keepNested(at, end);
            return end;
        }
        const qsizetype end = endOfWord(m_s, at);
        const QStringView word = QStringView(m_s).sliced(at, end - at);
        for (const char16_t *scheme : kSchemes) {
            if (word.compare(QStringView(scheme), Qt::CaseInsensitive) != 0)
                continue;
            qsizetype next = end;
            while (next < m_s.size() && (m_s[next] == u' ' || m_s[next] == u'\t'))
                ++next;
            // "Bearer <credential>": the scheme's word stays, its credential goes.
            if (next > end && next < m_s.size() && !endsBareValue(m_s[next])) {
                if (const qsizetype mark = markAt(m_s, next))
                    return next + mark;
                const qsizetype credentialEnd = endOfWord(m_s, next);
                hide(next, credentialEnd, mark);
                keep(next, credentialEnd);
                return credentialEnd;
            }
            break;
        }
        hide(at, end, quote + mark + quote);
        keep(at, end);
        return end;
    }

    // Every value under a secret's name. A name is a run of name characters wherever it stands (quoted
    // or not, so no pairing of quotes is relied on), followed by a separator.
    void scanNames()
    {
        qsizetype i = 0;
        while (i < m_s.size()) {
            if (!isNameCharacter(m_s[i])) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < m_s.size() && isNameCharacter(m_s[end]))
                ++end;
            qsizetype quoteAt = -1;
            qsizetype separatorEnd = 0;
            if (separatorAfter(m_s, end, quoteAt, separatorEnd) >= 0
                && ZunoSecretRedactor::isSecretName(QStringView(m_s).sliced(i, end - i))) {
                i = std::max(hideValue(skipSpaces(m_s, separatorEnd), quoteAt), separatorEnd);
                continue;
            }
            i = end;
        }
    }

    static bool isCredentialCharacter(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.'
            || u == u'_' || u == u'-' || u == u'~' || u == u'+' || u == u'/';
    }

    // The credential after "bearer" (any letter case) and white space: 8 or more token characters, and
    // the padding after them. A secret's name in that place ("bearer access_token=…") is no credential:
    // its value is hidden under the name.
    void scanBearer()
    {
        for (qsizetype i = m_s.indexOf(QLatin1String("bearer"), 0, Qt::CaseInsensitive); i >= 0;
             i = m_s.indexOf(QLatin1String("bearer"), i, Qt::CaseInsensitive)) {
            const qsizetype start = skipSpaces(m_s, i + 6);
            if (start == i + 6) {
                i += 6;
                continue;
            }
            qsizetype end = start;
            while (end < m_s.size() && isCredentialCharacter(m_s[end]))
                ++end;
            qsizetype nameEnd = start;
            while (nameEnd < m_s.size() && isNameCharacter(m_s[nameEnd]))
                ++nameEnd;
            if (end - start < 8 || isSecretNameFollowedBySeparator(m_s, start, nameEnd)) {
                i = start;
                continue;
            }
            while (end < m_s.size() && m_s[end] == u'=')
                ++end;
            hide(start, end, QString::fromLatin1(ZunoSecretRedactor::kRedacted));
            keep(start, end);
            i = end;
        }
    }

    bool isBoundary(qsizetype at) const
    {
        const bool before = at > 0 && isWordCharacter(m_s[at - 1]);
        const bool after = at < m_s.size() && isWordCharacter(m_s[at]);
        return before != after;
    }

    static bool isKeyCharacter(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-';
    }

    // A whole word that starts with `prefix` (this letter case) and goes on for `least` or more letters,
    // digits, "_" or "-": a provider's key.
    void scanKeys(QStringView prefix, qsizetype least)
    {
        for (qsizetype i = m_s.indexOf(prefix); i >= 0; i = m_s.indexOf(prefix, i)) {
            const qsizetype body = i + prefix.size();
            if (!isBoundary(i)) {
                i = body;
                continue;
            }
            qsizetype end = body;
            while (end < m_s.size() && isKeyCharacter(m_s[end]))
                ++end;
            while (end - body >= least && !isBoundary(end))
                --end;
            if (end - body < least) {
                i = body;
                continue;
            }
            hide(i, end, QString::fromLatin1(ZunoSecretRedactor::kRedactedKey));
            keep(i, end);
            i = end;
        }
    }

    const Layer &m_layer;
    const QString &m_s;
    const QString &m_source;
    std::vector<Span> &m_spans;
    QStringList &m_found;
};

// Every occurrence of `needle` in `hay` (Knuth–Morris–Pratt: linear whatever the texts).
void findAll(QStringView hay, QStringView needle, const std::function<void(qsizetype)> &found)
{
    const qsizetype m = needle.size();
    if (m == 0 || m > hay.size())
        return;
    std::vector<qsizetype> fail(size_t(m), 0);
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && needle[i] != needle[k])
            k = fail[size_t(k - 1)];
        if (needle[i] == needle[k])
            ++k;
        fail[size_t(i)] = k;
    }
    for (qsizetype i = 0, k = 0; i < hay.size(); ++i) {
        while (k > 0 && hay[i] != needle[k])
            k = fail[size_t(k - 1)];
        if (hay[i] == needle[k])
            ++k;
        if (k == m) {
            found(i - m + 1);
            k = fail[size_t(k - 1)];
        }
    }
}

// The secrets worth looking for elsewhere: each once, within the length limits, at most a bounded
// number of them (held ones first).
QStringList repeatedSecrets(const QStringList &held, const QStringList &found)
{
    QStringList secrets;
    for (const QStringList *list : { &held, &found }) {
        for (const QString &secret : *list) {
            if (secrets.size() >= kMaxRepeatedSecrets)
                return secrets;
            if (secret.size() >= ZunoSecretRedactor::kShortestRepeatedSecret
                && secret.size() <= kLongestRepeatedSecret && !isLiteral(secret) && !secrets.contains(secret))
                secrets.append(secret);
        }
    }
    return secrets;
}

// The secrets of every layer, and the spans that hide them.
void scanLayers(const QString &text, std::vector<Span> &spans, QStringList &found)
{
    forEachLayer(text, [&](const Layer &layer) { LayerScan(layer, text, spans, found).run(); });
}

QString applied(const QString &text, std::vector<Span> &spans)
{
    if (spans.empty())
        return text;
    // In order of their start; of two that start together the longer wins, then the one found first.
    std::stable_sort(spans.begin(), spans.end(),
        [](const Span &a, const Span &b) { return a.begin != b.begin ? a.begin < b.begin : a.end > b.end; });
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (size_t i = 0; i < spans.size();) {
        const Span &first = spans[i];
        qsizetype end = first.end;
        size_t j = i + 1;
        while (j < spans.size() && spans[j].begin < end) {
            end = std::max(end, spans[j].end);
            ++j;
        }
        out += QStringView(text).sliced(at, first.begin - at);
        out += first.replacement;
        at = end;
        i = j;
    }
    out += QStringView(text).sliced(at);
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

QStringList secretsIn(const QString &text)
{
    std::vector<Span> spans;
    QStringList found;
    scanLayers(text, spans, found);
    return repeatedSecrets({}, found);
}

QString redacted(const QString &text, const QStringList &held)
{
    std::vector<Span> spans;
    QStringList found;
    scanLayers(text, spans, found);
    const QStringList secrets = repeatedSecrets(held, found);
    if (!secrets.isEmpty()) {
        const QString mark = QString::fromLatin1(kRedacted);
        forEachLayer(text, [&](const Layer &layer) {
            for (const QString &secret : secrets) {
                findAll(layer.text, secret, [&](qsizetype at) {
                    spans.push_back({ layer.begin(at), layer.end(at + secret.size() - 1), mark });
                });
            }
        });
    }
    return applied(text, spans);
}

} // namespace ZunoSecretRedactor

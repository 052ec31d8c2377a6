#include "ZunoSecretRedactor.h"

#include "ZunoEscapeLayer.h"
#include "ZunoSecretNames.h"
#include "ZunoSecretSet.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

// Each layer decodes one level of escaping; real texts need one or two, a body escaped four times
// and shown in a page six.
constexpr int kMaxLayers = 8;
// How many characters of values found in a text are looked for elsewhere in it, past those the caller
// holds: a bound on the search's memory however many values a hostile text holds (each is still hidden
// where it stands).
constexpr qsizetype kMinFoundBudget = 64 * 1024;
constexpr qsizetype kFoundBudgetPerTextCharacters = 4;

// Names whose values are often words a person chose, so a word of prose under them is still hidden.
constexpr std::array kPhraseSuffixes { u"password", u"passwd", u"passphrase", u"pwd" };
// Authorization schemes whose credential follows after a space.
constexpr std::array kSchemes { u"bearer", u"basic", u"token", u"digest", u"hawk" };
// Schemes whose credential is a list of parameters ("Digest username=\"a\", response=\"…\""), and the
// parameters of theirs that prove the credential or let it be replayed; the others (a user's name, a
// realm, a path) stay.
constexpr std::array kParameterSchemes { u"digest", u"hawk" };
constexpr std::array kProvingParameters { u"response", u"nonce", u"cnonce", u"opaque", u"mac", u"hash" };
// Words a server explains a failure with ("Invalid token: expired", "session: Expired, sign in again"),
// in English and Turkish: shown after a secret's name, never taken for its value.
constexpr std::array kExplanations { u"expired", u"invalid", u"missing", u"required", u"revoked",
    u"malformed", u"incorrect", u"wrong", u"unknown", u"denied", u"rejected", u"absent", u"unset",
    u"unauthorized", u"forbidden", u"mismatch", u"mismatched", u"bad", u"valid", u"unverified", u"not",
    u"too", u"weak", u"geçersiz", u"eksik", u"gerekli", u"hatalı", u"yanlış", u"reddedildi", u"bilinmiyor" };
// Values that say nothing about a secret, so are never looked for elsewhere.
constexpr std::array kPlainValues { u"null", u"true", u"false", u"none", u"nil", u"undefined", u"empty" };
// A value of letters only and shorter than this is a word, too common to look for elsewhere; a number
// shorter than the second likewise.
constexpr qsizetype kShortestWordSecret = 16;
constexpr qsizetype kShortestNumberSecret = 10;

// Where a character is written in the source text (a quote, as "\"" or "&quot;" …): held as a place, not
// a copy, so that a text of many secrets takes no string for each.
struct Spelling {
    qsizetype at = 0;
    qsizetype size = 0;
};

// A span of the source text and what replaces it: a mark, and the quotes a value is shown in (the one
// after it closes a string cut inside its value).
struct Span {
    qsizetype begin;
    qsizetype end;
    Spelling before = {};
    Spelling after = {};
    bool key = false;
};

// The values found in a text that look like secrets, each once, with the forms they take decoded
// ("correct%20horse" said again as "correct horse"), within a budget of characters: a bound on the
// search's memory however many values a hostile text holds (each is still hidden where it stands). A
// value said many times costs its characters once, so a flood of one value leaves room for the others.
struct Found {
    QStringList values;
    QSet<QString> seen;
    qsizetype budget = 0;

    void add(const QString &value)
    {
        if (seen.contains(value) || !addOne(value))
            return;
        for (const QString &form : ZunoEscapeLayer::decodedForms(value, kMaxLayers))
            addOne(form.trimmed());
    }

private:
    bool addOne(const QString &value)
    {
        if (value.size() > budget || seen.contains(value) || !ZunoSecretRedactor::looksSecret(value))
            return false;
        seen.insert(value);
        values.append(value);
        budget -= value.size();
        return true;
    }
};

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

template <typename List> bool isOneOf(QStringView word, const List &words)
{
    return std::any_of(std::begin(words), std::end(words),
        [&](const char16_t *one) { return word.compare(QStringView(one), Qt::CaseInsensitive) == 0; });
}

bool isParameterScheme(QStringView scheme)
{
    return isOneOf(scheme, kParameterSchemes);
}

bool isBase64Character(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'+'
        || u == u'/' || u == u'=';
}

// Where a line break written at `at` ends ("\n", "\r\n", or the same escaped as in a JSON string), or
// `at` when none is there.
qsizetype afterLineBreak(const QString &s, qsizetype at)
{
    qsizetype p = at;
    for (int i = 0; i < 2 && p < s.size(); ++i) {
        if (s[p] == u'\r' || s[p] == u'\n') {
            const bool feed = s[p] == u'\n';
            ++p;
            if (feed)
                return p;
        } else if (s[p] == u'\\' && p + 1 < s.size() && (s[p + 1] == u'r' || s[p + 1] == u'n')) {
            const bool feed = s[p + 1] == u'n';
            p += 2;
            if (feed)
                return p;
        } else {
            break;
        }
    }
    return p;
}

// A word a server explains a failure with, a full stop or "!" after it aside, in any letter case.
bool isExplanationWord(QStringView word)
{
    while (!word.isEmpty() && (word.back() == u'.' || word.back() == u'!'))
        word.chop(1);
    return std::any_of(kExplanations.begin(), kExplanations.end(),
        [&](const char16_t *plain) { return word.compare(QStringView(plain), Qt::CaseInsensitive) == 0; });
}

bool isLiteral(QStringView word)
{
    for (const char16_t *plain : kPlainValues) {
        if (word.compare(QStringView(plain), Qt::CaseInsensitive) == 0)
            return true;
    }
    // A value that holds a mark was hidden already: looking for it again would only change the text.
    return word.contains(QLatin1StringView("[REDACTED"));
}

template <typename List> bool endsWithOneOf(const QString &folded, const List &suffixes)
{
    return std::any_of(std::begin(suffixes), std::end(suffixes),
        [&](const char16_t *suffix) { return folded.endsWith(QStringView(suffix)); });
}

qsizetype skipSpaces(const QString &s, qsizetype at)
{
    while (at < s.size() && s[at].isSpace())
        ++at;
    return at;
}

// Where a string whose quote is at `at` ends in `layer`: the index after its closing quote, or where a
// text cut inside it ends. A string closes only at a quote of its own level: a deeper one was escaped
// inside it, and a shallower one closes the string around it (so this one was cut). JSON escapes no
// apostrophe, so one is never shallower for being outside: only a double quote, or the string's own
// quote, closes the string around it (an apostrophe inside a secret of a cut body does not).
struct StringEnd {
    qsizetype inner; // after the last character of the string's text
    qsizetype end;
    bool closed;
};

StringEnd endOfString(const ZunoEscapeLayer &layer, qsizetype at)
{
    const QString &s = layer.text;
    const QChar quote = s[at];
    const int level = layer.level(at);
    for (qsizetype i = at + 1; i < s.size(); ++i) {
        if (s[i] == u'\\' && layer.level(i) == level) {
            ++i;
        } else if ((s[i] == u'"' || s[i] == quote) && layer.level(i) < level) {
            return { i, i, false };
        } else if (s[i] == quote && layer.level(i) == level) {
            return { i, i + 1, true };
        }
    }
    return { s.size(), s.size(), false };
}

// The index after the object or array that opens at `at`, or the end of a text cut inside it.
qsizetype endOfNesting(const ZunoEscapeLayer &layer, qsizetype at)
{
    const QString &s = layer.text;
    qsizetype depth = 0;
    for (qsizetype i = at; i < s.size();) {
        const QChar c = s[i];
        if (c == u'"') {
            i = std::max(endOfString(layer, i).end, i + 1);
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

// The authorization scheme word ("Bearer") that starts `word`, or an empty view.
QStringView schemeOf(QStringView word)
{
    for (const char16_t *scheme : kSchemes) {
        const QStringView name(scheme);
        if (word.size() == name.size() && word.compare(name, Qt::CaseInsensitive) == 0)
            return word;
    }
    return {};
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
        // Nor is a scope's "::" ("ZunoHttpSession::send").
        if ((p + 2 < s.size() && s[p + 1] == u'/' && s[p + 2] == u'/')
            || (p + 1 < s.size() && s[p + 1] == u':'))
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
    LayerScan(const ZunoEscapeLayer &layer, const QString &source, std::vector<Span> &spans, Found &found)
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
        scanElements();
        scanFormFields();
        scanBearer();
        scanJwts();
        scanPasetos();
        scanUrlPasswords();
        scanPrivateKeys();
        scanSchemeParameters();
        scanKeys(u"sk-", 10);
        scanKeys(u"AIza", 16);
    }

private:
    void hide(qsizetype begin, qsizetype end, Spelling before = {}, Spelling after = {}, bool key = false)
    {
        // A mark, in quotes or not, is a secret hidden already: it stays as it is shown.
        QStringView text = QStringView(m_s).sliced(begin, end - begin);
        while (!text.isEmpty() && isQuote(text.front()) && isQuote(text.back()) && text.size() > 1)
            text = text.sliced(1, text.size() - 2);
        if (!text.isEmpty() && markAt(m_s, begin + (end - begin - text.size()) / 2) == text.size())
            return;
        if (end > begin) {
            m_spans.push_back({ m_layer.begin(begin), m_layer.end(end - 1), before, after, key });
        } else {
            // An empty value gets the mark too, as a value the JSON reader replaced would.
            const qsizetype at = begin < m_s.size() ? m_layer.begin(begin) : m_source.size();
            m_spans.push_back({ at, at, before, after, key });
        }
    }

    void keep(qsizetype begin, qsizetype end)
    {
        // Spaces around a value are no part of it (a cut string runs on past them).
        while (begin < end && m_s[begin].isSpace())
            ++begin;
        while (end > begin && m_s[end - 1].isSpace())
            --end;
        if (end > begin)
            m_found.add(m_s.sliced(begin, end - begin));
    }

    // How the character at `at` of this layer is written in the source text.
    Spelling spelling(qsizetype at) const
    {
        return { m_layer.begin(at), m_layer.end(at) - m_layer.begin(at) };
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
                const StringEnd string = endOfString(m_layer, i);
                const qsizetype close = std::max(std::min(string.end, end), i + 1);
                const qsizetype inner = std::min(string.inner, close);
                const qsizetype after = skipSpaces(m_s, close);
                // A key is no secret; but a string cut short and closed by a stray quote before a colon
                // is no key, and shows it by its spaces.
                const bool key = after < end && m_s[after] == u':'
                    && std::none_of(
                        m_s.begin() + i + 1, m_s.begin() + inner, [](QChar k) { return k.isSpace(); });
                if (!key && inner > i + 1)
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

    // "Bearer <credential>" from `at` to `end`: the scheme's word stays and its credential goes. The
    // index after the credential, or -1 when no scheme starts there.
    qsizetype hideCredential(qsizetype at, qsizetype end)
    {
        const qsizetype wordEnd = std::min(endOfWord(m_s, at), end);
        const QStringView scheme = schemeOf(QStringView(m_s).sliced(at, wordEnd - at));
        if (scheme.isEmpty())
            return -1;
        // Its parameters are read one by one (scanSchemeParameters): a user's name or realm is no secret.
        if (isParameterScheme(scheme) && wordEnd < end)
            return wordEnd;
        qsizetype next = wordEnd;
        while (next < end && (m_s[next] == u' ' || m_s[next] == u'\t'))
            ++next;
        if (next == wordEnd || next >= end || endsBareValue(m_s[next]))
            return -1;
        if (const qsizetype mark = markAt(m_s, next))
            return next + mark;
        const qsizetype credentialEnd = std::min(endOfWord(m_s, next), end);
        hide(next, credentialEnd);
        keep(next, credentialEnd);
        return credentialEnd;
    }

    // Whether the bare word from `at` to `end`, after a name written as a heading ("Invalid token:
    // signature expired", "Token: Not valid"), is a word of the sentence rather than a value: lower-case
    // letters only, the first maybe a capital, with more words after it. A name of a password takes any
    // word but one a server explains with.
    bool isProse(const QString &folded, qsizetype separator, qsizetype at, qsizetype end) const
    {
        if (isExplanation(at, end, !endsWithOneOf(folded, kPhraseSuffixes)))
            return true;
        if (m_s[separator] != u':' || at == separator + 1 || endsWithOneOf(folded, kPhraseSuffixes))
            return false;
        for (qsizetype i = at; i < end; ++i) {
            if (!m_s[i].isLower() && !(i == at && m_s[i].isUpper()))
                return false;
        }
        return end + 1 < m_s.size() && m_s[end] == u' ' && m_s[end + 1].isLetter();
    }

    // Whether the word from `at` to `end` is one a server explains a failure with (see
    // ZunoSecretRedactor::isExplanation); error codes too unless `codes` is false.
    bool isExplanation(qsizetype at, qsizetype end, bool codes) const
    {
        const QStringView word = QStringView(m_s).sliced(at, end - at);
        return codes ? ZunoSecretRedactor::isExplanation(word) : isExplanationWord(word);
    }

    // The end of a pair ("sid=abc") whose bare word ends at `end`: past its closing quote when its value
    // is quoted (a cookie's value may be, quotes, spaces and all: sid="a b").
    qsizetype endOfPair(qsizetype at, qsizetype end) const
    {
        if (end > at && end < m_s.size() && isQuote(m_s[end]) && m_s[end - 1] == u'=')
            return endOfString(m_layer, end).end;
        return end;
    }

    // A cookie header's value runs on through the cookies after the first ("a=1; b=2"), as a signature
    // header's does through its parts ("t=1700000000,v1=5257a8"); each value is a secret of its own,
    // said elsewhere without its name.
    qsizetype endOfPairs(qsizetype at, qsizetype end, QChar separator)
    {
        const auto keepValue = [this](qsizetype pair, qsizetype pairEnd) {
            const qsizetype equals = QStringView(m_s).sliced(pair, pairEnd - pair).indexOf(u'=');
            if (equals >= 0)
                keep(pair + equals + 1, pairEnd);
        };
        keepValue(at, end);
        while (end < m_s.size() && m_s[end] == separator) {
            qsizetype name = end + 1;
            while (name < m_s.size() && m_s[name] == u' ')
                ++name;
            qsizetype nameEnd = name;
            while (nameEnd < m_s.size() && isNameCharacter(m_s[nameEnd]))
                ++nameEnd;
            if (nameEnd == name || nameEnd >= m_s.size() || m_s[nameEnd] != u'=')
                break;
            end = endOfPair(name, endOfWord(m_s, nameEnd + 1));
            keepValue(name, end);
        }
        return end;
    }

    // The value at `at` of a secret's name, hidden; the index after it. `quoteAt` is the name's
    // closing quote, whose spelling a value written as a string of its own reuses.
    qsizetype hideValue(const QString &folded, qsizetype separator, qsizetype at, qsizetype quoteAt)
    {
        if (at >= m_s.size())
            return at;
        if (const qsizetype hidden = markAt(m_s, at))
            return at + hidden;
        const QChar c = m_s[at];
        if (isQuote(c)) {
            const StringEnd string = endOfString(m_layer, at);
            const qsizetype inner = string.inner;
            if (const qsizetype credentialEnd = hideCredential(at + 1, inner); credentialEnd == inner)
                return string.end;
            // A value hidden already stays as it is shown.
            if (const qsizetype hidden = markAt(m_s, at + 1))
                return hidden == inner - at - 1 ? string.end : at + 1 + hidden;
            // {"password":"required"}: the server's word, not the password.
            if (string.closed && isExplanation(at + 1, inner, !endsWithOneOf(folded, kPhraseSuffixes)))
                return string.end;
            // A string cut inside its value is shown closed, as the quote that opened it is written.
            hide(at + 1, inner, {}, string.closed ? Spelling() : spelling(at));
            keepString(at + 1, inner);
            return string.end;
        }
        const Spelling quote = quoteAt >= 0 ? spelling(quoteAt) : Spelling();
        if (c == u'{' || c == u'[') {
            const qsizetype end = endOfNesting(m_layer, at);
            hide(at, end, quote, quote);
            keepNested(at, end);
            return end;
        }
        if (const qsizetype credentialEnd = hideCredential(at, m_s.size()); credentialEnd >= 0)
            return credentialEnd;
        qsizetype end = endOfWord(m_s, at);
        if (isProse(folded, separator, at, end))
            return end;
        if (folded.endsWith(QLatin1StringView("cookie")))
            end = endOfPair(at, end);
        if (folded == QLatin1StringView("cookie"))
            end = endOfPairs(at, end, u';');
        else if (folded.endsWith(QLatin1StringView("signature")))
            end = endOfPairs(at, end, u',');
        hide(at, end, quote, quote);
        keep(at, end);
        return end;
    }

    // A field named as a secret, its value beside it ({"name":"password","value":"…"}, as a list of
    // headers, cookies or form fields is written): `at` is where the name's value starts. The index after
    // the value hidden, or -1.
    qsizetype hidePairedValue(qsizetype at)
    {
        if (at >= m_s.size() || !isQuote(m_s[at]))
            return -1;
        const StringEnd field = endOfString(m_layer, at);
        if (!field.closed
            || !ZunoSecretRedactor::isSecretName(QStringView(m_s).sliced(at + 1, field.inner - at - 1)))
            return -1;
        qsizetype next = skipSpaces(m_s, field.end);
        if (next >= m_s.size() || m_s[next] != u',')
            return -1;
        next = skipSpaces(m_s, next + 1);
        const bool quoted = next < m_s.size() && isQuote(m_s[next]);
        const qsizetype name = quoted ? next + 1 : next;
        static constexpr QLatin1StringView kValue("value");
        if (!QStringView(m_s).sliced(name).startsWith(kValue, Qt::CaseInsensitive))
            return -1;
        qsizetype quoteAt = -1;
        qsizetype separatorEnd = 0;
        const qsizetype separator = separatorAfter(m_s, name + kValue.size(), quoteAt, separatorEnd);
        if (separator < 0)
            return -1;
        return std::max(hideValue(QStringLiteral("value"), separator, skipSpaces(m_s, separatorEnd), quoteAt),
            separatorEnd);
    }

    // Every value under a secret's name. A name is a run of name characters wherever it stands (quoted
    // or not, so no pairing of quotes is relied on), followed by a separator; not a folder of a path
    // ("/home/u/token=1/x.json").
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
            const qsizetype separator = separatorAfter(m_s, end, quoteAt, separatorEnd);
            if (separator >= 0 && (i == 0 || m_s[i - 1] != u'/')
                && QStringView(m_s).sliced(i, end - i).compare(QLatin1StringView("name"), Qt::CaseInsensitive)
                    == 0) {
                if (const qsizetype after = hidePairedValue(skipSpaces(m_s, separatorEnd)); after > end) {
                    i = after;
                    continue;
                }
            }
            if (separator >= 0 && (i == 0 || m_s[i - 1] != u'/')
                && ZunoSecretRedactor::isSecretName(QStringView(m_s).sliced(i, end - i))) {
                QString folded = ZunoSecretNames::folded(QStringView(m_s).sliced(i, end - i));
                // "X-Hub-Signature-256" is a signature's name.
                while (!folded.isEmpty() && folded.back().isDigit())
                    folded.chop(1);
                i = std::max(
                    hideValue(folded, separator, skipSpaces(m_s, separatorEnd), quoteAt), separatorEnd);
                continue;
            }
            i = end;
        }
    }

    // The text of every element named as a secret ("<password>…</password>", "<ns:token a='1'>…"): up
    // to the next tag. Each tag is read only as far as the next "<", so the scan stays linear.
    void scanElements()
    {
        for (qsizetype i = m_s.indexOf(u'<'); i >= 0; i = m_s.indexOf(u'<', i)) {
            qsizetype nameEnd = ++i;
            while (nameEnd < m_s.size() && (isNameCharacter(m_s[nameEnd]) || m_s[nameEnd] == u':'))
                ++nameEnd;
            const QStringView name = QStringView(m_s).sliced(i, nameEnd - i);
            const QStringView local = name.sliced(name.lastIndexOf(u':') + 1);
            qsizetype close = nameEnd;
            while (close < m_s.size() && m_s[close] != u'>' && m_s[close] != u'<')
                ++close;
            if (local.isEmpty() || !ZunoSecretRedactor::isSecretName(local)) {
                // A form's field named as a secret (<input name="csrf_token" value="…">).
                if (isSecretFieldName(nameEnd, close))
                    hideAttribute(nameEnd, close);
                i = close;
                continue;
            }
            if (close >= m_s.size() || m_s[close] != u'>' || m_s[close - 1] == u'/') {
                i = close;
                continue;
            }
            const qsizetype begin = close + 1;
            qsizetype end = m_s.indexOf(u'<', begin);
            if (end < 0)
                end = m_s.size();
            qsizetype first = begin;
            while (first < end && m_s[first].isSpace())
                ++first;
            qsizetype last = end;
            while (last > first && m_s[last - 1].isSpace())
                --last;
            // A text hidden already stays as it is shown, as does a word a server explains with.
            if (last > first && !markAt(m_s, first) && !isExplanation(first, last, true)) {
                hide(first, last);
                keep(first, last);
            }
            i = end;
        }
    }

    // The value of a form's field named as a secret: a part of a multipart form ("Content-Disposition:
    // form-data; name=\"password\""), its headers, a blank line, then the value up to the line of the
    // next boundary or the end of a text cut inside it. A part's headers are read for a few lines only,
    // so the scan stays linear.
    void scanFormFields()
    {
        // Found by its "-data" (a search in any letter case costs ten times more), then read whole.
        static constexpr QLatin1StringView kData("-data");
        static constexpr QLatin1StringView kForm("form");
        constexpr int kPartHeaderLines = 8;
        for (qsizetype i = m_s.indexOf(kData); i >= 0; i = m_s.indexOf(kData, i)) {
            i += kData.size();
            if (i < kData.size() + kForm.size()
                || QStringView(m_s)
                        .sliced(i - kData.size() - kForm.size(), kForm.size())
                        .compare(kForm, Qt::CaseInsensitive)
                    != 0)
                continue;
            qsizetype lineEnd = m_s.indexOf(u'\n', i);
            if (lineEnd < 0)
                lineEnd = m_s.size();
            if (!isSecretFieldName(i, lineEnd))
                continue;
            // The blank line that ends the part's headers.
            qsizetype begin = -1;
            for (int line = 0; line < kPartHeaderLines && lineEnd < m_s.size(); ++line) {
                qsizetype next = m_s.indexOf(u'\n', lineEnd + 1);
                if (next < 0)
                    next = m_s.size();
                const QStringView text = QStringView(m_s).sliced(lineEnd + 1, next - lineEnd - 1);
                if (text.isEmpty() || text == u"\r") {
                    begin = std::min(next + 1, m_s.size());
                    break;
                }
                lineEnd = next;
            }
            if (begin < 0) {
                i = lineEnd;
                continue;
            }
            qsizetype end = m_s.indexOf(QLatin1StringView("\n--"), begin);
            if (end < 0)
                end = m_s.size();
            i = end;
            if (end > begin && m_s[end - 1] == u'\r')
                --end;
            if (end > begin && !markAt(m_s, begin)) {
                hide(begin, end);
                keep(begin, end);
            }
        }
    }

    // The value of the "value" attribute of the tag from `at` to `end`, quoted or not; to the end of the
    // text when it is cut inside.
    void hideAttribute(qsizetype at, qsizetype end)
    {
        static constexpr QLatin1StringView kValue("value=");
        // Looked for within the tag only, so every tag is read once.
        const QStringView tag = QStringView(m_s).sliced(at, end - at);
        for (qsizetype found = tag.indexOf(kValue, 0, Qt::CaseInsensitive); found >= 0;
             found = tag.indexOf(kValue, found + kValue.size(), Qt::CaseInsensitive)) {
            const qsizetype v = at + found;
            if (isNameCharacter(m_s[v - 1]))
                continue;
            qsizetype begin = v + kValue.size();
            qsizetype valueEnd = 0;
            if (begin < m_s.size() && isQuote(m_s[begin])) {
                valueEnd = endOfString(m_layer, begin).inner;
                ++begin;
            } else {
                valueEnd = begin;
                while (valueEnd < end && !m_s[valueEnd].isSpace() && m_s[valueEnd] != u'>'
                    && m_s[valueEnd] != u'/')
                    ++valueEnd;
            }
            if (valueEnd > begin && !markAt(m_s, begin)) {
                hide(begin, valueEnd);
                keep(begin, valueEnd);
            }
            return;
        }
    }

    // Whether the header line from `at` to `end` names its field ("name=…", not "filename=…") as a
    // secret, quoted or not.
    bool isSecretFieldName(qsizetype at, qsizetype end) const
    {
        static constexpr QLatin1StringView kName("name=");
        const QStringView line = QStringView(m_s).sliced(at, end - at);
        for (qsizetype found = line.indexOf(kName, 0, Qt::CaseInsensitive); found >= 0;
             found = line.indexOf(kName, found + kName.size(), Qt::CaseInsensitive)) {
            const qsizetype n = at + found;
            if (n > at && isNameCharacter(m_s[n - 1]))
                continue;
            qsizetype first = n + kName.size();
            if (first < end && isQuote(m_s[first]))
                ++first;
            qsizetype last = first;
            while (last < end && isNameCharacter(m_s[last]))
                ++last;
            return last > first
                && ZunoSecretRedactor::isSecretName(QStringView(m_s).sliced(first, last - first));
        }
        return false;
    }

    static bool isBase64UrlCharacter(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-';
    }

    // The end of a run of a token's characters (base64url and dots) from `at`.
    qsizetype endOfTokenRun(qsizetype at) const
    {
        while (at < m_s.size() && (isBase64UrlCharacter(m_s[at]) || m_s[at] == u'.'))
            ++at;
        return at;
    }

    // Where a signed token that a line break splits at `at` goes on (a log or a page wrapped it), or -1:
    // the next line's run is part of it when the token is not whole yet (fewer than two dots, or a dot
    // just before the break) and the run goes on with a dot or looks like no word, or when the break
    // splits its signature and the run looks like no word. A run that starts a token of its own does not.
    qsizetype continuationAfter(qsizetype at, qsizetype dots) const
    {
        qsizetype next = afterLineBreak(m_s, at);
        if (next == at)
            return -1;
        while (next < m_s.size() && (m_s[next] == u' ' || m_s[next] == u'\t'))
            ++next;
        const qsizetype run = endOfTokenRun(next);
        if (run == next)
            return -1;
        const QStringView piece = QStringView(m_s).sliced(next, run - next);
        if (m_s[at - 1] == u'.')
            return dots <= 2 ? next : -1;
        if (piece.startsWith(QLatin1StringView("eyJ")) || dots > 2)
            return -1;
        QStringView word = piece;
        while (!word.isEmpty() && word.back() == u'.')
            word.chop(1);
        if (dots < 2 && word.contains(u'.'))
            return next;
        return !word.contains(u'.') && ZunoSecretRedactor::looksSecret(word) ? next : -1;
    }

    // A signed token (JWT) wherever it stands, under a name or none: a header of base64url JSON ("eyJ",
    // and at least 7 more characters), then its payload and signature (or the four parts of an encrypted
    // one) after dots, or the end of a text cut inside it; on one line or split over several. Each line's
    // piece is hidden where it stands, and the token is looked for elsewhere whole as well.
    void scanJwts()
    {
        static constexpr QLatin1StringView kHeader("eyJ");
        constexpr qsizetype kShortestHeader = 10;
        for (qsizetype i = m_s.indexOf(kHeader); i >= 0; i = m_s.indexOf(kHeader, i)) {
            if (i > 0 && (isBase64UrlCharacter(m_s[i - 1]) || m_s[i - 1] == u'.')) {
                i += kHeader.size();
                continue;
            }
            // The pieces of the token, line by line.
            std::vector<std::pair<qsizetype, qsizetype>> pieces;
            qsizetype dots = 0;
            qsizetype header = 0;
            qsizetype run = i;
            for (qsizetype at = i; at >= 0;) {
                run = endOfTokenRun(at);
                for (qsizetype k = at; k < run; ++k) {
                    if (m_s[k] == u'.')
                        ++dots;
                    else if (dots == 0)
                        ++header;
                }
                pieces.emplace_back(at, run);
                at = run < m_s.size() ? continuationAfter(run, dots) : -1;
            }
            // A sentence's full stop after the token is no part of it.
            qsizetype &end = pieces.back().second;
            while (end > pieces.back().first && m_s[end - 1] == u'.') {
                --end;
                --dots;
            }
            if (header >= kShortestHeader && (dots > 0 || run == m_s.size())) {
                QString whole;
                for (const auto &[begin, pieceEnd] : pieces) {
                    if (pieceEnd > begin) {
                        hide(begin, pieceEnd);
                        keep(begin, pieceEnd);
                        whole += QStringView(m_s).sliced(begin, pieceEnd - begin);
                    }
                }
                if (pieces.size() > 1)
                    m_found.add(whole);
            }
            i = run;
        }
    }

    // A platform-agnostic security token (PASETO, a JWT's kin): "v1." to "v4.", "local." or "public.",
    // then at least 20 characters of base64url and maybe a footer after a dot.
    void scanPasetos()
    {
        constexpr qsizetype kShortestBody = 20;
        for (qsizetype i = m_s.indexOf(u'v'); i >= 0; i = m_s.indexOf(u'v', i + 1)) {
            if ((i > 0 && isBase64UrlCharacter(m_s[i - 1])) || i + 3 >= m_s.size() || m_s[i + 1] < u'1'
                || m_s[i + 1] > u'4' || m_s[i + 2] != u'.')
                continue;
            const QStringView rest = QStringView(m_s).sliced(i + 3);
            const qsizetype purpose = rest.startsWith(QLatin1StringView("local.")) ? 6
                : rest.startsWith(QLatin1StringView("public."))                    ? 7
                                                                                   : 0;
            if (purpose == 0)
                continue;
            const qsizetype body = i + 3 + purpose;
            qsizetype end = body;
            while (end < m_s.size() && (isBase64UrlCharacter(m_s[end]) || m_s[end] == u'.'))
                ++end;
            while (end > body && m_s[end - 1] == u'.')
                --end;
            if (end - body >= kShortestBody) {
                hide(i, end);
                keep(i, end);
            }
            i = end - 1;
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
    // its value is hidden under the name; nor is a challenge's parameter ("Bearer realm=\"x\"", as a
    // WWW-Authenticate header asks for a token).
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
            qsizetype padded = end;
            while (padded < m_s.size() && m_s[padded] == u'=')
                ++padded;
            if (padded > end && padded < m_s.size()
                && (isQuote(m_s[padded]) || isCredentialCharacter(m_s[padded]))) {
                i = padded;
                continue;
            }
            hide(start, padded);
            keep(start, padded);
            i = padded;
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
            hide(i, end, {}, {}, true);
            keep(i, end);
            i = end;
        }
    }

    // Where the authority of a URL ends: at its path, query or fragment, or at a character no URL holds
    // unescaped.
    static bool endsAuthority(QChar c)
    {
        return c.isSpace() || c == u'/' || c == u'?' || c == u'#' || c == u'"' || c == u'\'' || c == u'<'
            || c == u'>' || c == u'\\' || c == u'`' || c == u'{' || c == u'}' || c == u'|';
    }

    // A password in a URL's user part, whatever its scheme ("https://alice:…@api", "postgres://app:…@db",
    // "redis://:…@cache"): from the first ":" of the authority to its last "@" (a password may hold an
    // "@" left unescaped). The user's name and the host stay.
    void scanUrlPasswords()
    {
        static constexpr QLatin1StringView kSlashes("://");
        for (qsizetype i = m_s.indexOf(kSlashes); i >= 0; i = m_s.indexOf(kSlashes, i)) {
            const qsizetype begin = i + kSlashes.size();
            qsizetype end = begin;
            qsizetype colon = -1;
            qsizetype at = -1;
            while (end < m_s.size() && !endsAuthority(m_s[end])) {
                if (m_s[end] == u'@')
                    at = end;
                else if (m_s[end] == u':' && colon < 0)
                    colon = end;
                ++end;
            }
            i = std::max(end, begin);
            if (i == begin && i < m_s.size())
                ++i;
            if (colon < 0 || at < 0 || colon > at || colon + 1 == at || markAt(m_s, colon + 1))
                continue;
            hide(colon + 1, at);
            keep(colon + 1, at);
        }
    }

    // Whether the line from `at` to `end` is a header of a key's block ("Proc-Type: 4,ENCRYPTED",
    // "DEK-Info: AES-256-CBC,…").
    bool isBlockHeader(qsizetype at, qsizetype end) const
    {
        qsizetype p = at;
        while (p < end && (m_s[p].isLetterOrNumber() || m_s[p] == u'-'))
            ++p;
        return p > at && p + 1 < end && m_s[p] == u':' && m_s[p + 1] == u' ';
    }

    // The body of a private key's block ("-----BEGIN RSA PRIVATE KEY-----", "EC", "ENCRYPTED", "OPENSSH",
    // "PGP … KEY BLOCK"), bare or escaped in a string, up to its "-----END" line; of a block cut short, its
    // lines of base64 (and the headers before them). The block's first and last lines stay.
    void scanPrivateKeys()
    {
        static constexpr QLatin1StringView kBegin("-----BEGIN ");
        static constexpr QLatin1StringView kDashes("-----");
        static constexpr QLatin1StringView kPrivateKey("PRIVATE KEY");
        constexpr qsizetype kLongestLabel = 64;
        for (qsizetype i = m_s.indexOf(kBegin); i >= 0; i = m_s.indexOf(kBegin, i)) {
            const qsizetype label = i + kBegin.size();
            qsizetype close = label;
            while (close < m_s.size() && close - label < kLongestLabel && m_s[close] != u'-'
                && m_s[close] != u'\n')
                ++close;
            i = close;
            if (!QStringView(m_s).sliced(close).startsWith(kDashes)
                || !QStringView(m_s).sliced(label, close - label).contains(kPrivateKey))
                continue;
            const qsizetype body = close + kDashes.size();
            // Line by line: a line of base64, a header, or a blank one; spaces and escaped line breaks
            // between them.
            qsizetype first = -1;
            qsizetype last = body;
            qsizetype p = body;
            while (p < m_s.size()) {
                while (p < m_s.size() && (m_s[p] == u' ' || m_s[p] == u'\t'))
                    ++p;
                const qsizetype next = afterLineBreak(m_s, p);
                if (next > p) {
                    p = next;
                    continue;
                }
                if (QStringView(m_s).sliced(p).startsWith(kDashes))
                    break;
                qsizetype lineEnd = p;
                while (lineEnd < m_s.size() && isBase64Character(m_s[lineEnd]))
                    ++lineEnd;
                const bool base64 = lineEnd > p
                    && (lineEnd == m_s.size() || afterLineBreak(m_s, lineEnd) > lineEnd
                        || m_s[lineEnd] == u' ' || m_s[lineEnd] == u'\t'
                        || QStringView(m_s).sliced(lineEnd).startsWith(kDashes));
                if (!base64) {
                    // A header line runs to its line break.
                    lineEnd = p;
                    while (lineEnd < m_s.size() && m_s[lineEnd] != u'\n' && m_s[lineEnd] != u'\r'
                        && !(m_s[lineEnd] == u'\\' && afterLineBreak(m_s, lineEnd) > lineEnd)
                        && !isQuote(m_s[lineEnd]))
                        ++lineEnd;
                    if (!isBlockHeader(p, lineEnd))
                        break;
                }
                if (first < 0)
                    first = p;
                // A line of it may be said again alone.
                keep(p, lineEnd);
                last = lineEnd;
                p = lineEnd;
            }
            i = std::max(p, body);
            if (first >= 0 && !markAt(m_s, first)) {
                hide(first, last);
                keep(first, last);
            }
        }
    }

    // The proving parameters of a credential given as parameters after its scheme, in a header or a
    // challenge ("Authorization: Digest username=\"alice\", nonce=\"…\", cnonce=\"…\", response=\"…\",
    // opaque=\"…\""), and any parameter named as a secret: each value hidden where it stands.
    void scanSchemeParameters()
    {
        // One pass for every scheme, by its letters folded to lower case (a search in any letter case costs
        // ten times more; the schemes' names are ASCII letters).
        const auto startsScheme = [this](qsizetype at, QStringView name) {
            if (at + name.size() > m_s.size())
                return false;
            for (qsizetype k = 0; k < name.size(); ++k) {
                if ((m_s[at + k].unicode() | 0x20) != name[k].unicode())
                    return false;
            }
            return true;
        };
        for (qsizetype i = 0; i < m_s.size(); ++i) {
            const char16_t first = m_s[i].unicode() | 0x20;
            if (first != u'd' && first != u'h')
                continue;
            for (const char16_t *scheme : kParameterSchemes) {
                const QStringView name(scheme);
                if (!startsScheme(i, name))
                    continue;
                const qsizetype wordEnd = i + name.size();
                if ((i > 0 && isNameCharacter(m_s[i - 1]))
                    || (wordEnd < m_s.size() && isNameCharacter(m_s[wordEnd])))
                    break;
                i = std::max(hideSchemeParameters(skipSpaces(m_s, wordEnd)), wordEnd) - 1;
                break;
            }
        }
    }

    // The parameters from `at` ("name=value, name=\"value\" …"); the index after the last.
    qsizetype hideSchemeParameters(qsizetype at)
    {
        qsizetype p = at;
        while (p < m_s.size()) {
            qsizetype nameEnd = p;
            while (nameEnd < m_s.size() && isNameCharacter(m_s[nameEnd]))
                ++nameEnd;
            const qsizetype equals = skipSpaces(m_s, nameEnd);
            if (nameEnd == p || equals >= m_s.size() || m_s[equals] != u'=')
                return p;
            const QStringView parameter = QStringView(m_s).sliced(p, nameEnd - p);
            const bool proving
                = isOneOf(parameter, kProvingParameters) || ZunoSecretRedactor::isSecretName(parameter);
            const qsizetype value = skipSpaces(m_s, equals + 1);
            qsizetype begin = value;
            qsizetype inner = value;
            qsizetype end = value;
            if (value < m_s.size() && isQuote(m_s[value])) {
                const StringEnd string = endOfString(m_layer, value);
                begin = value + 1;
                inner = string.inner;
                end = string.end;
            } else {
                while (end < m_s.size() && m_s[end] != u',' && !m_s[end].isSpace() && !isQuote(m_s[end]))
                    ++end;
                inner = end;
            }
            if (proving && inner > begin && !markAt(m_s, begin)) {
                hide(begin, inner);
                keep(begin, inner);
            }
            p = skipSpaces(m_s, std::max(end, value));
            if (p >= m_s.size() || m_s[p] != u',')
                return p;
            p = skipSpaces(m_s, p + 1);
        }
        return p;
    }

    const ZunoEscapeLayer &m_layer;
    const QString &m_s;
    const QString &m_source;
    std::vector<Span> &m_spans;
    Found &m_found;
};

// The layers of a text, read twice (for its secrets, then for where they are said again): those of a
// text up to this long are decoded once and kept, those of a longer one decoded again to hold less.
constexpr qsizetype kKeptLayersCharacters = 256 * 1024;

class Layers {
public:
    // `reread`: whether the layers will be read twice.
    Layers(const QString &text, bool reread)
        : m_text(text)
    {
        if (reread && text.size() <= kKeptLayersCharacters)
            m_kept = ZunoEscapeLayer::all(text, kMaxLayers);
    }

    void forEach(const std::function<void(const ZunoEscapeLayer &)> &visit) const
    {
        if (m_kept.empty())
            ZunoEscapeLayer::forEach(m_text, kMaxLayers, visit);
        for (const ZunoEscapeLayer &layer : m_kept)
            visit(layer);
    }

private:
    const QString &m_text;
    std::vector<ZunoEscapeLayer> m_kept;
};

// How many characters of values found in `text` are looked for elsewhere in it.
qsizetype foundBudget(const QString &text)
{
    return std::max(kMinFoundBudget, text.size() / kFoundBudgetPerTextCharacters);
}

// The secrets of every layer, and the spans that hide them.
Found scanLayers(const QString &text, const Layers &layers, std::vector<Span> &spans)
{
    Found found;
    found.budget = foundBudget(text);
    layers.forEach([&](const ZunoEscapeLayer &layer) { LayerScan(layer, text, spans, found).run(); });
    return found;
}

// Hides, in every layer, every stretch that the secrets of `sets` cover.
void hideEverywhere(
    const Layers &layers, std::initializer_list<const ZunoSecretSet *> sets, std::vector<Span> &spans)
{
    if (std::all_of(sets.begin(), sets.end(), [](const ZunoSecretSet *set) { return set->isEmpty(); }))
        return;
    layers.forEach([&](const ZunoEscapeLayer &layer) {
        for (const ZunoSecretSet *set : sets) {
            set->forEachCovered(layer.text, [&](qsizetype begin, qsizetype end) {
                spans.push_back({ layer.begin(begin), layer.end(end - 1) });
            });
        }
    });
}

// The spans of a call go into a buffer of the thread's, kept between calls: a long text's spans are
// megabytes, which, taken fresh each time, the system hands over page by page at a cost above the search's.
// What is kept is bounded; a call made while the buffer is in use gets one of its own.
class SpanBuffer {
public:
    SpanBuffer()
        : m_shared(!kept().busy)
    {
        if (m_shared)
            kept().busy = true;
    }
    ~SpanBuffer()
    {
        if (!m_shared)
            return;
        Kept &buffer = kept();
        buffer.spans.clear();
        if (buffer.spans.capacity() > kKeptSpans)
            std::vector<Span>().swap(buffer.spans);
        buffer.busy = false;
    }
    SpanBuffer(const SpanBuffer &) = delete;
    SpanBuffer &operator=(const SpanBuffer &) = delete;

    std::vector<Span> &spans() { return m_shared ? kept().spans : m_own; }

private:
    static constexpr size_t kKeptSpans = 8 * 1024 * 1024 / sizeof(Span);
    struct Kept {
        std::vector<Span> spans;
        bool busy = false;
    };
    static Kept &kept()
    {
        thread_local Kept buffer;
        return buffer;
    }

    const bool m_shared;
    std::vector<Span> m_own;
};

// In order of their start; of two that start together the longer first.
bool precedes(const Span &a, const Span &b)
{
    return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
}

// The spans in order, of two alike the one found first first. They come in runs already in order (each
// search walks its layer from the start), so the runs are merged as they are read: a sort would read and
// write a long text's spans again at every level, megabytes that no cache holds.
class InOrder {
public:
    explicit InOrder(const std::vector<Span> &spans)
        : m_spans(spans)
    {
        for (size_t i = 0; i < spans.size();) {
            size_t end = i + 1;
            while (end < spans.size() && !precedes(spans[end], spans[end - 1]))
                ++end;
            m_runs.push_back({ i, end });
            i = end;
        }
        std::make_heap(m_runs.begin(), m_runs.end(), Later { m_spans });
    }

    // The next span, or none once every span is read.
    const Span *next() const { return m_runs.empty() ? nullptr : &m_spans[m_runs.front().at]; }

    void pop()
    {
        std::pop_heap(m_runs.begin(), m_runs.end(), Later { m_spans });
        Run &run = m_runs.back();
        if (++run.at == run.end) {
            m_runs.pop_back();
        } else {
            std::push_heap(m_runs.begin(), m_runs.end(), Later { m_spans });
        }
    }

private:
    struct Run {
        size_t at;
        size_t end;
    };
    // The heap's order: the run whose next span comes first is on top; of two alike, the earlier run's
    // (found first).
    struct Later {
        const std::vector<Span> &spans;
        bool operator()(const Run &a, const Run &b) const
        {
            if (precedes(spans[b.at], spans[a.at]))
                return true;
            return !precedes(spans[a.at], spans[b.at]) && a.at > b.at;
        }
    };

    const std::vector<Span> &m_spans;
    std::vector<Run> m_runs;
};

QString applied(const QString &text, const std::vector<Span> &found)
{
    if (found.empty())
        return text;
    InOrder spans(found);
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (const Span *first = spans.next()) {
        // Spans that overlap or touch are one secret, shown as one mark: two marks side by side would
        // read as one value when the text is redacted again (and an empty value found in two layers
        // is marked once). The quote before the mark is the first span's, the one after the last's (a
        // string cut at the end of the text is shown closed).
        spans.pop();
        const Span *last = first;
        qsizetype end = first->end;
        for (const Span *span = spans.next(); span && span->begin <= end; span = spans.next()) {
            if (span->end > end || (span->end == end && last->after.size == 0)) {
                end = span->end;
                last = span;
            }
            spans.pop();
        }
        out += QStringView(text).sliced(at, first->begin - at);
        out += QStringView(text).sliced(first->before.at, first->before.size);
        out += QLatin1StringView(
            first->key ? ZunoSecretRedactor::kRedactedKey : ZunoSecretRedactor::kRedacted);
        out += QStringView(text).sliced(last->after.at, last->after.size);
        at = end;
    }
    out += QStringView(text).sliced(at);
    return out;
}

} // namespace

namespace ZunoSecretRedactor {

bool isSecretName(QStringView name)
{
    return ZunoSecretNames::isSecretName(name);
}

bool isExplanation(QStringView word)
{
    if (isExplanationWord(word))
        return true;
    while (!word.isEmpty() && (word.back() == u'.' || word.back() == u'!'))
        word.chop(1);
    if (word.isEmpty() || !std::all_of(word.begin(), word.end(), [](QChar c) {
            return c.isLetter() || c == u'_' || c == u'-';
        }))
        return false;
    for (const QStringView part : word.tokenize(u'_')) {
        for (const QStringView piece : part.tokenize(u'-')) {
            if (isExplanationWord(piece))
                return true;
        }
    }
    return false;
}

bool looksSecret(QStringView value)
{
    if (value.size() < kShortestRepeatedSecret || isLiteral(value))
        return false;
    const bool letters = std::all_of(value.begin(), value.end(), [](QChar c) { return c.isLetter(); });
    if (letters && value.size() < kShortestWordSecret) {
        // A word as prose writes it: lower case, capitalised or all capitals.
        const QStringView rest = value.sliced(1);
        if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return !c.isUpper(); })
            || std::all_of(value.begin(), value.end(), [](QChar c) { return !c.isLower(); }))
            return false;
    }
    const bool number = std::all_of(value.begin(), value.end(),
        [](QChar c) { return c.isDigit() || c == u'.' || c == u'-' || c == u'+'; });
    return !(number && value.size() < kShortestNumberSecret);
}

QStringList secretsIn(const QString &text)
{
    std::vector<Span> spans;
    return scanLayers(text, Layers(text, false), spans).values;
}

ZunoSecretSet heldSecrets(const QStringList &held)
{
    QStringList secrets;
    for (const QString &secret : held) {
        if (secret.size() >= kShortestRepeatedSecret && !isLiteral(secret))
            secrets.append(secret);
    }
    return ZunoSecretSet(secrets);
}

QString redacted(const QString &text, const QStringList &held)
{
    return redacted(text, heldSecrets(held));
}

QString redacted(const QString &text, const ZunoSecretSet &held)
{
    SpanBuffer buffer;
    std::vector<Span> &spans = buffer.spans();
    const Layers layers(text, true);
    const ZunoSecretSet found(scanLayers(text, layers, spans).values);
    hideEverywhere(layers, { &held, &found }, spans);
    return applied(text, spans);
}

} // namespace ZunoSecretRedactor

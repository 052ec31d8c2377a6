// libFuzzer entry point for the secret redactor. The input's first byte chooses one of two checks.
// Loose: the input chooses a secret's name (spelled in any letter case, with "-", "_" or "." swapped),
// the shape it stands in (JSON, single quotes, a form, a header, a query, an array or object value, a
// scheme), JSON escapes in the name, a cut after the value, up to three wrappings (escaped into a JSON
// string, or percent-encoded into a query), noise around it, the value said again, and whether the
// caller holds it; the redacted text, read at every depth of its escaping, must not hold the secret.
// Exact: a secret in one of the shapes below, among words that hold none (prose that names a token, a
// path through a folder named like one, a challenge's scheme), and maybe after 40 other secrets; the
// redacted text must be the text with each secret replaced by the mark, and nothing else changed. In
// both, redacting again must leave the text as it is; a failure prints the text and aborts.
#include "ZunoSecretRedactorFuzzTarget.h"

#include "ZunoRedactorHostileTexts.h"
#include "ZunoSecretRedactor.h"

#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *kNames[] = { "access_token", "refresh_token", "id_token", "token", "api_key", "apiKey",
    "x-api-key", "api.key", "password", "passwd", "pwd", "secret", "client_secret", "authorization", "cookie",
    "set-cookie", "private_key", "session_token", "sessionid", "Proxy-Authorization" };
constexpr char kNoise[] = " \"'{}[]:=,\\%&;+/abcXYZ019-_.";
constexpr char kValueCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

class Bytes {
public:
    Bytes(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    unsigned next() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::size_t pick(std::size_t count) { return next() % count; }
    bool chance(unsigned outOf) { return pick(outOf) == 0; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

QString styledName(Bytes &bytes, const QString &name)
{
    QString styled;
    for (const QChar c : name) {
        if ((c == u'_' || c == u'-' || c == u'.') && bytes.chance(3))
            styled += QStringLiteral("_-.")[qsizetype(bytes.pick(3))];
        else if (c.isLetter() && bytes.chance(4))
            styled += c.isUpper() ? c.toLower() : c.toUpper();
        else
            styled += c;
    }
    return styled;
}

QString escapedName(Bytes &bytes, const QString &name)
{
    QString escaped;
    for (const QChar c : name) {
        if (bytes.chance(4))
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString shaped(std::size_t shape, const QString &n, const QString &v)
{
    switch (shape) {
    case 0:
        return QLatin1String("{\"") + n + QLatin1String("\":\"") + v + QLatin1String("\"}");
    case 1:
        return QLatin1String("{ \"") + n + QLatin1String("\" : \"") + v + QLatin1String("\", \"n\": 1 }");
    case 2:
        return QLatin1String("{'") + n + QLatin1String("': '") + v + QLatin1String("'}");
    case 3:
        return n + u'=' + v;
    case 4:
        return n + QLatin1String(": ") + v;
    case 5:
        return QLatin1String("?a=1&") + n + u'=' + v + QLatin1String("&b=2");
    case 6:
        return u'"' + n + QLatin1String("\" => \"") + v + u'"';
    case 7:
        return QLatin1String("{\"") + n + QLatin1String("\": [\"") + v + QLatin1String("\", 1]}");
    case 8:
        return QLatin1String("{\"") + n + QLatin1String("\": {\"value\": \"") + v + QLatin1String("\"}}");
    case 9:
        return n + QLatin1String(": Bearer ") + v;
    case 10:
        return n + QLatin1String(": Basic ") + v;
    default:
        return QLatin1String("token_type=bearer ") + n + u'=' + v;
    }
}
constexpr std::size_t kShapes = 12;

QString noise(Bytes &bytes)
{
    QString text;
    for (std::size_t count = bytes.pick(16); count > 0; --count)
        text += QLatin1Char(kNoise[bytes.pick(sizeof kNoise - 1)]);
    return text;
}

// The text read with one more level of JSON escapes and percent-encoding taken away, told apart from
// the redactor's own reading.
QString unescapedOnce(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar e = text[i + 1];
            bool ok = false;
            if (e == u'u' && i + 5 < text.size()) {
                const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
                if (ok) {
                    out += QChar(char16_t(code));
                    i += 5;
                    continue;
                }
            }
            if (e == u'"' || e == u'\\' || e == u'/' || e == u'\'') {
                out += e;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return QUrl::fromPercentEncoding(out.toUtf8());
}

// A text built of plain words and secrets, and the same text as the redactor should show it.
struct Planted {
    QString text;
    QString expected;

    void plain(const QString &words)
    {
        text += words;
        expected += words;
    }
    void secret(const QString &spelling)
    {
        text += spelling;
        expected += QLatin1String(ZunoSecretRedactor::kRedacted);
    }
};

// Names the common scrubbers hide, each where a shape of its own puts it.
constexpr const char *kExactNames[]
    = { "access_token", "password", "api_key", "session", "sessionid", "sid", "secret_key", "passphrase",
          "credential", "auth", "csrftoken", "_csrf", "PHPSESSID", "client_secret", "user_session" };
// Words that hold no secret and must pass unchanged.
constexpr const char *kProse[] = { "Invalid token: signature expired; check the signature", "none of them",
    "retry 1234 times", "file=/home/u/token=1/x.json",
    "WWW-Authenticate: Bearer resource_metadata=\"https://x.example/.well-known/oauth-protected-resource\"",
    "Bearer and Basic schemes", "sent Bearer abcdefg", "a null value", "Token::verify failed",
    "captureSession: 3 frames" };
constexpr std::size_t kExactShapes = 10;

// A secret with a digit in it: a word of letters alone may be a word of prose, which is not looked for
// elsewhere.
QString randomValue(Bytes &bytes, std::size_t least, std::size_t spread)
{
    QString value = QStringLiteral("Zq9");
    for (std::size_t length = least + bytes.pick(spread); length > 0; --length)
        value += QLatin1Char(kValueCharacters[bytes.pick(sizeof kValueCharacters - 1)]);
    return value;
}

// `value` in shape `shape` under `name`; the value as the text says it again, decoded.
QString plantShape(Planted &p, Bytes &bytes, std::size_t shape, const QString &name, const QString &value)
{
    switch (shape) {
    case 0:
        p.plain(QLatin1String("{\"") + name + QLatin1String("\":\""));
        p.secret(value);
        p.plain(QLatin1String("\",\"n\":1}"));
        return value;
    case 1:
        p.plain(QLatin1String("a=1&") + name + u'=');
        p.secret(value);
        p.plain(QLatin1String("&b=2"));
        return value;
    case 2:
        p.plain(name + QLatin1String(": "));
        p.secret(value);
        p.plain(QLatin1String("\r\nAccept: */*"));
        return value;
    case 3:
        p.plain(u'<' + name + u'>');
        p.secret(value);
        p.plain(QLatin1String("</") + name + QLatin1String("><user>bob</user>"));
        return value;
    case 4:
        p.plain(QLatin1String("{&quot;") + name + QLatin1String("&quot;:&quot;"));
        p.secret(value);
        p.plain(QLatin1String("&quot;,&quot;n&quot;:1}"));
        return value;
    case 5: {
        // The name readable only decoded, the value holding an escaped quote.
        const QString half = randomValue(bytes, 4, 8);
        p.plain(QLatin1String("{\"") + escapedName(bytes, name).replace(u'_', QLatin1String("\\u005f"))
            + QLatin1String("\":\""));
        p.secret(value + QLatin1String("\\\"") + half);
        p.plain(QLatin1String("\"}"));
        return value + u'"' + half;
    }
    case 6: {
        // A form's value percent-encoded, with spaces.
        const QString second = randomValue(bytes, 4, 8);
        p.plain(name + u'=');
        p.secret(value + QLatin1String("%20") + second);
        p.plain(QLatin1String("&next=1"));
        return value + u' ' + second;
    }
    case 7: {
        const QString first = randomValue(bytes, 4, 4);
        p.plain(QLatin1String("Cookie: "));
        p.secret(QLatin1String("lang=") + first + QLatin1String("; prefs=") + value);
        p.plain(QLatin1String("\r\nAccept: */*"));
        return value;
    }
    case 8:
        p.plain(name + QLatin1String(": Bearer "));
        p.secret(value);
        p.plain(QLatin1String("\r\n"));
        return value;
    default:
        p.plain(QLatin1String("{\"") + name + QLatin1String("\":\"Bearer "));
        p.secret(value);
        p.plain(QLatin1String("\"}"));
        return value;
    }
}

bool report(bool quiet, const char *what, const QString &text, const QString &shown, const QString &other)
{
    if (!quiet)
        std::fprintf(stderr, "%s\n  text:  %s\n  shown: %s\n  %s\n", what, qPrintable(text),
            qPrintable(shown), qPrintable(other));
    return false;
}

bool exactOne(Bytes &bytes, bool quiet)
{
    Planted p;
    p.plain(QLatin1String(kProse[bytes.pick(std::size(kProse))]) + QLatin1String(" | "));
    // Many secrets before the one planted: none is left out for their number.
    if (bytes.chance(4)) {
        for (int i = 0; i < 40; ++i) {
            p.plain(QStringLiteral("k%1_token=").arg(i));
            p.secret(randomValue(bytes, 8, 8));
            p.plain(QLatin1String("; "));
        }
    }
    const QString name = QString::fromLatin1(kExactNames[bytes.pick(std::size(kExactNames))]);
    // Now and then a long one, as a signed token is.
    const QString value = bytes.chance(8) ? randomValue(bytes, 1100, 200) : randomValue(bytes, 8, 17);
    QStringList held;
    if (bytes.chance(4)) {
        held.append(value);
        p.secret(value);
        p.plain(QLatin1String(" "));
    }
    const QString again = plantShape(p, bytes, bytes.pick(kExactShapes), name, value);
    p.plain(QLatin1String(" | ") + QLatin1String(kProse[bytes.pick(std::size(kProse))]));
    if (bytes.chance(2)) {
        p.plain(QLatin1String(" said again: "));
        p.secret(again);
        p.plain(QLatin1String(" end"));
    }
    const QString shown = ZunoSecretRedactor::redacted(p.text, held);
    if (shown != p.expected)
        return report(quiet, "not hidden exactly", p.text, shown, QLatin1String("wanted: ") + p.expected);
    const QString twice = ZunoSecretRedactor::redacted(shown, held);
    if (twice != shown)
        return report(
            quiet, "redacting twice changes the text", p.text, shown, QLatin1String("twice: ") + twice);
    return true;
}

} // namespace

bool zunoSecretRedactorFuzzOne(const std::uint8_t *data, std::size_t size, bool quiet)
{
    Bytes bytes(data, size);
    if (bytes.chance(2))
        return exactOne(bytes, quiet);
    const QString name = styledName(bytes, QString::fromLatin1(kNames[bytes.pick(std::size(kNames))]));
    QString value = QStringLiteral("Zq");
    for (std::size_t length = 8 + bytes.pick(17); length > 0; --length)
        value += QLatin1Char(kValueCharacters[bytes.pick(sizeof kValueCharacters - 1)]);

    const std::size_t shape = bytes.pick(kShapes);
    QString payload = shaped(shape, bytes.chance(3) ? escapedName(bytes, name) : name, value);
    if (bytes.chance(4))
        payload.truncate(payload.indexOf(value) + value.size());
    for (std::size_t wraps = bytes.pick(4); wraps > 0; --wraps) {
        if (bytes.chance(2))
            payload = QLatin1String("{\"detail\":\"") + zunoJsonEscaped(payload) + QLatin1String("\"}");
        else
            payload = QLatin1String("next=") + QString::fromLatin1(QUrl::toPercentEncoding(payload));
    }
    // One draw a statement: the order in which operands are evaluated differs between compilers.
    const QString before = noise(bytes);
    const QString after = noise(bytes);
    QString text = before + u' ' + payload + u' ' + after;
    if (bytes.chance(2))
        text += QLatin1String(" the token ") + value + QLatin1String(" was refused");
    if (bytes.chance(4))
        text += QLatin1String(" again: ")
            + QString::fromLatin1(QUrl::toPercentEncoding(value, {}, "abcdefghijklmnopqrstuvwxyz"));
    QStringList held;
    if (bytes.chance(4)) {
        held.append(value);
        text = value + u' ' + text;
    }

    const QString shown = ZunoSecretRedactor::redacted(text, held);
    // A text redacted twice (an error made of words that already passed the gate) comes out the same.
    const QString again = ZunoSecretRedactor::redacted(shown, held);
    if (again != shown) {
        if (!quiet)
            std::fprintf(stderr, "redacting twice changes the text\n  text:  %s\n  once:  %s\n  twice: %s\n",
                qPrintable(text), qPrintable(shown), qPrintable(again));
        return false;
    }
    QString reading = shown;
    for (int depth = 0; depth < 8; ++depth) {
        if (reading.contains(value)) {
            if (!quiet)
                std::fprintf(stderr, "secret %s kept\n  text:  %s\n  shown: %s\n", qPrintable(value),
                    qPrintable(text), qPrintable(shown));
            return false;
        }
        const QString next = unescapedOnce(reading);
        if (next == reading)
            break;
        reading = next;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!zunoSecretRedactorFuzzOne(data, size, false))
        std::abort();
    return 0;
}

// libFuzzer entry point for the secret redactor. The input's first byte chooses one of four checks.
// Cut: a secret in a body cut inside it or after it and escaped into one or two JSON strings: a JSON
// string or a single-quoted one holding quotes and apostrophes, a signed URL, a field of a multipart
// form, a signed token (JWT) alone in a sentence or under a name, a webhook's signature header, a
// cookie, a field named as a secret in a list of fields or a page's form; after a message that explains a
// failure ("Invalid token: expired"). The redacted text, read at every depth of its escaping, must hold no
// six letters or digits in a row of the secret, and the message as it was. Loose: the input chooses a
// secret's name (spelled in any letter case, with "-", "_" or "." swapped), the shape it stands in (JSON,
// single quotes, a form, a header, a query, an array or object value, a scheme), JSON escapes in the name, a
// cut after the value, up to three wrappings (escaped into a JSON string, or percent-encoded into a query),
// noise around it, the value said again, and whether the caller holds it; the redacted text, read at every
// depth of its escaping, must not hold the secret. Exact: a secret in one of the shapes below, among words
// that hold none (prose that names a token, a path through a folder named like one, a challenge's scheme),
// and maybe after 40 other secrets; the redacted text must be the text with each secret replaced by the mark,
// and nothing else changed (the shapes include a URL's password, a private key's block, a Digest credential
// and a signed token split over lines). Escaped: a secret that holds what escapes escape, in a body escaped
// one to four times into JSON and maybe shown in a page, said again elsewhere in another form; no piece of it
// may be shown. In all, redacting again must leave the text as it is; a failure prints the text and aborts.
#include "ZunoSecretRedactorFuzzTarget.h"

#include "ZunoRedactorHostileTexts.h"
#include "ZunoSecretRedactor.h"

#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *kNames[] = { "access_token", "refresh_token", "id_token", "token", "api_key", "apiKey",
    "x-api-key", "api.key", "password", "passwd", "pwd", "secret", "client_secret", "authorization", "cookie",
    "set-cookie", "private_key", "session_token", "sessionid", "Proxy-Authorization" };
constexpr char kNoise[] = " \"'{}[]:=,\\%&;+/abcXYZ019-_.";
constexpr char kValueCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The input's bytes in turn; past its end, when `stretched`, numbers drawn from a generator seeded with
// them all, so that a short input still chooses long secrets and a cut anywhere in them.
class Bytes {
public:
    Bytes(const std::uint8_t *data, std::size_t size, bool stretched = false)
        : m_data(data)
        , m_size(size)
        , m_stretched(stretched)
    {
        for (std::size_t i = 0; i < size; ++i)
            m_state = (m_state ^ data[i]) * 0x100000001B3ull;
    }
    unsigned next()
    {
        if (m_at < m_size)
            return m_data[m_at++];
        if (!m_stretched)
            return 0;
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return unsigned((m_state * 0x2545F4914F6CDD1Dull) >> 56);
    }
    std::size_t pick(std::size_t count) { return (count > 256 ? (next() << 8 | next()) : next()) % count; }
    bool chance(unsigned outOf) { return pick(outOf) == 0; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    bool m_stretched;
    std::size_t m_at = 0;
    std::uint64_t m_state = 0xCBF29CE484222325ull;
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
constexpr std::size_t kExactShapes = 14;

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
    case 10: {
        // A password in a URL's user part, of any scheme.
        static constexpr const char *kSchemes[]
            = { "https", "postgres", "mysql", "redis", "amqp", "mongodb+srv" };
        p.plain(QString::fromLatin1(kSchemes[bytes.pick(std::size(kSchemes))]) + QLatin1String("://app:"));
        p.secret(value);
        p.plain(QLatin1String("@db.example:5432/app"));
        return value;
    }
    case 11: {
        // A private key's block, its lines as wrapped.
        static constexpr const char *kTypes[] = { "", "RSA ", "EC ", "ENCRYPTED ", "OPENSSH ", "DSA " };
        const QString label
            = QString::fromLatin1(kTypes[bytes.pick(std::size(kTypes))]) + QLatin1String("PRIVATE KEY-----");
        const QString second = randomValue(bytes, 8, 16);
        p.plain(QLatin1String("-----BEGIN ") + label + u'\n');
        p.secret(value + u'\n' + second);
        p.plain(QLatin1String("\n-----END ") + label);
        return value;
    }
    case 12: {
        // The proving parameters of a Digest credential; the user's name and realm stay.
        const QString nonce = randomValue(bytes, 8, 16);
        p.plain(QLatin1String("Authorization: Digest username=\"bob\", realm=\"api\", nonce=\""));
        p.secret(nonce);
        p.plain(QLatin1String("\", uri=\"/a\", qop=auth, nc=00000001, cnonce=\""));
        p.secret(randomValue(bytes, 8, 8));
        p.plain(QLatin1String("\", response=\""));
        p.secret(value);
        p.plain(QLatin1String("\""));
        return value;
    }
    case 13: {
        // A signed token split over lines where a log wrapped it: each line's piece is hidden.
        // (A piece of a signature too short or too like a word to tell from the next line's first word
        // is no part of this check: the signature ends with a digit and the split leaves four characters.)
        const QString token
            = QLatin1String("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.") + value + QLatin1String("Q9");
        const qsizetype at = 3 + qsizetype(bytes.pick(std::size_t(token.size() - 7)));
        p.plain(QLatin1String("sent "));
        p.secret(token.left(at));
        p.plain(QLatin1String("\n"));
        p.secret(token.mid(at));
        p.plain(QLatin1String("\nNext line"));
        return token;
    }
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

// A message a server explains a failure with, naming a secret but holding none: each stays as it is.
constexpr const char *kExplaining[] = { "Invalid token: expired", "session: Expired, sign in again",
    "token: invalid", "api_key: missing", "password: required", "refresh_token: revoked",
    "Invalid token: signature expired; check the signature" };
constexpr char kHex[] = "0123456789abcdef";
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// What a secret a person or a server chose may hold besides letters and digits.
constexpr char kPunctuation[] = "'\"' ;,=&";

QString drawn(Bytes &bytes, const char *alphabet, std::size_t alphabetSize, std::size_t length)
{
    QString text;
    for (; length > 0; --length)
        text += QLatin1Char(alphabet[bytes.pick(alphabetSize - 1)]);
    return text;
}

// A secret of `least` and up to `spread` more characters that holds one of `punctuation` now and then.
QString punctuatedValue(Bytes &bytes, QLatin1StringView punctuation, std::size_t least, std::size_t spread)
{
    QString value = QStringLiteral("Zq9");
    for (std::size_t length = least + bytes.pick(spread); length > 0; --length) {
        if (bytes.chance(6))
            value += punctuation[qsizetype(bytes.pick(std::size_t(punctuation.size())))];
        else
            value += QLatin1Char(kValueCharacters[bytes.pick(sizeof kValueCharacters - 1)]);
    }
    return value;
}

// A secret that holds quotes, apostrophes and separators now and then.
QString quotedValue(Bytes &bytes)
{
    return punctuatedValue(bytes, QLatin1StringView(kPunctuation), 10, 20);
}

// A signed token's header, which every token signed alike shares: no secret.
constexpr char kJwtHeader[] = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.";

QString jwtOf(Bytes &bytes)
{
    return QLatin1String(kJwtHeader) + QLatin1String("eyJ")
        + drawn(bytes, kBase64Url, sizeof kBase64Url, 20 + bytes.pick(40)) + u'.'
        + drawn(bytes, kBase64Url, sizeof kBase64Url, 43);
}

// A body that holds one secret: the text before it, the secret as written there, and what follows.
struct CutShape {
    QString before;
    QString secret;
    QString after;
};

CutShape cutShape(Bytes &bytes)
{
    static constexpr const char *kJsonNames[]
        = { "api_key", "access_token", "password", "client_secret", "id_token", "session", "passphrase" };
    static constexpr const char *kQueryNames[] = { "X-Amz-Signature", "X-Goog-Signature", "Signature", "sig",
        "signature", "jwt", "X-Amz-Security-Token", "access_token" };
    static constexpr const char *kFieldNames[]
        = { "password", "api_key", "client_secret", "token", "passphrase" };
    static constexpr const char *kCookieNames[]
        = { "session", "sid", "connect.sid", "__Secure-next-auth.session-token", "_csrf", "PHPSESSID" };
    const auto name
        = [&bytes](const auto &names) { return QString::fromLatin1(names[bytes.pick(std::size(names))]); };
    switch (bytes.pick(10)) {
    case 0: {
        // A JSON string under a secret's name, its quotes escaped as JSON escapes them.
        const QString value = quotedValue(bytes);
        return { QLatin1String("{\"") + name(kJsonNames) + QLatin1String("\":\""), zunoJsonEscaped(value),
            QLatin1String("\",\"n\":1}") };
    }
    case 1:
        // A signed URL.
        return { QLatin1String("https://b.example/o.png?X-Amz-Credential=AKIAZQ9%2F20260101&")
                + name(kQueryNames) + u'=',
            bytes.chance(2) ? drawn(bytes, kHex, sizeof kHex, 64) : jwtOf(bytes),
            QLatin1String("&X-Amz-Expires=300") };
    case 2:
        // A field of a multipart form.
        return { QLatin1String("--Zb0und\r\nContent-Disposition: form-data; name=\"") + name(kFieldNames)
                + QLatin1String("\"\r\n\r\n"),
            quotedValue(bytes), QLatin1String("\r\n--Zb0und--\r\n") };
    case 3:
        // A signed token alone in a sentence.
        return { QLatin1String("upstream refused "), jwtOf(bytes), QLatin1String(" for this audience") };
    case 4: {
        static constexpr const char *kJwtNames[] = { "jwt=", "assertion=", "Authorization: Bearer ",
            "\"client_assertion\":\"", "X-Goog-IAP-JWT-Assertion: " };
        return { name(kJwtNames), jwtOf(bytes), QLatin1String("\r\nAccept: */*") };
    }
    case 5: {
        // A webhook's signature header; the last form signs with a timestamp before its digest.
        static constexpr const char *kHeaders[]
            = { "X-Hub-Signature-256: sha256=", "X-Signature: ", "Stripe-Signature: t=1700000000,v1=" };
        return { name(kHeaders), drawn(bytes, kHex, sizeof kHex, 64), QLatin1String("\r\nAccept: */*") };
    }
    case 6: {
        const QString value = drawn(bytes, kBase64Url, sizeof kBase64Url, 24 + bytes.pick(16));
        if (bytes.chance(2))
            return { QLatin1String("Cookie: _ga=GA1.2.3; ") + name(kCookieNames) + u'=', value,
                QLatin1String("; theme=dark\r\n") };
        return { QLatin1String("Set-Cookie: ") + name(kCookieNames) + QLatin1String("=\""), value,
            QLatin1String("\"; Path=/; HttpOnly\r\n") };
    }
    case 7: {
        // A field named as a secret in a list of fields, as a recorded request or a page's form holds it.
        const QString value = quotedValue(bytes);
        if (bytes.chance(2))
            return { QLatin1String("{\"headers\":[{\"name\":\"Accept\",\"value\":\"*/*\"},{\"name\":\"")
                    + name(kFieldNames) + QLatin1String("\", \"value\": \""),
                zunoJsonEscaped(value), QLatin1String("\"}]}") };
        QString attribute = value;
        attribute.remove(u'"');
        return { QLatin1String("<form><input type=\"hidden\" name=\"") + name(kFieldNames)
                + QLatin1String("\" value=\""),
            attribute, QLatin1String("\"></form>") };
    }
    default: {
        // Single quotes, an apostrophe in the value escaped as such.
        QString value = quotedValue(bytes);
        value.replace(u'\'', QLatin1String("\\'"));
        return { QLatin1String("{'") + name(kJsonNames) + QLatin1String("': '"), value, QLatin1String("'}") };
    }
    }
}

// The stretches of `secret` that hold letters and digits only, in pieces of six: what a reader could
// take from a secret shown in part.
QStringList piecesOf(const QString &secret)
{
    QStringList pieces;
    qsizetype run = 0;
    for (qsizetype i = 0; i < secret.size(); ++i) {
        const QChar c = secret[i];
        run = c.isLetterOrNumber() || c == u'_' || c == u'-' ? run + 1 : 0;
        if (run >= 6)
            pieces.append(secret.mid(i - 5, 6));
    }
    return pieces;
}

} // namespace

ZunoCutBodyResult zunoSecretRedactorCutBodyOne(const std::uint8_t *data, std::size_t size, bool quiet)
{
    Bytes bytes(data, size, true);
    const QString explaining = QString::fromLatin1(kExplaining[bytes.pick(std::size(kExplaining))]);
    const CutShape shape = cutShape(bytes);
    const QString before = explaining + QLatin1String(" | ") + shape.before;
    // Cut inside the secret or in what follows it, as a server's body is cut at its length.
    const qsizetype cut = 1 + qsizetype(bytes.pick(std::size_t(shape.secret.size() + shape.after.size())));
    // Of a signed token, its payload and signature are secret.
    const qsizetype open
        = shape.secret.startsWith(QLatin1String(kJwtHeader)) ? qsizetype(sizeof kJwtHeader) - 1 : 0;
    const QString shownSecret = shape.secret.left(cut).mid(open);
    QString text = (before + shape.secret + shape.after).left(before.size() + cut);
    for (std::size_t wraps = 1 + bytes.pick(2); wraps > 0; --wraps)
        text = QLatin1String("{\"error\":\"") + zunoJsonEscaped(text);
    // Now and then cut inside an escape too.
    if (bytes.chance(4) && text.size() > 1 && text[text.size() - 2] == u'\\')
        text.chop(1);

    ZunoCutBodyResult result;
    const QString shown = ZunoSecretRedactor::redacted(text);
    const QStringList pieces = piecesOf(shownSecret);
    QString reading = shown;
    for (int depth = 0; depth < 8 && !result.leaked; ++depth) {
        result.leaked = std::any_of(
            pieces.begin(), pieces.end(), [&](const QString &piece) { return reading.contains(piece); });
        const QString next = unescapedOnce(reading);
        if (next == reading)
            break;
        reading = next;
    }
    result.plainLost = !shown.contains(explaining);
    result.changedAgain = ZunoSecretRedactor::redacted(shown) != shown;
    if (!quiet && (result.leaked || result.plainLost || result.changedAgain))
        std::fprintf(stderr, "%s%s%s\n  text:  %s\n  shown: %s\n", result.leaked ? "secret kept " : "",
            result.plainLost ? "plain words lost " : "",
            result.changedAgain ? "changed when redacted again" : "", qPrintable(text), qPrintable(shown));
    return result;
}

namespace {

// What a value holds besides letters and digits in the escaped check: what JSON, markup and
// percent-encoding each escape.
constexpr char kEscapedPunctuation[] = "\"'\\&%;<>/=+ ,";

// A secret under its name in a body escaped one to four times into JSON strings, and maybe shown in a page,
// said again before or after it as written, escaped into JSON, or shown in a page. No piece of six letters
// or digits of it may be shown, and the words around stay.
bool escapedOne(Bytes &bytes, bool quiet)
{
    static constexpr const char *kBodyNames[]
        = { "password", "access_token", "api_key", "client_secret", "token" };
    const QString value = punctuatedValue(bytes, QLatin1StringView(kEscapedPunctuation), 8, 16);
    QString body = QLatin1String("{\"") + QLatin1String(kBodyNames[bytes.pick(std::size(kBodyNames))])
        + QLatin1String("\":\"") + zunoJsonEscaped(value) + QLatin1String("\",\"n\":1}");
    for (std::size_t wraps = 1 + bytes.pick(4); wraps > 0; --wraps)
        body = QLatin1String("{\"detail\":\"") + zunoJsonEscaped(body) + QLatin1String("\"}");
    if (bytes.chance(2))
        body = zunoHtmlEscaped(body);
    const std::size_t form = bytes.pick(3);
    const QString again = form == 0 ? value : form == 1 ? zunoJsonEscaped(value) : zunoHtmlEscaped(value);
    const QString text = bytes.chance(2)
        ? QLatin1String("first: ") + again + QLatin1String(" then ") + body + QLatin1String(" end")
        : QLatin1String("first: ") + body + QLatin1String(" and again: ") + again + QLatin1String(" end");
    const QString shown = ZunoSecretRedactor::redacted(text);
    for (const QString &piece : piecesOf(value)) {
        if (shown.contains(piece))
            return report(
                quiet, "secret of an escaped body kept", text, shown, QLatin1String("piece: ") + piece);
    }
    if (!shown.startsWith(QLatin1String("first: ")) || !shown.endsWith(QLatin1String(" end")))
        return report(quiet, "plain words lost", text, shown, {});
    if (ZunoSecretRedactor::redacted(shown) != shown)
        return report(quiet, "redacting twice changes the text", text, shown, {});
    return true;
}

} // namespace

bool zunoSecretRedactorFuzzOne(const std::uint8_t *data, std::size_t size, bool quiet)
{
    if (size > 0 && data[0] % 4 == 2) {
        const ZunoCutBodyResult cut = zunoSecretRedactorCutBodyOne(data + 1, size - 1, quiet);
        return !cut.leaked && !cut.plainLost && !cut.changedAgain;
    }
    if (size > 0 && data[0] % 4 == 3) {
        Bytes stretched(data + 1, size - 1, true);
        return escapedOne(stretched, quiet);
    }
    Bytes bytes(data, size);
    if (bytes.chance(2))
        return exactOne(bytes, quiet);
    const QString name = styledName(bytes, QString::fromLatin1(kNames[bytes.pick(std::size(kNames))]));
    // With a digit: a capitalised word of letters alone ("Zqxxxxxxxx") reads as prose, which is hidden
    // under its name but not looked for elsewhere.
    QString value = QStringLiteral("Zq9");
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

#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The one redactor of every log line and every error text built from a peer's words (an error body, a
// message field, a callback's description). It reads names as JSON and URLs mean them: the text is
// read as written and again with its JSON escapes and percent-encoding decoded, layer by layer (a
// doubly escaped body, a query nested in a query), and the value of every secret-named key found in
// any layer is hidden where it is written, whatever that value is (a string, a number, an object or
// array up to its closing bracket, or the rest of a text cut inside it); so are bearer credentials and
// provider keys. Every such value is then hidden wherever else it appears in the text, as are the
// secrets a caller holds (the token it sent). Pairing of quotes is never relied on, so a stray quote or
// a cut body hides no secret. Linear in the text's length; safe to call from any thread.
namespace ZunoSecretRedactor {

// What stands in place of a secret, and of a provider key.
inline constexpr char kRedacted[] = "[REDACTED]";
inline constexpr char kRedactedKey[] = "[REDACTED_KEY]";
// A secret shorter than this is hidden only where it stands under its name, not elsewhere in the text,
// where its characters are too common to take out.
inline constexpr qsizetype kShortestRepeatedSecret = 4;

// Whether a key names a secret: letter case, "_", "-", "." and spaces aside, a name ending in "token",
// "secret", "password", "passwd", "apikey", "privatekey" or "credentials", or one of "authorization",
// "proxyauthorization", "cookie", "setcookie", "pwd", "sessionid", "devicecode", "codeverifier"
// ("access_token", "client_secret", "x-api-key", "api.key", "Set-Cookie"). "token_type", "max_tokens"
// and "user_code" do not.
bool isSecretName(QStringView name);

// The secrets `text` holds: every value under a secret's name (as each layer reads it), every bearer
// credential and provider key, each at least `kShortestRepeatedSecret` characters long.
QStringList secretsIn(const QString &text);

// `text` with every secret above hidden, and every one of `held` wherever it appears.
QString redacted(const QString &text, const QStringList &held = {});

} // namespace ZunoSecretRedactor

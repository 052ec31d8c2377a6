#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class ZunoSecretSet;

// The one redactor of every log line and every error text built from a peer's words (an error body, a
// message field, a callback's description). It reads names as JSON, URLs and markup mean them: the text
// is read as written and again with its JSON escapes, percent-encoding and HTML character references
// decoded, layer by layer (a doubly escaped body, a query nested in a query, JSON shown in a page), and
// the value of every secret-named key found in any layer is hidden where it is written, whatever that
// value is (a string, a number, an object or array up to its closing bracket, every cookie of a cookie
// header, or the rest of a text cut inside it, whatever apostrophes it holds); so is the text of an
// element named as a secret, the value of a field named as one (a multipart form's part, a page's
// input, a {"name":…,"value":…} pair), a credential after its scheme (the scheme's word stays), a
// signed token (JWT) wherever it stands, even split over lines (each line's piece), a provider key, the
// password of a URL's user part whatever its scheme, the body of a private key's block (bare or escaped in a
// string; its BEGIN and END lines stay) and the proving parameters of a Digest or Hawk credential (its
// nonces, response, opaque value and MAC; the user's name and realm stay). A word of prose after a name
// written as a heading ("Invalid token: signature expired"), a word a server explains with ("expired",
// "invalid", "missing", "required", "invalid_token") and a folder of a path are no values. Every value found
// that looks like a secret is then hidden wherever else it appears in the text, as is every secret the caller
// holds (the token it sent). Pairing of quotes is never relied on, so a stray quote or a cut body hides no
// secret. Redacting a redacted text leaves it as it is. Linear in the text's length: every secret is looked
// for in one pass over each layer. Safe to call from any thread.
namespace ZunoSecretRedactor {

// What stands in place of a secret, and of a provider key.
inline constexpr char kRedacted[] = "[REDACTED]";
inline constexpr char kRedactedKey[] = "[REDACTED_KEY]";
// A secret shorter than this is hidden only where it stands under its name, not elsewhere in the text,
// where its characters are too common to take out.
inline constexpr qsizetype kShortestRepeatedSecret = 4;

// Whether a key names a secret (ZunoSecretNames::isSecretName, shared with the HTTP layer).
bool isSecretName(QStringView name);

// Whether a value under a secret's name is a word a server explains a failure with rather than the
// secret ("expired", "invalid", "missing", "required", "not", "geçersiz" …, in any letter case, a full
// stop after it aside), or an error code of words joined by "_" or "-" one of which is ("invalid_token",
// "TOKEN_EXPIRED").
bool isExplanation(QStringView word);

// Whether a value found under a secret's name is worth hiding wherever else it appears: at least
// `kShortestRepeatedSecret` characters, and not a literal ("null", "none"), a word as prose writes it
// ("signature", "Bearer") or a short number, which a text says for other reasons.
bool looksSecret(QStringView value);

// The secrets `text` holds that are worth looking for elsewhere: every value under a secret's name (as
// each layer reads it, and decoded), every bearer credential and provider key, that `looksSecret`.
QStringList secretsIn(const QString &text);

// `held` made ready to be hidden in many texts (each of at least `kShortestRepeatedSecret` characters
// and no literal).
ZunoSecretSet heldSecrets(const QStringList &held);

// `text` with every secret above hidden, and every one of `held` wherever it appears.
QString redacted(const QString &text, const QStringList &held = {});
QString redacted(const QString &text, const ZunoSecretSet &held);

} // namespace ZunoSecretRedactor

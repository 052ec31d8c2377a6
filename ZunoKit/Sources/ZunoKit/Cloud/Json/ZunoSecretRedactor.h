#pragma once

#include <QString>
#include <QStringView>

// Takes secrets out of text a peer sent (an error body, a message field, a callback's description)
// before it reaches an error text, a page, a log line or stderr: the logger's own rules (bearer strings,
// provider keys, "token=…"), and the value of every key that names a secret, quoted or not, whatever
// that value is (a string, a number, an object or array up to its closing bracket, or the rest of a
// text cut inside it).
namespace ZunoSecretRedactor {

// What stands in place of a secret: the logger's own mark.
inline constexpr char kRedacted[] = "[REDACTED]";

// Whether a key names a secret: letter case, "_", "-", "." and spaces aside, "token", "secret",
// "password", "apikey", "authorization", "cookie", "privatekey", or a name ending in one of the first
// five ("access_token", "client_secret", "x-api-key"). "token_type" and "max_tokens" do not.
bool isSecretName(QStringView name);

// `text` with every secret-named key's value and everything the logger's rules match replaced.
QString redacted(const QString &text);

} // namespace ZunoSecretRedactor

#pragma once

#include <QByteArray>
#include <QString>

// What the body of a failed HTTP answer may show a user: the one rule of every cloud client, so that
// the account calls and the AI client word the same failure alike, and no token, key or password in a
// body reaches an error text, a toast, a log line or stderr.
namespace ZunoHttpErrorBody {

// How many user-perceived characters of an error text a message keeps.
inline constexpr qsizetype kMessageCharacters = 300;

// The body as trimmed text, redacted (`ZunoSecretRedactor`) and cut to `kMessageCharacters`; empty for
// a body that is not UTF-8 or is a web page (a proxy's or gateway's error page says nothing the status
// does not), so the failure reads "HTTP <status>". A JSON body that holds a secret at any depth shows
// the server's message ("error_description", "message", "error.message", "detail", "error") when it
// has one, else itself with every secret replaced.
QString readableText(const QByteArray &body);
// Text a peer sent (a message field, a callback's description): redacted and cut as above.
QString readableMessage(const QString &text);
// `text` cut to `kMessageCharacters`, never inside a user-perceived character.
QString shortened(const QString &text);

} // namespace ZunoHttpErrorBody

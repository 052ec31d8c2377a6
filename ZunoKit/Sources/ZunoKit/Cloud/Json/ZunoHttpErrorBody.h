#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ZunoHttpRequest;

// What the body of a failed HTTP answer may show a user: the one rule of every cloud client, so that
// the account calls and the AI client word the same failure alike, and no token, key or password in a
// body, nor one the client sent, reaches an error text, a toast, a log line or stderr. Redaction is
// `ZunoSecretRedactor`'s, the same as the log's.
namespace ZunoHttpErrorBody {

// How many user-perceived characters of an error text a message keeps.
inline constexpr qsizetype kMessageCharacters = 300;

// The secrets `request` carries: the credential of its Authorization header and the value of every
// secret-named header, query item and body field. An error text made from the answer hides them all,
// since a server may repeat what it was sent ("the token … was refused").
QStringList secretsOf(const ZunoHttpRequest &request);

// The body as trimmed text, redacted and cut to `kMessageCharacters`; empty for a body that is not
// UTF-8 or is a web page (a proxy's or gateway's error page says nothing the status does not), so the
// failure reads "HTTP <status>". A JSON body that holds a secret at any depth shows the server's
// message ("error_description", "message", "error.message", "detail", "error") when it has one, else
// itself with every secret replaced. Every secret of the body and every one of `held` is hidden
// wherever it appears.
QString readableText(const QByteArray &body, const QStringList &held = {});
// Words a server chose from its answer `body` (its message or code field): redacted and cut as above,
// with every secret of that body and every one of `held` hidden in them.
QString readableWords(const QString &words, const QByteArray &body, const QStringList &held = {});
// Text a peer sent (a message field, a callback's description): redacted and cut as above.
QString readableMessage(const QString &text, const QStringList &held = {});
// `text` cut to `kMessageCharacters`, never inside a user-perceived character.
QString shortened(const QString &text);

} // namespace ZunoHttpErrorBody

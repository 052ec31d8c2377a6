#pragma once

#include <QString>
#include <QStringView>

// The names under which a value is a secret: one list for the redactor, which hides such values in
// texts, and for the HTTP layer, which sends no request carrying one to where a redirect points.
namespace ZunoSecretNames {

// A name folded to lower-case letters and digits ("X-Api.Key" -> "xapikey"), or empty when it holds any
// other character than "_", "-", "." and spaces.
QString folded(QStringView name);

// Whether a key names a secret: letter case, "_", "-", "." and spaces aside, and a version or an
// algorithm after a last "-" or "_" ("-256", "_v2", "-Ed25519"), a name ending in "token", "secret",
// "password", "passwd", "passphrase", "apikey", "privatekey", "secretkey", "accesskey", "accountkey",
// "credential(s)", "sessionid", "sessid", "auth" (not "oauth"), "signature", "jwt" or "assertion", or in the
// word "session" ("user_session", not "captureSession"), one holding "csrf" or "xsrf", or one of
// "authorization", "proxyauthorization", "cookie(s)", "setcookie", "pwd", "sid", "connectsid", "devicecode",
// "codeverifier", "sig", "hmac", "tokenhash"
// ("access_token", "client_secret", "x-api-key", "api.key", "Set-Cookie", "PHPSESSID",
// "X-Amz-Signature", "X-Hub-Signature-256"). "token_type", "max_tokens" and "user_code" do not.
bool isSecretName(QStringView name);

} // namespace ZunoSecretNames

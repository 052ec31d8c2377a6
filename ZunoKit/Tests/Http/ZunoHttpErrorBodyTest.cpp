/*
 * Checks what ZunoHttpErrorBody::readableText makes of an error response body, and which names
 * ZunoSecretRedactor::isSecretName treats as secrets. One table holds bodies with secrets in many
 * shapes and depths, each mapped to the exact text shown and also checked to hold no "SECRET"
 * marker. A second table holds harmless bodies that must come back as they came. Each row runs
 * under SCOPED_TRACE with its name, so a failure names the case.
 */
#include "ZunoHttpErrorBody.h"
#include "ZunoSecretRedactor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: a label for the failure trace, the raw response bytes, and the exact text
// readableText must return for them.
struct BodyCase {
    const char *name;
    QByteArray body;
    QString shown;
};

// Wraps inner in 200 opening and 200 closing brackets, so the body nests deeper than the reader
// goes and falls back to text redaction. With the 21-character token object the result is 421
// characters, so the expected text is cut with left(300), the same length cap the last row of the
// table shows.
std::string deeplyNested(const std::string &inner)
{
    return std::string(200, '[') + inner + std::string(200, ']');
}

} // namespace

// Whatever shape a secret has in a body, and however deep it sits, the text shown holds none of it: the
// server's message when the body has one, else the body with every secret replaced.
TEST(ZunoHttpErrorBody, NoSecretOfABodyIsShown)
{
    // Rows with an error, message, detail or error_description field expect that field's text
    // alone, itself redacted as text. A parsed body that needs redaction and has no such field
    // comes back compacted, with each secret value replaced by the string "[REDACTED]" whatever
    // its type (object, array, number). Bodies the reader refuses keep their own spacing, and a
    // cut secret runs to the end of the text.
    const BodyCase cases[] = {
        { "a string beside the error code", R"({"error": "invalid_request", "access_token": "SECRET-1"})",
            QStringLiteral("invalid_request") },
        { "an object", R"({"access_token": {"value": "SECRET-2", "kind": "x"}})",
            QStringLiteral(R"({"access_token":"[REDACTED]"})") },
        { "in an array of objects", R"({"data": [{"refresh_token": "SECRET-3"}]})",
            QStringLiteral(R"({"data":[{"refresh_token":"[REDACTED]"}]})") },
        { "a number", R"({"api_key": 31415926})", QStringLiteral(R"({"api_key":"[REDACTED]"})") },
        { "an array under a camel-case key", R"({"apiKey": ["SECRET-4", "SECRET-5"]})",
            QStringLiteral(R"({"apiKey":"[REDACTED]"})") },
        { "three levels down", R"({"a": {"b": {"password": "SECRET-6"}}})",
            QStringLiteral(R"({"a":{"b":{"password":"[REDACTED]"}}})") },
        { "beside a description", R"({"client_secret": "SECRET-7", "error_description": "Client unknown"})",
            QStringLiteral("Client unknown") },
        { "inside the error object", R"({"error": {"message": "quota", "token": "SECRET-8"}})",
            QStringLiteral("quota") },
        { "a basic authorization", R"({"Authorization": "Basic SECRET-9"})",
            QStringLiteral(R"({"Authorization":"[REDACTED]"})") },
        { "an escaped key", "{\"access\\u005ftoken\": \"SECRET-10\"}",
            QStringLiteral(R"({"access_token":"[REDACTED]"})") },
        { "an id token at the top of an array", R"([{"id_token": "SECRET-11"}])",
            QStringLiteral(R"([{"id_token":"[REDACTED]"}])") },
        { "a message repeating the secret",
            R"({"error": "token SECRET-24 is revoked", "token": "SECRET-24"})",
            QStringLiteral("token [REDACTED] is revoked") },
        { "a message that is a bearer string", R"({"message": "Bearer SECRET-12abcdef", "token": "x"})",
            QStringLiteral("Bearer [REDACTED]") },
        { "JSON escaped in the detail", R"({"detail": "{\"access_token\": \"SECRET-25\"}"})",
            QStringLiteral(R"({"access_token": "[REDACTED]"})") },
        { "JSON escaped in another string", R"({"upstream": "{\"api_key\": \"SECRET-28\"}"})",
            QStringLiteral(R"({"upstream":"{\"api_key\": \"[REDACTED]\"}"})") },
        // Bodies the reader refuses are redacted as text.
        { "text after the JSON", R"({"access_token": "SECRET-13"} and more)",
            QStringLiteral(R"({"access_token": "[REDACTED]"} and more)") },
        { "cut inside an object", R"({"access_token": {"a": "SECRET-14", "b": [1, 2)",
            QStringLiteral(R"({"access_token": "[REDACTED]")") },
        { "cut inside a string", R"({"error": "x", "refresh_token": "SECRET-15)",
            QStringLiteral(R"({"error": "x", "refresh_token": "[REDACTED]")") },
        { "an apostrophe in a secret of a cut, escaped body",
            R"({"error": "{\"api_key\": \"SECRET-29'Y_7zhx)",
            QStringLiteral(R"({"error": "{\"api_key\": \"[REDACTED]\")") },
        { "a signed URL in a message",
            R"({"message": "GET /o.png?X-Amz-Signature=SECRET30abc&X-Amz-Expires=300"})",
            QStringLiteral("GET /o.png?X-Amz-Signature=[REDACTED]&X-Amz-Expires=300") },
        { "deeper than the reader goes", QByteArray::fromStdString(deeplyNested(R"({"token":"SECRET-16"})")),
            QString::fromStdString(deeplyNested(R"({"token":"[REDACTED]"})")).left(300) },
        // A form's value ends at "&": the next pair stays.
        { "a form body", "access_token=SECRET-17&token_type=bearer",
            QStringLiteral("access_token=[REDACTED]&token_type=bearer") },
        { "a header line", "Authorization: Bearer SECRET-18abcdef",
            QStringLiteral("Authorization: Bearer [REDACTED]") },
        { "single quotes", "{'password': 'SECRET-19'}", QStringLiteral("{'password': '[REDACTED]'}") },
        { "an array value in text", R"(oops "secret": ["SECRET-20", {"x": "SECRET-21"}] end)",
            QStringLiteral(R"(oops "secret": "[REDACTED]" end)") },
        { "JSON escaped in a string of a cut body",
            R"({"detail": "{\"password\": \"SECRET-26\", \"n\": 1}", )",
            QStringLiteral(R"({"detail": "{\"password\": \"[REDACTED]\", \"n\": 1}",)") },
        { "an apostrophe before a secret", R"(can't parse {"access_token": "SECRET-27"}, won't retry)",
            QStringLiteral(R"(can't parse {"access_token": "[REDACTED]"}, won't retry)") },
        { "a provider key in prose", "your key sk-SECRET22abcdefghij was refused",
            QStringLiteral("your key [REDACTED_KEY] was refused") },
        { "past the shown length", QByteArray(400, 'x') + R"( "password": "SECRET-23")", QString(300, u'x') },
    };
    // The second check does not depend on the expected text, so a row whose expected text itself
    // still held a secret would fail too.
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = ZunoHttpErrorBody::readableText(c.body);
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(shown.contains(QStringLiteral("SECRET"))) << shown.toStdString();
    }
}

// A body without a secret keeps the words the Parts give: its own text, formatting and all.
TEST(ZunoHttpErrorBody, ABodyWithoutSecretsIsShownAsItCame)
{
    // These bodies come back as written, only trimmed of surrounding whitespace. Look-alike names
    // such as "max_tokens" or "token_type" stay, and so does a "password" field whose value is a
    // state word such as "required". An HTML page or bytes that are not UTF-8 give an empty
    // string.
    const BodyCase cases[] = {
        { "an error code", R"({"error":"unknown"})", QStringLiteral(R"({"error":"unknown"})") },
        { "spaced JSON", R"({ "error" : "nope", "max_tokens": 5, "token_type": "bearer" })",
            QStringLiteral(R"({ "error" : "nope", "max_tokens": 5, "token_type": "bearer" })") },
        { "text after the JSON", R"({"error":"nope"} and more)",
            QStringLiteral(R"({"error":"nope"} and more)") },
        { "plain text", "  plain failure \n", QStringLiteral("plain failure") },
        { "a server's words of explanation",
            R"({"error":"invalid_token","error_description":"Invalid token: expired"})",
            QStringLiteral(R"({"error":"invalid_token","error_description":"Invalid token: expired"})") },
        { "a state after a session's name", "session: Expired, sign in again",
            QStringLiteral("session: Expired, sign in again") },
        { "a field's state under its name",
            R"({"errors":{"password":"required","api_key":"invalid_format"}})",
            QStringLiteral(R"({"errors":{"password":"required","api_key":"invalid_format"}})") },
        { "a web page", "<!DOCTYPE html><p>token: x</p>", QString() },
        { "not UTF-8", QByteArray("\xff\xfe token=x"), QString() },
    };
    // Only the exact result is checked, since none of these bodies holds the SECRET marker.
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZunoHttpErrorBody::readableText(c.body), c.shown);
    }
}

TEST(ZunoHttpErrorBody, SecretNames)
{
    // Names that must count as secrets across letter case, the separators '_', '-' and '.', camel
    // case and signature headers.
    for (const char *name : { "access_token", "refresh_token", "id_token", "token", "api_key", "apiKey",
             "X-Api-Key", "password", "secret", "client_secret", "Authorization", "session.token", "Cookie",
             "passwd", "pwd", "set-cookie", "Set_Cookie", "private_key", "ssh.private-key", "api.key",
             "API-KEY", "Proxy-Authorization", "device_code", "code_verifier", "sessionid", "aws_credentials",
             "X-Amz-Signature", "X-Goog-Signature", "X-Hub-Signature-256", "sig", "jwt", "client_assertion",
             "hmac", "token_hash", "cookies", "AccountKey" })
        EXPECT_TRUE(ZunoSecretRedactor::isSecretName(QString::fromLatin1(name))) << name;
    // Look-alikes that must not count, among them bare "key" and "code", names that only contain
    // "token" or "signature", and the empty name.
    for (const char *name :
        { "token_type", "max_tokens", "error", "message", "user_code", "expires_in", "tokens_used", "key",
            "code", "state", "oauth2", "signature_method", "X-Signature-Timestamp", "" })
        EXPECT_FALSE(ZunoSecretRedactor::isSecretName(QString::fromLatin1(name))) << name;
}

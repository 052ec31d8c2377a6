/*
 * Checks that error text built from a peer's failed answer never carries a secret, whatever shape
 * the answer takes. The first test scripts one failed reply per row on the fake gateway of the
 * signed-in fixture, runs one account call that must throw, and compares the error's text in two
 * languages with the expected redacted wording. The second test feeds a status and body straight
 * to the AI client's error parser, with no network. The third builds errors from raw words through
 * each error type's factory. Every row also checks that the "SECRET" marker survives neither in
 * the localized text nor in what().
 */
#include "ZunoAIClient.h"
#include "ZunoCreditsError.h"
#include "ZunoFeedbackError.h"
#include "ZunoSignedInGatewayTest.h"

#include <gtest/gtest.h>

#include <functional>

using Reply = ZunoFakeHttpServer::Reply;

namespace {

// One gateway call, the failed answer it gets, and the text its failure must show.
struct Row {
    // Passed to SCOPED_TRACE, so a failing expectation names its row.
    const char *name;
    // Method and path together pick the route the reply is scripted on. They must be the request
    // that `run` actually sends.
    QByteArray method;
    QByteArray path;
    // The gateway's whole answer. Its body may be JSON, JSON followed by loose text, or a
    // form-style query, which is why one redaction rule cannot rely on parsing alone.
    Reply reply;
    // Takes the const manager and is expected to throw ZunoCreditsError. A normal return is
    // reported as a failure below.
    std::function<void(const ZunoCreditsAccountManager &)> run;
    // The exact description for every language checked: "HTTP <status>: ", then either the body's
    // message field alone or the whole body with secret values replaced by "[REDACTED]".
    QString shown;
};

using ZunoErrorTextSecretsTest = ZunoSignedInGatewayTest;

} // namespace

// Every account call that words a failure from the gateway's answer shows the server's message or the
// answer redacted: no token, key or password of the body, whatever its type and depth, reaches the
// error's text (what the account sheet, the log and the demo's stderr show).
TEST_F(ZunoErrorTextSecretsTest, AccountCallsShowNoSecretOfTheAnswer)
{
    // Shared by both rows aimed at the device code route. The app name is only a label on the
    // request.
    const auto startDevice = [](const ZunoCreditsAccountManager &m) { m.startDeviceSignIn("ZunoCam"); };
    // Polls with the device code "d". The last poll row uses its own lambda instead, because its
    // body repeats the code it sent, and that code must be redacted as well.
    const auto poll = [](const ZunoCreditsAccountManager &m) { m.pollDeviceSignIn("d"); };
    // The rules read off the expectations are these. A body with an "error" or "message" string
    // shows that string alone. Otherwise, a body that parses as JSON is re-serialized compactly
    // with sorted keys, and any value under a secret name, even an object, array or number,
    // becomes one "[REDACTED]" string; for example `{"refresh_token": ["SECRET-5"], "id_token":
    // 12345678}` turns into `{"id_token":"[REDACTED]","refresh_token":"[REDACTED]"}`. A body
    // followed by loose text keeps its original spacing, with only the values replaced.
    const Row rows[] = {
        { "device code refused beside a token", "POST", "/v1/device/code",
            Reply::text(400, R"({"error": "invalid_request", "access_token": "SECRET-1"})"), startDevice,
            QStringLiteral("HTTP 400: invalid_request") },
        { "device poll refused beside a token", "POST", "/v1/device/token",
            Reply::text(400, R"({"error": "invalid_request", "access_token": "SECRET-2"})"), poll,
            QStringLiteral("HTTP 400: invalid_request") },
        { "device poll granting an object", "POST", "/v1/device/token",
            Reply::text(200, R"({"access_token": {"value": "SECRET-3"}})"), poll,
            QStringLiteral(R"(HTTP 200: {"access_token":"[REDACTED]"})") },
        { "device poll refused with a token only", "POST", "/v1/device/token",
            Reply::text(401, R"({"access_token":"SECRET-4"})"), poll,
            QStringLiteral(R"(HTTP 401: {"access_token":"[REDACTED]"})") },
        { "connect code granting an array", "POST", "/v1/connect/token",
            Reply::text(200, R"({"refresh_token": ["SECRET-5"], "id_token": 12345678})"),
            [](const ZunoCreditsAccountManager &m) { m.redeemConnectCode("c", "v"); },
            QStringLiteral(R"(HTTP 200: {"id_token":"[REDACTED]","refresh_token":"[REDACTED]"})") },
        { "profile failing with a nested password", "GET", "/v1/me",
            Reply::text(500, R"({"detail": {"user": {"password": "SECRET-6"}}})"),
            [](const ZunoCreditsAccountManager &m) { m.fetchProfile(); },
            QStringLiteral(R"(HTTP 500: {"detail":{"user":{"password":"[REDACTED]"}}})") },
        { "budget refused beside a key", "PUT", "/v1/app-budgets",
            Reply::text(400, R"({"message": "cap refused", "api_key": "SECRET-7"})"),
            [](const ZunoCreditsAccountManager &m) { m.saveAppBudget("ZunoCam", 1, 1, std::nullopt); },
            QStringLiteral("HTTP 400: cap refused") },
        { "providers failing with text after a secret", "GET", "/v1/ai/models",
            Reply::text(503, R"({"token": "SECRET-8"} and more)"),
            [](const ZunoCreditsAccountManager &m) { m.fetchAvailableAIProviders(); },
            QStringLiteral(R"(HTTP 503: {"token": "[REDACTED]"} and more)") },
        { "budget delete failing with a bearer string", "DELETE", "/v1/app-budgets/ZunoCam",
            Reply::text(502, "upstream said: Authorization: Bearer SECRET-9abcdefgh"),
            [](const ZunoCreditsAccountManager &m) { m.deleteAppBudget("ZunoCam"); },
            QStringLiteral("HTTP 502: upstream said: Authorization: Bearer [REDACTED]") },
        // Names as JSON and URLs mean them, and values said again.
        { "device code refused under an escaped name", "POST", "/v1/device/code",
            Reply::text(400, R"({"error":"invalid_request","access\u005ftoken":"SECRET-10"} trailing text)"),
            startDevice,
            QStringLiteral(
                R"(HTTP 400: {"error":"invalid_request","access\u005ftoken":"[REDACTED]"} trailing text)") },
        { "profile refused repeating the token it was sent", "GET", "/v1/me",
            Reply::text(
                400, QByteArray(R"({"message":"the token )") + ZunoFakeGateway::kToken + R"( was refused"})"),
            [](const ZunoCreditsAccountManager &m) { m.fetchProfile(); },
            QStringLiteral("HTTP 400: the token [REDACTED] was refused") },
        { "budget refused repeating a refresh token", "PUT", "/v1/app-budgets",
            Reply::text(400, R"({"error":"refresh SECRET-11 is revoked","refresh_token":"SECRET-11"} tail)"),
            [](const ZunoCreditsAccountManager &m) { m.saveAppBudget("ZunoCam", 1, 1, std::nullopt); },
            QStringLiteral(
                R"(HTTP 400: {"error":"refresh [REDACTED] is revoked","refresh_token":"[REDACTED]"} tail)") },
        { "providers refused with a doubly escaped body", "GET", "/v1/ai/models",
            Reply::text(400, R"({"detail":"{\\\"api_key\\\": \\\"SECRET-12\\\"}"} x)"),
            [](const ZunoCreditsAccountManager &m) { m.fetchAvailableAIProviders(); },
            QStringLiteral(R"(HTTP 400: {"detail":"{\\\"api_key\\\": \\\"[REDACTED]\\\"}"} x)") },
        { "device poll refused with a nested query", "POST", "/v1/device/token",
            Reply::text(400, "error=invalid&redirect_uri=https%3A%2F%2Fx%2Fcb%3Faccess_token%3DSECRET-13"),
            poll,
            QStringLiteral(
                "HTTP 400: error=invalid&redirect_uri=https%3A%2F%2Fx%2Fcb%3Faccess_token%3D[REDACTED]") },
        { "device poll repeating the device code it sent", "POST", "/v1/device/token",
            Reply::text(400, R"({"error":"bad","message":"device code dev-SECRET-14 is unknown"})"),
            [](const ZunoCreditsAccountManager &m) { m.pollDeviceSignIn("dev-SECRET-14"); },
            QStringLiteral("HTTP 400: device code [REDACTED] is unknown") },
    };
    // All rows share one fixture and one gateway, so each row scripts its own reply just before
    // its call.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Scripts a single reply for the row's route.
        gateway.script(row.method, row.path, { row.reply });
        try {
            // The rows with status 200 must still throw: a grant whose token is an object or an
            // array is refused, and its failure text is redacted like the others.
            row.run(manager);
            ADD_FAILURE() << "the call did not fail";
        } catch (const ZunoCreditsError &error) {
            // English and Turkish must each give exactly `shown`, so the peer's words are passed
            // through untranslated. Neither may contain the marker or the gateway's own token,
            // which one row echoes inside its message.
            for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr }) {
                EXPECT_EQ(error.description(language), row.shown);
                EXPECT_FALSE(error.description(language).contains(QStringLiteral("SECRET")));
                EXPECT_FALSE(
                    error.description(language).contains(QString::fromLatin1(ZunoFakeGateway::kToken)));
            }
            // what() is checked separately as bytes, since it is the text that reaches logs and
            // stderr.
            EXPECT_FALSE(QByteArray(error.what()).contains("SECRET")) << error.what();
        }
    }
}

// The AI client words an error answer from its message, its code or its body: each redacted.
TEST(ZunoErrorTextSecrets, AIClientErrorsShowNoSecretOfTheAnswer)
{
    using E = ZunoAIClientError;
    // Each row gives the status and body handed to the parser, and the whole error value the
    // result must equal, so the kind matters as much as the text. A 402 maps to
    // insufficientCredits, or to appBudgetExceeded when the error is app_budget_exceeded and an
    // app is named. A key-shaped string such as "sk-…" becomes "[REDACTED_KEY]" rather than
    // "[REDACTED]". When a "code" or "message" is present, only that field is shown, so "tokens":
    // 3 and the secret array in the third row never appear.
    const struct {
        const char *name;
        int status;
        QByteArray body;
        E expected;
    } rows[] = {
        { "a key in the message", 401, R"({"error": {"message": "bad key sk-SECRET1abcdefghij"}})",
            E::httpError(401, QStringLiteral("bad key [REDACTED_KEY]")) },
        { "an object under the key", 500, R"({"apiKey": {"k": "SECRET-2"}})",
            E::httpError(500, QStringLiteral(R"({"apiKey":"[REDACTED]"})")) },
        { "an array beside a code", 400, R"({"code": "bad", "tokens": 3, "secret": ["SECRET-3"]})",
            E::httpError(400, QStringLiteral("bad")) },
        { "text after a password", 500, R"({"password": "SECRET-4"} trailing)",
            E::httpError(500, QStringLiteral(R"({"password": "[REDACTED]"} trailing)")) },
        { "credits detail with a token", 402, R"({"message": "token=SECRET-5 is empty"})",
            E::insufficientCredits(QStringLiteral("token=[REDACTED] is empty")) },
        { "budget detail with a bearer", 402,
            R"({"error": "app_budget_exceeded", "app": "ZunoCam", "message": "Bearer SECRET-6abcdefgh"})",
            E::appBudgetExceeded(QStringLiteral("ZunoCam"), QStringLiteral("Bearer [REDACTED]")) },
        { "a message repeating the access token", 400,
            R"({"error": {"message": "the token SECRET-7 was refused"}, "access_token": "SECRET-7"})",
            E::httpError(400, QStringLiteral("the token [REDACTED] was refused")) },
        { "a code repeating the refresh token", 401,
            R"({"code": "refresh SECRET-8 revoked", "refresh_token": "SECRET-8"})",
            E::httpError(401, QStringLiteral("refresh [REDACTED] revoked")) },
        { "credits detail repeating a key", 402,
            R"({"message": "key SECRET-9 has no credits", "api_key": "SECRET-9"})",
            E::insufficientCredits(QStringLiteral("key [REDACTED] has no credits")) },
        { "an escaped name before trailing text", 400,
            R"({"error":"invalid_request","access\u005ftoken":"SECRET-10"} trailing text)",
            E::httpError(400,
                QStringLiteral(
                    R"({"error":"invalid_request","access\u005ftoken":"[REDACTED]"} trailing text)")) },
    };
    // Each row is parsed on its own, with no gateway involved.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // parseHTTPError is static: it takes the status and raw body and returns the error without
        // throwing it.
        const E error = ZunoAIClient::parseHTTPError(row.status, row.body);
        // Equality covers both the kind and the redacted words. what() is printed so that a
        // mismatch shows what was actually produced.
        EXPECT_EQ(error, row.expected) << error.what();
        // Only the absence of the marker is checked per language here. The exact wording is
        // already fixed by the equality above.
        for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr })
            EXPECT_FALSE(error.localizedDescription(language).contains(QStringLiteral("SECRET")))
                << error.localizedDescription(language).toStdString();
        EXPECT_FALSE(QByteArray(error.what()).contains("SECRET")) << error.what();
    }
}

// The error types that carry a peer's words pass them through the same gate whoever makes them, so a
// caller that forgets the body's gate still shows no secret.
TEST(ZunoErrorTextSecrets, ErrorsMadeWithAPeersWordsRedactThem)
{
    // Holds both a JSON password and a bearer phrase, so one input exercises both redaction paths.
    // `shown` is what either becomes once passed through the gate.
    const QString words = QStringLiteral(R"({"password": "SECRET-1"} and Bearer SECRET-2abcdefgh)");
    const QString shown = QStringLiteral(R"({"password": "[REDACTED]"} and Bearer [REDACTED])");
    // The errors are built straight from the factories, not from a parsed body, so each factory
    // has to apply the redaction itself. The HTTP kinds add their "HTTP <status>: " prefix in
    // front of the redacted words.
    const struct {
        const char *name;
        QString text;
        QString expected;
    } rows[] = {
        { "credits server error", ZunoCreditsError::serverError(400, words).description(ZunoLanguage::en),
            QStringLiteral("HTTP 400: ") + shown },
        { "credits sign-in failure", ZunoCreditsError::signInFailed(words).description(ZunoLanguage::tr),
            shown },
        { "AI HTTP error", ZunoAIClientError::httpError(500, words).localizedDescription(ZunoLanguage::en),
            QStringLiteral("HTTP 500: ") + shown },
        { "AI stream error", ZunoAIClientError::streamError(words).localizedDescription(ZunoLanguage::en),
            shown },
        { "AI credits detail", ZunoAIClientError::insufficientCredits(words).detail().value_or(QString()),
            shown },
        { "feedback rejection", ZunoFeedbackError::serverRejected(words).description(ZunoLanguage::en),
            shown },
    };
    // Each row is compared with its expected text, with the row's name attached to any failure.
    for (const auto &row : rows)
        EXPECT_EQ(row.text, row.expected) << row.name;
}

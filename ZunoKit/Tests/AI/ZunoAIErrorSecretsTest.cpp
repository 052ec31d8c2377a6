#include "ZunoAIClientTestSupport.h"

namespace {

// The key the client sends: a server may repeat it.
const QString kKey = QStringLiteral("held-key-SECRET-77");

class ZunoAIErrorSecretsTest : public ZunoAIClientTestBase {
protected:
    ZunoAIConfig openAI() const { return config(ZunoAIProvider::openAI); }
};

void expectShownWithoutSecret(
    const std::optional<ZunoAIClientError> &error, const ZunoAIClientError &expected)
{
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, expected) << error->what();
    for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr })
        EXPECT_FALSE(error->localizedDescription(language).contains(QStringLiteral("SECRET")))
            << error->localizedDescription(language).toStdString();
    EXPECT_FALSE(QByteArray(error->what()).contains("SECRET")) << error->what();
}

} // namespace

// A chat refused by the loopback server, asked whole and as a stream, shows the server's words with no
// token of the body (however its name is written, and where its message says it again) and not the key
// the request carried.
TEST_F(ZunoAIErrorSecretsTest, ARefusedChatShowsNoSecret)
{
    using E = ZunoAIClientError;
    const struct {
        const char *name;
        int status;
        QByteArray body;
        E expected;
    } rows[] = {
        { "a message repeating the access token", 400,
            R"({"error":{"message":"the token SECRET-1 was refused"},"access_token":"SECRET-1"})",
            E::httpError(400, QStringLiteral("the token [REDACTED] was refused")) },
        { "a message repeating the refresh token", 400,
            R"({"message":"the token SECRET-2 was refused","refresh_token":"SECRET-2"})",
            E::httpError(400, QStringLiteral("the token [REDACTED] was refused")) },
        { "an escaped name before trailing text", 400,
            R"({"error":"invalid_request","access\u005ftoken":"SECRET-3"} trailing text)",
            E::httpError(400,
                QStringLiteral(
                    R"({"error":"invalid_request","access\u005ftoken":"[REDACTED]"} trailing text)")) },
        { "a message repeating the key sent", 401,
            R"({"error":{"message":"key held-key-SECRET-77 is not valid"}})",
            E::httpError(401, QStringLiteral("key [REDACTED] is not valid")) },
        { "a body that is only the key sent", 403, "held-key-SECRET-77",
            E::httpError(403, QStringLiteral("[REDACTED]")) },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        server.route("POST", "/v1/chat", Reply::text(row.status, row.body));
        expectShownWithoutSecret(
            clientFailure([&] { client.complete("s", "u", openAI(), kKey); }), row.expected);
        const auto stream = client.completeStreaming("s", "u", openAI(), kKey);
        expectShownWithoutSecret(errorOf<E>(drain(*stream).error), row.expected);
    }
}

// An error event in the middle of a stream, with an HTTP status of its own or without, shows no secret
// of the event nor the key the request carried.
TEST_F(ZunoAIErrorSecretsTest, AnErrorEventShowsNoSecret)
{
    using E = ZunoAIClientError;
    const struct {
        const char *name;
        QByteArray event;
        E expected;
    } rows[] = {
        { "a message repeating the access token",
            R"(data: {"error":{"message":"the token SECRET-4 was refused"},"access_token":"SECRET-4"})",
            E::streamError(QStringLiteral("the token [REDACTED] was refused")) },
        { "a status and a message repeating the refresh token",
            R"(data: {"error":{"message":"refresh SECRET-5 revoked","code":400},"refresh_token":"SECRET-5"})",
            E::httpError(400, QStringLiteral("refresh [REDACTED] revoked")) },
        { "a message repeating the key sent",
            R"(data: {"error":{"message":"key held-key-SECRET-77 expired"}})",
            E::streamError(QStringLiteral("key [REDACTED] expired")) },
        { "a token under an escaped name", R"(data: {"error":{"code":"bad"},"access\u005ftoken":"SECRET-6"})",
            E::streamError(QStringLiteral("bad")) },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        server.route(
            "POST", "/v1/chat", Reply::chunkedBody({ event("par"), row.event + "\n\n", event("never") }));
        const auto stream = client.completeStreaming("s", "u", openAI(), kKey);
        const Drained drained = drain(*stream);
        EXPECT_EQ(drained.pieces, std::vector<QString> { QStringLiteral("par") });
        expectShownWithoutSecret(errorOf<E>(drained.error), row.expected);
    }
}

/*
 * Tests ZunoAIClient against a fake HTTP server, using the server, client, manager, config, drain,
 * clientFailure, errorOf and balances helpers from the shared test support. Each test routes a
 * canned reply, calls either complete (which throws) or completeStreaming (whose failure arrives
 * as the drained stream's error), then checks what was sent or returned. The tests cover the
 * headers and body sent per provider, that endpoint and key failures send no request, how a whole
 * answer is pulled out of several reply shapes, and how refused JSON is worded. They also cover
 * the static parseHTTPError and extractBillingBalance helpers, and delivery of a credits balance
 * to the account manager.
 */
#include "ZunoAIClientTestSupport.h"

#include "ZunoHttpError.h"
#include "ZunoJsonRefusalCases.h"

#include <QLocale>

#include <clocale>
#include <string>

using Json = nlohmann::json;

namespace {

// The smallest chat-completions reply; its answer is "hi".
const QByteArray kAnswer = R"({"choices":[{"message":{"content":"hi"}}]})";

std::vector<QByteArray> headerNames(const ZunoFakeHttpServer::Request &request)
{
    std::vector<QByteArray> names;
    for (const auto &field : request.headers) {
        const QByteArray name = field.first.toLower();
        // The transport's own.
        const bool transport = name == "host" || name == "content-length" || name == "accept-encoding"
            || (name == "accept" && field.second == "*/*");
        if (!transport)
            names.push_back(field.first);
    }
    return names;
}

class ZunoAIClientTest : public ZunoAIClientTestBase { };

} // namespace

TEST_F(ZunoAIClientTest, RequestHeadersAndBodyPerProvider)
{
    manager->saveToken(QStringLiteral("saved-token"));
    server.route("POST", "/v1/chat", Reply::text(200, kAnswer));
    // Ends as either dialect ends: Ollama skips the events and stops at "done", the others at "[DONE]".
    server.route("POST", "/v1/stream", Reply::closeDelimitedBody({ event("x"), "{\"done\":true}\n", kDone }));
    // The value every credits request must carry in the app header.
    const QByteArray app = ZunoCreditsAccountManager::currentAppHeader().toUtf8();
    struct Case {
        const char *name;
        ZunoAIProvider provider;
        std::optional<QString> key;
        bool stream;
        std::vector<QByteArray> headers;
        std::optional<QByteArray> authorization;
        // An empty streamKey means the body must have no "stream" key; otherwise it must equal the
        // given value. Ollama sends stream false explicitly, while the other providers omit the
        // key when not streaming.
        std::optional<bool> streamKey;
    };
    // The key is ignored for Ollama and trimmed into "Bearer ..." for the others. A blank key to a
    // loopback OpenAI endpoint is still sent, just without Authorization. Credits fall back to the
    // saved token, and an explicit key beats it. The header vectors are compared in order.
    const Case cases[] = {
        { "ollama, key ignored", ZunoAIProvider::ollamaLocal, QStringLiteral("k"), false, { "Content-Type" },
            std::nullopt, false },
        { "ollama streaming", ZunoAIProvider::ollamaLocal, QStringLiteral("k"), true, { "Content-Type" },
            std::nullopt, true },
        { "openAI, key trimmed", ZunoAIProvider::openAI, QStringLiteral("  sk-1 \n"), false,
            { "Content-Type", "Authorization" }, "Bearer sk-1", std::nullopt },
        { "openAI streaming", ZunoAIProvider::openAI, QStringLiteral("sk-1"), true,
            { "Content-Type", "Accept", "Authorization" }, "Bearer sk-1", true },
        { "openAI on loopback without a key", ZunoAIProvider::openAI, QStringLiteral("  "), false,
            { "Content-Type" }, std::nullopt, std::nullopt },
        { "credits with the saved token", ZunoAIProvider::quarnwellCredits, std::nullopt, false,
            { "Content-Type", "Authorization", "X-Tindrel-App" }, "Bearer saved-token", std::nullopt },
        { "credits streaming, explicit key", ZunoAIProvider::quarnwellCredits, QStringLiteral(" own "), true,
            { "Content-Type", "Accept", "Authorization", "X-Tindrel-App" }, "Bearer own", true },
    };
    for (const Case &c : cases) {
        // Each case must add exactly one request, so the client neither retries nor sends anything
        // extra.
        const std::size_t before = server.requests().size();
        if (c.stream) {
            auto stream = client.completeStreaming(
                QStringLiteral("sys"), QStringLiteral("usr \n"), config(c.provider, "/v1/stream"), c.key);
            const auto drained = drain(*stream);
            EXPECT_FALSE(drained.error) << c.name;
        } else {
            // The user text "usr \n" is expected unchanged in the body, so trimming applies to
            // keys and answers, not to messages.
            EXPECT_EQ(
                client.complete(QStringLiteral("sys"), QStringLiteral("usr \n"), config(c.provider), c.key),
                "hi")
                << c.name;
        }
        ASSERT_EQ(server.requests().size(), before + 1) << c.name;
        const auto request = server.requests().back();
        EXPECT_EQ(request.method, "POST") << c.name;
        EXPECT_EQ(headerNames(request), c.headers) << c.name;
        EXPECT_EQ(request.header("Authorization"), c.authorization) << c.name;
        EXPECT_EQ(request.header("Content-Type"), "application/json") << c.name;
        if (c.provider == ZunoAIProvider::quarnwellCredits) {
            EXPECT_EQ(request.header("X-Tindrel-App"), app) << c.name;
        }
        if (c.stream && c.provider != ZunoAIProvider::ollamaLocal) {
            EXPECT_EQ(request.header("Accept"), "text/event-stream") << c.name;
        }
        const Json body = Json::parse(request.body.toStdString());
        EXPECT_EQ(body["model"], "test-model") << c.name;
        EXPECT_EQ(body["messages"],
            Json::parse(R"([{"role":"system","content":"sys"},{"role":"user","content":"usr \n"}])"))
            << c.name;
        if (c.streamKey)
            EXPECT_EQ(body.value("stream", Json()), *c.streamKey) << c.name;
        else
            EXPECT_FALSE(body.contains("stream")) << c.name;
    }
}

// Each failing config is tried through both APIs: complete throws the error, and the stream
// reports the same error once drained.
TEST_F(ZunoAIClientTest, EndpointAndKeyFailuresSendNothing)
{
    // A second server on another port of the same host, used to show where the saved token may and
    // may not go.
    ZunoFakeHttpServer foreign;
    foreign.route("POST", "/v1/chat", Reply::text(200, kAnswer));
    const QString foreignURL = QString::fromLatin1(foreign.url("/v1/chat"));
    struct Case {
        const char *name;
        ZunoAIConfig config;
        std::optional<QString> key;
        ZunoAIClientError expected;
    };
    // "not a URL" lacks a key too but expects invalidEndpoint, so the endpoint is checked before
    // the key. An empty endpoint and an ftp scheme are refused as well. A blank key fails here
    // because the host is not loopback.
    const Case cases[] = {
        { "openAI with a blank key",
            ZunoAIConfig(ZunoAIProvider::openAI, QStringLiteral("https://api.example.invalid/v1")),
            QStringLiteral(" \t"), ZunoAIClientError::missingAPIKey() },
        { "credits without a saved token", config(ZunoAIProvider::quarnwellCredits), std::nullopt,
            ZunoAIClientError::missingAPIKey() },
        { "not a URL, key missing too",
            ZunoAIConfig(ZunoAIProvider::quarnwellCredits, QStringLiteral("not a url")), std::nullopt,
            ZunoAIClientError::invalidEndpoint() },
        { "empty endpoint", ZunoAIConfig(ZunoAIProvider::ollamaLocal, QString()), std::nullopt,
            ZunoAIClientError::invalidEndpoint() },
        { "ftp endpoint", ZunoAIConfig(ZunoAIProvider::openAI, QStringLiteral("ftp://127.0.0.1/x")),
            QStringLiteral("k"), ZunoAIClientError::invalidEndpoint() },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(clientFailure([&] { client.complete("s", "u", c.config, c.key); }), c.expected) << c.name;
        auto stream = client.completeStreaming("s", "u", c.config, c.key);
        EXPECT_EQ(errorOf<ZunoAIClientError>(drain(*stream).error), c.expected) << c.name;
    }

    // The saved token belongs to the manager's gateway: another port of the same host never sees it.
    manager->saveToken(QStringLiteral("saved-token"));
    const ZunoAIConfig elsewhere(ZunoAIProvider::quarnwellCredits, foreignURL);
    EXPECT_EQ(
        clientFailure([&] { client.complete("s", "u", elsewhere); }), ZunoAIClientError::missingAPIKey());
    auto stream = client.completeStreaming("s", "u", elsewhere);
    EXPECT_EQ(errorOf<ZunoAIClientError>(drain(*stream).error), ZunoAIClientError::missingAPIKey());
    // Neither server saw a request, including the credits case in the loop that pointed at the
    // main server.
    EXPECT_TRUE(foreign.requests().empty());
    EXPECT_TRUE(server.requests().empty());
    // A key given explicitly goes where the caller sends it.
    EXPECT_EQ(client.complete("s", "u", elsewhere, QStringLiteral("own")), "hi");
    ASSERT_EQ(foreign.requests().size(), 1u);
    EXPECT_EQ(foreign.requests()[0].header("Authorization"), "Bearer own");
}

// Reply shapes tried in turn: choices[0].message.content as a string or as parts, then a top-level
// message.content, then "response". Content parts without text are skipped and the rest joined
// with a newline. Whitespace-only content gives an empty answer rather than an error.
TEST_F(ZunoAIClientTest, WholeAnswers)
{
    struct Case {
        QByteArray body;
        std::optional<QString> answer; // none: emptyResponse
    };
    const Case cases[] = {
        { R"({"choices":[{"message":{"content":"  padded \n"}}]})", QStringLiteral("padded") },
        { R"({"choices":[{"message":{"content":[{"text":" one"},{"type":"image"},{"text":"two "}]}}]})",
            QStringLiteral("one\ntwo") },
        { R"({"choices":[{"message":{"content":[]}}],"message":{"content":"fallback"}})",
            QStringLiteral("fallback") },
        { R"({"message":{"role":"assistant","content":"ollama chat"}})", QStringLiteral("ollama chat") },
        { R"({"response":"generate"})", QStringLiteral("generate") },
        { R"({"choices":[{"message":{"content":"   "}}]})", QString() },
        { R"({"choices":[]})", std::nullopt },
        { R"({"choices":[{"message":{"content":7}}]})", std::nullopt },
        { R"(["choices"])", std::nullopt },
        { "", std::nullopt },
        { " \r\n", std::nullopt },
    };
    // The route is replaced on every pass, so each case gets only its own body.
    for (const Case &c : cases) {
        server.route("POST", "/v1/chat", Reply::text(200, c.body));
        if (c.answer) {
            EXPECT_EQ(client.complete("s", "u", config(ZunoAIProvider::ollamaLocal)), *c.answer)
                << c.body.data();
        } else {
            EXPECT_EQ(clientFailure([&] { client.complete("s", "u", config(ZunoAIProvider::ollamaLocal)); }),
                ZunoAIClientError::emptyResponse())
                << c.body.data();
        }
    }
    // Failures: a status outside 2xx, and an answer that is not HTTP.
    server.route("POST", "/v1/chat", Reply::text(503, R"({"error":{"message":"busy"}})"));
    // A 503 with a JSON error becomes httpError carrying the inner message, as parseHTTPError
    // extracts it.
    EXPECT_EQ(clientFailure([&] { client.complete("s", "u", config(ZunoAIProvider::ollamaLocal)); }),
        ZunoAIClientError::httpError(503, QStringLiteral("busy")));
    // A reply that is not HTTP surfaces as emptyResponse rather than as a transport error.
    server.route("POST", "/v1/chat", Reply::rawBytes("garbage\r\n\r\n"));
    EXPECT_EQ(clientFailure([&] { client.complete("s", "u", config(ZunoAIProvider::ollamaLocal)); }),
        ZunoAIClientError::emptyResponse());
}

TEST_F(ZunoAIClientTest, ARefusedAnswerIsToldInTheReadersWords)
{
    // 4 × 1024 × 1024 = 4194304 bytes. The expected words match only if the client's cap for a
    // whole answer is this same size.
    constexpr qsizetype kCap = 4 * 1024 * 1024;
    const std::string answer = R"({"choices":[{"message":{"content":"hi"}}]})";
    const std::string piece = R"({"choices":[{"delta":{"content":"b"}}]})";
    for (const ZunoJsonRefusalCase &cause : zunoJsonRefusalCases()) {
        SCOPED_TRACE(cause.name);
        const QString words = QStringLiteral("The provider's reply could not be read: the JSON %1.")
                                  .arg(cause.words(kCap).c_str());
        server.route(
            "POST", "/v1/chat", Reply::text(200, QByteArray::fromStdString(cause.spoil(answer, kCap))));
        // clientFailure gives no error when the call succeeds; it then compares as an empty
        // QString and fails the expectation.
        const auto whole = clientFailure([&] { client.complete("s", "u", config(ZunoAIProvider::openAI)); });
        EXPECT_EQ(whole ? whole->localizedDescription(ZunoLanguage::en) : QString(), words);

        // An event of a stream: the pieces before it stay, and the stream ends in the same words. A line
        // of a stream has a cap of its own.
        if (std::string(cause.name) == "too large")
            continue;
        server.route("POST", "/v1/chat",
            Reply::closeDelimitedBody({ event("a"),
                QByteArray::fromStdString("data: " + cause.spoil(piece, kCap) + "\n\n"), kDone }));
        auto stream = client.completeStreaming(
            QStringLiteral("s"), QStringLiteral("u"), config(ZunoAIProvider::openAI), QStringLiteral("k"));
        const Drained drained = drain(*stream);
        // Only "a" arrives: the piece before the refused event is kept, and the closing kDone is
        // never reached.
        EXPECT_EQ(drained.pieces, std::vector<QString> { QStringLiteral("a") });
        const auto event = errorOf<ZunoAIClientError>(drained.error);
        EXPECT_EQ(event ? event->localizedDescription(ZunoLanguage::en) : QString(), words);
    }
}

// parseHTTPError cases. On 402, a budget code (nested, top-level or even in plain text) wins over
// plain insufficient credits, and an empty 402 is insufficient credits. A top-level message beats
// a nested one, and an empty message falls back to the code. Invalid UTF-8 and HTML pages give no
// message.
TEST(ZunoAIClientErrors, ParseHTTPError)
{
    using E = ZunoAIClientError;
    // 150 + 200 = 350 characters, each one UTF-16 unit; only the first 300 are expected.
    const QString longMessage = QString(150, u'x') + QString(200, u'é');
    QString combining; // 301 user-perceived characters of two code units each
    // 301 pairs make 602 code units, and the expected cut is left(600): 300 whole pairs. The limit
    // therefore counts perceived characters, and the last kept pair stays whole.
    for (int i = 0; i < 301; ++i)
        combining += QStringLiteral("e\u0301");
    struct Case {
        int status;
        QByteArray body;
        E expected;
    };
    const Case cases[] = {
        { 402, R"({"error":{"code":"APP_BUDGET_EXCEEDED","message":"cap hit","app":"ZunoCam"}})",
            E::appBudgetExceeded(QStringLiteral("ZunoCam"), QStringLiteral("cap hit")) },
        { 402, R"({"error":"app_budget_exceeded","message":"daily","app":"Cam"})",
            E::appBudgetExceeded(QStringLiteral("Cam"), QStringLiteral("daily")) },
        { 402, "spending cap: app_budget_exceeded", E::appBudgetExceeded(std::nullopt, std::nullopt) },
        { 402, R"({"error":{"type":"insufficient_credits","message":"top up"}})",
            E::insufficientCredits(QStringLiteral("top up")) },
        { 402, "", E::insufficientCredits(std::nullopt) },
        { 500, "", E::httpError(500, QString()) },
        { 500, "  plain failure \n", E::httpError(500, QStringLiteral("plain failure")) },
        { 429, R"({"error":{"code":"rate_limited"}})", E::httpError(429, QStringLiteral("rate_limited")) },
        { 400, R"({"code":"bad","message":""})", E::httpError(400, QStringLiteral("bad")) },
        { 400, R"({"message":"top","error":{"message":"inner"}})", E::httpError(400, QStringLiteral("top")) },
        { 502, longMessage.toUtf8().prepend(R"({"message":")").append(R"("})"),
            E::httpError(502, longMessage.left(300)) },
        { 502, combining.toUtf8(), E::httpError(502, combining.left(600)) },
        { 500, QByteArray("\xff\xfe bad"), E::httpError(500, QString()) },
        // A proxy's or gateway's web page says nothing its status does not.
        { 502, "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head></html>",
            E::httpError(502, QString()) },
        { 503, "  <HTML><BODY>Service Unavailable</BODY></HTML>", E::httpError(503, QString()) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZunoAIClient::parseHTTPError(c.status, c.body), c.expected) << c.body.left(80).data();
}

// Body fields beat headers, and headers fill only what the body lacks, with header names matched
// regardless of case. available_usd beats available_micros, which is divided by a million (2500000
// gives 2.5). "inf", "nan", true and a comma decimal are refused, while "1e3" gives 1000.
TEST(ZunoAIClientErrors, BillingBalanceReading)
{
    ZunoHttpHeaders headers;
    headers.add("x-tindrel-available-usd", " 4.5 ");
    headers.add("X-Tindrel-Credits-Available", "450");
    ZunoHttpHeaders badHeaders;
    badHeaders.add("X-Tindrel-Available-Usd", "12,5");
    badHeaders.add("X-Tindrel-Credits-Available", "nan");
    using Balance = ZunoAIClient::BillingBalance;
    struct Case {
        const char *body;
        const ZunoHttpHeaders *headers;
        Balance expected;
    };
    const Case cases[] = {
        { R"({"quarnwell_billing":{"available_micros":2500000}})", nullptr, { 2.5, std::nullopt } },
        { R"({"quarnwell_billing":{"available_usd":" 12.5 ","available_micros":1,"credits_available":"7"}})",
            nullptr, { 12.5, 7.0 } },
        { R"({"quarnwell_billing":{"available_usd":"inf","credits_available":true}})", nullptr, {} },
        { R"({"quarnwell_billing":{"available_usd":"12,5","credits_available":"1e3"}})", nullptr,
            { std::nullopt, 1000.0 } },
        { R"({"quarnwell_billing":{"credits_available":9}})", &headers, { 4.5, 9.0 } },
        { R"({"quarnwell_billing":"1"})", &headers, { 4.5, 450.0 } },
        { "null", &headers, { 4.5, 450.0 } },
        { "null", &badHeaders, {} },
    };
    const auto check = [&] {
        for (const Case &c : cases) {
            const Json object = Json::parse(c.body);
            // A JSON null stands for having no body, so nullptr is passed instead.
            EXPECT_EQ(ZunoAIClient::extractBillingBalance(c.headers, object.is_null() ? nullptr : &object),
                c.expected)
                << c.body;
        }
    };
    check();
    // Decimal points are read the same under a locale that writes a comma.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const QLocale previousDefault;
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8"))
        GTEST_SKIP() << "tr_TR.UTF-8 is not installed";
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    check();
    std::setlocale(LC_ALL, previous.c_str());
    QLocale::setDefault(previousDefault);
}

// The balance arrives even though the answer itself fails as empty. The header gives 0.88 dollars
// and the body gives 88 credits, and they are merged into one delivery.
TEST_F(ZunoAIClientTest, CreditsAnswerDeliversItsBalanceOnceEvenWhenEmpty)
{
    manager->saveToken(QStringLiteral("saved-token"));
    server.route("POST", "/v1/chat",
        Reply::text(200, R"({"choices":[],"quarnwell_billing":{"credits_available":"88"}})")
            .withHeader("X-Tindrel-Available-Usd", "0.88"));
    EXPECT_EQ(clientFailure([&] { client.complete("s", "u", config(ZunoAIProvider::quarnwellCredits)); }),
        ZunoAIClientError::emptyResponse());
    ASSERT_EQ(balances().size(), 1u);
    EXPECT_EQ(balances()[0], (Balance { 0.88, 88.0 }));

    // No balance at all, and other providers' balances: nothing is delivered.
    server.route("POST", "/v1/chat", Reply::text(200, kAnswer));
    EXPECT_EQ(client.complete("s", "u", config(ZunoAIProvider::quarnwellCredits)), "hi");
    server.route("POST", "/v1/chat",
        Reply::text(200, R"({"response":"x","quarnwell_billing":{"credits_available":1}})"));
    // The reply carries a billing field, but it is not delivered because the provider is openAI;
    // the count stays at the single earlier delivery.
    EXPECT_EQ(client.complete("s", "u", config(ZunoAIProvider::openAI), QStringLiteral("k")), "x");
    EXPECT_EQ(balances().size(), 1u);
}

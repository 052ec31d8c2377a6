/*
 * Tests a single chat turn of the agent engine against a fake HTTP server. The tests cover which
 * failures happen before any request, the headers and JSON body each provider gets, the one retry
 * without tools when Ollama refuses them, hiding the sent key in error text, which reply shapes
 * give an answer, native tool-call parsing, and delivery of the credits balance. Each test scripts
 * replies, drives a turn and inspects the recorded requests. Requests pile up within a test, so
 * later counts include earlier turns.
 */
#include "ZunoAgentTestSupport.h"

#include "ZunoHttpError.h"

namespace {

// Adds no members of its own; it only gives these tests their own suite name.
class ZunoAgentChatTurnTest : public ZunoAgentTestBase { };

} // namespace

TEST_F(ZunoAgentChatTurnTest, CredentialsAndRequestShape)
{
    // This token is what the credits case below must send as "Bearer saved-token".
    manager->saveToken(QStringLiteral("saved-token"));
    scriptJson({ reply("hi") });
    // A second server on another port, so the credits config below reaches the same host but not
    // the manager's gateway.
    ZunoFakeHttpServer foreign;
    const ZunoAIConfig elsewhere(
        ZunoAIProvider::quarnwellCredits, QString::fromLatin1(foreign.url("/v1/chat")), QStringLiteral("m"));
    // An empty endpoint fails as invalidEndpoint before a key is even looked at.
    const ZunoAIConfig empty(ZunoAIProvider::openAI, QString(), QStringLiteral("m"));
    // A non-loopback host, so a key that trims to nothing fails as missingAPIKey, unlike the
    // loopback openAI case below that runs without one.
    const ZunoAIConfig remote(
        ZunoAIProvider::openAI, QStringLiteral("https://api.example.invalid/v1"), QStringLiteral("m"));

    // Failures before any request.
    EXPECT_EQ(failureOf<ZunoAIClientError>([&] { run("go", 8, std::nullopt, &empty); }),
        ZunoAIClientError::invalidEndpoint());
    EXPECT_EQ(failureOf<ZunoAIClientError>([&] { run("go", 8, QStringLiteral("  "), &remote); }),
        ZunoAIClientError::missingAPIKey());
    // The saved token belongs to the manager's gateway, not to another port of the same host.
    EXPECT_EQ(failureOf<ZunoAIClientError>([&] { run("go", 8, std::nullopt, &elsewhere); }),
        ZunoAIClientError::missingAPIKey());
    // None of the three failures reached either server.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(foreign.requests().empty());

    struct Case {
        const char *name;
        ZunoAIProvider provider;
        std::optional<QString> key;
        std::optional<QByteArray> authorization;
        bool toolChoice;
    };
    // Ollama sends no Authorization even when given a key, and no tool_choice; the key " sk \n" is
    // trimmed to "Bearer sk"; only the credits provider carries the app header.
    const Case cases[] = {
        { "ollama with a key", ZunoAIProvider::ollamaLocal, QStringLiteral("k"), std::nullopt, false },
        { "openAI on loopback without a key", ZunoAIProvider::openAI, std::nullopt, std::nullopt, true },
        { "openAI, trimmed key", ZunoAIProvider::openAI, QStringLiteral(" sk \n"), "Bearer sk", true },
        { "credits with the saved token", ZunoAIProvider::quarnwellCredits, std::nullopt,
            "Bearer saved-token", true },
    };
    const QByteArray app = ZunoCreditsAccountManager::currentAppHeader().toUtf8();
    for (const Case &c : cases) {
        const ZunoAIConfig configuration = config(c.provider);
        EXPECT_EQ(run("go", 8, c.key, &configuration), "hi") << c.name;
        // The server keeps every request, so back() is the one this case just made.
        const auto request = server.requests().back();
        EXPECT_EQ(request.header("Authorization"), c.authorization) << c.name;
        EXPECT_EQ(request.header("Content-Type"), "application/json") << c.name;
        EXPECT_EQ(request.header("X-Tindrel-App"),
            c.provider == ZunoAIProvider::quarnwellCredits ? std::optional(app) : std::nullopt)
            << c.name;
        const Json sent = Json::parse(request.body.toStdString());
        EXPECT_EQ(sent["model"], "m") << c.name;
        EXPECT_EQ(sent["stream"], false) << c.name;
        // The fixture's three tools are sent; the first shows the wire shape, with an empty
        // parameters object.
        EXPECT_EQ(sent["tools"].size(), 3u) << c.name;
        EXPECT_EQ(sent["tools"][0], Json::parse(R"({"type":"function","function":{"name":"add",
            "description":"Adds a and b.","parameters":{}}})"))
            << c.name;
        EXPECT_EQ(sent.contains("tool_choice"), c.toolChoice) << c.name;
        if (c.toolChoice) {
            EXPECT_EQ(sent["tool_choice"], "auto") << c.name;
        }
    }

    // An empty tool list sends neither key.
    engine.runAgentLoop("s", {}, "u", {}, config(), QStringLiteral("k"), 3, {}, {});
    // size() - 1 picks the request of this last turn.
    EXPECT_FALSE(body(server.requests().size() - 1).contains("tools"));
    EXPECT_FALSE(body(server.requests().size() - 1).contains("tool_choice"));
}

TEST_F(ZunoAgentChatTurnTest, OllamaRefusingToolsIsAskedOnceMoreWithoutThem)
{
    // A 400 whose text says the model does not support tools is what makes Ollama try again.
    const Reply refusal = Reply::text(400, R"({"error":"model does not support Tools"})");
    script({ refusal, Reply::text(200, R"({"message":{"role":"assistant","content":"plain"}})") });
    const ZunoAIConfig ollama = config(ZunoAIProvider::ollamaLocal);
    // The answer comes from the second request, which left the tools out.
    EXPECT_EQ(run("go", 8, std::nullopt, &ollama), "plain");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(body(0).contains("tools"));
    EXPECT_FALSE(body(1).contains("tools"));

    // Not retried for other providers, nor a second time.
    script({ refusal });
    // The default run() is not Ollama, so the refusal is returned as is after one request: the
    // count goes from 2 to 3.
    EXPECT_EQ(failureOf<ZunoAIClientError>([&] { run(); }),
        ZunoAIClientError::httpError(400, QStringLiteral("model does not support Tools")));
    EXPECT_EQ(server.requests().size(), 3u);
    // Ollama adds two requests, 3 to 5: the tool-less retry happens once and its failure is
    // returned, with no third attempt.
    EXPECT_TRUE(failureOf<ZunoAIClientError>([&] { run("go", 8, std::nullopt, &ollama); }));
    EXPECT_EQ(server.requests().size(), 5u);
}

// A refusal may repeat the key the turn sent, which no rule of the redactor knows for a secret.
TEST_F(ZunoAgentChatTurnTest, ARefusalHidesTheKeyItWasSent)
{
    // The provider echoes the exact key the turn sent, and the expected error replaces it with
    // [REDACTED].
    script({ Reply::text(401, R"({"error":{"message":"Incorrect API key provided: Zq9agentKey12"}})") });
    EXPECT_EQ(failureOf<ZunoAIClientError>([&] { run("go", 8, QStringLiteral("Zq9agentKey12")); }),
        ZunoAIClientError::httpError(401, QStringLiteral("Incorrect API key provided: [REDACTED]")));
}

TEST_F(ZunoAgentChatTurnTest, ReplyShapes)
{
    struct Case {
        const char *body;
        std::optional<QString> answer; // none: emptyResponse
    };
    // Text parts of an array content are joined by newlines and parts without text are skipped;
    // Ollama content is trimmed; a parts array under message gives "Done." rather than its text;
    // empty choices, an empty object, a top-level array or blank text all give emptyResponse.
    const Case cases[] = {
        { R"({"choices":[{"message":{"content":[{"type":"text","text":"a"},{"type":"image"},{"text":"b"}]}}]})",
            "a\nb" },
        { R"({"message":{"content":"  ollama \n"}})", "ollama" },
        { R"({"message":{"content":[{"text":"parts are not read here"}]}})", "Done." },
        { R"({"response":"generated"})", "generated" },
        { R"({"choices":[]})", std::nullopt },
        { R"({})", std::nullopt },
        { R"([{"response":"x"}])", std::nullopt },
        { " \n", std::nullopt },
    };
    for (const Case &c : cases) {
        script({ Reply::text(200, c.body) });
        if (c.answer)
            EXPECT_EQ(run(), *c.answer) << c.body;
        else
            EXPECT_EQ(failureOf<ZunoAIClientError>([&] { run(); }), ZunoAIClientError::emptyResponse())
                << c.body;
    }
    // Text that is not JSON is no empty answer: the reader says why it was not read.
    script({ Reply::text(200, "not json") });
    // Unlike the cases above, non-JSON text gets its own error whose description says why, in each
    // language.
    const auto unread = failureOf<ZunoAIClientError>([&] { run(); });
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->localizedDescription(ZunoLanguage::en),
        "The provider's reply could not be read: the JSON is not one well-formed JSON value.");
    EXPECT_EQ(unread->localizedDescription(ZunoLanguage::tr),
        QStringLiteral("Sağlayıcının yanıtı okunamadı: JSON tek ve düzgün biçimli bir değer değil."));
    // Raw bytes sent in place of a status and body end in emptyResponse, not the unreadable-JSON
    // error.
    script({ Reply::rawBytes("garbage\r\n\r\n") });
    EXPECT_EQ(failureOf<ZunoAIClientError>([&] { run(); }), ZunoAIClientError::emptyResponse());
}

TEST_F(ZunoAgentChatTurnTest, NativeToolCalls)
{
    // Eight calls: an object id, a null id, arguments as an object, unparsable argument text, no
    // function, a non-string name, an empty id and a repeated id.
    const Json message = { { "content", nullptr },
        { "tool_calls",
            { call("c1", "add", { { "a", 2 }, { "b", 3 } }), call(nullptr, "clock"),
                { { "id", "c2" },
                    { "function", { { "name", "search" }, { "arguments", { { "q", "x" } } } } } },
                { { "id", "c3" }, { "function", { { "name", "broken" }, { "arguments", "{broken" } } } },
                { { "id", "c4" }, { "type", "function" } },
                { { "id", "c5" }, { "function", { { "name", 7 } } } }, call("", "empty"),
                call("c1", "again") } } };
    const auto parsed = ZunoAgentChatEngine::parseNativeToolCalls(message);
    EXPECT_EQ(parsed.raw, message["tool_calls"]);
    // The calls with no function (c4) and a numeric name (c5) are dropped, leaving six in input
    // order: add, clock, search, broken, empty, again.
    ASSERT_EQ(parsed.calls.size(), 6);
    EXPECT_EQ(parsed.calls[0],
        (ZunoAgentToolCall {
            "c1", "add", { { "a", AnySendableValue::number(2) }, { "b", AnySendableValue::number(3) } } }));
    EXPECT_EQ(parsed.calls[1].name, "clock");
    // The generated id is 36 characters and all upper case.
    EXPECT_EQ(parsed.calls[1].id.size(), 36);
    EXPECT_EQ(parsed.calls[1].id, parsed.calls[1].id.toUpper());
    EXPECT_EQ(
        parsed.calls[2], (ZunoAgentToolCall { "c2", "search", { { "q", AnySendableValue::string("x") } } }));
    // Arguments not read whole run nothing: the call is answered with why.
    EXPECT_EQ(parsed.calls[3], (ZunoAgentToolCall { "c3", "broken", {} }));
    // Only c3 is refused; the others ran through with no entry here.
    EXPECT_EQ(parsed.refused,
        (std::map<QString, QString> {
            { "c3", "Not run: the JSON of its arguments is not one well-formed JSON value." } }));
    // An empty or repeated id gets a fresh one, and the echoed entry carries it.
    EXPECT_EQ(parsed.calls[4].name, "empty");
    EXPECT_EQ(parsed.calls[4].id.size(), 36);
    EXPECT_EQ(parsed.calls[5].name, "again");
    EXPECT_NE(parsed.calls[5].id, "c1");
    // One echoed entry per kept call, each carrying the id actually used, fresh ones included.
    ASSERT_EQ(parsed.echoed.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(parsed.echoed[std::size_t(i)]["id"], parsed.calls[i].id.toStdString());
    // Object arguments are echoed untouched, not turned into a string.
    EXPECT_EQ(parsed.echoed[2]["function"], message["tool_calls"][2]["function"]);

    // Not an array of objects: nothing.
    EXPECT_TRUE(ZunoAgentChatEngine::parseNativeToolCalls({ { "tool_calls", { call("c1", "add"), 3 } } })
                    .raw.empty());
}

TEST_F(ZunoAgentChatTurnTest, CreditsBalanceReachesTheCallbackBeforeTheTurnReturns)
{
    manager->saveToken(QStringLiteral("saved-token"));
    const ZunoAIConfig credits = config(ZunoAIProvider::quarnwellCredits);
    // The header value becomes the first field and the quoted "12" in the body the second: {0.012,
    // 12.0}.
    script({ Reply::text(200, R"({"response":"ok","quarnwell_billing":{"credits_available":"12"}})")
                 .withHeader("X-Tindrel-Available-Usd", "0.012") });
    EXPECT_EQ(run("go", 8, std::nullopt, &credits), "ok");
    // The callback has already run once by the time run() returns.
    ASSERT_EQ(balances.size(), 1u);
    EXPECT_EQ(balances[0], (ZunoAIClient::BillingBalance { 0.012, 12.0 }));

    // No balance, or a provider other than the gateway: nothing.
    script({ Reply::text(200, R"({"response":"ok"})") });
    run("go", 8, std::nullopt, &credits);
    script({ Reply::text(200, R"({"response":"ok","quarnwell_billing":{"credits_available":1}})") });
    // The default provider is not the gateway, so even a numeric credits_available adds no
    // balance; the count stays 1.
    run();
    EXPECT_EQ(balances.size(), 1u);
}

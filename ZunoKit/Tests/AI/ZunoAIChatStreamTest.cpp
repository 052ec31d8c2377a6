/*
 * Tests ZunoAIClient's streaming completion through ZunoAIChatStream against a fake HTTP server.
 * start routes one scripted reply for POST /v1/chat and opens a stream for a provider. The tests
 * then read it piece by piece or drain it into its pieces and final error. They cover each
 * provider's line formats, end markers, chunking and gated delivery, cancellation, transport
 * failures, cut and redacted error bodies, and credit balances reported from headers and events,
 * including the shared account store's copy when no callback is given.
 */
#include "ZunoAIClientTestSupport.h"
#include "ZunoTestTime.h"

#include "ZunoCreditsAccountStore.h"
#include "ZunoFakeGateway.h"
#include "ZunoHttpError.h"
#include "ZunoHttpLineReader.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class ZunoAIChatStreamTest : public ZunoAIClientTestBase {
protected:
    // Each call routes its reply before the request goes out. `key` defaults to "key";
    // std::nullopt sends none, and the Ollama test checks that no Authorization header goes out.
    std::unique_ptr<ZunoAIChatStream> start(
        ZunoAIProvider provider, Reply reply, const std::optional<QString> &key = QStringLiteral("key"))
    {
        server.route("POST", "/v1/chat", std::move(reply));
        return client.completeStreaming(QStringLiteral("s"), QStringLiteral("u"), config(provider), key);
    }
};

// fromUtf8 keeps non-ASCII pieces such as "ş" intact.
std::vector<QString> strings(std::initializer_list<const char *> texts)
{
    std::vector<QString> list;
    for (const char *text : texts)
        list.push_back(QString::fromUtf8(text));
    return list;
}

} // namespace

TEST_F(ZunoAIChatStreamTest, ServerSentEventLines)
{
    struct Case {
        const char *name;
        std::vector<QByteArray> chunks;
        std::vector<QString> pieces;
    };
    // First case: comment, event, id and retry lines, non-JSON data and an array are skipped.
    // "data:" works with or without a space, as does a bare JSON line. [DONE] ends the stream, so
    // "after" never comes.
    const Case cases[] = {
        { "skipped lines, both data forms, a bare object, [DONE]",
            { ": keep-alive\n", "event: delta\nid: 7\nretry: 100\n",
                "data:{\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n",
                "data: {\"choices\":[{\"delta\":{\"content\":\" b \"}}]}\n\n",
                "{\"choices\":[{\"delta\":{\"content\":\"c\"}}]}\n",
                "hello there\ndata: not json\ndata: [1]\n", "data: [DONE]\n",
                "data: {\"choices\":[{\"delta\":{\"content\":\"after\"}}]}\n" },
            strings({ "a", " b ", "c" }) },
        { "empty pieces are never yielded; parts, message and text forms",
            { event(""),
                "data: {\"choices\":[{\"delta\":{\"content\":[{\"text\":\"p\"},{\"text\":\"q\"}]}}]}\n",
                "data: {\"choices\":[{\"delta\":{\"content\":[]},\"text\":\"skipped\"}]}\n",
                "data: {\"choices\":[{\"message\":{\"content\":\"m\"}}]}\n",
                "data: {\"choices\":[{\"text\":\"t\"}]}\n", "data: {\"choices\":[]}\n", event("\n"), kDone },
            strings({ "pq", "m", "t", "\n" }) },
        { "a line split across chunks, CR LF endings, no final line break",
            { "data: {\"choices\":[{\"delta\":", "{\"content\":\"ş\"}}]}\r\n\r\n", event("ü"),
                kDone.chopped(2) },
            strings({ "ş", "ü" }) },
    };
    for (const Case &c : cases) {
        auto stream = start(ZunoAIProvider::openAI, Reply::closeDelimitedBody(c.chunks));
        const auto drained = drain(*stream);
        EXPECT_FALSE(drained.error) << c.name;
        EXPECT_EQ(drained.pieces, c.pieces) << c.name;
    }
}

TEST_F(ZunoAIChatStreamTest, OllamaLinesEndAtDone)
{
    // Ollama sends one JSON object per line, read from message.content or response. Non-JSON,
    // array and empty lines are skipped, an empty content yields nothing, and done:true ends the
    // stream, so "late" never comes.
    auto stream = start(ZunoAIProvider::ollamaLocal,
        Reply::chunkedBody({ "{\"message\":{\"content\":\"Hel\"}}\n{\"response\":\"lo \"}\n",
            "not json\n[1]\n\n", "{\"message\":{\"content\":\"\"},\"done\":false}\n",
            "{\"message\":{\"content\":\"!\"},\"done\":true}\n", "{\"message\":{\"content\":\"late\"}}\n" }),
        std::nullopt);
    const auto drained = drain(*stream);
    EXPECT_FALSE(drained.error);
    EXPECT_EQ(drained.pieces, strings({ "Hel", "lo ", "!" }));
    EXPECT_EQ(server.requests().at(0).header("Authorization"), std::nullopt);
}

TEST_F(ZunoAIChatStreamTest, CreditsBalanceFromHeadersAndLastEventOnceAfterThePieces)
{
    manager->saveToken(QStringLiteral("saved-token"));
    // USD comes from X-Tindrel-Available-Usd (0.415). Credits come from the last event's
    // quarnwell_billing, given as the string "41.5", rather than the credits header's 99.
    auto stream = start(ZunoAIProvider::quarnwellCredits,
        Reply::chunkedBody({ event("a"), event("b"),
                               "data: "
                               "{\"choices\":[{\"delta\":{\"content\":\"c\"}}],\"quarnwell_billing\":{"
                               "\"credits_available\":\"41.5\"}}\n\n",
                               "data: [DONE]\n\n" })
            .withHeader("X-Tindrel-Available-Usd", "0.415")
            .withHeader("X-Tindrel-Credits-Available", "99"),
        std::nullopt);
    ASSERT_EQ(stream->next(), QStringLiteral("a"));
    ASSERT_EQ(stream->next(), QStringLiteral("b"));
    ASSERT_EQ(stream->next(), QStringLiteral("c"));
    EXPECT_EQ(stream->next(), std::nullopt);
    // Reported once, and only after next has returned std::nullopt.
    ASSERT_EQ(balances().size(), 1u);
    EXPECT_EQ(balances()[0], (Balance { 0.415, 41.5 }));

    // A failed request delivers nothing.
    auto failed = start(ZunoAIProvider::quarnwellCredits,
        Reply::text(402, R"({"error":{"message":"empty wallet"}})")
            .withHeader("X-Tindrel-Available-Usd", "0"),
        std::nullopt);
    // A 402 maps to insufficientCredits with the body's message, and its header's balance is not
    // reported.
    EXPECT_EQ(errorOf<ZunoAIClientError>(drain(*failed).error),
        ZunoAIClientError::insufficientCredits(QStringLiteral("empty wallet")));
    EXPECT_EQ(balances().size(), 1u);
}

TEST_F(ZunoAIChatStreamTest, PiecesArriveAsTheyAreSent)
{
    // gatedChunks holds each chunk until the server's gate is opened once for it.
    auto stream = start(
        ZunoAIProvider::openAI, Reply::chunkedBody({ event("first"), event("second"), kDone }).gatedChunks());
    server.openGate();
    // The second event is held back until the first piece has been read.
    EXPECT_EQ(stream->next(), QStringLiteral("first"));
    server.openGate();
    EXPECT_EQ(stream->next(), QStringLiteral("second"));
    server.openGate();
    EXPECT_EQ(stream->next(), std::nullopt);
}

TEST_F(ZunoAIChatStreamTest, CancelStopsTheTransfer)
{
    std::vector<QByteArray> events { event("first") };
    for (int i = 0; i < 8; ++i)
        events.push_back(event("more"));
    auto stream = start(ZunoAIProvider::openAI, Reply::chunkedBody(events).gatedChunks());
    server.openGate();
    EXPECT_EQ(stream->next(), QStringLiteral("first"));
    stream->cancel();
    EXPECT_EQ(stream->next(), std::nullopt);
    // The server learns of the close when its next writes fail.
    server.openGate(8);
    EXPECT_TRUE(server.waitForClientClose(0, 20s));
    EXPECT_EQ(stream->next(), std::nullopt);
}

TEST_F(ZunoAIChatStreamTest, DestroyingAnUnreadStreamEndsTheTransfer)
{
    auto stream = start(ZunoAIProvider::openAI, Reply::hold());
    ASSERT_TRUE(server.waitForRequests(1, 20s));
    stream.reset(); // cancels and joins; a stuck worker would hang here
    EXPECT_TRUE(server.waitForClientClose(0, 20s));
}

TEST_F(ZunoAIChatStreamTest, SlowEventsWithinTheIdleLimitAllArrive)
{
    // The chunks come 400 ms apart, and all four pieces still arrive without an error.
    auto stream = start(ZunoAIProvider::openAI,
        Reply::chunkedBody({ event("1"), event("2"), event("3"), event("4"), kDone }, 400ms));
    const auto drained = drain(*stream);
    EXPECT_FALSE(drained.error);
    EXPECT_EQ(drained.pieces, strings({ "1", "2", "3", "4" }));
}

TEST_F(ZunoAIChatStreamTest, TransportEnds)
{
    // A chunked body cut before its last chunk is a lost connection, after the pieces already read.
    const QByteArray piece = event("kept");
    // A chunked body with one chunk and no closing zero-size chunk, after which the connection
    // closes.
    auto cut = start(ZunoAIProvider::openAI,
        Reply::rawBytes("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            + QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"));
    auto drained = drain(*cut);
    EXPECT_EQ(drained.pieces, strings({ "kept" }));
    const auto lost = errorOf<ZunoHttpError>(drained.error);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->kind(), ZunoHttpError::Kind::connectionLost);

    // A body that ends when the connection closes ends normally once the answer's end marker came.
    auto closed = start(ZunoAIProvider::openAI, Reply::closeDelimitedBody({ event("kept"), kDone }));
    drained = drain(*closed);
    EXPECT_FALSE(drained.error);
    EXPECT_EQ(drained.pieces, strings({ "kept" }));

    // No answer at all.
    auto empty = start(ZunoAIProvider::openAI, Reply::closeWithoutAnswer());
    // A connection closed before any status line is an empty response.
    EXPECT_EQ(errorOf<ZunoAIClientError>(drain(*empty).error), ZunoAIClientError::emptyResponse());

    // After an error end, the stream stays ended.
    EXPECT_EQ(empty->next(), std::nullopt);
}

TEST_F(ZunoAIChatStreamTest, ErrorBodyIsCutWithoutBreakingACharacter)
{
    // 13 bytes, then two-byte characters: byte 8,192 is the first half of a "ş".
    const QByteArray body = "{\"message\":\"x" + QString(6000, u'ş').toUtf8() + "\"}";
    auto stream = start(ZunoAIProvider::openAI, Reply::text(500, body));
    const auto error = errorOf<ZunoAIClientError>(drain(*stream).error);
    ASSERT_TRUE(error);
    // Only whole characters are kept. The expected text is 300 characters: the 13 before the run
    // and 287 of its "ş".
    EXPECT_EQ(
        *error, ZunoAIClientError::httpError(500, QStringLiteral("{\"message\":\"x") + QString(287, u'ş')));

    // A whole error body is classified as for a whole answer.
    auto budget = start(ZunoAIProvider::openAI,
        Reply::text(402, R"({"error":{"code":"app_budget_exceeded","app":"ZunoCam","message":"limit"}})"));
    EXPECT_EQ(errorOf<ZunoAIClientError>(drain(*budget).error),
        ZunoAIClientError::appBudgetExceeded(QStringLiteral("ZunoCam"), QStringLiteral("limit")));
}

TEST(ZunoAIClientBilling, WithoutACallbackTheSharedStoreGetsTheBalanceWithOneTheStoreStaysAsItIs)
{
    ZunoTestHome home;
    ZunoScopedEnvironment environment;
    // Empties these variables, so only the manager's own folder and the gateway's URL are used.
    for (const char *name : { "QUARNWELL_ACCOUNT_DIR", "DEZEVEVEZU_ACCOUNT_DIR", "QUARNWELL_API_URL" })
        environment.set(name, QByteArray());
    ZunoFakeGateway gateway;
    const auto manager = std::make_shared<ZunoCreditsAccountManager>(
        home.filePath(QStringLiteral("account")), std::nullopt, gateway.baseURL());
    manager->saveToken(QString::fromLatin1(ZunoFakeGateway::kToken));
    const ZunoAIConfig config(
        ZunoAIProvider::quarnwellCredits, gateway.baseURL() + "/v1/ai/chat/completions");
    ZunoCreditsAccountStore &store = ZunoCreditsAccountStore::shared();
    // The shared store starts with no profile in a fresh home.
    ASSERT_FALSE(store.profile());

    // Read on the main thread, where the store lives: the hand-over must not wait for this reader.
    std::vector<QString> expected;
    for (const QByteArray &piece : ZunoFakeGateway::chatPieces())
        expected.push_back(QString::fromUtf8(piece));
    // Without a callback the balance goes to the shared store, which is updated after the
    // hand-over.
    auto stream = ZunoAIClient(ZunoHttpSession::shared(), manager).completeStreaming("s", "u", config);
    const auto drained = drain(*stream);
    EXPECT_FALSE(drained.error);
    EXPECT_EQ(drained.pieces, expected);
    // zunoTestMs scales the 20 s wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.profile().has_value(); }, zunoTestMs(20000)));
    EXPECT_DOUBLE_EQ(store.profile()->creditsAvailable(), 4987.5);
    EXPECT_EQ(
        gateway.requests().back().header("Authorization"), QByteArray("Bearer ") + ZunoFakeGateway::kToken);

    // With a callback, the callback alone hears of the balance.
    std::optional<double> reported;
    const ZunoAIClient withCallback(ZunoHttpSession::shared(), manager,
        [&](std::optional<double>, std::optional<double> credits) { reported = credits; });
    EXPECT_EQ(withCallback.complete("s", "u", config), "Hello from the fake gateway.");
    EXPECT_EQ(reported, 4975.0);
    // Delivers any queued update, so an unchanged 4987.5 shows the store received nothing from the
    // call with a callback.
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(store.profile()->creditsAvailable(), 4987.5);
}

TEST_F(ZunoAIChatStreamTest, AnErrorEventInTheMiddleEndsTheStreamWithItsMessage)
{
    struct Case {
        const char *name;
        ZunoAIProvider provider;
        std::vector<QByteArray> chunks;
        ZunoAIClientError error;
        const char *text;
    };
    // Each stream yields "par", then ends with the error its event carries; later events never
    // show. A numeric code that is an HTTP status (503) gives httpError, while code 7 with a
    // string status gives streamError holding the whole object.
    const Case cases[] = {
        { "OpenAI-compatible error event", ZunoAIProvider::openAI,
            { event("par"),
                "data: {\"error\":{\"message\":\"upstream overloaded\",\"type\":\"server_error\"}}\n\n",
                event("never") },
            ZunoAIClientError::streamError(QStringLiteral("upstream overloaded")), "upstream overloaded" },
        { "error event with a code that is not a number", ZunoAIProvider::openAI,
            { event("par"),
                "data: {\"error\":{\"message\":\"model crashed\",\"code\":\"model_error\"}}\n\n" },
            ZunoAIClientError::streamError(QStringLiteral("model crashed")), "model crashed" },
        { "error event with a number that is no HTTP status", ZunoAIProvider::openAI,
            { event("par"), "data: {\"error\":{\"code\":7,\"status\":\"503\"}}\n\n" },
            ZunoAIClientError::streamError(QStringLiteral("{\"error\":{\"code\":7,\"status\":\"503\"}}")),
            "{\"error\":{\"code\":7,\"status\":\"503\"}}" },
        { "error event with its own status", ZunoAIProvider::openAI,
            { event("par"), "data: {\"error\":{\"message\":\"busy\",\"code\":503}}\n\n" },
            ZunoAIClientError::httpError(503, QStringLiteral("busy")), "HTTP 503: busy" },
        { "Ollama error line", ZunoAIProvider::ollamaLocal,
            { "{\"message\":{\"content\":\"par\"}}\n", "{\"error\":\"model runner has stopped\"}\n",
                "{\"message\":{\"content\":\"never\"}}\n" },
            ZunoAIClientError::streamError(QStringLiteral("model runner has stopped")),
            "model runner has stopped" },
        // A provider's own words pass the gate of error bodies: no key or token of them shows.
        { "error event holding a key", ZunoAIProvider::openAI,
            { event("par"), "data: {\"error\":{\"code\":7,\"api_key\":\"SECRET-1\"}}\n\n" },
            ZunoAIClientError::streamError(
                QStringLiteral("{\"error\":{\"api_key\":\"[REDACTED]\",\"code\":7}}")),
            "{\"error\":{\"api_key\":\"[REDACTED]\",\"code\":7}}" },
        { "Ollama error line with a bearer string", ZunoAIProvider::ollamaLocal,
            { "{\"message\":{\"content\":\"par\"}}\n",
                "{\"error\":\"upstream said Bearer SECRET2abcdefgh\"}\n" },
            ZunoAIClientError::streamError(QStringLiteral("upstream said Bearer [REDACTED]")),
            "upstream said Bearer [REDACTED]" },
    };
    for (const Case &c : cases) {
        auto stream = start(c.provider, Reply::chunkedBody(c.chunks), std::nullopt);
        const auto drained = drain(*stream);
        EXPECT_EQ(drained.pieces, strings({ "par" })) << c.name;
        const auto error = errorOf<ZunoAIClientError>(drained.error);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(*error, c.error) << c.name;
        EXPECT_EQ(error->localizedDescription(ZunoLanguage::en), QString::fromUtf8(c.text)) << c.name;
    }
}

TEST_F(ZunoAIChatStreamTest, AStreamEndingBeforeItsEndMarkerIsCutOffAfterThePiecesThatCame)
{
    // An event with a finish reason counts as the answer's end, so a close after it is no error.
    const QByteArray finished = R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})"
                                "\n\n";
    const QByteArray ollamaPiece = R"({"message":{"content":"par"},"done":false})"
                                   "\n";
    struct Case {
        const char *name;
        ZunoAIProvider provider;
        Reply reply;
        bool cutOff;
    };
    const Case cases[] = {
        { "events until the connection closes", ZunoAIProvider::openAI,
            Reply::closeDelimitedBody({ event("par") }), true },
        { "a whole chunked body without [DONE]", ZunoAIProvider::openAI, Reply::chunkedBody({ event("par") }),
            true },
        { "the credits gateway closing without [DONE]", ZunoAIProvider::quarnwellCredits,
            Reply::closeDelimitedBody({ event("par") }), true },
        { "Ollama lines without done", ZunoAIProvider::ollamaLocal,
            Reply::closeDelimitedBody({ ollamaPiece }), true },
        { "a finish reason, then the close", ZunoAIProvider::openAI,
            Reply::closeDelimitedBody({ event("par"), finished }), false },
    };
    for (const Case &c : cases) {
        auto stream = start(c.provider, c.reply);
        const auto drained = drain(*stream);
        EXPECT_EQ(drained.pieces, strings({ "par" })) << c.name;
        const auto error = errorOf<ZunoAIClientError>(drained.error);
        if (!c.cutOff) {
            EXPECT_FALSE(drained.error) << c.name;
            continue;
        }
        ASSERT_TRUE(error) << c.name;
        // Every case without an end marker ends with incompleteResponse after the pieces that
        // came.
        EXPECT_EQ(*error, ZunoAIClientError::incompleteResponse()) << c.name;
        EXPECT_EQ(error->localizedDescription(ZunoLanguage::en),
            QStringLiteral("The answer was cut off before it was complete."));
        EXPECT_EQ(
            error->localizedDescription(ZunoLanguage::tr), QStringLiteral("Yanıt tamamlanmadan kesildi."));
    }
}

TEST_F(ZunoAIChatStreamTest, ALineOverTheLimitIsAnUnreadableAnswer)
{
    // Pieces first, then a line longer than the reader takes.
    auto stream = start(ZunoAIProvider::openAI,
        Reply::chunkedBody(
            { event("shown"), "data: " + QByteArray(ZunoHttpLineReader::kMaxLineBytes + 16, 'x') }));
    const auto drained = drain(*stream);
    EXPECT_EQ(drained.pieces, strings({ "shown" }));
    const auto error = errorOf<ZunoHttpError>(drained.error);
    ASSERT_TRUE(error);
    // The line reader's refusal is reported as a bad server response, not as a client error.
    EXPECT_EQ(error->kind(), ZunoHttpError::Kind::badServerResponse);
}

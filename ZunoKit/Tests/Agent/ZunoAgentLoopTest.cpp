/*
 * Drives the agent chat loop against a scripted provider. Each test queues replies with scriptJson
 * and calls run, then checks three things: the request bodies the server recorded, the tool calls
 * executed, and the step records reported. Together the tests cover the step cap, how history and
 * tool output are cut by grapheme, how repeated or missing call ids are answered, how calls
 * written in the reply text are handled, how refused JSON is handled, and how a human action or a
 * stop request ends a turn early. The last three tests call the engine's static helpers directly.
 * The recorded state in steps and executed carries over between runs in one test, so loops that
 * count per run clear it first.
 */
#include "ZunoAgentTestSupport.h"

#include "ZunoHttpError.h"
#include "ZunoJsonRefusalCases.h"

#include <QDateTime>

namespace {

// Adds nothing of its own: every helper and all recorded state used below come from
// ZunoAgentTestBase.
class ZunoAgentLoopTest : public ZunoAgentTestBase { };

// Several code points joined by zero-width joiners into one grapheme, so a cut counted in code
// units and one counted in graphemes give different results.
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");

// A count of zero or less gives an empty string.
QString repeated(const QString &piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Builds a history entry with a fresh id, no steps and the current UTC time, in the field order
// id, role, text, steps, isError, timestamp.
ZunoAgentChatMessage message(ZunoAgentChatMessage::Role role, const QString &text, bool isError = false)
{
    return { QUuid::createUuid(), role, text, {}, isError, QDateTime::currentDateTimeUtc() };
}

} // namespace

TEST_F(ZunoAgentLoopTest, StepLimit)
{
    const QString limit
        = QStringLiteral("Reached maximum tool steps for this turn. Ask a follow-up to continue.");
    // Each pair is a max-steps value and the number of requests expected. Zero and negative limits
    // still allow one request, and 100 is held to 14, so these rows show the cap kept between 1
    // and 14.
    for (const auto &[maxSteps, requests] :
        { std::pair { 0, 1u }, { -3, 1u }, { 1, 1u }, { 3, 3u }, { 100, 14u } }) {
        // Only one reply, a tool call, is scripted for up to 14 requests, so the test relies on
        // that same reply coming back for each request and the turn ending only at the cap.
        scriptJson({ reply(nullptr, Json::array({ call("c1", "add", { { "a", 2 } }) })) });
        steps.clear();
        // The server keeps requests from earlier rows, so this row's count is taken from this
        // snapshot.
        const std::size_t before = server.requests().size();
        EXPECT_EQ(run("go", maxSteps), limit) << maxSteps;
        EXPECT_EQ(server.requests().size() - before, requests) << maxSteps;
        // Each request carries one tool call, so there is one step record per request.
        EXPECT_EQ(steps.size(), requests) << maxSteps;
    }
}

TEST_F(ZunoAgentLoopTest, ConversationAndAnswers)
{
    // 15 messages whose last 3 are errors: 7 of the last 10 are sent, one of them blank and skipped.
    QList<ZunoAgentChatMessage> history;
    // Even indices are user messages and odd ones assistant messages; indices 12 to 14 carry the
    // error flag and are left out of what is sent.
    for (int i = 0; i < 15; ++i) {
        const auto role = i % 2 ? ZunoAgentChatMessage::Role::assistant : ZunoAgentChatMessage::Role::user;
        history.append(message(role, QStringLiteral("m%1").arg(i), i >= 12));
    }
    // Index 6 is whitespace only: this is the blank entry the loop must skip.
    history[6].text = QStringLiteral(" \n ");
    // Index 7 holds 3000 graphemes, more than the 2400 it is cut to below.
    history[7].text = repeated(kFamily, 3000);
    scriptJson({ reply("  Hello \n") });
    // Runs with 8 max steps, key "k", a null fourth argument and this history. The answer has the
    // reply's surrounding whitespace trimmed.
    EXPECT_EQ(run("new", 8, QStringLiteral("k"), nullptr, history), "Hello");
    const Json sent = body(0)["messages"];
    // The system message, six kept history entries (indices 5, 7, 8, 9, 10 and 11) and the new
    // user text.
    ASSERT_EQ(sent.size(), 1u + 6u + 1u);
    EXPECT_EQ(sent[0], Json::parse(R"({"role":"system","content":"system"})"));
    EXPECT_EQ(sent[1], Json::parse(R"({"role":"assistant","content":"m5"})"));
    EXPECT_EQ(sent[2]["role"], "assistant");
    // Cut in graphemes: an emoji family is one character.
    EXPECT_TRUE(sent[2]["content"] == repeated(kFamily, 2400).toStdString());
    EXPECT_EQ(sent[3], Json::parse(R"({"role":"user","content":"m8"})"));
    EXPECT_EQ(sent[6], Json::parse(R"({"role":"assistant","content":"m11"})"));
    EXPECT_EQ(sent[7], Json::parse(R"({"role":"user","content":"new"})"));

    // A reply that is only whitespace yields a localized default answer instead of an empty one.
    scriptJson({ reply(" \n") });
    EXPECT_EQ(run(), "Done.");
    // The default follows the current language, which is set back to English afterwards so later
    // tests see English text.
    ZunoLanguages::setCurrent(ZunoLanguage::tr);
    EXPECT_EQ(run(), QStringLiteral("Tamamlandı."));
    ZunoLanguages::setCurrent(ZunoLanguage::en);
}

TEST_F(ZunoAgentLoopTest, ToolResultsFedBackAndCut)
{
    // Exactly 6000 characters stay whole; 6001 are cut, with the marker.
    for (const int length : { 6000, 6001 }) {
        // Lengths are in graphemes: 6000 copies of the family count as 6000 characters, though
        // each copy is several code units.
        toolOutput = repeated(kFamily, length);
        scriptJson({ reply("thinking", Json::array({ call("c1", "add", { { "a", 2 }, { "b", 3 } }) })),
            reply("Five.") });
        // This is the index of the run's first request; body(first + 1) is the follow-up that
        // carries the tool result.
        const std::size_t first = server.requests().size();
        EXPECT_EQ(run(), "Five.");
        const Json sent = body(first + 1)["messages"];
        // The follow-up holds the system message, the user message, the assistant turn echoing its
        // tool call, and the tool answer.
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_EQ(sent[2]["role"], "assistant");
        EXPECT_EQ(sent[2]["content"], "thinking");
        EXPECT_EQ(sent[2]["tool_calls"][0]["id"], "c1");
        // The cut keeps the first 6000 graphemes and appends a newline and the truncation marker.
        const QString fed
            = length == 6000 ? toolOutput : repeated(kFamily, 6000) + QStringLiteral("\n…[truncated]");
        // The tool message echoes the call id and the tool name beside the content.
        EXPECT_TRUE(sent[3]
            == (Json { { "role", "tool" }, { "tool_call_id", "c1" }, { "name", "add" },
                { "content", fed.toStdString() } }))
            << length;
    }
    // Each of the two runs makes one tool call and steps is not cleared between them, so both
    // steps are here, each with its own id.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].toolName, "add");
    EXPECT_EQ(steps[0].summary, "add(a=2, b=3)");
    EXPECT_TRUE(steps[0].ok);
    EXPECT_NE(steps[0].id, steps[1].id);
}

TEST_F(ZunoAgentLoopTest, RepeatedAndMissingIdsAreAnsweredOnceEach)
{
    // Four native entries: an empty id, c1 twice, and c9 with no function part.
    scriptJson({ reply(nullptr,
                     Json::array({ call("", "add"), call("c1", "clock"), call("c1", "add"),
                         { { "id", "c9" }, { "type", "function" } } })),
        reply("done") });
    EXPECT_EQ(run(), "done");
    const Json sent = body(1)["messages"];
    const Json &assistant = sent[2];
    // The reply gave no text, so the echoed assistant message has no content key at all.
    EXPECT_FALSE(assistant.contains("content"));
    // The entry without a function is dropped, which leaves three.
    ASSERT_EQ(assistant["tool_calls"].size(), 3u);
    std::set<std::string> ids;
    for (const Json &entry : assistant["tool_calls"])
        ids.insert(entry["id"].get<std::string>());
    // The empty id and the second c1 are given fresh ids so that no two entries share one, and one
    // c1 keeps its own id.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids.count("c1"));
    EXPECT_FALSE(ids.count(""));
    // Three tool messages follow, one for each kept call.
    ASSERT_EQ(sent.size(), 3u + 3u);
    std::set<std::string> answered;
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_EQ(sent[i]["role"], "tool");
        answered.insert(sent[i]["tool_call_id"].get<std::string>());
    }
    // Each kept call is answered exactly once, matched by id.
    EXPECT_EQ(answered, ids);
}

TEST_F(ZunoAgentLoopTest, FallbackCallsAreAnsweredInText)
{
    // Beside a malformed native entry: the plain form, nothing echoed.
    scriptJson({ reply(R"({"tool":"clock","arguments":{"zone":"UTC"}})",
                     Json::array({ { { "id", "x" }, { "type", "function" } } })),
        reply("It is noon.") });
    // The text is a whole JSON call, and the only native entry lacks a function, so the text form
    // is taken and clock runs with its argument parsed from the text.
    EXPECT_EQ(run(), "It is noon.");
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].name, "clock");
    EXPECT_EQ(executed[0].arguments.at("zone"), AnySendableValue::string("UTC"));
    const Json sent = body(1)["messages"];
    ASSERT_EQ(sent.size(), 4u);
    // The assistant echo keeps the raw text and has no tool_calls key.
    EXPECT_EQ(sent[2],
        (Json { { "role", "assistant" }, { "content", R"({"tool":"clock","arguments":{"zone":"UTC"}})" } }));
    // A call from the text is answered as a user message with a labelled result, not as a tool
    // message with a call id.
    EXPECT_EQ(sent[3], Json::parse(R"({"role":"user","content":"[Tool result for clock]:\n5"})"));
}

TEST_F(ZunoAgentLoopTest, ARefusedCallOrReplyIsToldInWordsAndRunsNothing)
{
    // The caps of a call (arguments or a call in the text) and of a whole reply.
    constexpr qsizetype kCall = 1024 * 1024;
    constexpr qsizetype kReply = 4 * 1024 * 1024;
    const std::string arguments = R"({"a":2,"b":3})";
    const std::string fenced = R"({"tool":"add","arguments":{"a":2}})";
    // Each case spoils a JSON text past a given cap and supplies the words used for that refusal.
    for (const ZunoJsonRefusalCase &cause : zunoJsonRefusalCases()) {
        SCOPED_TRACE(cause.name);
        // One route by which a spoiled call reaches the loop, with what the model and the user
        // should be told for it.
        struct Door {
            const char *name;
            Json reply;
            QString told; // what the model is told
            QString shown; // the step the user sees
        };
        Json native = call("c1", "add");
        // Only the arguments string is spoiled, against the cap for a single call.
        native["function"]["arguments"] = cause.spoil(arguments, kCall);
        const QString argumentsWords
            = QStringLiteral("Not run: the JSON of its arguments %1.").arg(cause.words(kCall).c_str());
        const QString callWords
            = QStringLiteral("Not run: the JSON of the call %1.").arg(cause.words(kCall).c_str());
        // Refused native arguments are reported under the tool's name. A refused call in fenced
        // text is reported in a labelled user message and its step has no name.
        const Door doors[] = {
            { "tool-call arguments", reply(nullptr, Json::array({ native })), argumentsWords,
                QStringLiteral("add: ") + argumentsWords },
            { "call in the reply's text", reply("```json\n" + cause.spoil(fenced, kCall) + "\n```"),
                QStringLiteral("[Tool call]:\n") + callWords, callWords },
        };
        for (const Door &door : doors) {
            SCOPED_TRACE(door.name);
            // The refusal goes back to the model, and its second reply ends the turn.
            scriptJson({ door.reply, reply("Sorry.") });
            // The per-door records are cleared; server requests are counted from first instead.
            executed.clear();
            steps.clear();
            const std::size_t first = server.requests().size();
            EXPECT_EQ(run(), "Sorry.");
            EXPECT_TRUE(executed.empty());
            // A turn that took the refusal for an answer asked the model nothing more.
            EXPECT_EQ(server.requests().size(), first + 2);
            // This guard makes a turn that stopped after one request fail the comparison rather
            // than read past the recorded bodies.
            const QString told = server.requests().size() > first + 1
                ? QString::fromStdString(body(first + 1)["messages"].back()["content"])
                : QString();
            EXPECT_EQ(told, door.told);
            // Exactly one step records the refusal, and it is not marked ok.
            EXPECT_EQ(steps.size(), 1u);
            EXPECT_FALSE(!steps.empty() && steps[0].ok);
            EXPECT_EQ(steps.empty() ? QString() : steps[0].summary, door.shown);
        }

        // A whole reply refused: the turn fails in the reader's words.
        script({ Reply::text(200, QByteArray::fromStdString(cause.spoil(reply("hi").dump(), kReply))) });
        // The whole reply body is spoiled against the larger reply cap and served as raw text with
        // status 200. The refusal then surfaces as an exception, and its friendly text names the
        // cause.
        executed.clear();
        try {
            run();
            ADD_FAILURE() << "the turn answered";
        } catch (const std::exception &error) {
            EXPECT_EQ(ZunoAgentChatEngine::friendlyErrorMessage(error, ZunoLanguage::en),
                QStringLiteral("The provider's reply could not be read: the JSON %1.")
                    .arg(cause.words(kReply).c_str()));
        }
        // Nothing ran before the reply was refused.
        EXPECT_TRUE(executed.empty());
    }
}

TEST_F(ZunoAgentLoopTest, AHumanActionEndsTheStepAtOnce)
{
    // confirm is a human action. c2 never runs, no follow-up request is made, and the turn's
    // answer is the action's output.
    scriptJson({ reply(nullptr, Json::array({ call("c1", "confirm"), call("c2", "add") })) });
    EXPECT_EQ(run(), "Please confirm the payment.");
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].name, "confirm");
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(server.requests().size(), 1u);

    // The answer is the whole output, even where the copy for the model would be cut.
    humanOutput = repeated(kFamily, 6500);
    // With add first, both calls run: the loop stops at confirm, not before the calls ahead of it.
    scriptJson({ reply(nullptr, Json::array({ call("c1", "add"), call("c2", "confirm") })) });
    executed.clear();
    // 6500 graphemes is more than the 6000 a tool result is cut to, yet the answer comes back
    // whole.
    EXPECT_TRUE(run() == humanOutput);
    EXPECT_EQ(executed.size(), 2u);
}

TEST_F(ZunoAgentLoopTest, StopBeforeARequestAndBeforeATool)
{
    std::stop_source stopped;
    // The stop is requested before the turn starts, so the run is cancelled before any request is
    // sent.
    stopped.request_stop();
    scriptJson({ reply("x") });
    // failureOf returns the thrown error of the given type, or nothing when that type is not
    // thrown.
    auto error = failureOf<ZunoHttpError>(
        [&] { run("go", 8, QStringLiteral("k"), nullptr, {}, stopped.get_token()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ZunoHttpError::Kind::cancelled);
    EXPECT_TRUE(server.requests().empty());

    std::stop_source duringTool;
    // The first tool execution requests a stop, so the second call never runs and no follow-up
    // request goes out.
    onExecute = [&](const ZunoAgentToolCall &) { duringTool.request_stop(); };
    scriptJson({ reply(nullptr, Json::array({ call("c1", "add"), call("c2", "clock") })) });
    error = failureOf<ZunoHttpError>(
        [&] { run("go", 8, QStringLiteral("k"), nullptr, {}, duringTool.get_token()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ZunoHttpError::Kind::cancelled);
    EXPECT_EQ(executed.size(), 1u);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ZunoAgentChatEngineStatics, FallbackToolCall)
{
    struct Case {
        const char *text;
        std::optional<QString> tool;
        AnySendableValue::Object arguments;
    };
    // Two forms are accepted: the whole text is one JSON object, or a json fence holds one. The
    // tool name is trimmed, arguments that are not an object give empty arguments, and extra keys
    // are ignored. A missing, non-string or blank tool gives no call, and so does invalid JSON.
    const Case cases[] = {
        { R"( {"tool":"search","arguments":{"q":"cats"}} )", "search",
            { { "q", AnySendableValue::string("cats") } } },
        { "Let me look.\n```json\n{\"tool\":\" search \",\"arguments\":{\"q\":1}}\n```\nThen more.", "search",
            { { "q", AnySendableValue::number(1) } } },
        { R"({"tool":"search","arguments":"{\"q\":1}","other":true})", "search", {} },
        { "```json\n{\"tool\":\"search\"}", std::nullopt, {} }, // unclosed fence, text does not end with }
        { "```json {\"tool\":\"a\"", std::nullopt, {} },
        { "```JSON\n{\"tool\":\"search\"}\n```", std::nullopt, {} }, // the fence is case-sensitive
        { R"({"name":"search"})", std::nullopt, {} },
        { R"({"tool":5})", std::nullopt, {} },
        { R"({"tool":"  "})", std::nullopt, {} },
        { R"({"tool":"x",})", std::nullopt, {} },
        { "", std::nullopt, {} },
    };
    for (const Case &c : cases) {
        const auto call = ZunoAgentChatEngine::parseFallbackJSONToolCall(QString::fromUtf8(c.text));
        EXPECT_EQ(call.has_value(), c.tool.has_value()) << c.text;
        if (call && c.tool) {
            EXPECT_EQ(call->name, *c.tool) << c.text;
            EXPECT_EQ(call->arguments, c.arguments) << c.text;
            // Each parsed call gets a fresh 36-character id, the length of a UUID written with
            // hyphens and no braces.
            EXPECT_EQ(call->id.size(), 36) << c.text;
        }
    }
}

TEST(ZunoAgentChatEngineStatics, Summaries)
{
    using V = AnySendableValue;
    struct Case {
        AnySendableValue::Object arguments;
        QString summary;
    };
    // Keys sort by code point, so é follows z, and only the first two are shown: c is dropped in
    // the second case. Secret-like names such as apiToken or Password are masked in any case, and
    // null shows as an ellipsis. A string longer than 36 graphemes keeps 36 and gains an ellipsis,
    // while exactly 36 stays whole.
    const Case cases[] = {
        { {}, "search" },
        { { { "b", V::number(1) }, { "a", V::string("x") }, { "c", V::number(2) } }, "search(a=x, b=1)" },
        { { { "apiToken", V::string("abc") } }, QStringLiteral("search(apiToken=••••)") },
        { { { "Password", V::string("p") }, { "user", V::null() } },
            QStringLiteral("search(Password=••••, user=…)") },
        // The names every log line and error text hides are masked here too.
        { { { "api_key", V::string("Zq9key") }, { "session", V::string("Zq9session") } },
            QStringLiteral("search(api_key=••••, session=••••)") },
        { { { "q", V::string(QString(40, u'x')) } },
            QStringLiteral("search(q=") + QString(36, u'x') + QStringLiteral("…)") },
        { { { "q", V::string(repeated(kFamily, 36)) } },
            QStringLiteral("search(q=") + repeated(kFamily, 36) + ")" },
        { { { "é", V::boolean(true) }, { "z", V::number(2.5) } }, QStringLiteral("search(z=2.5, é=true)") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZunoAgentChatEngine::summarizeCall({ "id", "search", c.arguments }), c.summary);
}

TEST(ZunoAgentChatEngineStatics, FriendlyErrors)
{
    // The expected texts come in English and Turkish, and the language argument chooses between
    // them.
    const QString local = QStringLiteral("Could not reach your local AI server (Ollama / LM Studio). Start "
                                         "it or switch to Quarnwell Credits in AI Settings.");
    const QString localTr
        = QStringLiteral("Yerel AI motoruna (Ollama / LM Studio) ulaşılamadı. Uygulamanın açık olduğundan "
                         "emin olun veya AI Ayarları'ndan Quarnwell Kredisi seçin.");
    const QString auth = QStringLiteral(
        "Authentication failed. Check your Quarnwell sign-in or API key in Settings → AI Assistant.");
    const QString authTr
        = QStringLiteral("Kimlik doğrulama başarısız. Ayarlar → AI Asistan bölümünden Quarnwell oturumunuzu "
                         "veya API anahtarınızı kontrol edin.");
    struct Case {
        std::function<void()> raise;
        ZunoLanguage language;
        QString expected;
    };
    // A connection failure is recognized by its kind or by connection wording in the text, and an
    // auth failure by 401, Unauthorized or invalid_api_key; any other text passes through as it
    // is. The numbers 12345 and 4010 do not count as 401. ZunoAIClientError texts keep their HTTP
    // status form even when they say unauthorized.
    const Case cases[] = {
        { [] { throw ZunoHttpError(ZunoHttpError::Kind::cannotConnect); }, ZunoLanguage::en, local },
        { [] { throw ZunoHttpError(ZunoHttpError::Kind::cannotConnect); }, ZunoLanguage::tr, localTr },
        { [] {
             throw ZunoHttpError(ZunoHttpError::Kind::other, "Failed to connect to 127.0.0.1 port 11434");
         },
            ZunoLanguage::en, local },
        { [] { throw std::runtime_error("connection refused by peer"); }, ZunoLanguage::en, local },
        { [] { throw std::runtime_error("server said 401"); }, ZunoLanguage::tr, authTr },
        { [] { throw std::runtime_error("Unauthorized"); }, ZunoLanguage::en, auth },
        { [] { throw std::runtime_error("error: invalid_api_key"); }, ZunoLanguage::en, auth },
        // Whole numbers only.
        { [] { throw std::runtime_error("request 12345 failed at port 4010"); }, ZunoLanguage::en,
            "request 12345 failed at port 4010" },
        { [] { throw ZunoHttpError(ZunoHttpError::Kind::timedOut); }, ZunoLanguage::tr,
            QStringLiteral("İstek zaman aşımına uğradı.") },
        // The client's own errors keep their text.
        { [] { throw ZunoAIClientError::httpError(500, QStringLiteral("request 12345")); }, ZunoLanguage::en,
            "HTTP 500: request 12345" },
        { [] { throw ZunoAIClientError::httpError(401, QStringLiteral("unauthorized")); }, ZunoLanguage::en,
            "HTTP 401: unauthorized" },
    };
    // Every case throws and is caught as std::exception, so the helper must tell the kinds apart
    // from the exception itself.
    for (const Case &c : cases) {
        try {
            c.raise();
            ADD_FAILURE();
        } catch (const std::exception &error) {
            EXPECT_EQ(ZunoAgentChatEngine::friendlyErrorMessage(error, c.language), c.expected)
                << error.what();
        }
    }
}

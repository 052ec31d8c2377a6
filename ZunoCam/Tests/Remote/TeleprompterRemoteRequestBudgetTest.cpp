#include "TeleprompterRemoteRequestBudget.h"
#include "RemoteTestClient.h"
#include "TeleprompterRemoteProtocol.h"
#include "TeleprompterRemoteServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

namespace Budget = TeleprompterRemoteRequestBudget;

// A loopback server whose studio counts the commands it applies.
class BudgetedServer {
public:
    BudgetedServer()
        : m_server(nullptr, loopbackOnly())
    {
        m_server.setCommandHandler(
            [this](const TeleprompterRemoteCommand &, TeleprompterRemoteCommandReply done) {
                ++m_applied;
                done(TeleprompterRemoteState::fallback());
            });
        m_port = freeLoopbackPort();
        m_server.start(m_port);
    }

    quint16 port() const { return m_port; }
    void publishState(const TeleprompterRemoteState &state) { m_server.publishState(state); }
    int applied() const { return m_applied; }

private:
    static TeleprompterRemoteServer::Options loopbackOnly()
    {
        TeleprompterRemoteServer::Options options;
        options.loopbackOnly = true;
        return options;
    }

    std::atomic<int> m_applied { 0 };
    TeleprompterRemoteServer m_server;
    quint16 m_port = 0;
};

// "command=play&k2=0&…": `count` pairs in all.
QByteArray formOf(int count)
{
    QByteArray form = "command=play";
    for (int i = 2; i <= count; ++i)
        form += "&k" + QByteArray::number(i) + "=0";
    return form;
}

// {"command":"play","k2":0,…}: `count` keys in all.
QByteArray jsonOf(int count)
{
    QByteArray json = R"({"command":"play")";
    for (int i = 2; i <= count; ++i)
        json += R"(,"k)" + QByteArray::number(i) + R"(":0)";
    return json + "}";
}

QByteArray post(const QByteArray &target, const QByteArray &body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray get(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

} // namespace

TEST(TeleprompterRemoteRequestBudget, PairsKeysAndBytesOverTheirCapsAreRefusedBeforeAnyCommand)
{
    BudgetedServer server;
    struct Case {
        const char *name;
        QByteArray request;
        int status;
    };
    // The query's numbers are stated, not read from the budget: the page sends no query, a script a
    // few pairs, and 33 pairs or more are refused however the budget is set.
    const Case cases[] = {
        { "the page's poll", get("/api/state"), 200 },
        { "the page's command", post("/api/command", R"({"command":"play"})"), 200 },
        { "a script's query", post("/api/command?command=select_script&id=B&delta=1", ""), 200 },
        { "query of 32 pairs", post("/api/command?" + formOf(32), ""), 200 },
        { "query of 33 pairs", post("/api/command?" + formOf(33), ""), 414 },
        { "query of 200 pairs", post("/api/command?" + formOf(200), ""), 414 },
        { "a poll's query of 33 pairs", get("/api/state?" + formOf(33)), 414 },
        { "form pairs at the cap", post("/api/command", formOf(Budget::maxBodyFields)), 200 },
        { "form pairs over the cap", post("/api/command", formOf(Budget::maxBodyFields + 1)), 413 },
        { "JSON keys at the cap", post("/api/command", jsonOf(Budget::maxBodyFields)), 200 },
        { "JSON keys over the cap", post("/api/command", jsonOf(Budget::maxBodyFields + 1)), 413 },
        { "a body over its bytes", post("/api/command", QByteArray(Budget::maxBodyBytes, ' ') + "play"),
            413 },
        { "JSON followed by a form", post("/api/command", R"({"command":"pause"}&command=play)"), 400 },
        { "a byte-order mark, JSON, then a form",
            post("/api/command",
                "\xEF\xBB\xBF"
                R"({"command":"pause"}&command=play)"),
            400 },
        { "JSON that fails, a query that names the command", post("/api/command?command=pause", "{not json"),
            200 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int appliedBefore = server.applied();
        const HttpAnswer answer = exchange(server.port(), c.request);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(server.applied() - appliedBefore, c.status == 200 && c.request.startsWith("POST") ? 1 : 0);
    }
}

// A refused request's sender may still be sending: it reads the answer all the same, where a close
// with its bytes unread would reset the answer away.
TEST(TeleprompterRemoteRequestBudget, ARefusedSenderStillSendingReadsTheAnswer)
{
    BudgetedServer server;
    QByteArray manyLines = "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i <= Budget::maxHeaderLines; ++i)
        manyLines += "a" + QByteArray::number(i) + ": b\r\n";
    struct Case {
        const char *name;
        QByteArray head;
        int status;
    };
    const Case cases[] = {
        { "malformed head", "POST /api/command HTTP/1.1\r\nGarbage\r\n\r\n", 400 },
        { "too many header lines", manyLines + "\r\n", 431 },
        { "too many query pairs",
            "POST /api/command?" + formOf(Budget::maxQueryPairs + 1) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            414 },
        { "announced body over its cap",
            "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 200000\r\n\r\n", 413 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        // More than the server reads before it refuses: the rest is still arriving when it answers.
        EXPECT_TRUE(client.send(c.head + QByteArray(128 * 1024, 'x'))) << "the rest met a reset";
        client.finishSending();
        EXPECT_EQ(parseAnswer(client.readAll()).status, c.status);
        EXPECT_FALSE(client.wasReset());
    }
    EXPECT_EQ(server.applied(), 0);
}

// The phone's poll is answered from the bytes of its request line: its query, whatever it holds, is
// never decoded (only a route that reads the query decodes it).
TEST(TeleprompterRemoteRequestBudget, ThePhonesPollDecodesNoQuery)
{
    const QByteArray polls[] = { get("/api/state?" + formOf(32)), get("/api/state?a=%ZZ&t=%C3%BC&x") };
    for (const bool published : { false, true }) {
        SCOPED_TRACE(published ? "state published" : "state from the studio");
        BudgetedServer server;
        if (published)
            server.publishState(TeleprompterRemoteState::fallback());
        const quint64 before = TeleprompterRemoteProtocol::queryDecodes();
        for (const QByteArray &poll : polls)
            EXPECT_EQ(exchange(server.port(), poll).status, 200);
        EXPECT_EQ(TeleprompterRemoteProtocol::queryDecodes(), before);
        // A command read from the query decodes it once.
        EXPECT_EQ(exchange(server.port(), post("/api/command?command=play", "")).status, 200);
        EXPECT_EQ(TeleprompterRemoteProtocol::queryDecodes(), before + 1);
    }
}

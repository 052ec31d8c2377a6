/*
 * Exercises the HTTP client of the local agent browser against a loopback test server, inside a
 * temporary home. Each call reads a bearer token from a file under the base directory and refuses
 * short, overlong, invalid UTF-8 or non-regular token files. It then checks the path, and
 * withholds the token when a replaceable reader of the kernel TCP tables shows the port's listener
 * belongs to another uid. Calls return a JSON object or throw ZunoAgentBrowserBridgeError with a
 * status and a redacted description; transport failures come through as ZunoHttpError. Page
 * lookups open an ephemeral profile, fall back to a snapshot call when needed, and queue the
 * profile's release on one background worker, which waitForReleases can await and the destructor
 * cancels.
 */
#include "ZunoAgentBrowserBridge.h"
#include "ZunoFailingThreadStart.h"
#include "ZunoFakeHttpServer.h"
#include "ZunoHttpError.h"
#include "ZunoHttpSession.h"
#include "ZunoJsonRefusalCases.h"
#include "ZunoLoopbackListener.h"
#include "ZunoNonRegularFile.h"
#include "ZunoTestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Reply = ZunoFakeHttpServer::Reply;

namespace {

// Sixteen characters is the least the bridge accepts; fifteen is refused.
constexpr char kToken[] = "0123456789abcdef"; // 16 characters: the shortest valid token

// Every test gets its own home and server; base() is the agent directory inside that home.
class ZunoAgentBrowserBridgeTest : public ::testing::Test {
protected:
    QString base() const { return m_home.filePath(QStringLiteral(".zunoagentbrowser")); }

    // Creates the directory first because the home starts empty, and truncates so that a shorter
    // content fully replaces a longer one from an earlier case.
    void writeToken(const QByteArray &content)
    {
        QDir().mkpath(base());
        QFile file(base() + QStringLiteral("/token"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    std::unique_ptr<ZunoAgentBrowserBridge> bridge()
    {
        // A new client aimed at this test's server port and base directory.
        return std::make_unique<ZunoAgentBrowserBridge>(m_server.port(), base());
    }

    static Json bodyOf(const ZunoFakeHttpServer::Request &request)
    {
        // Parsing throws on a body that is not JSON, which fails the test.
        return Json::parse(request.body.toStdString());
    }

    // The bridge's own error, or a failed expectation.
    template <typename Call> static std::pair<int, QString> bridgeError(Call &&call)
    {
        // Runs call and gives back the bridge error's code and description. An exception of any
        // other type propagates and fails the test.
        try {
            call();
        } catch (const ZunoAgentBrowserBridgeError &error) {
            // Every bridge error carries this domain.
            EXPECT_EQ(error.domain(), QStringLiteral("ZunoAgentBrowserBridge"));
            return { error.code(), error.description() };
        }
        ADD_FAILURE() << "no ZunoAgentBrowserBridgeError";
        // The pair (0, empty) never equals an expected pair, so a call that did not throw also
        // fails the comparison.
        return { 0, {} };
    }

    // Declared before the server, so the server is destroyed first and the home last.
    ZunoTestHome m_home;
    ZunoFakeHttpServer m_server;
};

} // namespace

TEST_F(ZunoAgentBrowserBridgeTest, ReadsTheTokenOnlyWhenLongEnough)
{
    auto client = bridge();
    EXPECT_EQ(client->tokenFilePath(), base() + QStringLiteral("/token"));
    // A missing file reads as nullopt; readToken does not throw.
    EXPECT_EQ(client->readToken(), std::nullopt); // no file
    // Worked through: whitespace is trimmed before the length check, so " \n…abcde\t\n" trims to
    // 15 characters and is refused, while " \r\n…abcdef \n" trims to 16 and passes. Non-ASCII
    // UTF-8 is accepted. A trailing 0xFF byte refuses a long-enough token. 65,536 bytes are
    // accepted and one byte more is refused.
    const QList<std::pair<QByteArray, std::optional<QString>>> cases {
        { "0123456789abcde", std::nullopt },
        { " \n0123456789abcde\t\n", std::nullopt },
        { " \r\n0123456789abcdef \n", QStringLiteral("0123456789abcdef") },
        { "çççççççççççççççç", QStringLiteral("çççççççççççççççç") },
        { "0123456789abcdef\xff", std::nullopt },
        { QByteArray(64 * 1024, 'a'), QString(64 * 1024, u'a') },
        { QByteArray(64 * 1024 + 1, 'a'), std::nullopt },
    };
    // One client rereads the file for every case, so a new content takes effect without a new
    // bridge.
    for (const auto &[content, token] : cases) {
        writeToken(content);
        EXPECT_EQ(client->readToken(), token) << content.left(40).toStdString();
    }
}

// A token file that is there but refused (a FIFO, a folder, a device, one past its cap) is named as
// such: "not found" would send the user looking for a file that exists.
TEST_F(ZunoAgentBrowserBridgeTest, ARefusedTokenFileIsToldInTheGatesWords)
{
    // This route would answer if a request reached it; the check at the end shows none ever does.
    m_server.route("POST", "/api/agent/open", Reply::text(200, R"({"ok":true})"));
    const struct {
        ZunoNonRegularFile kind;
        QString words;
    } rows[] = {
        { ZunoNonRegularFile::fifo, QStringLiteral("a FIFO, not a regular file") },
        { ZunoNonRegularFile::folder, QStringLiteral("a folder, not a regular file") },
        { ZunoNonRegularFile::linkToFifo, QStringLiteral("a FIFO, not a regular file") },
        { ZunoNonRegularFile::device, QStringLiteral("a device, not a regular file") },
        { ZunoNonRegularFile::overCap, QStringLiteral("larger than 65536 bytes") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(zunoNonRegularFileName(row.kind));
        // Clears the previous case's placement, since a folder or a FIFO would get in the way of
        // the next one.
        QDir(base()).removeRecursively();
        // The cap is passed so that overCap makes a file one byte past 64 KiB.
        zunoPlaceNonRegularFile(row.kind, base() + QStringLiteral("/token"), 64 * 1024);
        auto client = bridge();
        // readToken gives nullopt as for a missing file, while call tells the reason inside a 401.
        EXPECT_EQ(client->readToken(), std::nullopt);
        EXPECT_EQ(bridgeError([&] {
            client->call(QStringLiteral("/api/agent/open"), QStringLiteral("POST"), std::nullopt, 5);
        }),
            std::make_pair(401,
                QStringLiteral("ZunoAgentBrowser API token could not be read (~/.zunoagentbrowser/token): ")
                    + row.words + u'.'));
    }
    // In every case the refusal came before any request went out.
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(ZunoAgentBrowserBridgeTest, AuthorisesEveryCallAndChecksTheTokenFirst)
{
    m_server.route("POST", "/api/agent/open", Reply::text(200, R"({"ok":true})"));
    auto client = bridge();

    // Fifteen characters: read as no token at all.
    writeToken("0123456789abcde"); // 15 characters
    // No token fails with 401 before the path is looked at.
    EXPECT_EQ(bridgeError([&] {
        client->call(QStringLiteral("/bad path"), QStringLiteral("POST"), std::nullopt, 5);
    }),
        std::make_pair(
            401, QStringLiteral("ZunoAgentBrowser API token not found (~/.zunoagentbrowser/token).")));
    EXPECT_TRUE(m_server.requests().empty());

    // Whitespace around the token is trimmed away, so this token is valid.
    writeToken(QByteArray(" \n") + kToken + "\n");
    EXPECT_EQ(bridgeError([&] {
        client->call(QStringLiteral("/bad path"), QStringLiteral("POST"), std::nullopt, 5);
    }),
        std::make_pair(400, QStringLiteral("Invalid ZunoAgentBrowser endpoint path.")));
    // A path without a leading slash is accepted and sent with one, as the target below shows.
    EXPECT_EQ(client->call(QStringLiteral("api/agent/open"), QStringLiteral("POST"), std::nullopt, 5),
        Json({ { "ok", true } }));
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/agent/open");
    // The trimmed token, not the file's raw content, goes into the header.
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer ") + kToken);
    EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
    // With no body given, nothing is sent, yet the JSON content type is still declared.
    EXPECT_TRUE(requests[0].body.isEmpty());
}

TEST_F(ZunoAgentBrowserBridgeTest, SendsABodyForEveryMethodButGet)
{
    writeToken(kToken);
    m_server.route("GET", "/api/x", Reply::text(200, "{}"));
    // The bridge sends the method as spelled, so the lower-case "post" needs its own route.
    m_server.route("post", "/api/x", Reply::text(200, "{}"));
    m_server.route("POST", "/api/x", Reply::text(200, "{}"));
    auto client = bridge();
    const Json body = { { "agentId", "a/1" }, { "n", 2 } };
    // A GET drops the body it is given but keeps both headers.
    client->call(QStringLiteral("/api/x"), QStringLiteral("GET"), body, 5);
    client->call(QStringLiteral("/api/x"), QStringLiteral("post"), body, 5);
    client->call(QStringLiteral("/api/x"), QStringLiteral("POST"), Json::object(), 5);
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_TRUE(requests[0].body.isEmpty());
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer ") + kToken);
    EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(requests[1].method, "post");
    // The body is serialised compactly, with keys in the sorted order nlohmann::json objects keep.
    EXPECT_EQ(requests[1].body, R"({"agentId":"a/1","n":2})");
    // An empty object still goes out as "{}", unlike an absent body.
    EXPECT_EQ(requests[2].body, "{}");
}

TEST_F(ZunoAgentBrowserBridgeTest, ReadsRepliesAndFailures)
{
    writeToken(kToken);
    m_server.route("POST", "/204", Reply::text(204, ""));
    m_server.route("POST", "/array", Reply::text(200, "[1,2]"));
    m_server.route("POST", "/object", Reply::text(201, R"({"a":[1,"b"]})"));
    m_server.route("POST", "/409", Reply::text(409, R"({"error":"Agent busy"})"));
    m_server.route("POST", "/409-empty", Reply::text(409, R"({"error":""})"));
    m_server.route("POST", "/409-number", Reply::text(409, R"({"error":7})"));
    m_server.route("POST", "/409-secret", Reply::text(409, R"({"error":"Bearer SECRET-1abcdefgh expired"})"));
    m_server.route("POST", "/409-token-said-back",
        Reply::text(409, QByteArray(R"({"error":"token )") + kToken + R"( belongs to another agent"})"));
    m_server.route("POST", "/409-said-again",
        Reply::text(409, R"({"error":"session SECRET-2 is closed","session\u005ftoken":"SECRET-2"})"));
    m_server.route("POST", "/500", Reply::text(500, "<html>oops</html>"));
    m_server.route("POST", "/garbage", Reply::rawBytes("garbage\r\n\r\n"));
    auto client = bridge();
    const auto call = [&](const char *path) {
        return client->call(QString::fromLatin1(path), QStringLiteral("POST"), std::nullopt, 5);
    };
    // Only an object reply passes through; an empty 204 body and a top-level array both become an
    // empty object.
    EXPECT_EQ(call("/204"), Json::object());
    EXPECT_EQ(call("/array"), Json::object());
    EXPECT_EQ(call("/object"), Json::parse(R"({"a":[1,"b"]})"));
    // A string "error" becomes the description, even when it is empty. A non-string error falls
    // back to "HTTP <code>".
    EXPECT_EQ(bridgeError([&] { call("/409"); }), std::make_pair(409, QStringLiteral("Agent busy")));
    EXPECT_EQ(bridgeError([&] { call("/409-empty"); }), std::make_pair(409, QString()));
    EXPECT_EQ(bridgeError([&] { call("/409-number"); }), std::make_pair(409, QStringLiteral("HTTP 409")));
    // The reply's words pass the gate of error bodies.
    EXPECT_EQ(bridgeError([&] { call("/409-secret"); }),
        std::make_pair(409, QStringLiteral("Bearer [REDACTED] expired")));
    // Nor the token the call sent, nor a secret of the reply said again in its words.
    EXPECT_EQ(bridgeError([&] { call("/409-token-said-back"); }),
        std::make_pair(409, QStringLiteral("token [REDACTED] belongs to another agent")));
    // SECRET-2 is redacted because the reply itself carries it in another field, whose key is
    // spelled with a JSON escape.
    EXPECT_EQ(bridgeError([&] { call("/409-said-again"); }),
        std::make_pair(409, QStringLiteral("session [REDACTED] is closed")));
    // A body that is not JSON gives the generic "HTTP 500".
    EXPECT_EQ(bridgeError([&] { call("/500"); }), std::make_pair(500, QStringLiteral("HTTP 500")));
    // Bytes that are not an HTTP response at all are told as a 502 from the bridge.
    EXPECT_EQ(bridgeError([&] { call("/garbage"); }),
        std::make_pair(502, QStringLiteral("No HTTP response from ZunoAgentBrowser.")));

    // A transport failure comes through unchanged.
    ZunoFakeHttpServer closed;
    // The port comes from a server that has been stopped, so nothing listens there when the call
    // is made.
    const int closedPort = closed.port();
    closed.stop();
    ZunoAgentBrowserBridge nobody(closedPort, base());
    try {
        nobody.call(QStringLiteral("/api/x"), QStringLiteral("POST"), std::nullopt, 5);
        ADD_FAILURE() << "the call succeeded";
    } catch (const ZunoHttpError &error) {
        // The bridge does not wrap transport errors in its own type.
        EXPECT_EQ(error.kind(), ZunoHttpError::Kind::cannotConnect);
    }
}

TEST_F(ZunoAgentBrowserBridgeTest, RefusesToSendTheTokenToAnotherUsersPort)
{
    writeToken(kToken);
    m_server.route("POST", "/api/x", Reply::text(200, "{}"));
    auto client = bridge();
    // The kernel table prints ports as four upper-case hex digits; port 8080, for example, becomes
    // "1F90".
    const QByteArray port = QByteArray::number(m_server.port(), 16).toUpper().rightJustified(4, '0');
    const QByteArray heading
        = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
          "timeout inode\n";
    // Builds one table row for the given local address, state and uid on the server's port, laid
    // out in the heading's columns.
    const auto row = [&](const QByteArray &address, const QByteArray &state, unsigned uid) {
        return "   0: " + address + ":" + port + " 00000000:0000 " + state
            + " 00000000:00000000 00:00000000 00000000 " + QByteArray::number(uid)
            + "        0 12345 1 0000000000000000 100 0 0 10 0\n";
    };
    const unsigned self = getuid();
    // A listener on the port owned by the next uid, not by this process.
    QByteArray tcp = heading + row("0100007F", "0A", self + 1);
    // The reader stands in for reading /proc; any other path, tcp6 included, reads as absent. It
    // captures tcp by reference, so reassigning tcp below changes what the next call sees.
    client->setListenerTableReader([&](const QString &path) -> std::optional<QByteArray> {
        if (path == QLatin1String("/proc/net/tcp"))
            return tcp;
        return std::nullopt;
    });
    EXPECT_EQ(
        bridgeError([&] { client->call(QStringLiteral("/api/x"), QStringLiteral("POST"), std::nullopt, 5); }),
        std::make_pair(
            403, QStringLiteral("ZunoAgentBrowser port is held by another user; the token was not sent.")));
    // The refusal came before any request was sent.
    EXPECT_TRUE(m_server.requests().empty());

    // The user's own listener, or nothing to read, lets the call go.
    tcp = heading + row("0100007F", "0A", self);
    EXPECT_NO_THROW(client->call(QStringLiteral("/api/x"), QStringLiteral("POST"), std::nullopt, 5));
    tcp.clear();
    // A reader with no tables at all lets the call go: the token is held back only when a table
    // shows another uid.
    client->setListenerTableReader([](const QString &) { return std::nullopt; });
    EXPECT_NO_THROW(client->call(QStringLiteral("/api/x"), QStringLiteral("POST"), std::nullopt, 5));
    // Both permitted calls reached the server.
    EXPECT_EQ(m_server.requests().size(), 2u);
}

TEST(ZunoLoopbackListener, FindsListenersOnLoopbackAndWildcardAddresses)
{
    // Only the rows of uids 1001 and 1002 count. The row of 1003 has another local address, 1004
    // has state 01 and a remote end, and 1005 is on port BAD4.
    const QByteArray tcp
        = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n"
          "   0: 0100007F:BAD3 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 1\n"
          "   1: 00000000:BAD3 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1002 0 1\n"
          "   2: 0101A8C0:BAD3 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1003 0 1\n"
          "   3: 0100007F:BAD3 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1004 0 1\n"
          "   4: 0100007F:BAD4 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1005 0 1\n";
    // In tcp6, uids 1006 and 1007 count, while the row of 1008 has another address.
    const QByteArray tcp6 = "  sl  local_address                         remote_address                      "
                            "  st tx_queue rx_queue tr "
                            "tm->when retrnsmt   uid\n"
                            "   0: 00000000000000000000000000000000:BAD3 "
                            "00000000000000000000000000000000:0000 0A 00000000:00000000 "
                            "00:00000000 00000000  1006 0 1\n"
                            "   1: 0000000000000000FFFF00000100007F:BAD3 "
                            "00000000000000000000000000000000:0000 0A 00000000:00000000 "
                            "00:00000000 00000000  1007 0 1\n"
                            "   2: 00000000000000000000000001000000:BAD3 "
                            "00000000000000000000000000000000:0000 0A 00000000:00000000 "
                            "00:00000000 00000000  1008 0 1\n";
    // One reader serves both tables, chosen by the path's suffix.
    const auto reader = [&](const QString &path) -> std::optional<QByteArray> {
        return path.endsWith(QLatin1String("tcp6")) ? tcp6 : tcp;
    };
    // Little-endian word order, as the kernel prints it here.
    EXPECT_EQ(
        ZunoLoopbackListener::ownerUids(0xBAD3, reader), (std::vector<unsigned> { 1001, 1002, 1006, 1007 }));
    // No row on the port gives an empty list.
    EXPECT_TRUE(ZunoLoopbackListener::ownerUids(0xBAD5, reader).empty());

    // The real tables show a listener of this process with its own uid.
    ZunoFakeHttpServer server;
    // Skipped where /proc is absent. The server is created first, so its port is listening when
    // the tables are read.
    if (!QFile::exists(QStringLiteral("/proc/net/tcp")))
        GTEST_SKIP() << "no /proc/net/tcp";
    // With the default reader, the real tables show only this process's uid.
    EXPECT_EQ(ZunoLoopbackListener::ownerUids(server.port()), (std::vector<unsigned> { unsigned(getuid()) }));
}

TEST_F(ZunoAgentBrowserBridgeTest, ChecksHealth)
{
    struct Case {
        const char *name;
        Reply reply;
        bool running;
        std::optional<QString> version;
    };
    // running is true only for a 200 whose JSON object has ok true or 1. A version is kept only
    // when it is a string. A string "true", a 201, an array or text all count as not running.
    const QList<Case> cases {
        { "ok with version", Reply::text(200, R"({"ok":true,"version":"2.4.1"})"), true,
            QStringLiteral("2.4.1") },
        { "ok 1", Reply::text(200, R"({"ok":1})"), true, std::nullopt },
        { "numeric version", Reply::text(200, R"({"ok":true,"version":3})"), true, std::nullopt },
        { "ok false", Reply::text(200, R"({"ok":false,"version":"2"})"), false, std::nullopt },
        { "ok text", Reply::text(200, R"({"ok":"true"})"), false, std::nullopt },
        { "no ok", Reply::text(200, R"({"version":"2"})"), false, std::nullopt },
        { "array", Reply::text(200, R"([{"ok":true}])"), false, std::nullopt },
        { "201", Reply::text(201, R"({"ok":true})"), false, std::nullopt },
        { "not json", Reply::text(200, "ok"), false, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZunoFakeHttpServer server;
        server.route("GET", "/api/health", c.reply);
        const auto health = ZunoAgentBrowserBridge(server.port(), base()).checkHealth();
        EXPECT_EQ(health.running, c.running);
        EXPECT_EQ(health.version, c.version);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        // The health check sends no Authorization; this test never writes a token file.
        EXPECT_FALSE(requests[0].header("Authorization"));
    }
    // A stopped server gives running false rather than an exception.
    m_server.stop();
    EXPECT_FALSE(bridge()->checkHealth().running);
}

TEST_F(ZunoAgentBrowserBridgeTest, LooksUpAPageAndReleasesItsProfile)
{
    writeToken(kToken);
    m_server.route("POST", "/api/agent/open",
        Reply::text(200, R"({"ok":true,"snapshot":{"compactText":"PAGE: Shop | http://127.0.0.1/"}})"));
    m_server.route("POST", "/api/agent/release", Reply::text(200, R"({"ok":true})"));
    auto client = bridge();
    // The URL, with its space and query, goes into the open body unchanged.
    EXPECT_EQ(
        client->ephemeralWebLookup(QStringLiteral("http://127.0.0.1/shop?q=a b"), QStringLiteral("agent 7")),
        QStringLiteral("PAGE: Shop | http://127.0.0.1/"));
    // The release runs in the background after the lookup has returned, so the test waits before
    // reading the requests.
    EXPECT_TRUE(client->waitForReleases(10s));
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/agent/open");
    EXPECT_EQ(bodyOf(requests[0]),
        Json({ { "agentId", "agent 7" }, { "url", "http://127.0.0.1/shop?q=a b" }, { "ephemeral", true },
            { "snapshot", true }, { "tokenMode", "max" }, { "focus", false }, { "aiClient", "vadezuzi" } }));
    EXPECT_EQ(requests[1].target, "/api/agent/release");
    // The release deletes the lookup's profile.
    EXPECT_EQ(bodyOf(requests[1]), Json({ { "agentId", "agent 7" }, { "deleteProfile", true } }));
}

TEST_F(ZunoAgentBrowserBridgeTest, FallsBackFromTheOpenReplyToTheSnapshot)
{
    writeToken(kToken);
    struct Case {
        const char *name;
        QByteArray openReply;
        Reply snapshotReply;
        QString text; // empty: the lookup fails
    };
    // Order of the text: the open reply's snapshot.compactText if not empty; otherwise the
    // snapshot call's compactText, then its text, then "Loaded <url> via ZunoAgentBrowser.". A
    // snapshot that is a string, not an object, is passed over. A failed snapshot call throws its
    // own error.
    const QList<Case> cases {
        { "compact", R"({"snapshot":{"compactText":""}})",
            Reply::text(200, R"({"compactText":"C","text":"T"})"), QStringLiteral("C") },
        { "text", R"({"snapshot":"x"})", Reply::text(200, R"({"compactText":"","text":"T"})"),
            QStringLiteral("T") },
        { "loaded", R"({})", Reply::text(200, R"({"compactText":""})"),
            QStringLiteral("Loaded http://x/ via ZunoAgentBrowser.") },
        { "failure", R"({})", Reply::text(503, R"({"error":"No page"})"), QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZunoFakeHttpServer server;
        server.route("POST", "/api/agent/open", Reply::text(200, c.openReply));
        server.route("POST", "/api/agent/snapshot", c.snapshotReply);
        server.route("POST", "/api/agent/release", Reply::text(200, "{}"));
        ZunoAgentBrowserBridge client(server.port(), base());
        if (c.text.isEmpty()) {
            EXPECT_EQ(bridgeError([&] {
                client.ephemeralWebLookup(QStringLiteral("http://x/"), QStringLiteral("a"));
            }),
                std::make_pair(503, QStringLiteral("No page")));
        } else {
            EXPECT_EQ(client.ephemeralWebLookup(QStringLiteral("http://x/"), QStringLiteral("a")), c.text);
        }
        // The release goes out however the lookup ended.
        ASSERT_TRUE(server.waitForRequests(3));
        const auto requests = server.requests();
        EXPECT_EQ(requests[1].target, "/api/agent/snapshot");
        EXPECT_EQ(bodyOf(requests[1]), Json({ { "agentId", "a" }, { "format", "compact" } }));
        EXPECT_EQ(requests[2].target, "/api/agent/release");
    }
}

TEST_F(ZunoAgentBrowserBridgeTest, ARefusedReplyFailsTheLookupInTheReadersWords)
{
    writeToken(kToken);
    // The same 2 MiB cap is given to both the spoiling and the expected words, so the two agree.
    constexpr qsizetype kCap = 2 * 1024 * 1024;
    const std::string page = R"({"ok":true,"snapshot":{"compactText":"PAGE"},"compactText":"PAGE"})";
    // Each shared refusal case spoils a valid page reply in its own way and names the cause in its
    // words.
    for (const ZunoJsonRefusalCase &cause : zunoJsonRefusalCases()) {
        SCOPED_TRACE(cause.name);
        const Reply refused = Reply::text(200, QByteArray::fromStdString(cause.spoil(page, kCap)));
        const QString words = QStringLiteral("The reply of ZunoAgentBrowser could not be read: the JSON %1.")
                                  .arg(cause.words(kCap).c_str());
        // The open's own reply, or the snapshot's after an open without one.
        for (const bool open : { true, false }) {
            SCOPED_TRACE(open ? "open" : "snapshot");
            ZunoFakeHttpServer server;
            server.route("POST", "/api/agent/open", open ? refused : Reply::text(200, "{}"));
            server.route("POST", "/api/agent/snapshot", refused);
            server.route("POST", "/api/agent/release", Reply::text(200, "{}"));
            ZunoAgentBrowserBridge client(server.port(), base());
            // The reader's refusal becomes a 502 with its words.
            EXPECT_EQ(bridgeError([&] {
                client.ephemeralWebLookup(QStringLiteral("http://x/"), QStringLiteral("a"));
            }),
                std::make_pair(502, words));
            // The profile the open made is released all the same.
            ASSERT_TRUE(client.waitForReleases(10s));
            const auto requests = server.requests();
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.back().target, "/api/agent/release");
        }
    }
}

TEST_F(ZunoAgentBrowserBridgeTest, SendsNoReleaseWhenTheOpenFails)
{
    writeToken(kToken);
    m_server.route("POST", "/api/agent/open", Reply::text(500, "down"));
    m_server.route("POST", "/api/agent/release", Reply::text(200, "{}"));
    auto client = bridge();
    EXPECT_EQ(
        bridgeError([&] { client->ephemeralWebLookup(QStringLiteral("http://x/"), QStringLiteral("a")); }),
        std::make_pair(500, QStringLiteral("HTTP 500")));
    // When the open fails, nothing is queued, so waiting succeeds at once.
    EXPECT_TRUE(client->waitForReleases(10s));
    const auto requests = m_server.requests();
    // Only the open went out; there was no profile to release.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/agent/open");
}

TEST_F(ZunoAgentBrowserBridgeTest, DestroyingTheBridgeStopsAHangingRelease)
{
    writeToken(kToken);
    m_server.route("POST", "/api/agent/open", Reply::text(200, R"({"snapshot":{"compactText":"page"}})"));
    // The release is never answered.
    m_server.route("POST", "/api/agent/release", Reply::hold());
    auto client = bridge();
    EXPECT_EQ(
        client->ephemeralWebLookup(QStringLiteral("http://x/"), QStringLiteral("a")), QStringLiteral("page"));
    ASSERT_TRUE(m_server.waitForRequests(2));
    // A zero wait reports false while a release is pending.
    EXPECT_FALSE(client->waitForReleases(0ms));
    const auto started = std::chrono::steady_clock::now();
    client.reset();
    // The release's own time-out is 30 s; the destructor cancels it instead of waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    // The release may have gone out on the open call's kept-alive connection: the last one.
    EXPECT_TRUE(m_server.waitForClientClose(m_server.connections().size() - 1));
}

TEST_F(ZunoAgentBrowserBridgeTest, OpensAnExternalLink)
{
    writeToken(kToken);
    struct Case {
        const char *name;
        Reply health;
        Reply open;
        Reply release;
        bool opened;
        std::vector<QByteArray> targets;
    };
    const Reply ok = Reply::text(200, R"({"ok":true})");
    // Health comes first: if the agent is not running, nothing more is sent. A failed open returns
    // false and sends no release. A failed release leaves the result true.
    const QList<Case> cases {
        { "opened", ok, ok, ok, true, { "/api/health", "/api/agent/open", "/api/agent/release" } },
        { "release fails", ok, ok, Reply::text(500, "no"), true,
            { "/api/health", "/api/agent/open", "/api/agent/release" } },
        { "open fails", ok, Reply::text(409, R"({"error":"busy"})"), ok, false,
            { "/api/health", "/api/agent/open" } },
        { "not running", Reply::text(200, R"({"ok":false})"), ok, ok, false, { "/api/health" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZunoFakeHttpServer server;
        server.route("GET", "/api/health", c.health);
        server.route("POST", "/api/agent/open", c.open);
        server.route("POST", "/api/agent/release", c.release);
        ZunoAgentBrowserBridge client(server.port(), base());
        EXPECT_EQ(
            client.openExternalLink(QStringLiteral("https://example.test/a"), QStringLiteral("a1"), true),
            c.opened);
        const auto requests = server.requests();
        std::vector<QByteArray> targets;
        for (const auto &request : requests)
            targets.push_back(request.target);
        EXPECT_EQ(targets, c.targets);
        if (requests.size() > 1) {
            // The link's open body passes the focus flag through and asks for neither an ephemeral
            // profile nor a snapshot.
            EXPECT_EQ(bodyOf(requests[1]),
                Json({ { "agentId", "a1" }, { "url", "https://example.test/a" }, { "focus", true },
                    { "aiClient", "vadezuzi" } }));
        }
        if (requests.size() > 2) {
            // The link's release keeps the profile: no deleteProfile.
            EXPECT_EQ(bodyOf(requests[2]), Json({ { "agentId", "a1" } }));
        }
    }
    // Without a token the open fails: false.
    QFile::remove(base() + QStringLiteral("/token"));
    // Health answers ok, but the open fails without a token: openExternalLink returns false rather
    // than throwing.
    m_server.route("GET", "/api/health", ok);
    EXPECT_FALSE(
        bridge()->openExternalLink(QStringLiteral("https://example.test/"), QStringLiteral("a"), false));
}

TEST(ZunoAgentBrowserBridge, SharedInstanceIsMadeOnce)
{
    std::vector<std::future<ZunoAgentBrowserBridge *>> callers;
    // Eight threads race the first call to shared(); every one must get the same address.
    for (int i = 0; i < 8; ++i)
        callers.push_back(std::async(std::launch::async, [] { return &ZunoAgentBrowserBridge::shared(); }));
    ZunoAgentBrowserBridge *first = callers.front().get();
    for (std::size_t i = 1; i < callers.size(); ++i)
        EXPECT_EQ(callers[i].get(), first);
    // The shared bridge uses port 47891 and a directory under the home.
    EXPECT_EQ(first->port(), 47891);
    EXPECT_TRUE(first->baseDirectory().endsWith(QLatin1String("/.zunoagentbrowser")));
    EXPECT_TRUE(first->tokenFilePath().endsWith(QLatin1String("/.zunoagentbrowser/token")));
}

namespace {

// The real session; a snapshot call fails, and from then on the thread cannot start threads, as in a
// process at its thread limit.
class ExhaustingSession : public ZunoHttpSession {
public:
    // A snapshot request turns failing thread starts on and fails like a dropped connection; every
    // other request goes to the real session.
    ZunoHttpResponse send(const ZunoHttpRequest &request, std::stop_token stop) override
    {
        if (request.url.path() == QStringLiteral("/api/agent/snapshot")) {
            ZunoFailingThreadStart::setFailing(true);
            throw ZunoHttpError(ZunoHttpError::Kind::connectionLost);
        }
        return ZunoHttpSession::send(request, std::move(stop));
    }
};

// Threads of this process, from /proc/self/status.
int threadCount()
{
    // Gives -1 when the file cannot be read or has no Threads line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line "Threads:\t12" gives 12 once the eight-character prefix is skipped.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

} // namespace

TEST_F(ZunoAgentBrowserBridgeTest, AReleaseThatCannotBeScheduledNeverEndsTheProcess)
{
    writeToken(kToken);
    m_server.route("POST", "/api/agent/open", Reply::text(200, R"({})"));
    m_server.route("POST", "/api/agent/release", Reply::text(200, "{}"));
    // The third argument puts the exhausting session in place of the default one.
    ZunoAgentBrowserBridge client(m_server.port(), base(), std::make_shared<ExhaustingSession>());

    std::optional<ZunoHttpError::Kind> failure;
    // The lookup fails at the snapshot, and the release of "a" cannot start a worker. The caller
    // must still see the original connectionLost.
    try {
        client.ephemeralWebLookup(QStringLiteral("http://x/"), QStringLiteral("a"));
    } catch (const ZunoHttpError &error) {
        // Thread starts are switched back on in every path, so later threads can start, including
        // the test framework's.
        ZunoFailingThreadStart::setFailing(false);
        failure = error.kind();
    } catch (...) {
        ZunoFailingThreadStart::setFailing(false);
        ADD_FAILURE() << "the lookup's own error was replaced";
    }
    // Also covers the case where nothing was thrown.
    ZunoFailingThreadStart::setFailing(false);
    // The lookup's error reaches the caller; the release could not be started and the process goes on.
    EXPECT_EQ(failure, ZunoHttpError::Kind::connectionLost);

    // The bridge still works: the next lookup starts the worker, which releases both profiles.
    m_server.route("POST", "/api/agent/open", Reply::text(200, R"({"snapshot":{"compactText":"page"}})"));
    // The second lookup starts the worker, which sends the pending release of "a" and then that of
    // "b".
    EXPECT_EQ(
        client.ephemeralWebLookup(QStringLiteral("http://x/"), QStringLiteral("b")), QStringLiteral("page"));
    EXPECT_TRUE(client.waitForReleases(10s));
    const auto requests = m_server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, "/api/agent/release");
    EXPECT_EQ(bodyOf(requests.back()), Json({ { "agentId", "b" }, { "deleteProfile", true } }));
    // The release that could not be scheduled was kept, and went out before the new one.
    EXPECT_EQ(bodyOf(requests[requests.size() - 2]), Json({ { "agentId", "a" }, { "deleteProfile", true } }));
}

TEST_F(ZunoAgentBrowserBridgeTest, ReleasesQueueOnOneWorker)
{
    writeToken(kToken);
    m_server.route("POST", "/api/agent/open", Reply::text(200, R"({"snapshot":{"compactText":"page"}})"));
    m_server.route("POST", "/api/agent/release", Reply::hold());
    auto client = bridge();
    // Baseline taken before any release is queued.
    const int before = threadCount();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 8; ++i)
        client->ephemeralWebLookup(QStringLiteral("http://x/"), QStringLiteral("agent %1").arg(i));
    // The first release hangs; the other seven wait behind it on the same worker.
    ASSERT_TRUE(m_server.waitForRequests(9));
    // Eight queued releases add at most one thread.
    EXPECT_LE(threadCount() - before, 1);
    EXPECT_FALSE(client->waitForReleases(0ms));
    // Destroyed with releases pending; the hanging one is cancelled rather than awaited.
    client.reset();
}

/*
 * Tests the one-click browser sign-in. The account manager listens on an ephemeral loopback port
 * and hands out a connect URL carrying a PKCE challenge and a random state. It then waits for the
 * browser's callback with a code, redeems the code at the fake gateway and saves the token.
 * RunningSignIn runs one sign-in on a worker thread and reads the port, state and challenge back
 * from that URL. Raw callbacks are sent over plain sockets through `get`, and `finish` collects
 * the token or the error. Other tests drive ZunoLoopbackHTTP's accept loop and request reader
 * directly, with injected accept functions and client limits, and descriptor counts from
 * /proc/self/fd show that listeners, clients and sessions are all closed again.
 */
#include "ZunoCreditsAccountManager.h"
#include "ZunoCreditsError.h"
#include "ZunoDesktopServices.h"
#include "ZunoFakeGateway.h"
#include "ZunoHttpSession.h"
#include "ZunoLoopbackHTTP.h"
#include "ZunoPKCECrypto.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

// Held as a QString to compare with what the manager returns and saves.
const QString kToken = QString::fromLatin1(ZunoFakeGateway::kToken);

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect closes its socket before returning, so probing a closed port leaves the
    // descriptor count unchanged.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes, or until `timeout`.
QByteArray readUntilClosed(int fd, std::chrono::milliseconds timeout = 10s)
{
    QByteArray bytes;
    // The deadline is fixed once, so it bounds the whole read rather than each chunk.
    const auto deadline = std::chrono::steady_clock::now() + zunoTestTime(timeout);
    char chunk[4096];
    for (;;) {
        // The time left is recomputed each round and handed to poll in milliseconds.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry { fd, POLLIN, 0 };
        // A time-out, a poll error and an idle socket all end the read with whatever bytes have
        // arrived so far. Callers cannot tell these apart from a close.
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return bytes;
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        // 0 means the peer closed and a negative value means a receive error. Either way, the
        // bytes read so far are the answer.
        if (got <= 0)
            return bytes;
        bytes.append(chunk, got);
    }
}

// Sends one GET for `target` and returns the whole answer.
QByteArray get(quint16 port, const QByteArray &target)
{
    // With no listener the answer is empty, so comparisons against it fail instead of hanging.
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    // Sends no Connection header. The read ends only when the server closes, which the loopback
    // pages announce with "Connection: close".
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
    ::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
    const QByteArray answer = readUntilClosed(fd);
    ::close(fd);
    return answer;
}

// Counts this process's open descriptors, which works on Linux only. Every call counts the same
// way, so only the difference between two counts is meaningful.
int openDescriptors()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// The fake gateway runs in this process and closes its side of a connection only once it has seen the
// client's close, on its own thread: the count settles shortly after; a leaked descriptor never does.
bool descriptorsSettleTo(int expected)
{
    // Retries every 10 ms until the count matches or the deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + zunoTestTime(10s);
    while (openDescriptors() != expected) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The worker sets `token` when the sign-in returns and `error` when it throws ZunoCreditsError.
// Any other exception is rethrown by `outcome.get()`.
struct Outcome {
    std::optional<QString> token;
    std::optional<ZunoCreditsError> error;
};

// One sign-in on a worker; the connect URL arrives through `connectURL`.
struct RunningSignIn {
    // Shared with the worker's URL callback, so the promise stays reachable from inside the
    // manager's call independently of this object.
    std::shared_ptr<std::promise<QUrl>> urlPromise = std::make_shared<std::promise<QUrl>>();
    // Declared after `urlPromise` because its initializer reads it, and members are initialized in
    // declaration order.
    std::future<QUrl> urlFuture = urlPromise->get_future();
    // Its token is passed to startOneClickSignIn. request_stop is how the tests cancel the wait.
    std::stop_source stop;
    // Declared after `stop`, so it is destroyed first. The destructor of a future from std::async
    // waits for the worker, and the worker still uses the stop token.
    std::future<Outcome> outcome;
    QUrl url;
    quint16 port = 0;
    QString state;
    QString challenge;

    // `manager` is captured by reference and must outlive the worker.
    RunningSignIn(const ZunoCreditsAccountManager &manager, double timeoutSeconds)
    {
        outcome = std::async(
            std::launch::async, [&manager, timeoutSeconds, promise = urlPromise, token = stop.get_token()] {
                Outcome result;
                try {
                    // The URL callback fulfils the promise the constructor waits on. The third
                    // argument is false here, while the browser test passes true and sees openUrl
                    // called.
                    result.token = manager.startOneClickSignIn(
                        QStringLiteral("https://quarnwell.com/"), timeoutSeconds, false, false,
                        [promise](const QUrl &url) { promise->set_value(url); }, token);
                } catch (const ZunoCreditsError &error) {
                    result.error = error;
                }
                return result;
            });
        // If no URL arrives within 10 s, the fields keep their defaults, and the tests' ASSERT_NE
        // on `port` reports it.
        if (urlFuture.wait_for(10s) != std::future_status::ready)
            return;
        url = urlFuture.get();
        const QUrlQuery query(url);
        port = static_cast<quint16>(QUrl(query.queryItemValue(QStringLiteral("redirect_uri"))).port());
        // The state is kept to build valid callbacks, and the challenge to check later that the
        // redeemed verifier hashes to it.
        state = query.queryItemValue(QStringLiteral("state"));
        challenge = query.queryItemValue(QStringLiteral("code_challenge"));
    }

    // Sends a GET for "/?" plus the query to the listener and returns its whole answer.
    QByteArray callback(const QByteArray &query) const { return get(port, "/?" + query); }
    QByteArray stateItem() const { return "state=" + state.toUtf8(); }

    // Waits once, then asks the worker to stop and waits once more before giving up.
    Outcome finish()
    {
        if (outcome.wait_for(zunoTestTime(20s)) != std::future_status::ready) {
            stop.request_stop();
            if (outcome.wait_for(zunoTestTime(20s)) != std::future_status::ready) {
                // The worker holds the manager and ignores its stop, and the future's end would wait for
                // it: the run ends here, named, rather than hanging until ctest's limit.
                ADD_FAILURE() << "the sign-in did not end within " << zunoTestTime(20s).count()
                              << " ms of its stop request";
                // std::_Exit runs no flushing, so buffered output, including the failure above, is
                // flushed first.
                std::fflush(nullptr);
                std::_Exit(1);
            }
        }
        // Rethrows any exception other than ZunoCreditsError raised by the worker.
        return outcome.get();
    }
};

class ZunoOneClickSignInTest : public ::testing::Test {
protected:
    ZunoOneClickSignInTest()
    {
        // Each of these variables is set empty through the scoped environment member.
        for (const char *name : { "QUARNWELL_ACCOUNT_DIR", "DEZEVEVEZU_ACCOUNT_DIR", "QUARNWELL_API_URL" })
            environment.set(name, QByteArray());
    }

    // `home` and `gateway` are declared before `manager`, because its initializer uses the home's
    // account path and the gateway's base URL.
    ZunoTestHome home;
    ZunoScopedEnvironment environment;
    ZunoFakeGateway gateway;
    ZunoCreditsAccountManager manager { home.filePath("account"), std::nullopt, gateway.baseURL() };
};

// True when no listener accepts on the port any more. The probe's descriptor is closed, so it does
// not disturb later counts.
bool refusesConnections(quint16 port)
{
    const int fd = connectTo(port);
    if (fd >= 0)
        ::close(fd);
    return fd < 0;
}

} // namespace

// A fixed verifier and challenge pair checks the SHA-256 base64url encoding without padding. 32
// random bytes are 256 bits, or 42.7 six-bit characters, giving 43; a 32-byte digest gives 43 too,
// and 16 bytes give 22.
TEST(ZunoPKCECrypto, VerifierChallengeAndState)
{
    EXPECT_EQ(ZunoPKCECrypto::sha256Base64URL(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
        QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QString verifier = ZunoPKCECrypto::randomBase64URL(32);
    const QString state = ZunoPKCECrypto::randomBase64URL(16);
    EXPECT_EQ(verifier.size(), 43);
    EXPECT_EQ(ZunoPKCECrypto::sha256Base64URL(verifier).size(), 43);
    EXPECT_EQ(state.size(), 22);
    // Two draws must differ.
    EXPECT_NE(verifier, ZunoPKCECrypto::randomBase64URL(32));
    // Fifty draws check that the URL alphabet is used and no padding is added.
    for (int i = 0; i < 50; ++i) {
        const QString value = ZunoPKCECrypto::randomBase64URL(32);
        EXPECT_FALSE(value.contains('+') || value.contains('/') || value.contains('='))
            << value.toStdString();
    }
}

TEST(ZunoLoopbackHTTP, ResultPagesAreByteExact)
{
    const QByteArray body
        = "<!doctype html>\n"
          "<html lang=\"en\">\n"
          "<head><meta charset=\"utf-8\"><title>\xE2\x9C\x93 Quarnwell Hesab\xC4\xB1 "
          "Ba\xC4\x9Fland\xC4\xB1</title></head>\n"
          "<body "
          "style=\"font-family:-apple-system,BlinkMacSystemFont,system-ui,sans-serif;background:#0d0e1a;"
          "color:#f8fafc;padding:48px;text-align:center;line-height:1.5\">\n"
          "<div style=\"max-width:460px;margin:0 "
          "auto;padding:28px;border-radius:16px;background:rgba(255,255,"
          "255,0.06);border:1px solid rgba(255,255,255,0.14)\">\n"
          "<h2 style=\"color:#3ee6a8;margin:0 0 12px 0\">\xE2\x9C\x93 Quarnwell Hesab\xC4\xB1 "
          "Ba\xC4\x9Fland\xC4\xB1</h2>\n"
          "<p style=\"color:rgba(255,255,255,0.78);margin:0\">Bu sekme</p>\n"
          "</div>\n"
          "</body>\n"
          "</html>";
    // Content-Length counts the body's bytes, not its characters.
    const QByteArray expected
        = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    const QByteArray page = ZunoLoopbackHTTP::resultResponse(200, QStringLiteral("#3ee6a8"),
        QStringLiteral("✓ Quarnwell Hesabı Bağlandı"), QStringLiteral("Bu sekme"));
    EXPECT_EQ(page, expected);
    // The check mark takes three bytes and each Turkish letter two: more bytes than characters.
    EXPECT_GT(body.size(), QString::fromUtf8(body).size() + 6);

    // Only the title is checked per case: `&`, `<`, `>` and `"` are escaped, the apostrophe is
    // kept, and an entity that is already escaped is escaped again.
    struct Case {
        const char *text;
        const char *escaped;
    };
    const Case cases[] = {
        { "a & b", "a &amp; b" },
        { "<script>", "&lt;script&gt;" },
        { "say \"hi\"", "say &quot;hi&quot;" },
        { "it's", "it's" },
        { "&lt;", "&amp;lt;" },
    };
    for (const Case &c : cases) {
        const QByteArray response = ZunoLoopbackHTTP::resultResponse(
            400, QStringLiteral("#ff647c"), QString::fromUtf8(c.text), QStringLiteral("m"));
        // Status 400 is sent with the reason phrase "Bad Request".
        EXPECT_TRUE(response.startsWith("HTTP/1.1 400 Bad Request\r\n"));
        EXPECT_TRUE(response.contains(QByteArray("<title>") + c.escaped + "</title>")) << c.text;
    }
}

TEST_F(ZunoOneClickSignInTest, BrowserRoundTripRedeemsTheCodeAndSavesTheToken)
{
    // The baseline is taken before the session and the sign-in open anything.
    const int descriptors = openDescriptors();
    // A session of its own: its kept-alive connection to the gateway goes with it at the end.
    auto session = std::make_shared<ZunoHttpSession>();
    // Held in an optional so the manager can be destroyed before the final count.
    std::optional<ZunoCreditsAccountManager> own;
    own.emplace(home.filePath("account"), std::nullopt, gateway.baseURL(), session);
    const ZunoCreditsAccountManager &manager = *own;
    RunningSignIn signIn(manager, 60);
    ASSERT_NE(signIn.port, 0);
    // Pins down the order of the parameters: redirect_uri, code_challenge,
    // code_challenge_method=S256, state, and finally client, which is the app header
    // percent-encoded with "/" left as it is.
    const QString connect = signIn.url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(
        connect.startsWith(QStringLiteral("https://quarnwell.com/baglan?redirect_uri=http://127.0.0.1:")
            + QString::number(signIn.port) + QStringLiteral("&code_challenge=")))
        << connect.toStdString();
    EXPECT_TRUE(connect.contains(
        QStringLiteral("&code_challenge_method=S256&state=") + signIn.state + QStringLiteral("&client=")));
    EXPECT_TRUE(connect.endsWith(
        QString(QUrl::toPercentEncoding(ZunoCreditsAccountManager::currentAppHeader(), "/"))))
        << connect.toStdString();
    // The app header names the platform, and its space is encoded as %20.
    EXPECT_TRUE(connect.contains(QStringLiteral("%20Linux")));

    // Requests that are not the callback are answered and the wait goes on.
    EXPECT_EQ(signIn.callback("").left(12), "HTTP/1.1 400");
    EXPECT_EQ(get(signIn.port, "/favicon.ico"), "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(get(signIn.port, "/robots.txt"), "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    // A right state without a code is answered, but does not end the wait.
    EXPECT_TRUE(signIn.callback(signIn.stateItem()).contains("Missing authorization code"));
    // An empty error with a blank code gets a page in #ffb84d and does not end the wait either.
    EXPECT_TRUE(signIn.callback("error=&code=%20&" + signIn.stateItem()).contains("#ffb84d"));
    // A client that connects and closes without sending anything must not stall the loop.
    const int pending = connectTo(signIn.port); // a client that closes without a word
    ::close(pending);

    // Two codes: the last one counts.
    const QByteArray page = signIn.callback("code=first&code=" + QByteArray(ZunoFakeGateway::kConnectCode)
        + "&" + signIn.stateItem() + "&error=");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << page.constData();
    EXPECT_TRUE(page.contains("\xE2\x9C\x93 Quarnwell Account Connected"));
    const Outcome outcome = signIn.finish();
    ASSERT_TRUE(outcome.token) << (outcome.error ? outcome.error->what() : "");
    EXPECT_EQ(*outcome.token, kToken);
    EXPECT_EQ(manager.savedToken(), kToken);

    // The last request the gateway saw is the redemption.
    const ZunoFakeHttpServer::Request redeem = gateway.requests().back();
    EXPECT_EQ(redeem.target, "/v1/connect/token");
    const Json body = Json::parse(redeem.body.toStdString());
    EXPECT_EQ(body["code"], ZunoFakeGateway::kConnectCode);
    // The verifier sent with the code must hash to the challenge in the connect URL.
    EXPECT_EQ(
        ZunoPKCECrypto::sha256Base64URL(QString::fromStdString(body["code_verifier"].get<std::string>())),
        signIn.challenge);
    // The listener is closed once the sign-in ends.
    EXPECT_TRUE(refusesConnections(signIn.port));
    // The manager goes before the session, so dropping the session releases its kept-alive gateway
    // connection.
    own.reset();
    session.reset();
    EXPECT_TRUE(descriptorsSettleTo(descriptors))
        << openDescriptors() << " open, " << descriptors << " before";
}

TEST_F(ZunoOneClickSignInTest, CallbacksThatEndTheSignIn)
{
    struct Case {
        const char *name;
        QByteArray query; // "STATE" stands for the right state item, "THE_STATE" for its value
        QByteArray pageText;
        QString error;
    };
    // Every state failure, whether wrong, missing or blank, ends with this one error, though the
    // pages differ: "Security state mismatch." appears only when no state is sent.
    const QString mismatch = QStringLiteral("OAuth state mismatch during loopback sign-in.");
    // The page shows the decline's words HTML-escaped, while the error holds them raw: "You said
    // <no>" appears on the page as "You said &lt;no&gt;". A nested query, encoded twice, is
    // decoded once by the form decoding and then redacted inside the remaining encoding. The
    // callback's own code and state count as secrets too.
    const Case cases[] = {
        { "declined with a description", "error=access_denied&error_description=You%20said%20%3Cno%3E&STATE",
            "You said &lt;no&gt;", QStringLiteral("You said <no>") },
        { "declined without a description", "error=access_denied&STATE", "access_denied",
            QStringLiteral("access_denied") },
        // Any page can call with any words: they pass the gate of error bodies, for the page as for the
        // sheet.
        { "declined with a token in the description",
            "error=access_denied&error_description=bad%20token%3DSECRET-1&STATE", "bad token=[REDACTED]",
            QStringLiteral("bad token=[REDACTED]") },
        // A query is form-encoded: "+" is a space, "%2B" a plus.
        { "declined with plus signs for spaces",
            "error=access_denied&error_description=Access+was+denied+%2B+logged&STATE",
            "Access was denied + logged", QStringLiteral("Access was denied + logged") },
        { "declined with a token under an escaped name",
            "error=access_denied&error_description=%7B%22access%5Cu005ftoken%22%3A%22SECRET-2%22%7D+trailing&"
            "STATE",
            "[REDACTED]", QStringLiteral(R"({"access\u005ftoken":"[REDACTED]"} trailing)") },
        { "declined with a token in a nested query",
            "error=access_denied&error_description=see+redirect_uri%3Dhttps%253A%252F%252Fx%252Fcb%"
            "253Faccess_token%253DSECRET-3&STATE",
            "see redirect_uri=",
            QStringLiteral("see redirect_uri=https%3A%2F%2Fx%2Fcb%3Faccess_token%3D[REDACTED]") },
        // Words that repeat the callback's own code and state, which only the callback knows for secrets.
        { "declined with words repeating the code and the state",
            "error=access_denied&error_description=code+Zq9callbackCode1+for+THE_STATE&code=Zq9callbackCode1&"
            "STATE",
            "code [REDACTED] for [REDACTED]", QStringLiteral("code [REDACTED] for [REDACTED]") },
        { "a wrong state", "code=c&state=someone-else", "Connection verification failed", mismatch },
        { "no state", "code=c", "Security state mismatch.", mismatch },
        { "a blank state", "code=c&state=%20%20", "Connection verification failed", mismatch },
    };
    // Each case runs its own sign-in against its own baseline count.
    for (const Case &c : cases) {
        const int descriptors = openDescriptors();
        RunningSignIn signIn(manager, 60);
        ASSERT_NE(signIn.port, 0) << c.name;
        QByteArray query = c.query;
        // THE_STATE must be replaced first, because "STATE" is inside it. In the other order,
        // "THE_STATE" would become "THE_" followed by "state=…".
        query.replace("THE_STATE", signIn.state.toUtf8());
        query.replace("STATE", signIn.stateItem());
        const QByteArray page = signIn.callback(query);
        EXPECT_TRUE(page.startsWith("HTTP/1.1 400 Bad Request\r\n")) << c.name;
        EXPECT_TRUE(page.contains(c.pageText)) << c.name << "\n" << page.constData();
        // No case's page may show the marker, whatever its words.
        EXPECT_FALSE(page.contains("SECRET")) << c.name << "\n" << page.constData();
        const Outcome outcome = signIn.finish();
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(*outcome.error, ZunoCreditsError::signInFailed(c.error)) << c.name;
        // Every ending closes both the listener and the client.
        EXPECT_TRUE(refusesConnections(signIn.port)) << c.name;
        EXPECT_TRUE(descriptorsSettleTo(descriptors)) << c.name << ": " << openDescriptors() << " open";
    }
    // None of these cases reaches redemption: no token is saved and the gateway sees no request.
    EXPECT_FALSE(manager.savedToken());
    EXPECT_TRUE(gateway.requests().empty());

    // A code the gateway refuses: the failure page, and the redemption's error.
    RunningSignIn signIn(manager, 60);
    // The fake gateway refuses "stale". The page reports an expired or invalid code, and the error
    // carries the gateway's compact body.
    const QByteArray page = signIn.callback("code=stale&" + signIn.stateItem());
    EXPECT_TRUE(page.contains("Connection code expired or invalid")) << page.constData();
    const Outcome outcome = signIn.finish();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(
        *outcome.error, ZunoCreditsError::serverError(400, QStringLiteral(R"({"error":"invalid_grant"})")));
    EXPECT_FALSE(manager.savedToken());
}

// A good code whose token this computer cannot keep: the browser's page says the sign-in was not saved
// and why, not that the code was bad, and the sign-in fails saying the same.
TEST_F(ZunoOneClickSignInTest, ACodeWhoseTokenCannotBeSavedSaysSoInTheBrowser)
{
    // The account folder is a link to nowhere: no token file can be written there.
    ASSERT_TRUE(QFile::link(home.filePath("nowhere"), home.filePath("account")));
    // The code is valid but the account folder cannot hold a token, so only saving fails.
    RunningSignIn signIn(manager, 60);
    ASSERT_NE(signIn.port, 0);
    const QByteArray page
        = signIn.callback("code=" + QByteArray(ZunoFakeGateway::kConnectCode) + "&" + signIn.stateItem());
    const Outcome outcome = signIn.finish();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ZunoCreditsError::Kind::tokenNotSaved);
    EXPECT_TRUE(page.startsWith("HTTP/1.1 400 Bad Request\r\n")) << page.constData();
    EXPECT_TRUE(page.contains("Sign-in not saved on this computer")) << page.constData();
    // The page includes the error's own English description, HTML-escaped, so the browser and the
    // caller report the same cause.
    EXPECT_TRUE(page.contains(outcome.error->description(ZunoLanguage::en).toHtmlEscaped().toUtf8()))
        << page.constData();
    EXPECT_FALSE(page.contains("expired or invalid")) << page.constData();
    EXPECT_FALSE(manager.savedToken());
}

TEST_F(ZunoOneClickSignInTest, CancelAndTimeOutEndTheWait)
{
    const int descriptors = openDescriptors();
    // A 600 s wait can end here only through the stop.
    RunningSignIn waiting(manager, 600);
    ASSERT_NE(waiting.port, 0);
    waiting.stop.request_stop();
    // Far below the 60 s poll: the pipe wakes the loop.
    ASSERT_EQ(waiting.outcome.wait_for(10s), std::future_status::ready);
    // A stop ends the sign-in with the cancelled error, not a time-out.
    EXPECT_EQ(waiting.finish().error, ZunoCreditsError::signInCancelled());
    EXPECT_TRUE(refusesConnections(waiting.port));

    // With a time-out of 0, the sign-in gives up at once with the timed-out error, and no callback
    // is ever sent.
    RunningSignIn immediate(manager, 0);
    EXPECT_EQ(immediate.finish().error, ZunoCreditsError::signInTimedOut());
    // Neither sign-in left a descriptor open.
    EXPECT_TRUE(descriptorsSettleTo(descriptors))
        << openDescriptors() << " open, " << descriptors << " before";

    // A time-out of 0 takes no connection, even one already waiting.
    const auto [listenFD, port] = ZunoLoopbackHTTP::bindEphemeralLoopback();
    // The connection completes into the listen backlog before the loop starts.
    const int client = connectTo(port);
    ZunoLoopbackCancelSignal cancel;
    int accepts = 0;
    ZunoLoopbackHTTP::LoopOptions options;
    // Counts calls to the injected accept. A count of 0 shows that the loop checks its deadline
    // before it accepts anything.
    options.accept = [&accepts](int fd) {
        ++accepts;
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    };
    EXPECT_THROW(ZunoLoopbackHTTP::blockingAcceptLoop(listenFD, "s", 0, cancel, options), ZunoCreditsError);
    EXPECT_EQ(accepts, 0);
    ::close(client);
    ::close(listenFD);
}

TEST(ZunoLoopbackHTTP, SilentAndDribblingClientsAreDroppedAfterTheClientLimit)
{
    const auto [listenFD, port] = ZunoLoopbackHTTP::bindEphemeralLoopback();
    ZunoLoopbackCancelSignal cancel;
    ZunoLoopbackHTTP::LoopOptions options;
    // Any client that has not sent a whole request line within 300 ms is dropped.
    options.clientLimit = 300ms;

    const int silent = connectTo(port);
    const int dribbler = connectTo(port);
    // One byte every 100 ms for up to 20 s; the server must close well before the last one.
    std::atomic<bool> closedEarly { false };
    std::thread dribbling([dribbler, &closedEarly] {
        const QByteArray request
            = "GET /?code=late&state=s&padding=" + QByteArray(160, 'p') + " HTTP/1.1\r\n\r\n";
        for (int i = 0; i < request.size(); ++i) {
            // With MSG_NOSIGNAL, a send to a closed connection fails instead of raising SIGPIPE.
            if (::send(dribbler, request.constData() + i, 1, MSG_NOSIGNAL) != 1) {
                closedEarly = true;
                return;
            }
            pollfd entry { dribbler, POLLIN, 0 };
            // The server hung up (or answered): it stopped waiting for the rest.
            if (::poll(&entry, 1, 100) > 0) {
                closedEarly = true;
                return;
            }
        }
    });
    // The real callback comes after two stuck clients, which must not keep it waiting.
    const int caller = connectTo(port);
    const QByteArray callback = "GET /?code=real&state=s HTTP/1.1\r\n\r\n";
    ::send(caller, callback.constData(), static_cast<size_t>(callback.size()), MSG_NOSIGNAL);

    // The hit holds the caller's connection still open, and the test closes it with the others.
    const ZunoLoopbackCallbackHit hit
        = ZunoLoopbackHTTP::blockingAcceptLoop(listenFD, "s", 60, cancel, options);
    EXPECT_EQ(hit.code, QStringLiteral("real"));
    dribbling.join();
    EXPECT_TRUE(closedEarly);
    for (const int fd : { hit.clientFD, silent, dribbler, caller, listenFD })
        ::close(fd);
}

TEST(ZunoLoopbackHTTP, SilentClientsAndForeignErrorsDoNotHoldOrEndTheWait)
{
    const auto [listenFD, port] = ZunoLoopbackHTTP::bindEphemeralLoopback();
    ZunoLoopbackCancelSignal cancel;
    ZunoLoopbackHTTP::LoopOptions options;
    // Far longer than the whole wait: a listener serving one client at a time would still be reading
    // the first silent one when the wait runs out.
    options.clientLimit = 120s;

    // The wait runs while the clients connect: more of them than the listen backlog holds.
    auto waiting = std::async(std::launch::async, [&, listenFD = listenFD] {
        std::optional<ZunoLoopbackCallbackHit> hit;
        try {
            // The expected state is "s", and the wait is 20 s, far shorter than the client limit.
            hit = ZunoLoopbackHTTP::blockingAcceptLoop(listenFD, "s", 20, cancel, options);
        } catch (const ZunoCreditsError &error) {
            ADD_FAILURE() << error.what();
        }
        return hit;
    });
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i)
        silent.push_back(connectTo(port));
    // An error from a page that does not know the state is answered and ignored.
    const int foreign = connectTo(port);
    const QByteArray decline = "GET /?error=access_denied HTTP/1.1\r\n\r\n";
    ::send(foreign, decline.constData(), static_cast<size_t>(decline.size()), MSG_NOSIGNAL);
    const int caller = connectTo(port);
    const QByteArray callback = "GET /?code=real&state=s HTTP/1.1\r\n\r\n";
    ::send(caller, callback.constData(), static_cast<size_t>(callback.size()), MSG_NOSIGNAL);

    const std::optional<ZunoLoopbackCallbackHit> hit = waiting.get();
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->code, QStringLiteral("real"));
    // The foreign client's answer is read only after the hit, so it must already have been sent
    // and closed.
    const QByteArray page = readUntilClosed(foreign);
    EXPECT_TRUE(page.startsWith("HTTP/1.1 400 Bad Request\r\n")) << page.constData();
    EXPECT_TRUE(page.contains("Connection verification failed")) << page.constData();
    for (const int fd : silent)
        ::close(fd);
    for (const int fd : { hit->clientFD, foreign, caller, listenFD })
        ::close(fd);
}

TEST(ZunoLoopbackHTTP, AcceptErrorsOfOneConnectionDoNotEndTheWait)
{
    const auto [listenFD, port] = ZunoLoopbackHTTP::bindEphemeralLoopback();
    ZunoLoopbackCancelSignal cancel;
    const int caller = connectTo(port);
    const QByteArray callback = "GET /?code=abc&state=s HTTP/1.1\r\n\r\n";
    ::send(caller, callback.constData(), static_cast<size_t>(callback.size()), MSG_NOSIGNAL);

    // Each of these errnos belongs to one connection. The injected accept returns each in turn
    // before the real accept, and the loop has to retry past all three.
    std::vector<int> errors { ECONNABORTED, EMFILE, EPROTO };
    ZunoLoopbackHTTP::LoopOptions options;
    options.accept = [&errors](int fd) {
        if (!errors.empty()) {
            errno = errors.front();
            errors.erase(errors.begin());
            return -1;
        }
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    };
    const ZunoLoopbackCallbackHit hit
        = ZunoLoopbackHTTP::blockingAcceptLoop(listenFD, "s", 60, cancel, options);
    EXPECT_EQ(hit.code, QStringLiteral("abc"));
    ::close(hit.clientFD);

    // Any other error ends it.
    const int second = connectTo(port);
    options.accept = [](int) {
        errno = EBADF;
        return -1;
    };
    try {
        ZunoLoopbackHTTP::blockingAcceptLoop(listenFD, "s", 60, cancel, options);
        ADD_FAILURE() << "an accept error did not end the wait";
    } catch (const ZunoCreditsError &error) {
        // Any other accept error ends the wait, and its message carries errno, 9 for EBADF on
        // Linux.
        EXPECT_EQ(error, ZunoCreditsError::signInFailed(QStringLiteral("Loopback accept error (9).")));
    }
    for (const int fd : { second, caller, listenFD })
        ::close(fd);
}

TEST_F(ZunoOneClickSignInTest, OpensTheBrowserOnTheMainThreadWhenAsked)
{
    // Records opened URLs instead of opening a browser.
    struct Recorder : ZunoDesktopServices {
        void revealFile(const QString &) override { }
        void openUrl(const QUrl &url) override { opened.append(url); }
        QList<QUrl> opened;
    };
    const auto recorder = std::make_shared<Recorder>();
    // replaceShared returns the services that were in place, so they can be put back afterwards.
    const auto previous = ZunoDesktopServices::replaceShared(recorder);
    std::stop_source stop;
    auto outcome = std::async(std::launch::async, [&] {
        try {
            manager.startOneClickSignIn(
                QStringLiteral("https://quarnwell.com"), 60, true, false, {}, stop.get_token());
        } catch (const ZunoCreditsError &error) {
            return error;
        }
        // A sentinel for a normal return. Here the wait can end only through the stop.
        return ZunoCreditsError::notSignedIn();
    });
    const auto deadline = std::chrono::steady_clock::now() + zunoTestTime(10s);
    // Events are processed on this thread, the main one, so the open request can be delivered
    // while the worker waits.
    while (recorder->opened.isEmpty() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    stop.request_stop();
    EXPECT_EQ(outcome.get(), ZunoCreditsError::signInCancelled());
    // The previous services are restored before the ASSERT, so a failure does not leave the
    // recorder installed for later tests.
    ZunoDesktopServices::replaceShared(previous);
    // The browser is opened exactly once, with the connect URL.
    ASSERT_EQ(recorder->opened.size(), 1);
    EXPECT_TRUE(recorder->opened[0].toString().startsWith(QStringLiteral("https://quarnwell.com/baglan?")));
}

TEST(ZunoLoopbackHTTP, RequestTargetNeedsAWholeRequestLine)
{
    struct Case {
        QByteArray sent;
        std::optional<QString> target;
    };
    // Runs of spaces around the target are tolerated. A request line cut short, a bare method, a
    // byte outside ASCII in the target, and no bytes at all each give no target.
    const Case cases[] = {
        { "GET /?code=abc&state=s HTTP/1.1\r\nHost: x\r\n\r\n", QStringLiteral("/?code=abc&state=s") },
        { "GET  /spaced   HTTP/1.1\r\n", QStringLiteral("/spaced") },
        // Cut off before the line ends: the code could be cut too.
        { "GET /?code=ab", std::nullopt },
        { "GET\r\n", std::nullopt },
        { "GET /\xFF HTTP/1.1\r\n", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &c : cases) {
        // A socket pair keeps both ends in this process, with no listener needed.
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        ::send(ends[1], c.sent.constData(), static_cast<size_t>(c.sent.size()), MSG_NOSIGNAL);
        // Cases without a whole line are ended by the 200 ms limit rather than by a close.
        EXPECT_EQ(ZunoLoopbackHTTP::readRequestTarget(ends[0], 200ms), c.target) << c.sent.constData();
        ::close(ends[0]);
        ::close(ends[1]);
    }
}

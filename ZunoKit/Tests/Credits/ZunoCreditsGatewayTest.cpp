/*
 * Drives the credits account manager against a local fake gateway through the real HTTP session,
 * checking each gateway call from the request it sends to the errors it raises. The fixture gives
 * the manager two account files under a test home and clears three environment variables. It also
 * wraps the session so every request handed to it is recorded, and tests compare that record with
 * what the fake server says it received. Tests script replies per method and path, one per call
 * they then make, in order. Failures are caught by type through failureOf, which returns the
 * thrown error or nothing.
 */
#include "ZunoAIClient.h"
#include "ZunoAccountTokenFile.h"
#include "ZunoCreditsAccountManager.h"
#include "ZunoCreditsError.h"
#include "ZunoDecodingError.h"
#include "ZunoEncodingError.h"
#include "ZunoFakeGateway.h"
#include "ZunoHttpError.h"
#include "ZunoResidentMemory.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <mutex>

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Reply = ZunoFakeHttpServer::Reply;

namespace {

// The real session, recording every request it is given (time-outs included).
class RecordingSession : public ZunoHttpSession {
public:
    // Records under the lock before sending, so a request that then times out or is cancelled is
    // still in the list. The lock is released before the network call, so requests() never waits
    // on a slow reply.
    ZunoHttpResponse send(const ZunoHttpRequest &request, std::stop_token stop) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        return ZunoHttpSession::send(request, std::move(stop));
    }
    // Returns a copy taken under the lock, so a caller can read it while another thread is still
    // inside send.
    std::vector<ZunoHttpRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<ZunoHttpRequest> m_requests;
};

const QString kToken = QString::fromLatin1(ZunoFakeGateway::kToken);

// Keeps only the names, in the order the request holds them, so a test can compare the exact set
// and order of headers the manager attaches.
std::vector<QByteArray> headerNames(const ZunoHttpRequest &request)
{
    std::vector<QByteArray> names;
    for (const auto &field : request.headers)
        names.push_back(field.first);
    return names;
}

// The error `call` throws, or none.
template <typename Error> std::optional<Error> failureOf(const std::function<void()> &call)
{
    // Only an Error is caught; any other exception leaves this function, so a test expecting one
    // error type fails loudly when another is thrown. A call that returns normally yields nullopt.
    try {
        call();
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

std::optional<ZunoCreditsError> creditsFailure(const std::function<void()> &call)
{
    return failureOf<ZunoCreditsError>(call);
}

class ZunoCreditsGatewayTest : public ::testing::Test {
protected:
    // Every variable is set to an empty value, so values set in the surrounding environment cannot
    // reach the manager.
    ZunoCreditsGatewayTest()
    {
        for (const char *name : { "QUARNWELL_ACCOUNT_DIR", "DEZEVEVEZU_ACCOUNT_DIR", "QUARNWELL_API_URL" })
            environment.set(name, QByteArray());
    }

    // Both account files live under the test home, and every manager made here shares the one
    // recording session, so requests from any of them land in the same record.
    ZunoCreditsAccountManager managerFor(const QString &gateway) const
    {
        return ZunoCreditsAccountManager(home.filePath("primary"), home.filePath("legacy"), gateway, session);
    }

    ZunoTestHome home;
    ZunoScopedEnvironment environment;
    ZunoFakeGateway gateway;
    std::shared_ptr<RecordingSession> session = std::make_shared<RecordingSession>();
    // Must stay below home, gateway and session: managerFor reads all three, and members are
    // initialized in declaration order, so moving this line up would use them before they exist.
    ZunoCreditsAccountManager manager = managerFor(gateway.baseURL());
};

} // namespace

TEST_F(ZunoCreditsGatewayTest, EachCallSendsItsMethodPathTimeOutHeadersAndBody)
{
    // Saved first so the authenticated calls carry a token; the three sign-in calls must still
    // send no Authorization header.
    manager.saveToken(kToken);
    struct Case {
        const char *name;
        std::function<void()> call;
        QByteArray method;
        QByteArray target;
        std::chrono::milliseconds timeout;
        bool authenticated;
        std::optional<Json> body;
    };
    // Time-outs differ by call: 15 s for sign-in and budget writes, 12 s for the two reads, and 8
    // s for logout. Budget amounts go out as JSON numbers with a fraction, and the device sign-in
    // client is the given app name followed by " Linux".
    const Case cases[] = {
        { "start device sign-in", [&] { manager.startDeviceSignIn(QStringLiteral("ZunoCam")); }, "POST",
            "/v1/device/code", 15s, false, Json { { "client", "ZunoCam Linux" } } },
        { "poll device sign-in",
            [&] { manager.pollDeviceSignIn(QString::fromLatin1(ZunoFakeGateway::kDeviceCode)); }, "POST",
            "/v1/device/token", 15s, false, Json { { "device_code", ZunoFakeGateway::kDeviceCode } } },
        { "redeem connection code",
            [&] {
                manager.redeemConnectCode(QString::fromLatin1(ZunoFakeGateway::kConnectCode), "verifier");
            },
            "POST", "/v1/connect/token", 15s, false,
            Json { { "code", ZunoFakeGateway::kConnectCode }, { "code_verifier", "verifier" } } },
        { "profile", [&] { manager.fetchProfile(); }, "GET", "/v1/me", 12s, true, std::nullopt },
        { "save budget", [&] { manager.saveAppBudget("ZunoCam", 100, 2000, 50); }, "PUT", "/v1/app-budgets",
            15s, true,
            Json { { "app", "ZunoCam" }, { "daily_limit_credits", 100.0 },
                { "monthly_limit_credits", 2000.0 }, { "low_balance_threshold_credits", 50.0 } } },
        { "delete budget", [&] { manager.deleteAppBudget("ZunoCam"); }, "DELETE", "/v1/app-budgets/ZunoCam",
            15s, true, std::nullopt },
        { "AI providers", [&] { manager.fetchAvailableAIProviders(); }, "GET", "/v1/ai/models", 12s, true,
            std::nullopt },
        { "logout", [&] { manager.signOut(); }, "POST", "/v1/logout", 8s, true, std::nullopt },
    };
    // Read once so every authenticated case checks the same app header value; after the loop it
    // must end in " Linux".
    const QByteArray appHeader = ZunoCreditsAccountManager::currentAppHeader().toUtf8();
    for (const Case &c : cases) {
        // Counting before and after proves each call sends exactly one request, with no retry or
        // extra probe.
        const std::size_t before = session->requests().size();
        ASSERT_NO_THROW(c.call()) << c.name;
        ASSERT_EQ(session->requests().size(), before + 1) << c.name;
        const ZunoHttpRequest sent = session->requests().back();
        EXPECT_EQ(sent.method, c.method) << c.name;
        EXPECT_EQ(sent.timeout, c.timeout) << c.name;
        // The expected list is exact and ordered: Content-Type only when there is a body, then
        // Authorization and the app header only for authenticated calls.
        std::vector<QByteArray> expectedHeaders;
        if (c.body)
            expectedHeaders.push_back("Content-Type");
        if (c.authenticated) {
            expectedHeaders.push_back("Authorization");
            expectedHeaders.push_back("X-Tindrel-App");
        }
        EXPECT_EQ(headerNames(sent), expectedHeaders) << c.name;

        // The session's record shows what the manager asked to send, and the server's record shows
        // what arrived, so the target, header values and body are checked on the received side.
        const ZunoFakeHttpServer::Request received = gateway.requests().back();
        EXPECT_EQ(received.method, c.method) << c.name;
        EXPECT_EQ(received.target, c.target) << c.name;
        if (c.authenticated) {
            EXPECT_EQ(received.header("Authorization"), "Bearer " + kToken.toUtf8()) << c.name;
            EXPECT_EQ(received.header("X-Tindrel-App"), appHeader) << c.name;
        }
        if (c.body) {
            EXPECT_EQ(received.header("Content-Type"), "application/json") << c.name;
            EXPECT_EQ(Json::parse(received.body.toStdString()), *c.body) << c.name;
        } else {
            EXPECT_TRUE(received.body.isEmpty()) << c.name;
            // A call without a body must not claim a content type either.
            EXPECT_FALSE(received.header("Content-Type")) << c.name;
        }
    }
    EXPECT_TRUE(appHeader.endsWith(" Linux"));
}

TEST_F(ZunoCreditsGatewayTest, ChecksComeInOrderAndNothingIsSentOnFailure)
{
    const std::vector<std::pair<const char *, std::function<void(const ZunoCreditsAccountManager &)>>>
        authenticated {
            { "profile", [](const auto &m) { m.fetchProfile(); } },
            { "save budget", [](const auto &m) { m.saveAppBudget(" ", 1, 1, 1); } },
            { "delete budget", [](const auto &m) { m.deleteAppBudget(" "); } },
            { "AI providers", [](const auto &m) { m.fetchAvailableAIProviders(); } },
        };
    // No token comes first, even with a gateway address that is no web address.
    const ZunoCreditsAccountManager broken = managerFor(QStringLiteral("not a url"));
    for (const auto &[name, call] : authenticated)
        EXPECT_EQ(creditsFailure([&] { call(broken); })->kind(), ZunoCreditsError::Kind::notSignedIn) << name;

    // Then a blank application name, before the address is built.
    broken.saveToken(kToken);
    // With a token saved, both budget calls reject the blank name with a 400 made locally, before
    // any address is built. The two calls without an app name reach the address check and fail on
    // it.
    for (const auto &[name, call] : authenticated) {
        const std::optional<ZunoCreditsError> failure = creditsFailure([&] { call(broken); });
        ASSERT_TRUE(failure) << name;
        // The two budget cases are picked out by their name ending in "budget".
        if (QByteArray(name).endsWith("budget"))
            EXPECT_EQ(*failure, ZunoCreditsError::serverError(400, QStringLiteral("Missing app identifier.")))
                << name;
        else
            EXPECT_EQ(failure->kind(), ZunoCreditsError::Kind::invalidGatewayURL) << name;
    }

    // Every call refuses an address that is not http(s) with a host; sign-out still forgets the token.
    for (const QString &base :
        { QStringLiteral("not a url"), QStringLiteral("ftp://127.0.0.1"), QStringLiteral("https://") }) {
        // The three bases fail in different ways: no scheme, a scheme other than http(s), and
        // https with no host. All seven calls, the sign-in ones included, must report
        // invalidGatewayURL.
        const ZunoCreditsAccountManager bad = managerFor(base);
        bad.saveToken(kToken);
        const std::vector<std::function<void()>> calls {
            [&] { bad.startDeviceSignIn("ZunoCam"); },
            [&] { bad.pollDeviceSignIn("d"); },
            [&] { bad.redeemConnectCode("c", "v"); },
            [&] { bad.fetchProfile(); },
            [&] { bad.saveAppBudget("ZunoCam", 1, 1, std::nullopt); },
            [&] { bad.deleteAppBudget("ZunoCam"); },
            [&] { bad.fetchAvailableAIProviders(kToken); },
        };
        for (const auto &call : calls)
            EXPECT_EQ(creditsFailure(call)->kind(), ZunoCreditsError::Kind::invalidGatewayURL)
                << base.toStdString();
    }
    // None of the failures above removed the token from broken; signOut then forgets it even
    // though its address is unusable. The two final checks prove no request reached the session or
    // the server during the whole test.
    EXPECT_TRUE(broken.savedToken());
    broken.signOut();
    EXPECT_FALSE(broken.savedToken());
    EXPECT_TRUE(session->requests().empty());
    EXPECT_TRUE(gateway.requests().empty());
}

TEST_F(ZunoCreditsGatewayTest, DevicePollOutcomes)
{
    using Kind = ZunoDevicePollResult::Kind;
    // An empty kind means the poll must throw serverError carrying the reply's status and its body
    // as text.
    struct Case {
        int status;
        QByteArray body;
        std::optional<Kind> kind; // none: serverError with the status and body
    };
    // The body decides the outcome, not the status: pending is read from a 500 as from a 400, and
    // a 200 with an access_token wins over an error field. Matching is exact and case-sensitive,
    // so a differently cased error, an unknown one or a non-string one falls back to serverError.
    // An empty token and a token sent with a 401 fall back to serverError too.
    const Case cases[] = {
        { 400, R"({"error":"authorization_pending"})", Kind::pending },
        { 500, R"({"error":"authorization_pending"})", Kind::pending },
        { 429, R"({"error":"slow_down"})", Kind::slowDown },
        { 403, R"({"error":"access_denied"})", Kind::denied },
        { 400, R"({"error":"expired_token"})", Kind::expired },
        { 400, R"({"error":"invalid_grant"})", Kind::expired },
        { 400, R"({"error":"Authorization_Pending"})", std::nullopt },
        { 400, R"({"error":"unknown"})", std::nullopt },
        { 400, R"({"error":7})", std::nullopt },
        { 200, R"({"access_token":""})", std::nullopt },
        { 401, R"({"access_token":"t"})", std::nullopt },
        { 200, R"({"access_token":"tok","error":"slow_down"})", Kind::approved },
    };
    // Each case scripts one reply and makes one poll, so no reply carries over to the next case.
    for (const Case &c : cases) {
        gateway.script("POST", "/v1/device/token", { Reply::text(c.status, c.body) });
        // An outcome that was expected but thrown fails at EXPECT_FALSE in the catch, and an error
        // that was expected but returned fails at ASSERT_TRUE.
        try {
            const ZunoDevicePollResult result = manager.pollDeviceSignIn("d");
            ASSERT_TRUE(c.kind) << c.body.constData();
            EXPECT_EQ(result.kind, *c.kind) << c.body.constData();
        } catch (const ZunoCreditsError &error) {
            EXPECT_FALSE(c.kind) << c.body.constData();
            EXPECT_EQ(error, ZunoCreditsError::serverError(c.status, QString::fromUtf8(c.body)))
                << c.body.constData();
        }
    }
    // A success the reader refuses may hold the token: it fails in the reader's words, not as a server
    // error showing the body.
    gateway.script("POST", "/v1/device/token", { Reply::text(200, "not json") });
    // The message is compared exactly, so it pins the JSON reader's wording for a body that is not
    // a single JSON value.
    const auto refused = failureOf<ZunoDecodingError>([&] { manager.pollDeviceSignIn("d"); });
    ASSERT_TRUE(refused);
    EXPECT_STREQ(refused->what(), "the JSON is not one well-formed JSON value");
}

TEST_F(ZunoCreditsGatewayTest, ApprovedPollAndRedeemedCodeSaveTheToken)
{
    // Two pending replies and then an approval match the three polls below, in that order.
    gateway.script("POST", "/v1/device/token",
        { Reply::text(400, R"({"error":"authorization_pending"})"),
            Reply::text(400, R"({"error":"authorization_pending"})"),
            Reply::text(200, R"({"access_token":"device-token"})") });
    const ZunoDeviceSignInStart start = manager.startDeviceSignIn("ZunoCam");
    EXPECT_EQ(start.userCode, QString::fromLatin1(ZunoFakeGateway::kUserCode));
    EXPECT_EQ(manager.pollDeviceSignIn(start.deviceCode).kind, ZunoDevicePollResult::Kind::pending);
    EXPECT_EQ(manager.pollDeviceSignIn(start.deviceCode).kind, ZunoDevicePollResult::Kind::pending);
    // Pending polls must not store anything.
    EXPECT_FALSE(manager.savedToken());
    EXPECT_EQ(manager.pollDeviceSignIn(start.deviceCode), ZunoDevicePollResult::approved("device-token"));
    // The token is stored in both the primary and the legacy file under a key made of
    // "account-token " and the gateway base URL, so another base URL would read another entry.
    const QString key = QStringLiteral("account-token ") + gateway.baseURL();
    EXPECT_EQ(ZunoAccountTokenFile::value(manager.primaryAccountFile(), key), QStringLiteral("device-token"));
    EXPECT_EQ(ZunoAccountTokenFile::value(*manager.legacyAccountFile(), key), QStringLiteral("device-token"));

    // redeemConnectCode returns the token it stored; the fake's default reply gives kToken, which
    // is then the saved token in place of the device token.
    EXPECT_EQ(manager.redeemConnectCode(QString::fromLatin1(ZunoFakeGateway::kConnectCode), "v"), kToken);
    EXPECT_EQ(manager.savedToken(), kToken);

    // Each refusal becomes serverError with its status and raw body: an empty object, an empty
    // token, a non-object under a 2xx status, a token under a 401, and an error field. None of
    // them disturbs the token saved before.
    const struct {
        int status;
        QByteArray body;
    } refusals[] = { { 200, "{}" }, { 200, R"({"access_token":""})" }, { 201, "[1]" },
        { 401, R"({"access_token":"x"})" }, { 400, R"({"error":"invalid_grant"})" } };
    for (const auto &refusal : refusals) {
        gateway.script("POST", "/v1/connect/token", { Reply::text(refusal.status, refusal.body) });
        EXPECT_EQ(creditsFailure([&] { manager.redeemConnectCode("c", "v"); }),
            ZunoCreditsError::serverError(refusal.status, QString::fromUtf8(refusal.body)));
    }
    EXPECT_EQ(manager.savedToken(), kToken);
}

TEST_F(ZunoCreditsGatewayTest, BudgetBodiesAndAnswers)
{
    manager.saveToken(kToken);
    // NaN and both infinities probe how limits are encoded.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::optional<double> daily;
        std::optional<double> monthly;
        std::optional<double> threshold;
        Json body;
    };
    // The daily and monthly keys appear in every case; a limit that is zero, negative, NaN, minus
    // infinity or absent is sent as null. The threshold key is left out when the threshold is
    // absent and sent as null when it is 0, and positive values go out as numbers.
    const Case cases[] = {
        { "0 and absent are both null, no threshold key", 0, std::nullopt, std::nullopt,
            { { "app", "ZunoCam" }, { "daily_limit_credits", nullptr },
                { "monthly_limit_credits", nullptr } } },
        { "negative, NaN and a threshold of 0 are null", -5, nan, 0,
            { { "app", "ZunoCam" }, { "daily_limit_credits", nullptr }, { "monthly_limit_credits", nullptr },
                { "low_balance_threshold_credits", nullptr } } },
        { "minus infinity is not above 0", -infinity, std::nullopt, std::nullopt,
            { { "app", "ZunoCam" }, { "daily_limit_credits", nullptr },
                { "monthly_limit_credits", nullptr } } },
        { "positive values as numbers", 2.5, 100, 10,
            { { "app", "ZunoCam" }, { "daily_limit_credits", 2.5 }, { "monthly_limit_credits", 100.0 },
                { "low_balance_threshold_credits", 10.0 } } },
    };
    for (const Case &c : cases) {
        // The app name is trimmed of its surrounding space and newline both in the body sent and
        // in the status returned.
        const std::optional<ZunoAppBudgetStatus> saved
            = manager.saveAppBudget(" ZunoCam\n", c.daily, c.monthly, c.threshold);
        EXPECT_EQ(Json::parse(gateway.requests().back().body.toStdString()), c.body) << c.name;
        ASSERT_TRUE(saved) << c.name;
        EXPECT_EQ(saved->app, QStringLiteral("ZunoCam"));
    }
    // After the loop the fake holds the last case's budget, whose daily limit is 2.5.
    EXPECT_EQ(gateway.budgets().at("ZunoCam")["daily_limit_credits"], 2.5);

    // Infinity would be written as null and remove the cap: refused, nothing sent.
    const std::size_t sent = gateway.requests().size();
    // Plus infinity, in a limit or in the threshold, throws ZunoEncodingError before sending.
    // Minus infinity is not refused, because it is simply a value not above 0 and becomes null.
    EXPECT_THROW(manager.saveAppBudget("ZunoCam", infinity, 1, std::nullopt), ZunoEncodingError);
    EXPECT_THROW(manager.saveAppBudget("ZunoCam", 1, 1, infinity), ZunoEncodingError);
    EXPECT_EQ(gateway.requests().size(), sent);

    // The reply decides the returned status. An empty body, a body that is not JSON, or an object
    // with no app gives none. The status is read from the top level, from budget, or from
    // app_budget, and a missing exceeded reads as false. A budget that is not an object yields
    // none even when app_budget is readable.
    const struct {
        QByteArray body;
        std::optional<bool> exceeded; // none: no status
    } answers[] = {
        { "", std::nullopt },
        { "not json", std::nullopt },
        { R"({"ok":true})", std::nullopt },
        { R"({"app":"ZunoCam","exceeded":true})", true },
        { R"({"budget":{"app":"ZunoCam"}})", false },
        { R"({"budget":"unreadable","app_budget":{"app":"ZunoCam"}})", std::nullopt },
        { R"({"app_budget":{"app":"ZunoCam","exceeded":true}})", true },
    };
    for (const auto &answer : answers) {
        gateway.script("PUT", "/v1/app-budgets", { Reply::text(200, answer.body) });
        const std::optional<ZunoAppBudgetStatus> status
            = manager.saveAppBudget("ZunoCam", 1, 1, std::nullopt);
        // A reply the reader cannot use does not make the save fail: the call returns no status
        // instead of throwing.
        EXPECT_EQ(status.has_value(), answer.exceeded.has_value()) << answer.body.constData();
        if (status && answer.exceeded) {
            EXPECT_EQ(status->exceeded, *answer.exceeded) << answer.body.constData();
        }
    }
}

TEST_F(ZunoCreditsGatewayTest, DeleteAddressesOneSegment)
{
    manager.saveToken(kToken);
    // Creating the budget first lets the delete prove that the fake matched the encoded name back
    // to it, leaving no budgets.
    ASSERT_TRUE(manager.saveAppBudget("a b/c", 1, std::nullopt, std::nullopt));
    // The name is trimmed and then percent-encoded as a single path segment: the space becomes %20
    // and the slash %2F, so it cannot add a path level.
    manager.deleteAppBudget(" a b/c ");
    EXPECT_EQ(gateway.requests().back().target, "/v1/app-budgets/a%20b%2Fc");
    EXPECT_TRUE(gateway.budgets().empty());
    // Non-ASCII letters are sent as escaped UTF-8 bytes, and ?, # and % are escaped too, so none
    // of them can start a query, a fragment or an escape.
    manager.deleteAppBudget(QStringLiteral("Çekim?#%"));
    EXPECT_EQ(gateway.requests().back().target, "/v1/app-budgets/%C3%87ekim%3F%23%25");

    const std::size_t sent = gateway.requests().size();
    // After trimming, a name that is a dot segment is refused locally with a 400 and nothing is
    // sent, because "." or ".." in a path would change which resource is addressed. Three dots
    // form an ordinary segment and go out unchanged.
    for (const char *name : { ".", "..", " .. " }) {
        EXPECT_EQ(creditsFailure([&] { manager.deleteAppBudget(name); }),
            ZunoCreditsError::serverError(400, QStringLiteral("Invalid app identifier.")))
            << name;
    }
    EXPECT_EQ(gateway.requests().size(), sent);
    manager.deleteAppBudget("...");
    EXPECT_EQ(gateway.requests().back().target, "/v1/app-budgets/...");
}

TEST_F(ZunoCreditsGatewayTest, UnauthorizedOnlyWhereTheTokenIsSent)
{
    // No token is saved in this test, so the explicit token passed to each call is the bearer that
    // is sent.
    const std::optional<QString> wrong = QStringLiteral("stale-token");
    const std::vector<std::function<void()>> authenticated {
        [&] { manager.fetchProfile(wrong); },
        [&] { manager.saveAppBudget("ZunoCam", 1, 1, std::nullopt, wrong); },
        [&] { manager.deleteAppBudget("ZunoCam", wrong); },
        [&] { manager.fetchAvailableAIProviders(wrong); },
    };
    // The fake refuses the stale token, and every authenticated call turns that refusal into
    // unauthorized rather than serverError.
    for (const auto &call : authenticated)
        EXPECT_EQ(creditsFailure(call), ZunoCreditsError::unauthorized());
    EXPECT_EQ(gateway.requests().back().header("Authorization"), "Bearer stale-token");

    // The sign-in routes send no token, so the same 401 stays a plain serverError with its body
    // instead of reporting an expired session.
    for (const char *path : { "/v1/device/code", "/v1/device/token", "/v1/connect/token" })
        gateway.script("POST", path, { Reply::text(401, "expired") });
    EXPECT_EQ(creditsFailure([&] { manager.startDeviceSignIn("ZunoCam"); }),
        ZunoCreditsError::serverError(401, QStringLiteral("expired")));
    EXPECT_EQ(creditsFailure([&] { manager.pollDeviceSignIn("d"); }),
        ZunoCreditsError::serverError(401, QStringLiteral("expired")));
    EXPECT_EQ(creditsFailure([&] { manager.redeemConnectCode("c", "v"); }),
        ZunoCreditsError::serverError(401, QStringLiteral("expired")));

    // Other statuses carry the body, or nothing when it is not UTF-8.
    gateway.script(
        "GET", "/v1/me", { Reply::text(503, "down for maintenance"), Reply::text(500, "\xFF\xFE") });
    // The two scripted replies are used by these two calls in order; the second body is not UTF-8,
    // so only its status is kept.
    EXPECT_EQ(creditsFailure([&] { manager.fetchProfile(kToken); }),
        ZunoCreditsError::serverError(503, QStringLiteral("down for maintenance")));
    EXPECT_EQ(
        creditsFailure([&] { manager.fetchProfile(kToken); }), ZunoCreditsError::serverError(500, QString()));
}

TEST_F(ZunoCreditsGatewayTest, AnswersAreDecodedStrictly)
{
    manager.saveToken(kToken);
    // With nothing scripted, the fake's default answers are used: the balance is counted in
    // micros, 5'250'000 here, and a profile with no budgets gives an empty list.
    const ZunoCreditAccountProfile profile = manager.fetchProfile();
    EXPECT_EQ(profile.email, QStringLiteral("user@example.com"));
    EXPECT_EQ(profile.balanceMicros, 5'250'000);
    EXPECT_EQ(profile.appBudgets, QList<ZunoAppBudgetStatus>());
    const ZunoGatewayAIModelsResponse models = manager.fetchAvailableAIProviders();
    ASSERT_EQ(models.providers.size(), 1);
    EXPECT_EQ(models.providers[0].id, QStringLiteral("openai"));

    // A truncated object, an email that is a number and an empty body each throw
    // ZunoDecodingError, so a wrong type is refused rather than skipped.
    gateway.script("GET", "/v1/me",
        { Reply::text(200, "{\"email\": "), Reply::text(200, R"({"email": 5})"), Reply::text(200, "") });
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(manager.fetchProfile(), ZunoDecodingError);
    // A device start reply holding only device_code fails in decoding instead of yielding a start
    // with empty codes.
    gateway.script("POST", "/v1/device/code", { Reply::text(200, R"({"device_code":"d"})") });
    EXPECT_THROW(manager.startDeviceSignIn("ZunoCam"), ZunoDecodingError);
}

TEST_F(ZunoCreditsGatewayTest, BadServers)
{
    manager.saveToken(kToken);
    // Four replies for four calls. The short body ends as ZunoHttpError connectionLost, while a
    // closed connection with no answer becomes serverError 0 "No HTTP response". The reply delayed
    // by 1 s still arrives within the 12 s profile time-out, and the held one serves the
    // cancellation below.
    gateway.script("GET", "/v1/me",
        { Reply::shortBody(500, R"({"email":)"), Reply::closeWithoutAnswer(),
            Reply::text(200, R"({"name":"Slow"})").delayed(1s), Reply::hold() });
    EXPECT_EQ(failureOf<ZunoHttpError>([&] { manager.fetchProfile(); })->kind(),
        ZunoHttpError::Kind::connectionLost);
    EXPECT_EQ(creditsFailure([&] { manager.fetchProfile(); }),
        ZunoCreditsError::serverError(0, QStringLiteral("No HTTP response")));
    EXPECT_EQ(manager.fetchProfile().name, QStringLiteral("Slow"));

    // The held call runs on another thread so this one can cancel it. waitForRequests(4) counts
    // the three calls above plus this one, so the stop is requested only once the request has
    // reached the server.
    std::stop_source stop;
    auto hanging = std::async(std::launch::async, [&] {
        return failureOf<ZunoHttpError>([&] { manager.fetchProfile(std::nullopt, stop.get_token()); });
    });
    ASSERT_TRUE(gateway.server().waitForRequests(4));
    stop.request_stop();
    // Far below the call's own 12 s time-out; generous for a loaded machine.
    ASSERT_EQ(hanging.wait_for(10s), std::future_status::ready);
    // Requesting the stop ends the wait with kind cancelled, not with a time-out.
    EXPECT_EQ(hanging.get()->kind(), ZunoHttpError::Kind::cancelled);
}

TEST_F(ZunoCreditsGatewayTest, SignOutForgetsTheTokenEvenWithTheGatewayDown)
{
    manager.saveToken(kToken);
    // With the gateway up, signOut sends the logout and forgets the token.
    manager.signOut();
    EXPECT_FALSE(manager.savedToken());
    EXPECT_EQ(gateway.requests().back().target, "/v1/logout");

    // A fake started and destroyed inside this block leaves a base URL with nothing listening.
    QString closedBase;
    {
        ZunoFakeGateway stopped;
        closedBase = stopped.baseURL();
    }
    const ZunoCreditsAccountManager offline = managerFor(closedBase);
    offline.saveToken(QStringLiteral("offline-token"));
    offline.signOut();
    const QString key = QStringLiteral("account-token ") + closedBase;
    // Both account files lose the token even though the logout could not be delivered; the session
    // record shows the logout was still attempted.
    EXPECT_FALSE(ZunoAccountTokenFile::value(offline.primaryAccountFile(), key));
    EXPECT_FALSE(ZunoAccountTokenFile::value(*offline.legacyAccountFile(), key));
    EXPECT_EQ(session->requests().back().url.path(), QStringLiteral("/v1/logout"));

    // Without a saved token nothing is sent.
    const std::size_t sent = session->requests().size();
    offline.signOut();
    EXPECT_EQ(session->requests().size(), sent);
}

TEST_F(ZunoCreditsGatewayTest, ErrorPagesBecomeShortTextsOnTheAccountAndTheChatRoutes)
{
    manager.saveToken(kToken);
    // More than 216 KiB of markup, far larger than any error message should carry.
    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head><body>"
        + QByteArray(216 * 1024, 'x') + "</body></html>";
    const Reply pageReply = Reply::text(502, page, { { "Content-Type", "text/html" } });
    // 400 copies of a two-byte UTF-8 letter, padded with spaces, check that the cut happens after
    // trimming and counts characters, not bytes.
    const QString longText = QString(400, u'ş');
    const Reply textReply = Reply::text(500, "  " + longText.toUtf8() + "  ");
    gateway.script("GET", "/v1/me", { pageReply, textReply });
    // The chat route gets two copies of each reply because each kind is requested twice, once as a
    // whole completion and once streamed.
    gateway.script("POST", "/v1/ai/chat/completions", { pageReply, pageReply, textReply, textReply });

    // The client gets its own copy of the manager, which uses the same account files and the
    // recording session, and a callback that ignores its two arguments.
    const ZunoAIClient client(
        session, std::make_shared<ZunoCreditsAccountManager>(manager), [](auto, auto) {});
    const ZunoAIConfig chat(ZunoAIProvider::quarnwellCredits, gateway.baseURL() + "/v1/ai/chat/completions");
    const std::function<void()> streamed = [&] {
        const auto stream = client.completeStreaming("s", "u", chat);
        // The stream is drained so that any error it carries is thrown inside failureOf.
        while (stream->next()) { }
    };
    const std::function<void()> whole = [&] { client.complete("s", "u", chat); };

    // A web page reads as its status alone, whichever route it answers.
    const std::optional<ZunoCreditsError> html = creditsFailure([&] { manager.fetchProfile(); });
    ASSERT_TRUE(html);
    // The HTML reply's body is dropped entirely, leaving an empty message that the description
    // renders as "HTTP 502" with no colon.
    EXPECT_EQ(*html, ZunoCreditsError::serverError(502, QString()));
    EXPECT_EQ(html->errorDescription(), QStringLiteral("HTTP 502"));
    // The whole and the streamed completion must report the same status and empty message as the
    // account route.
    for (const auto &call : { whole, streamed }) {
        const auto chatError = failureOf<ZunoAIClientError>(call);
        ASSERT_TRUE(chatError);
        EXPECT_EQ(*chatError, ZunoAIClientError::httpError(502, QString()));
        EXPECT_EQ(chatError->errorDescription(), QStringLiteral("HTTP 502"));
    }

    // Plain text is kept, cut to 300 characters on both routes.
    EXPECT_EQ(creditsFailure([&] { manager.fetchProfile(); }),
        ZunoCreditsError::serverError(500, longText.left(300)));
    for (const auto &call : { whole, streamed })
        EXPECT_EQ(failureOf<ZunoAIClientError>(call), ZunoAIClientError::httpError(500, longText.left(300)));
}

TEST_F(ZunoCreditsGatewayTest, AFloodOfBracketsIsRefusedWithoutBeingHeld)
{
    manager.saveToken(kToken);
    // One mebibyte of open brackets. Sixteen of them sent in chunks make a 16 MiB body, while one
    // byte short of a mebibyte fits under the size cap but nests far deeper than allowed.
    const QByteArray mebibyte(1024 * 1024, '[');
    gateway.script("GET", "/v1/me",
        { Reply::chunkedBody(std::vector<QByteArray>(16, mebibyte)), Reply::text(200, mebibyte.chopped(1)) });

    std::optional<ZunoDecodingError> flood;
    std::optional<ZunoDecodingError> nested;
    // Both calls run inside the measurement, so the growth covers receiving the flood and reading
    // the deeply nested reply.
    const qint64 growth = ZunoResidentMemory::peakGrowthDuring([&] {
        flood = failureOf<ZunoDecodingError>([&] { manager.fetchProfile(); });
        nested = failureOf<ZunoDecodingError>([&] { manager.fetchProfile(); });
    });
    // Stopped at the account answers' cap, and told so in the reader's words.
    ASSERT_TRUE(flood);
    EXPECT_STREQ(flood->what(), "the JSON is larger than 1048576 bytes");
    ASSERT_TRUE(nested);
    EXPECT_STREQ(nested->what(), "the JSON nests deeper than 128 levels");
    // A negative growth means the peak could not be measured, so only the memory check is skipped;
    // the error checks above still count.
    if (growth < 0)
        GTEST_SKIP() << "the kernel does not let the peak resident size be reset";
    // An account answer is capped at 1 MiB and its nesting bounded; 32 MiB leaves room for the
    // allocator and the server's own copies, far below a parsed million-deep array.
    EXPECT_LT(growth, 32 * 1024 * 1024);
}

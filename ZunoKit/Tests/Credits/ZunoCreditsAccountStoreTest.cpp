/*
 * Tests ZunoCreditsAccountStore against a fake HTTP gateway, a virtual clock and a desktop service
 * that records what it opens. Each fixture gets a fresh home folder, clears the account and API
 * environment variables, installs the recording desktop as the shared one, and builds a manager
 * aimed at the fake gateway with a store on top. Tests either await the store's futures or spin
 * the Qt event loop until a condition holds, because the store's continuations run there. Browser
 * sign-in is played by a thread that connects to the loopback redirect port the store opens.
 * Device sign-in timing is read from the sleeps the virtual clock records.
 */
#include "ZunoCreditsAccountStore.h"
#include "ZunoAwait.h"
#include "ZunoCreditsError.h"
#include "ZunoDesktopServices.h"
#include "ZunoFakeGateway.h"
#include "ZunoFeedbackService.h"
#include "ZunoJsonRefusalCases.h"
#include "ZunoMessageCapture.h"
#include "ZunoReadOnlyFolder.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Reply = ZunoFakeHttpServer::Reply;
using Health = ZunoCreditsHealthStatus;

namespace {

// The token the fake gateway accepts, as a QString. It is used to seed the saved token and to
// check that no error text repeats it.
const QString kToken = QString::fromLatin1(ZunoFakeGateway::kToken);

// Time that moves only when told, or when a route sleeps. With `holdSleeps`, a sleep waits for its stop.
class VirtualClock final : public ZunoCreditsClock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override
    {
        std::lock_guard lock(m_mutex);
        return m_steady;
    }
    QDateTime wallNow() const override
    {
        std::lock_guard lock(m_mutex);
        return m_wall;
    }
    // When sleeps are not held, the clock records the duration, moves both clocks forward by it at
    // once and returns false only if a stop was already requested. When sleeps are held, it counts
    // the sleep and blocks until `stop` fires, then returns false, so a held route always ends as
    // stopped.
    bool sleepFor(std::chrono::milliseconds duration, std::stop_token stop) override
    {
        std::unique_lock lock(m_mutex);
        if (m_holdSleeps) {
            ++m_heldSleeps;
            std::condition_variable_any never;
            // The predicate is never true, so this returns only when a stop is requested. The wait
            // releases `lock` meanwhile, so the test can still read `heldSleeps` while a route is
            // blocked here.
            never.wait(lock, stop, [] { return false; });
            return false;
        }
        // Only sleeps that are not held are recorded. DeviceRouteTiming compares this list entry
        // by entry.
        m_sleeps.push_back(duration);
        m_steady += duration;
        m_wall = m_wall.addMSecs(duration.count());
        return !stop.stop_requested();
    }
    // Moves the steady and wall clocks together. `setWall` moves only the wall clock, which lets a
    // test set the wall back without making the steady clock look fresh.
    void advance(std::chrono::milliseconds duration)
    {
        std::lock_guard lock(m_mutex);
        m_steady += duration;
        m_wall = m_wall.addMSecs(duration.count());
    }
    void setWall(const QDateTime &wall)
    {
        std::lock_guard lock(m_mutex);
        m_wall = wall;
    }
    void holdSleeps()
    {
        std::lock_guard lock(m_mutex);
        m_holdSleeps = true;
    }
    int heldSleeps() const
    {
        std::lock_guard lock(m_mutex);
        return m_heldSleeps;
    }
    std::vector<std::chrono::milliseconds> sleeps() const
    {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }

private:
    // One mutex guards every field, because the store's routes call the clock from worker threads
    // while the test thread reads and advances it.
    mutable std::mutex m_mutex;
    // Fixed starting points, so every run sees the same times. The wall clock is in UTC.
    std::chrono::steady_clock::time_point m_steady { std::chrono::hours(1000) };
    QDateTime m_wall = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    std::vector<std::chrono::milliseconds> m_sleeps;
    bool m_holdSleeps = false;
    int m_heldSleeps = 0;
};

// Records what the store opens; with `playBrowser`, answers a connect page the way the portal would
// send the browser back.
class RecordingDesktop final : public ZunoDesktopServices {
public:
    // Joins every thread that `openUrl` started. Each thread's receive timeout bounds how long
    // this can take.
    ~RecordingDesktop() override
    {
        for (std::thread &browser : m_browsers)
            browser.join();
    }
    void revealFile(const QString &) override { }
    // Every address is recorded. Only with `playBrowser` set and a path ending in "/baglan" does
    // it act as the browser: it reads the port from `redirect_uri`, echoes the `state` value
    // unchanged, and sends the fake gateway's connect code to that loopback port.
    void openUrl(const QUrl &url) override
    {
        opened.append(url);
        if (!playBrowser || !url.path().endsWith(QLatin1String("/baglan")))
            return;
        const QUrlQuery query(url);
        // The store's listener is on the loopback port named in `redirect_uri`. `port()` reads it
        // from that nested URL.
        const quint16 port = static_cast<quint16>(QUrl(query.queryItemValue("redirect_uri")).port());
        const QByteArray request = "GET /?code=" + QByteArray(ZunoFakeGateway::kConnectCode)
            + "&state=" + query.queryItemValue("state").toUtf8() + " HTTP/1.1\r\n\r\n";
        // The request runs on its own thread, so `openUrl` returns at once to the store that
        // called it while the store's listener answers.
        m_browsers.emplace_back([port, request] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // The page's answer ends with its close; bounded, so the join at the end cannot hang.
            const timeval limit { static_cast<time_t>(zunoTestTime(20s).count() / 1000), 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            // If the listener is already closed, nothing is sent, and the socket is still closed
            // below.
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
                ::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
                char chunk[4096];
                // Drains the answer until the peer closes it, an error occurs or the receive
                // timeout fires.
                while (::recv(fd, chunk, sizeof chunk, 0) > 0) { }
            }
            ::close(fd);
        });
    }
    // Off by default, so `openUrl` only records.
    bool playBrowser = false;
    // Every address passed to `openUrl`, in call order, whether or not it was played.
    QList<QUrl> opened;

private:
    std::vector<std::thread> m_browsers;
};

// Spins the event loop (where the store's continuations run) until `condition` holds.
bool spinUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 20s)
{
    const auto deadline = std::chrono::steady_clock::now() + zunoTestTime(timeout);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits for the future's result through zunoAwaitResult, with a 20 000 ms limit and a label naming
// what is awaited.
template <typename T> T await(QFuture<T> future)
{
    return zunoAwaitResult(future, 20'000, "the store's answer");
}

// Returns true when a TCP connect to the connect URL's redirect port fails. Tests use it to see
// that the store has closed its loopback listener.
bool refusesConnections(const QUrl &connectURL)
{
    const quint16 port
        = static_cast<quint16>(QUrl(QUrlQuery(connectURL).queryItemValue("redirect_uri")).port());
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool refused = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0;
    ::close(fd);
    return refused;
}

// Counts recorded requests whose target equals `target` exactly, so a target carrying a query
// string would not match.
int requestsTo(const ZunoFakeGateway &gateway, const QByteArray &target)
{
    int count = 0;
    for (const auto &request : const_cast<ZunoFakeGateway &>(gateway).requests())
        count += request.target == target ? 1 : 0;
    return count;
}

// Sends the body as compact JSON text with the given status.
Reply jsonReply(int status, const Json &body)
{
    return Reply::text(status, QByteArray::fromStdString(body.dump()));
}

// A device-code start answer carrying the codes the fake gateway knows. `complete` can be replaced
// to test which verification address is opened.
Json deviceStart(int interval, int expiresIn, const std::string &complete = "http://127.0.0.1:1/device?c=1")
{
    return { { "device_code", ZunoFakeGateway::kDeviceCode }, { "user_code", ZunoFakeGateway::kUserCode },
        { "verification_uri", "http://127.0.0.1:1/device" }, { "verification_uri_complete", complete },
        { "expires_in", expiresIn }, { "interval", interval } };
}

class ZunoCreditsAccountStoreTest : public ::testing::Test {
protected:
    ZunoCreditsAccountStoreTest()
    {
        // Each name is set to empty for the fixture's lifetime, so values from the surrounding
        // environment do not reach the code under test. This runs after the members below have
        // been built.
        for (const char *name : { "QUARNWELL_ACCOUNT_DIR", "DEZEVEVEZU_ACCOUNT_DIR", "QUARNWELL_API_URL" })
            environment.set(name, QByteArray());
        // Stores the previous shared desktop, so the destructor can put it back.
        previousDesktop = ZunoDesktopServices::replaceShared(desktop);
    }
    ~ZunoCreditsAccountStoreTest() override
    {
        // The store is destroyed first, which stops its routes. Until they stop, they still see
        // the recording desktop.
        store.reset();
        ZunoDesktopServices::replaceShared(previousDesktop);
    }

    // The ASSERT fails the test, but it returns only from this helper. Callers continue after a
    // failed sign-in.
    void signIn()
    {
        manager->saveToken(kToken);
        await(store->refresh());
        ASSERT_TRUE(store->isSignedIn());
    }

    // Members are built in declaration order: the home folder exists before the manager takes a
    // path in it, and the clock exists before the store. They are destroyed in reverse order.
    ZunoTestHome home;
    ZunoScopedEnvironment environment;
    ZunoFakeGateway gateway;
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    std::shared_ptr<ZunoDesktopServices> previousDesktop;
    // The manager keeps its account under the test home and talks to the fake gateway's base URL.
    std::shared_ptr<ZunoCreditsAccountManager> manager = std::make_shared<ZunoCreditsAccountManager>(
        home.filePath("account"), std::nullopt, gateway.baseURL());
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<ZunoCreditsAccountStore> store
        = std::make_unique<ZunoCreditsAccountStore>(manager, clock);
};

} // namespace

TEST_F(ZunoCreditsAccountStoreTest, RefreshPublishesTheAccount)
{
    // A new store starts disconnected and publishes nothing.
    EXPECT_EQ(store->healthStatus(), Health::disconnected);
    EXPECT_FALSE(store->isSignedIn() || store->profile() || store->lastSyncedAt() || store->isRefreshing());
    // Saving a token does not sign in by itself. Only a refresh publishes the account.
    manager->saveToken(kToken);
    EXPECT_FALSE(store->isSignedIn());

    // Held, so that the refresh is still under way however fast its worker runs.
    gateway.holdAnswers(true);
    const QFuture<void> refreshing = store->refresh();
    EXPECT_TRUE(store->isRefreshing());
    // While the first refresh is in flight, a second call returns an already finished future and
    // sends no request. That is why exactly one /v1/me request is expected below.
    EXPECT_TRUE(store->refresh().isFinished()); // a second one returns at once
    gateway.holdAnswers(false);
    await(refreshing);
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_EQ(store->profile()->email, QStringLiteral("user@example.com"));
    ASSERT_EQ(store->activeAIProviders().size(), 1);
    // The sync time is taken from the injected clock's wall time.
    EXPECT_EQ(store->lastSyncedAt(), clock->wallNow());
    EXPECT_EQ(store->healthStatus(), Health::healthy);
    EXPECT_FALSE(store->lastError());
    EXPECT_EQ(requestsTo(gateway, "/v1/me"), 1);

    // Another failure keeps the state; a provider-list failure keeps the old list and says so.
    const QDateTime synced = *store->lastSyncedAt();
    // Moving time forward means a sync time wrongly updated by the failing refresh would differ
    // from `synced`.
    clock->advance(1min);
    // A profile failure keeps the profile and the sync time, and shows the error as "HTTP
    // <status>: <body>".
    gateway.script("GET", "/v1/me", { Reply::text(500, "boom") });
    await(store->refresh());
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_TRUE(store->profile());
    EXPECT_EQ(store->lastError(), QStringLiteral("HTTP 500: boom"));
    EXPECT_EQ(store->lastSyncedAt(), synced);
    // The profile succeeds while the provider list fails: the name updates, the old list of one
    // provider stays, and the error gets the "not updated" prefix.
    gateway.script("GET", "/v1/me", { jsonReply(200, { { "name", "Renamed" }, { "available_micros", 1 } }) });
    gateway.script("GET", "/v1/ai/models", { Reply::text(503, "later") });
    await(store->refresh());
    EXPECT_EQ(store->profile()->name, QStringLiteral("Renamed"));
    EXPECT_EQ(store->activeAIProviders().size(), 1);
    EXPECT_EQ(store->lastError(),
        QStringLiteral("The list of AI providers was not updated; the previous one stays. HTTP 503: later"));

    // A token the gateway refuses: signed out, the token kept, the reason shown.
    gateway.script("GET", "/v1/me", { Reply::text(401, "expired") });
    await(store->refresh());
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_FALSE(store->profile());
    EXPECT_EQ(store->lastError(), ZunoCreditsError::unauthorized().errorDescription());
    EXPECT_EQ(manager->savedToken(), kToken);

    // No token: signed out quietly.
    manager->clearLocalToken();
    await(store->refresh());
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_FALSE(store->lastError());
    EXPECT_TRUE(store->activeAIProviders().isEmpty());
}

// A providers list the reader refuses leaves the previous list, and says why in the reader's words, in
// the user's language, where the views show the store's error and in the log; the next good refresh
// clears it.
TEST_F(ZunoCreditsAccountStoreTest, ARefusedProvidersListKeepsThePreviousOneAndIsTold)
{
    const QString english = QStringLiteral(
        "The list of AI providers was not updated; the previous one stays. The data couldn't be read: ");
    const QString turkish
        = QStringLiteral("AI sağlayıcıları listesi güncellenmedi; önceki liste kullanılmaya "
                         "devam ediyor. Veriler okunamadı: ");
    // Each refusal cause appears once in English and once in Turkish. The expected text is the
    // language's prefix followed by the cause in that language.
    const struct {
        const char *cause;
        ZunoLanguage language;
        QString shown;
    } rows[] = {
        { "too deep", ZunoLanguage::en, english + QStringLiteral("the JSON nests deeper than 128 levels.") },
        { "text after it", ZunoLanguage::en,
            english + QStringLiteral("the JSON is not one well-formed JSON value.") },
        { "too many values", ZunoLanguage::en,
            english + QStringLiteral("the JSON holds more than 131072 values.") },
        { "too large", ZunoLanguage::en, english + QStringLiteral("the JSON is larger than 1048576 bytes.") },
        { "too deep", ZunoLanguage::tr, turkish + QStringLiteral("JSON 128 düzeyden derin iç içe geçiyor.") },
        { "text after it", ZunoLanguage::tr,
            turkish + QStringLiteral("JSON tek ve düzgün biçimli bir değer değil.") },
        { "too many values", ZunoLanguage::tr,
            turkish + QStringLiteral("JSON 131072 değerden fazlasını tutuyor.") },
        { "too large", ZunoLanguage::tr, turkish + QStringLiteral("JSON 1048576 bayttan büyük.") },
    };
    // Signs in first, so there is a one-provider list for each refused reply to leave in place.
    signIn();
    ASSERT_EQ(store->activeAIProviders().size(), 1);
    const QList<ZunoGatewayAIProvider> previous = store->activeAIProviders();
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.cause) + (row.language == ZunoLanguage::tr ? " in Turkish" : ""));
        // Looks the cause up by name. A null result means no refusal case has that name.
        const ZunoJsonRefusalCase *cause = zunoJsonRefusalCase(row.cause);
        ASSERT_NE(cause, nullptr);
        // `spoil` turns a valid empty providers body into one the reader refuses for this cause.
        // The same 1024 * 1024 figure shows in the expected "larger than 1048576 bytes" text.
        gateway.script("GET", "/v1/ai/models",
            { Reply::text(
                200, QByteArray::fromStdString(cause->spoil(R"({"providers":[]})", 1024 * 1024))) });
        // Only the refresh runs under the row's language. English is restored at once, so later
        // checks and rows start from English.
        ZunoLanguages::setCurrent(row.language);
        ZunoMessageCapture capture;
        await(store->refresh());
        ZunoLanguages::setCurrent(ZunoLanguage::en);
        EXPECT_TRUE(store->isSignedIn());
        EXPECT_TRUE(store->activeAIProviders() == previous);
        // Said in the language it is read in, whichever was current when it came.
        EXPECT_EQ(store->lastError(row.language), row.shown);
        // The log is English whatever the user reads.
        const QString logged = row.shown.startsWith(english) ? row.shown
                                                             : english + QStringLiteral("the JSON ")
                + QString::fromStdString(cause->words(1024 * 1024)) + u'.';
        EXPECT_TRUE(capture.messages(QtWarningMsg).contains(logged))
            << capture.messages(QtWarningMsg).join(u'\n').toStdString();
    }

    // A readable list replaces the kept one, here with an empty list, and clears the error.
    gateway.script("GET", "/v1/ai/models",
        { jsonReply(200,
            { { "credit_unit_micros", 1000 }, { "aliases", Json::array() },
                { "providers", Json::array() } }) });
    await(store->refresh());
    EXPECT_FALSE(store->lastError());
    EXPECT_TRUE(store->activeAIProviders().isEmpty());
}

// A providers list refused with a token in the body, under an escaped name or said again in the
// message, or with the token the store sent said back: the store's error and its warning show the
// gateway's words without any of them.
TEST_F(ZunoCreditsAccountStoreTest, ARefusedProvidersListShowsNoSecretInItsErrorOrItsWarning)
{
    const QString lead = QStringLiteral("The list of AI providers was not updated; the previous one stays. ");
    // Each body hides a secret in a different way. The expected text keeps the gateway's wording
    // with every secret replaced by "[REDACTED]".
    const struct {
        const char *name;
        QByteArray body;
        QString shown;
    } rows[] = {
        { "a token under an escaped name",
            R"({"error":"invalid_request","access\u005ftoken":"SECRET-1"} trailing text)",
            QStringLiteral(
                R"(HTTP 400: {"error":"invalid_request","access\u005ftoken":"[REDACTED]"} trailing text)") },
        { "a message repeating a refresh token",
            R"({"message":"refresh SECRET-2 is revoked","refresh_token":"SECRET-2"})",
            QStringLiteral("HTTP 400: refresh [REDACTED] is revoked") },
        { "a message repeating the token sent",
            QByteArray(R"({"message":"the token )") + ZunoFakeGateway::kToken + R"( was refused"})",
            QStringLiteral("HTTP 400: the token [REDACTED] was refused") },
    };
    signIn();
    // Each row answers the provider list with a 400. The store stays signed in, and both the error
    // and a warning carry the redacted text.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        gateway.script("GET", "/v1/ai/models", { Reply::text(400, row.body) });
        ZunoMessageCapture capture;
        await(store->refresh());
        EXPECT_TRUE(store->isSignedIn());
        EXPECT_EQ(store->lastError(), lead + row.shown);
        const QStringList warnings = capture.messages(QtWarningMsg);
        EXPECT_TRUE(warnings.contains(lead + row.shown)) << warnings.join(u'\n').toStdString();
        // Checks every warning, not only the expected one, for the secret markers and for the
        // token the store sent.
        for (const QString &warning : warnings) {
            EXPECT_FALSE(warning.contains(QStringLiteral("SECRET"))) << warning.toStdString();
            EXPECT_FALSE(warning.contains(kToken)) << warning.toStdString();
        }
    }
}

TEST_F(ZunoCreditsAccountStoreTest, RefreshIfStaleFollowsTheSharedFileAndTheSteadyClock)
{
    signIn();
    // A second manager on the same account folder stands in for another application that shares
    // the token file.
    const ZunoCreditsAccountManager otherApplication(
        home.filePath("account"), std::nullopt, gateway.baseURL());
    // Two minutes is under the 300 s limit, so no new /v1/me request is made.
    clock->advance(2min);
    await(store->refreshIfStale(300));
    EXPECT_EQ(requestsTo(gateway, "/v1/me"), 1);

    // The other manager clearing the token is noticed by the next `refreshIfStale`, even though
    // the store is still fresh.
    otherApplication.clearLocalToken();
    await(store->refreshIfStale(300));
    EXPECT_FALSE(store->isSignedIn());
    otherApplication.saveToken(kToken);
    await(store->refreshIfStale(300));
    EXPECT_TRUE(store->isSignedIn());
    const int fetched = requestsTo(gateway, "/v1/me");

    // A wall clock set back a day does not make the store look fresh.
    clock->setWall(clock->wallNow().addDays(-1));
    clock->advance(299s);
    await(store->refreshIfStale(300));
    EXPECT_EQ(requestsTo(gateway, "/v1/me"), fetched);
    clock->advance(1s);
    await(store->refreshIfStale(300));
    EXPECT_EQ(requestsTo(gateway, "/v1/me"), fetched + 1);
}

TEST_F(ZunoCreditsAccountStoreTest, HealthStatus)
{
    struct Case {
        const char *name;
        Json profile;
        Health health;
    };
    const Json budget = { { "app", "ZunoCam" }, { "daily_limit_credits", 100 } };
    // Each case sets the profile and names the status it should give. The daily budget is a
    // warning from 80 of 100 credits, while 79 stays healthy. "CRITICAL" in capitals still counts
    // as critical.
    const Case cases[] = {
        { "plain", { { "available_micros", 5'000'000 } }, Health::healthy },
        { "nothing available", { { "available_micros", 0 } }, Health::critical },
        { "exceeded budget",
            { { "available_micros", 5'000'000 },
                { "current_app_budget", { { "app", "ZunoCam" }, { "exceeded", true } } } },
            Health::critical },
        { "critical in capitals",
            { { "available_micros", 5'000'000 },
                { "budget_warnings",
                    { { { "kind", "k" }, { "severity", "CRITICAL" }, { "message", "m" } } } } },
            Health::critical },
        { "low balance", { { "available_micros", 5'000'000 }, { "low_balance", true } }, Health::warning },
        { "exactly 80 % of the daily limit",
            { { "available_micros", 5'000'000 },
                { "current_app_budget",
                    { { "app", "ZunoCam" }, { "daily_limit_credits", 100 },
                        { "spent_today_credits", 80 } } } },
            Health::warning },
        { "79 % is fine",
            { { "available_micros", 5'000'000 },
                { "current_app_budget",
                    { { "app", "ZunoCam" }, { "daily_limit_credits", 100 },
                        { "spent_today_credits", 79 } } } },
            Health::healthy },
        { "any warning",
            { { "available_micros", 5'000'000 },
                { "budget_warnings", { { { "kind", "k" }, { "severity", "info" }, { "message", "m" } } } } },
            Health::warning },
    };
    // The token is saved once, and every case then refreshes with a new profile from the gateway.
    manager->saveToken(kToken);
    for (const Case &c : cases) {
        gateway.setProfile(c.profile);
        await(store->refresh());
        EXPECT_EQ(store->healthStatus(), c.health) << c.name;
        // `hasWarningOrAlert` is true exactly when the status is warning or critical.
        EXPECT_EQ(store->hasWarningOrAlert(), c.health == Health::warning || c.health == Health::critical)
            << c.name;
    }
}

TEST_F(ZunoCreditsAccountStoreTest, LiveBillingBalance)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // With no profile, NaN and infinite values create nothing, including no sync time.
    store->applyLiveBillingBalance(nan, infinity);
    EXPECT_FALSE(store->isSignedIn() || store->profile() || store->lastSyncedAt());
    store->applyLiveBillingBalance(1e300, std::nullopt); // beyond 64-bit micros: absent
    EXPECT_FALSE(store->profile());

    // 1.5 becomes 1 500 000 micros, both as available and as balance. The profile is filled with a
    // credit unit of 1000 micros, the low-balance flag and the default portal address.
    store->applyLiveBillingBalance(1.5, std::nullopt);
    ASSERT_TRUE(store->profile());
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_EQ(store->profile()->availableMicros, 1'500'000);
    EXPECT_EQ(store->profile()->balanceMicros, 1'500'000);
    EXPECT_EQ(store->profile()->creditUnitMicros, 1000);
    EXPECT_TRUE(store->profile()->lowBalance);
    EXPECT_EQ(store->profile()->portalUrl, QStringLiteral("https://quarnwell.com"));
    EXPECT_EQ(store->lastSyncedAt(), clock->wallNow());

    // A new store, so the credits value is applied with no profile: 2500 credits × 1000 micros is
    // 2 500 000 micros, which is not low.
    store = std::make_unique<ZunoCreditsAccountStore>(manager, clock);
    store->applyLiveBillingBalance(std::nullopt, 2500);
    EXPECT_EQ(store->profile()->availableMicros, 2'500'000);
    EXPECT_FALSE(store->profile()->lowBalance);

    // With a profile, through its own update; an overflowing USD value falls back to credits.
    clock->advance(1min);
    const QDateTime before = *store->lastSyncedAt();
    // With a profile, two unusable values change nothing, not even the sync time.
    store->applyLiveBillingBalance(nan, -infinity);
    EXPECT_EQ(store->lastSyncedAt(), before);
    // A USD value too large for micros is ignored, and the credits are used instead: 3000 × 1000
    // is 3 000 000 micros.
    store->applyLiveBillingBalance(1e300, 3000);
    EXPECT_EQ(store->profile()->availableMicros, 3'000'000);
    EXPECT_EQ(store->lastSyncedAt(), clock->wallNow());
}

TEST_F(ZunoCreditsAccountStoreTest, DeviceRouteTiming)
{
    // Interval 1 and expiry 30 become 3 s and 60 s.
    gateway.script("POST", "/v1/device/code", { jsonReply(200, deviceStart(1, 30, "file:///x.desktop")) });
    // Every poll answers pending, so the route runs until expiry: 20 sleeps of 3 s reach the 60 s
    // limit, with one token request after each sleep.
    gateway.script("POST", "/v1/device/token", { jsonReply(400, { { "error", "authorization_pending" } }) });
    store->startDeviceSignIn();
    EXPECT_TRUE(store->isSigningIn());
    ASSERT_TRUE(spinUntil([&] { return !store->isSigningIn(); }));
    EXPECT_EQ(store->lastError(), QStringLiteral("Device approval code expired."));
    const std::vector<std::chrono::milliseconds> sleeps = clock->sleeps();
    EXPECT_EQ(sleeps.size(), 20u);
    EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(), [](auto s) { return s == 3s; }));
    EXPECT_EQ(requestsTo(gateway, "/v1/device/token"), 20);
    // The file address is never opened; the plain web one is.
    ASSERT_EQ(desktop->opened.size(), 1);
    EXPECT_EQ(desktop->opened[0], QUrl("http://127.0.0.1:1/device"));
    EXPECT_FALSE(store->pendingDeviceSignIn());

    // Slow-downs from 5: 8, 11, 14, 17, then 20 at most.
    store = std::make_unique<ZunoCreditsAccountStore>(manager, clock);
    const std::size_t slept = clock->sleeps().size();
    gateway.script("POST", "/v1/device/code", { jsonReply(200, deviceStart(5, 600)) });
    const Reply slowDown = jsonReply(400, { { "error", "slow_down" } });
    gateway.script("POST", "/v1/device/token",
        { slowDown, slowDown, slowDown, slowDown, slowDown, slowDown,
            jsonReply(400, { { "error", "access_denied" } }) });
    store->startDeviceSignIn();
    ASSERT_TRUE(spinUntil([&] { return !store->isSigningIn(); }));
    const std::vector<std::chrono::milliseconds> all = clock->sleeps();
    const std::vector<std::chrono::milliseconds> slowed(all.begin() + static_cast<long>(slept), all.end());
    // The first sleep is the interval of 5 s. Each of the six slow_downs adds 3 s before the next
    // sleep, giving 8, 11, 14 and 17, then 17 + 3 reaches 20, and the next stays at the 20 s cap.
    // The seventh poll is denied, so there are seven sleeps in all.
    const std::vector<std::chrono::milliseconds> expected { 5s, 8s, 11s, 14s, 17s, 20s, 20s };
    EXPECT_EQ(slowed, expected);
    EXPECT_EQ(store->lastError(), QStringLiteral("Device connection was denied."));
}

TEST_F(ZunoCreditsAccountStoreTest, DeviceRouteOutcomes)
{
    gateway.script("POST", "/v1/device/code", { jsonReply(200, deviceStart(5, 600)) });
    // An expired_token answer ends the route with the same text that a timed-out expiry gives.
    gateway.script("POST", "/v1/device/token", { jsonReply(400, { { "error", "expired_token" } }) });
    store->startDeviceSignIn();
    ASSERT_TRUE(spinUntil([&] { return !store->isSigningIn(); }));
    EXPECT_EQ(store->lastError(), QStringLiteral("Device approval code expired."));

    gateway.script("POST", "/v1/device/token",
        { jsonReply(400, { { "error", "authorization_pending" } }),
            jsonReply(200, { { "access_token", kToken.toStdString() } }) });
    store->startDeviceSignIn();
    // Starting a new route clears the previous route's error at once.
    EXPECT_FALSE(store->lastError());
    // Waits until the pending sign-in is published or the route has already ended, then until it
    // ends.
    ASSERT_TRUE(spinUntil([&] { return store->pendingDeviceSignIn().has_value() || !store->isSigningIn(); }));
    ASSERT_TRUE(spinUntil([&] { return !store->isSigningIn(); }));
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_EQ(manager->savedToken(), kToken);
    EXPECT_FALSE(store->lastError());
    EXPECT_FALSE(store->pendingDeviceSignIn());

    // A failing start request ends the route and shows its HTTP text.
    gateway.script("POST", "/v1/device/code", { Reply::text(503, "busy") });
    store->startDeviceSignIn();
    ASSERT_TRUE(spinUntil([&] { return !store->isSigningIn(); }));
    EXPECT_EQ(store->lastError(), QStringLiteral("HTTP 503: busy"));
}

TEST_F(ZunoCreditsAccountStoreTest, BrowserRoute)
{
    desktop->playBrowser = true;
    std::optional<QUrl> published;
    // Keeps the last published connect URL, because the store clears it once the route ends.
    QObject::connect(store.get(), &ZunoCreditsAccountStore::stateChanged, store.get(), [&] {
        if (store->pendingConnectURL())
            published = store->pendingConnectURL();
    });
    // A portal address that is no web address is never used: the default portal is.
    gateway.setProfile({ { "available_micros", 5'000'000 }, { "portal_url", "file:///x.desktop" } });
    // Signs in so the store holds a profile with the file portal address, then drops the token so
    // the browser route has a reason to run.
    signIn();
    manager->clearLocalToken();
    store->startOneClickSignIn();
    ASSERT_TRUE(spinUntil([&] { return !store->isSigningIn(); }));
    ASSERT_TRUE(published);
    // The connect page is built on the default portal address, not on the profile's file address.
    EXPECT_TRUE(published->toString().startsWith(QStringLiteral("https://quarnwell.com/baglan?")));
    EXPECT_FALSE(store->pendingConnectURL());
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_EQ(manager->savedToken(), kToken);
    EXPECT_FALSE(store->lastError());

    // Top-up is opened in English and budgets in Turkish. The last two opened addresses must match
    // those pages.
    store->openTopUpPage(ZunoLanguage::en);
    store->openBudgetsPage(ZunoLanguage::tr);
    EXPECT_EQ(desktop->opened.mid(desktop->opened.size() - 2),
        (QList<QUrl> { QUrl("https://quarnwell.com/en/credits"), QUrl("https://quarnwell.com/kullanim") }));

    // Nobody comes back: the time-out's text.
    desktop->playBrowser = false;
    // A short timeout with no browser playing, so the route can only end by timing out.
    store->setBrowserSignInTimeout(0.3);
    store->startOneClickSignIn();
    ASSERT_TRUE(spinUntil([&] { return !store->isSigningIn(); }));
    EXPECT_EQ(store->lastError(), ZunoCreditsError::signInTimedOut().errorDescription());

    // A cancel shows nothing.
    store->setBrowserSignInTimeout(600);
    published.reset();
    store->startOneClickSignIn();
    ASSERT_TRUE(spinUntil([&] { return published.has_value(); }));
    store->cancelPendingSignIn();
    EXPECT_FALSE(store->isSigningIn());
    EXPECT_FALSE(store->pendingConnectURL());
    // Waits until the listener has closed, then lets 200 ms pass so a late error would have time
    // to appear.
    ASSERT_TRUE(spinUntil([&] { return refusesConnections(*published); }));
    spinUntil([] { return false; }, 200ms);
    EXPECT_FALSE(store->lastError());
}

TEST_F(ZunoCreditsAccountStoreTest, Budgets)
{
    signIn();
    gateway.holdAnswers(true); // else a fast save may be over before it is looked at
    // A name of blank spaces is accepted, and the request then names the resolved current
    // application, as checked below.
    const QFuture<bool> saving = store->saveAppBudget(QStringLiteral("   "), 10, std::nullopt, std::nullopt);
    EXPECT_TRUE(store->isSavingBudget());
    // While a budget save is in flight, a delete returns an already finished future that holds
    // false.
    const QFuture<bool> refused = store->deleteAppBudget(QStringLiteral("Other"));
    ASSERT_TRUE(refused.isFinished());
    EXPECT_FALSE(refused.result());
    gateway.holdAnswers(false);
    EXPECT_TRUE(await(saving));
    EXPECT_FALSE(store->isSavingBudget());
    const QString appName = ZunoFeedbackService::resolvedCurrentAppName(ZunoBundle::main(), "Quarnwell");
    // The save's PUT is third from last, followed by the refresh's /v1/me and provider-list
    // requests.
    EXPECT_EQ(Json::parse(gateway.requests().at(gateway.requests().size() - 3).body.toStdString())["app"],
        appName.toStdString());
    // The refresh that followed shows the new cap as this application's budget.
    ASSERT_TRUE(store->currentAppBudget());
    EXPECT_EQ(store->currentAppBudget()->dailyLimitCredits, 10);

    // A delete with no name removes this application's budget, and the following refresh shows
    // none.
    EXPECT_TRUE(await(store->deleteAppBudget(std::nullopt)));
    EXPECT_FALSE(store->currentAppBudget());

    // A failing PUT makes the save's future false and shows the HTTP text.
    gateway.script("PUT", "/v1/app-budgets", { Reply::text(500, "no") });
    EXPECT_FALSE(await(store->saveAppBudget(QStringLiteral("ZunoCam"), 1, 1, std::nullopt)));
    EXPECT_EQ(store->lastError(), QStringLiteral("HTTP 500: no"));
}

TEST_F(ZunoCreditsAccountStoreTest, PastedCodes)
{
    // Whitespace alone is refused with a prompt, and no account file is created.
    EXPECT_FALSE(await(store->saveManualToken(QStringLiteral(" \n "))));
    EXPECT_EQ(store->lastError(), QStringLiteral("Please paste a valid Quarnwell token."));
    EXPECT_FALSE(QFileInfo::exists(manager->primaryAccountFile()));
    // Leading whitespace is trimmed before the token is saved.
    EXPECT_TRUE(await(store->saveManualToken(QStringLiteral("  ") + kToken)));
    EXPECT_EQ(manager->savedToken(), kToken);
    EXPECT_FALSE(await(store->saveManualToken(QStringLiteral("not-a-token"))));
}

TEST_F(ZunoCreditsAccountStoreTest, SupersededRouteLeavesTheNewOneRunning)
{
    // Holding sleeps keeps the device route blocked in its first poll wait until it is stopped.
    clock->holdSleeps();
    gateway.script("POST", "/v1/device/code", { jsonReply(200, deviceStart(5, 600)) });
    std::optional<QUrl> published;
    QObject::connect(store.get(), &ZunoCreditsAccountStore::stateChanged, store.get(), [&] {
        if (store->pendingConnectURL())
            published = store->pendingConnectURL();
    });
    store->startOneClickSignIn();
    ASSERT_TRUE(spinUntil([&] { return published.has_value(); }));
    // Starting the device route ends the browser route that is already running.
    store->startDeviceSignIn();
    // The browser route ends (its port closes) while the device route sleeps.
    ASSERT_TRUE(spinUntil([&] { return refusesConnections(*published) && clock->heldSleeps() == 1; }));
    // A 300 ms pause, so a late error or end caused by the superseded browser route would show in
    // the checks below.
    spinUntil([] { return false; }, 300ms);
    EXPECT_TRUE(store->isSigningIn());
    EXPECT_TRUE(store->pendingDeviceSignIn());
    EXPECT_FALSE(store->lastError());
    // Cancelling wakes the held sleep through its stop token, so the store is no longer signing
    // in.
    store->cancelPendingSignIn();
    EXPECT_FALSE(store->isSigningIn());
}

TEST_F(ZunoCreditsAccountStoreTest, ApprovalDuringASlowRefreshEndsSignedIn)
{
    manager->saveToken(QStringLiteral("stale-token"));
    // The stale token's 401 is delayed by 1500 ms. The second /v1/me answer, which serves the new
    // token, succeeds.
    gateway.script("GET", "/v1/me",
        { Reply::text(401, "expired").delayed(1500ms),
            jsonReply(200, { { "available_micros", 5'000'000 } }) });
    gateway.script("POST", "/v1/device/code", { jsonReply(200, deviceStart(5, 600)) });
    gateway.script(
        "POST", "/v1/device/token", { jsonReply(200, { { "access_token", kToken.toStdString() } }) });
    const QFuture<void> slow = store->refresh();
    // Waits until the slow request has reached the server, so the approval arrives while the 401
    // is still pending.
    ASSERT_TRUE(gateway.server().waitForRequests(1));
    store->startDeviceSignIn();
    // The late 401 for the stale token must not sign out the account that the approval just signed
    // in.
    ASSERT_TRUE(
        spinUntil([&] { return !store->isSigningIn() && slow.isFinished() && !store->isRefreshing(); }));
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_TRUE(store->profile());
}

TEST_F(ZunoCreditsAccountStoreTest, SignOutDuringASlowRefreshEndsSignedOut)
{
    signIn();
    // The refresh is delayed by 1 s, so its profile arrives after the sign-out. That late profile
    // must not sign the account back in.
    gateway.script("GET", "/v1/me", { jsonReply(200, { { "available_micros", 7 } }).delayed(1s) });
    const QFuture<void> slow = store->refresh();
    await(store->signOut());
    await(slow);
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_FALSE(store->profile());
    EXPECT_FALSE(manager->savedToken());
}

TEST_F(ZunoCreditsAccountStoreTest, DestroyingTheStoreStopsItsRoutes)
{
    // Keeps the device route blocked in its sleep, so destroying the store must stop a route that
    // is waiting.
    clock->holdSleeps();
    gateway.script("POST", "/v1/device/code", { jsonReply(200, deviceStart(5, 600)) });
    store->startDeviceSignIn();
    ASSERT_TRUE(spinUntil([&] { return clock->heldSleeps() == 1; }));
    store.reset(); // returns once the sleeping route has stopped

    // Repeats the check for the browser route: its listener is closed as soon as the store is
    // destroyed, with no spinning.
    store = std::make_unique<ZunoCreditsAccountStore>(manager, clock);
    std::optional<QUrl> published;
    QObject::connect(store.get(), &ZunoCreditsAccountStore::stateChanged, store.get(), [&] {
        if (store->pendingConnectURL())
            published = store->pendingConnectURL();
    });
    store->startOneClickSignIn();
    ASSERT_TRUE(spinUntil([&] { return published.has_value(); }));
    store.reset();
    EXPECT_TRUE(refusesConnections(*published));
}

// Runs without the fixture, so the shared manager and the shared store take their folder and URL
// from the environment set here.
TEST(ZunoCreditsAccountStoreShared, BrowserSignInCanRefreshTheSharedStoreFirst)
{
    ZunoTestHome home;
    ZunoFakeGateway gateway;
    ZunoScopedEnvironment environment;
    environment.set("QUARNWELL_ACCOUNT_DIR", home.filePath("shared").toUtf8());
    environment.set("QUARNWELL_API_URL", gateway.baseURL().toUtf8());
    const auto manager = ZunoCreditsAccountManager::shared();
    const auto browser = std::make_shared<RecordingDesktop>();
    browser->playBrowser = true;
    // The sign-in runs on another thread because it blocks until a token comes back. The test
    // thread spins events meanwhile, so the shared store's continuations run.
    auto signingIn = std::async(std::launch::async, [&] {
        return manager->startOneClickSignIn(QStringLiteral("https://quarnwell.com"), 30, false, true,
            [&](const QUrl &url) { browser->openUrl(url); });
    });
    // `wait_for(0s)` only polls the future, so the event loop keeps turning between checks.
    ASSERT_TRUE(spinUntil([&] { return signingIn.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(signingIn.get(), kToken);
    // Refreshed before the sign-in returned.
    EXPECT_TRUE(ZunoCreditsAccountStore::shared().isSignedIn());
}

TEST_F(ZunoCreditsAccountStoreTest, ASignInThatCannotBeSavedSaysWhere)
{
    // The account folder is a link to nowhere: no token file can be written there.
    ASSERT_TRUE(QFile::link(home.filePath("nowhere"), home.filePath("account")));
    // The path is read after the link exists, so the expected messages name the file under the
    // linked folder.
    const QString path = manager->primaryAccountFile();

    // The reason shared by every expected message, whether in English or Turkish.
    const QString why
        = QStringLiteral("was not written: ") + home.filePath("account") + QStringLiteral(" is not a folder");
    EXPECT_FALSE(await(store->saveManualToken(kToken)));
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_EQ(store->lastError(ZunoLanguage::en),
        QStringLiteral("Could not save the sign-in in ") + path + QStringLiteral(": the file ") + why);
    EXPECT_EQ(store->lastError(ZunoLanguage::tr),
        QStringLiteral("Oturum açma bilgisi ") + path
            + QStringLiteral(" konumuna kaydedilemedi: dosya yazılmadı: ") + home.filePath("account")
            + QStringLiteral(" bir klasör değil"));

    // An approved device poll and a redeemed browser code say the same instead of reporting success.
    const std::function<void()> calls[] = {
        [&] { manager->pollDeviceSignIn(QString::fromLatin1(ZunoFakeGateway::kDeviceCode)); },
        [&] { manager->redeemConnectCode(QString::fromLatin1(ZunoFakeGateway::kConnectCode), "v"); },
    };
    for (const auto &call : calls) {
        // Catches the error for the checks below. If no error is thrown, the ASSERT ends the test.
        std::optional<ZunoCreditsError> failure;
        try {
            call();
        } catch (const ZunoCreditsError &error) {
            failure = error;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), ZunoCreditsError::Kind::tokenNotSaved);
        EXPECT_EQ(failure->description(ZunoLanguage::en),
            QStringLiteral("Could not save the sign-in in ") + path + QStringLiteral(": the file ") + why);
    }
}

// A sign-out on a computer whose account folder takes no change (immutable, a read-only mount): the
// token stays on disk, so the account stays signed in as shown and says why, and the gateway is not told
// to forget a token this computer still holds. Once the folder takes changes again, the sign-out works.
TEST_F(ZunoCreditsAccountStoreTest, ASignOutThatCannotRemoveTheTokenStaysSignedInAndSaysWhy)
{
    signIn();
    const QString path = manager->primaryAccountFile();
    {
        // The folder is read-only only inside this scope. ZunoReadOnlyFolder restores it when the
        // scope ends.
        const ZunoReadOnlyFolder frozen(home.filePath("account"));
        // `holds` is false when the folder could not be made read-only. The failure text then
        // explains why.
        ASSERT_TRUE(frozen.holds()) << frozen.failure().toStdString();
        await(store->signOut());
        EXPECT_TRUE(store->isSignedIn());
        EXPECT_TRUE(store->profile());
        ASSERT_TRUE(store->lastError());
        EXPECT_TRUE(store->lastError()->startsWith(
            QStringLiteral("You are still signed in: the sign-in could not be removed from ") + path
            + QStringLiteral(": the file could not be written: creating a temporary file failed: ")))
            << store->lastError()->toStdString();
        EXPECT_EQ(manager->savedToken(), kToken);
        // No logout request is sent while the token is still on disk.
        EXPECT_EQ(requestsTo(gateway, "/v1/logout"), 0);
    }
    // With the folder writable again, the sign-out removes the token, clears the error and sends
    // exactly one logout.
    await(store->signOut());
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_FALSE(store->lastError());
    EXPECT_FALSE(manager->savedToken());
    EXPECT_EQ(requestsTo(gateway, "/v1/logout"), 1);
}

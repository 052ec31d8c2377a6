/*
 * Keeps the main-thread view of a credits account (sign-in state, profile, AI providers, last
 * error and busy flags) and emits stateChanged when it changes. Blocking calls to the account
 * manager run on workers in m_tasks, and their results come back to the main thread through
 * zunoThenWhileAlive. Sign-in routes run on their own jthreads, keyed by a generation number;
 * bumping the generation makes a stale route's late end touch nothing. Refreshes run one at a
 * time: refresh skips while one runs, refreshAfterCurrent queues a promise that a follow-up
 * refresh finishes, and a sign-out counter makes an older refresh drop what it read.
 */
#include "ZunoCreditsAccountStore.h"

#include "ZunoBundle.h"
#include "ZunoCreditsError.h"
#include "ZunoDecodingError.h"
#include "ZunoDesktopServices.h"
#include "ZunoEncodingError.h"
#include "ZunoFeedbackService.h"
#include "ZunoHttpError.h"
#include "ZunoHttpErrorText.h"
#include "ZunoMainThread.h"
#include "ZunoText.h"
#include "ZunoWebURL.h"
#include "ZunoWhileAlive.h"

#include <QCoreApplication>
#include <QPromise>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

// The end of one sign-in route: approved (a refresh follows), or what to say in a language (empty:
// nothing, as for a cancellation).
struct ZunoCreditsRouteOutcome {
    // Set only when the route connected the account; finishRoute then runs a refresh before the
    // route ends.
    bool approved = false;
    // An empty function means the route ends silently and the previous last error stays.
    std::function<QString(ZunoLanguage)> error;
};

namespace {

using namespace std::chrono_literals;
using RouteOutcome = ZunoCreditsRouteOutcome;

// The device deadline is never shorter than this, even when the server sends an expires_in of zero
// or a few seconds.
constexpr auto kMinimumDeviceWait = 60s;
// Far beyond any real sign-in; keeps an absurd "expires_in" or "interval" from overflowing the clock.
constexpr auto kMaximumDeviceWait = std::chrono::seconds(24 * 3600);
// A server interval of 0 or 1 second becomes 3 seconds.
constexpr auto kMinimumPollInterval = 3s;
// Each slow-down adds 3 seconds, capped at 20: for example 5s becomes 8s, then 11s, and so on up
// to 20s.
constexpr auto kSlowDownStep = 3s;
constexpr auto kMaximumSlowDownInterval = 20s;
// Threshold for the low-balance flag of a profile built from a live balance alone, in micros.
constexpr double kNoProfileLowBalanceMicros = 2'000'000;

// The text a failure shows, or none for a cancellation.
std::optional<QString> failureText(std::exception_ptr error, ZunoLanguage language = ZunoLanguages::current())
{
    // Rethrowing lets the catch clauses pick the text by the failure's dynamic type; the specific
    // types come first and the catch-all comes last.
    try {
        std::rethrow_exception(error);
    } catch (const ZunoCreditsError &failure) {
        if (failure.kind() == ZunoCreditsError::Kind::signInCancelled)
            return std::nullopt;
        return failure.description(language);
    } catch (const ZunoHttpError &failure) {
        if (failure.kind() == ZunoHttpError::Kind::cancelled)
            return std::nullopt;
        return ZunoHttpErrorText::description(failure, language);
    } catch (const ZunoDecodingError &failure) {
        return failure.errorDescription(language);
    } catch (const ZunoEncodingError &failure) {
        return failure.errorDescription(language);
    } catch (const std::exception &failure) {
        // what() gives a narrow C string, read here in the local 8-bit encoding.
        return QString::fromLocal8Bit(failure.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// A providers list that was not taken, and why; none for a cancellation.
std::optional<QString> providersFailureText(
    std::exception_ptr error, ZunoLanguage language = ZunoLanguages::current())
{
    // A cancellation passes through as none, so the providers prefix is never shown on its own.
    const std::optional<QString> cause = failureText(error, language);
    if (!cause)
        return std::nullopt;
    return zunoText(QStringLiteral("The list of AI providers was not updated; the previous one stays. "),
               QStringLiteral(
                   "AI sağlayıcıları listesi güncellenmedi; önceki liste kullanılmaya devam ediyor. "),
               language)
        + *cause;
}

// A failure as every view says it, each in its own language.
using Said = std::function<QString(ZunoLanguage)>;

// A failure said in any language; empty for a cancellation, which says nothing.
Said failureSaid(std::exception_ptr error)
{
    // English is only a probe: the cancellation checks in failureText come before any language is
    // used, so the answer holds for every language.
    if (!failureText(error, ZunoLanguage::en))
        return {};
    // Keeps the exception itself, so a view can render the text later in whatever language it asks
    // for.
    return [error](ZunoLanguage language) { return failureText(error, language).value_or(QString()); };
}

Said providersFailureSaid(std::exception_ptr error)
{
    // Same probe as failureSaid, so a cancelled providers fetch leaves no error behind.
    if (!providersFailureText(error, ZunoLanguage::en))
        return {};
    return
        [error](ZunoLanguage language) { return providersFailureText(error, language).value_or(QString()); };
}

Said wordsSaid(const ZunoWords &words)
{
    // The words are copied into the closure, so the text outlives the caller's value.
    return [words](ZunoLanguage language) { return zunoText(words, language); };
}

Said deniedText()
{
    return wordsSaid(ZunoWords(
        QStringLiteral("Device connection was denied."), QStringLiteral("Cihaz bağlantısı reddedildi.")));
}

Said expiredText()
{
    return wordsSaid(ZunoWords(
        QStringLiteral("Device approval code expired."), QStringLiteral("Onay kodunun süresi doldu.")));
}

// A finite value whose micro amount fits in 64 bits, else none.
std::optional<double> countable(std::optional<double> value, double scale)
{
    // Absent, NaN and infinite values are rejected before any scaling.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Scales to micros: 12.5 USD at scale 1,000,000 gives 12,500,000.
    const double micros = std::round(*value * scale);
    // 2^63 is exact in a double; the upper bound is exclusive because the largest qint64 is 2^63 −
    // 1. For example, 1e13 USD scales to 1e19 and is rejected.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(micros) || micros < -kLimit || micros >= kLimit)
        return std::nullopt;
    // Returns the caller's value, not the rounded micros; rounding is left to the code that stores
    // it.
    return value;
}

QString applicationName()
{
    // The resolved name of the running application, given the main bundle and a default name.
    return ZunoFeedbackService::resolvedCurrentAppName(ZunoBundle::main(), QStringLiteral("Quarnwell"));
}

RouteOutcome pollDevice(ZunoCreditsAccountManager &manager, ZunoCreditsClock &clock,
    const ZunoDeviceSignInStart &start, std::stop_token stop)
{
    // A server interval of 0 polls every 3 seconds, and 5 polls every 5; anything above a day is
    // held to a day.
    std::chrono::milliseconds interval = std::clamp<std::chrono::milliseconds>(
        std::chrono::seconds(start.interval), kMinimumPollInterval, kMaximumDeviceWait);
    // expiresIn is capped in whole seconds before the conversion to milliseconds so a huge value
    // cannot overflow. For example, 30 gives a 60-second deadline and 900 gives 900 seconds.
    const auto deadline = clock.steadyNow()
        + std::clamp<std::chrono::milliseconds>(
            std::chrono::seconds(std::min<qint64>(start.expiresIn, kMaximumDeviceWait.count())),
            kMinimumDeviceWait, kMaximumDeviceWait);
    // Measured on the steady clock, so changing the wall clock neither shortens nor stretches the
    // wait.
    while (clock.steadyNow() < deadline) {
        // Stop is checked around the sleep; sleepFor returning false means it was interrupted. The
        // empty outcome ends the route silently, like a cancellation.
        if (stop.stop_requested() || !clock.sleepFor(interval, stop) || stop.stop_requested())
            return {};
        // Each poll follows a full interval, so the first request comes one interval after the
        // start.
        switch (manager.pollDeviceSignIn(start.deviceCode, stop).kind) {
        case ZunoDevicePollResult::Kind::pending:
            break;
        case ZunoDevicePollResult::Kind::slowDown:
            interval
                = std::min<std::chrono::milliseconds>(interval + kSlowDownStep, kMaximumSlowDownInterval);
            break;
        case ZunoDevicePollResult::Kind::denied:
            return { false, deniedText() };
        case ZunoDevicePollResult::Kind::expired:
            return { false, expiredText() };
        case ZunoDevicePollResult::Kind::approved:
            return { true, {} };
        }
    }
    // Reaching the deadline without a final answer counts as expiry.
    return { false, expiredText() };
}

// Runs `call` on a worker of `tasks`; the failure it threw, if any.
QFuture<std::exception_ptr> runCatching(ZunoTaskGroup &tasks, std::function<void()> call)
{
    // Turning a throw into a returned value lets the main-thread continuation handle failure as
    // data; success returns nullptr.
    return tasks.run([call = std::move(call)]() -> std::exception_ptr {
        try {
            call();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
}

// Registers syncShared with the manager once, during this file's static initialisation.
[[maybe_unused]] const bool kSharedStoreSyncInstalled = [] {
    ZunoCreditsAccountManager::setSharedStoreSync(&ZunoCreditsAccountStore::syncShared);
    return true;
}();

} // namespace

ZunoCreditsAccountStore::ZunoCreditsAccountStore(std::shared_ptr<ZunoCreditsAccountManager> manager,
    std::shared_ptr<ZunoCreditsClock> clock, QObject *parent)
    : QObject(parent)
    , m_manager(std::move(manager))
    , m_clock(std::move(clock))
{
}

ZunoCreditsAccountStore::~ZunoCreditsAccountStore()
{
    // The workers' calls may write the account's files: none runs on once the store is gone. They never
    // wait on the main thread, so waiting here cannot deadlock; a route's wait for it ends at its stop.
    m_tasks.stopAndWait();
    // Each route is asked to stop; clearing the map destroys each jthread, which joins it, so no
    // route thread outlives the store.
    for (auto &[generation, route] : m_routes)
        route.request_stop();
    m_routes.clear();
}

ZunoCreditsAccountStore &ZunoCreditsAccountStore::shared()
{
    // Lives for the process, like the shared manager it stands on.
    static ZunoCreditsAccountStore *store = new ZunoCreditsAccountStore(ZunoCreditsAccountManager::shared());
    return *store;
}

// Brings the shared store up to date from a worker thread and blocks until that refresh has
// completed or stop is requested.
void ZunoCreditsAccountStore::syncShared(std::stop_token stop)
{
    // Returns at once without an application or on the main thread: the refresh needs the main
    // thread, so blocking it here would wait forever.
    if (!QCoreApplication::instance() || ZunoMainThread::isMainThread())
        return;
    struct Waiter {
        std::mutex mutex;
        std::condition_variable_any done;
        bool finished = false;
    };
    // Shared, so the flag and condition still exist if this wait ends at its stop before the
    // posted refresh finishes.
    const auto waiter = std::make_shared<Waiter>();
    // Store state lives on the main thread, so the refresh is started there.
    ZunoMainThread::post(nullptr, [waiter] {
        ZunoCreditsAccountStore::shared().refreshAfterCurrent().then([waiter] {
            std::lock_guard lock(waiter->mutex);
            waiter->finished = true;
            waiter->done.notify_all();
        });
    });
    std::unique_lock lock(waiter->mutex);
    // Wakes when the refresh has finished or when stop is requested, whichever comes first.
    waiter->done.wait(lock, stop, [&waiter] { return waiter->finished; });
}

QString ZunoCreditsAccountStore::currentAppName() const
{
    // The gateway's own name for this application wins; otherwise the locally resolved name.
    if (m_profile && m_profile->currentAppBudget && !m_profile->currentAppBudget->app.isEmpty())
        return m_profile->currentAppBudget->app;
    return applicationName();
}

std::optional<ZunoAppBudgetStatus> ZunoCreditsAccountStore::currentAppBudget() const
{
    if (!m_profile)
        return std::nullopt;
    // The gateway's chosen budget wins; otherwise the list is searched by local application name,
    // ignoring case.
    if (m_profile->currentAppBudget)
        return m_profile->currentAppBudget;
    if (!m_profile->appBudgets)
        return std::nullopt;
    const QString name = applicationName();
    for (const ZunoAppBudgetStatus &budget : *m_profile->appBudgets) {
        if (budget.app.compare(name, Qt::CaseInsensitive) == 0)
            return budget;
    }
    return std::nullopt;
}

QList<ZunoBudgetWarning> ZunoCreditsAccountStore::budgetWarnings() const
{
    return m_profile && m_profile->budgetWarnings ? *m_profile->budgetWarnings : QList<ZunoBudgetWarning>();
}

ZunoCreditsHealthStatus ZunoCreditsAccountStore::healthStatus() const
{
    // Checks run from worst to best, so a profile that is both low and exceeded reports critical.
    if (!m_isSignedIn || !m_profile)
        return ZunoCreditsHealthStatus::disconnected;
    const std::optional<ZunoAppBudgetStatus> budget = currentAppBudget();
    const QList<ZunoBudgetWarning> warnings = budgetWarnings();
    const bool anyCritical = std::any_of(
        warnings.begin(), warnings.end(), [](const ZunoBudgetWarning &w) { return w.isCritical(); });
    if (m_profile->availableMicros <= 0 || (budget && budget->exceeded) || anyCritical)
        return ZunoCreditsHealthStatus::critical;
    // Budget ratios of 0.85 warn and 0.79 do not; a missing ratio never counts.
    const auto atLeast80 = [](const std::optional<double> &ratio) { return ratio && *ratio >= 0.8; };
    // Any budget warning, even a non-critical one, is enough for the warning status.
    if (m_profile->lowBalance
        || (budget
            && (budget->nearLimit || atLeast80(budget->effectiveDailyRatio())
                || atLeast80(budget->effectiveMonthlyRatio())))
        || !warnings.isEmpty())
        return ZunoCreditsHealthStatus::warning;
    return ZunoCreditsHealthStatus::healthy;
}

bool ZunoCreditsAccountStore::hasWarningOrAlert() const
{
    const ZunoCreditsHealthStatus status = healthStatus();
    return status == ZunoCreditsHealthStatus::warning || status == ZunoCreditsHealthStatus::critical;
}

void ZunoCreditsAccountStore::setSynced()
{
    // Wall time is for display; the steady time below is what refreshIfStale uses to measure age.
    m_lastSyncedAt = m_clock->wallNow();
    m_lastSyncedSteady = m_clock->steadyNow();
}

QFuture<void> ZunoCreditsAccountStore::refresh()
{
    // While a refresh runs, callers get a ready future and do not wait for it; use
    // refreshAfterCurrent to see fresh data.
    if (m_isRefreshing)
        return QtFuture::makeReadyFuture();
    return startRefresh();
}

QFuture<void> ZunoCreditsAccountStore::refreshAfterCurrent()
{
    if (!m_isRefreshing)
        return startRefresh();
    // The promise is finished by a whole refresh that starts after the current one, so the caller
    // sees data read after its own change.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_waitingForRefresh.push_back(promise);
    return promise->future();
}

QFuture<void> ZunoCreditsAccountStore::startRefresh()
{
    // Set before the worker starts, so a second refresh call in the meantime is skipped or queued.
    m_isRefreshing = true;
    emit stateChanged();
    struct Result {
        bool hasToken = false;
        std::optional<ZunoCreditAccountProfile> profile;
        std::optional<QList<ZunoGatewayAIProvider>> providers;
        std::exception_ptr providersError;
        std::exception_ptr error;
        bool unauthorized = false;
    };
    // Snapshot of the sign-out count, compared when the result arrives.
    const quint64 signOuts = m_signOuts;
    m_runningRefresh = zunoThenWhileAlive(m_tasks.run([manager = m_manager](std::stop_token stop) {
        Result result;
        try {
            // No saved token is not a failure: hasToken stays false and the account shows as
            // signed out.
            if (!manager->savedToken())
                return result;
            result.hasToken = true;
            result.profile = manager->fetchProfile(std::nullopt, stop);
        } catch (const ZunoCreditsError &error) {
            // Only an unauthorized answer clears the profile later; other failures keep it on
            // screen.
            result.unauthorized = error.kind() == ZunoCreditsError::Kind::unauthorized;
            result.error = std::current_exception();
            return result;
        } catch (...) {
            result.error = std::current_exception();
            return result;
        }
        // Providers are fetched only after the profile succeeds, and their failure never fails the
        // refresh.
        try {
            result.providers = manager->fetchAvailableAIProviders(std::nullopt, stop).providers;
        } catch (...) {
            // The previous list stays, and the user is told why.
            result.providersError = std::current_exception();
            // Logged in English for diagnostics, whatever language the views use.
            if (const std::optional<QString> text
                = providersFailureText(result.providersError, ZunoLanguage::en))
                qWarning("%s", qPrintable(*text));
        }
        return result;
    }),
        this, [this, signOuts](const Result &result) {
            // A sign-out since this refresh began wins over what it read.
            if (signOuts == m_signOuts) {
                // No token means signed out: everything is cleared and the error with it.
                if (!result.hasToken) {
                    m_isSignedIn = false;
                    m_profile.reset();
                    m_activeAIProviders.clear();
                    setSynced();
                    m_lastError = nullptr;
                } else if (result.profile) {
                    m_profile = result.profile;
                    m_isSignedIn = true;
                    setSynced();
                    m_lastError = nullptr;
                    if (result.providers)
                        m_activeAIProviders = *result.providers;
                    else if (result.providersError)
                        m_lastError = providersFailureSaid(result.providersError);
                } else {
                    // Any other failure keeps the profile shown unless the server rejected the
                    // token.
                    if (result.unauthorized) {
                        m_isSignedIn = false;
                        m_profile.reset();
                    }
                    // A cancelled refresh leaves the previous error in place.
                    if (Said said = failureSaid(result.error))
                        m_lastError = std::move(said);
                }
            }
            // Reset even when the result was discarded, so later refreshes are not blocked.
            m_isRefreshing = false;
            emit stateChanged();
            if (!m_waitingForRefresh.empty()) {
                // The list is taken before the next refresh starts, so promises queued during that
                // one wait for a later refresh.
                const auto waiting = std::exchange(m_waitingForRefresh, {});
                zunoThenWhileAlive(startRefresh(), this, [waiting] {
                    for (const auto &promise : waiting)
                        promise->finish();
                });
            }
        });
    // Kept so that refreshIfStale can hand out the refresh under way.
    return m_runningRefresh;
}

QFuture<void> ZunoCreditsAccountStore::refreshIfStale(double maxAgeSeconds)
{
    // What follows this call (a catalog refresh after the account's) follows the refresh under way.
    if (m_isRefreshing)
        return m_runningRefresh;
    // For example, with a maximum age of 60 and a last sync 75 seconds ago, a full refresh runs;
    // if the store has never synced, one always runs.
    const auto maxAge = std::chrono::duration<double>(maxAgeSeconds);
    if (!m_lastSyncedSteady || m_clock->steadyNow() - *m_lastSyncedSteady >= maxAge)
        return refresh();
    // Otherwise only the saved token is checked on a worker; a read failure gives no answer and
    // changes nothing.
    return zunoThenWhileAlive(m_tasks.run([manager = m_manager]() -> std::optional<bool> {
        try {
            return manager->savedToken().has_value();
        } catch (...) {
            return std::nullopt;
        }
    }),
        this,
        [this](std::optional<bool> hasToken) {
            // Another application of the suite signed in or out through the shared token file.
            if (hasToken && *hasToken != m_isSignedIn)
                return refresh();
            // The token state matches what is shown, so no refresh is needed.
            return QtFuture::makeReadyFuture();
        })
        .unwrap();
}

QFuture<bool> ZunoCreditsAccountStore::runBudgetCall(std::function<void(std::stop_token)> call)
{
    // While set, saveAppBudget and deleteAppBudget resolve false without calling the manager.
    m_isSavingBudget = true;
    emit stateChanged();
    return zunoThenWhileAlive(
        runCatching(m_tasks, [call = std::move(call), stop = m_tasks.stopToken()] { call(stop); }), this,
        [this](std::exception_ptr error) {
            // A failure drops the flag at once and resolves false.
            if (error) {
                if (Said said = failureSaid(error))
                    m_lastError = std::move(said);
                m_isSavingBudget = false;
                emit stateChanged();
                return QtFuture::makeReadyFuture(false);
            }
            // On success the flag stays up until a refresh after the current one ends, so the view
            // shows the new budget before saving ends; resolves true.
            m_lastError = nullptr;
            emit stateChanged();
            return zunoThenWhileAlive(refreshAfterCurrent(), this, [this] {
                m_isSavingBudget = false;
                emit stateChanged();
                return true;
            });
        })
        .unwrap();
}

QFuture<bool> ZunoCreditsAccountStore::saveAppBudget(const std::optional<QString> &app,
    std::optional<double> dailyLimitCredits, std::optional<double> monthlyLimitCredits,
    std::optional<double> lowBalanceThresholdCredits)
{
    if (m_isSavingBudget)
        return QtFuture::makeReadyFuture(false);
    // A missing or blank name means the current application's budget.
    const QString trimmed = app.value_or(QString()).trimmed();
    const QString name = trimmed.isEmpty() ? currentAppName() : trimmed;
    return runBudgetCall([manager = m_manager, name, dailyLimitCredits, monthlyLimitCredits,
                             lowBalanceThresholdCredits](std::stop_token stop) {
        manager->saveAppBudget(
            name, dailyLimitCredits, monthlyLimitCredits, lowBalanceThresholdCredits, std::nullopt, stop);
    });
}

QFuture<bool> ZunoCreditsAccountStore::deleteAppBudget(const std::optional<QString> &app)
{
    if (m_isSavingBudget)
        return QtFuture::makeReadyFuture(false);
    const QString trimmed = app.value_or(QString()).trimmed();
    const QString name = trimmed.isEmpty() ? currentAppName() : trimmed;
    return runBudgetCall([manager = m_manager, name](
                             std::stop_token stop) { manager->deleteAppBudget(name, std::nullopt, stop); });
}

QString ZunoCreditsAccountStore::portalBase() const
{
    // An address from the gateway is used only when it is a web address: anything else could start an
    // application through the desktop's handler.
    if (m_profile && ZunoWebURL::parse(m_profile->portalUrl))
        return m_profile->portalUrl;
    return QString::fromLatin1(ZunoCreditsAccountManager::kDefaultPortalURL);
}

void ZunoCreditsAccountStore::cancelPendingSignIn()
{
    // Only the current generation's route is stopped; request_stop does not wait, and the thread
    // is joined later in finishRoute.
    if (const auto route = m_routes.find(m_generation); route != m_routes.end())
        route->second.request_stop();
    // The stopped route's end belongs to an old generation and touches nothing.
    ++m_generation;
    // Cleared at once so the views stop showing the cancelled route.
    m_isSigningIn = false;
    m_pendingConnectURL.reset();
    m_pendingDeviceSignIn.reset();
    emit stateChanged();
}

void ZunoCreditsAccountStore::startRoute(std::function<RouteOutcome(std::stop_token, quint64)> route)
{
    // Cancelling first keeps at most one route current. The generation rises twice, once in
    // cancelPendingSignIn and once here, and this route gets the second number.
    cancelPendingSignIn();
    const quint64 generation = ++m_generation;
    m_isSigningIn = true;
    m_lastError = nullptr;
    emit stateChanged();
    // Keyed by generation so that finishRoute can join and drop this thread.
    m_routes.emplace(
        generation, std::jthread([this, generation, route = std::move(route)](std::stop_token stop) {
            RouteOutcome outcome;
            try {
                // A throw becomes the route's error text; a cancellation yields an empty one and
                // says nothing.
                outcome = route(stop, generation);
            } catch (...) {
                outcome.error = failureSaid(std::current_exception());
            }
            // The outcome is copied into the posted call and handled on the main thread.
            ZunoMainThread::post(this, [this, generation, outcome] { finishRoute(generation, outcome); });
        }));
}

void ZunoCreditsAccountStore::finishRoute(quint64 generation, const RouteOutcome &outcome)
{
    // By now the thread has posted its end and is returning, so this join is short; stale routes
    // are reaped here too.
    if (const auto route = m_routes.find(generation); route != m_routes.end()) {
        route->second.join();
        m_routes.erase(route);
    }
    // A route that is no longer current is only reaped: its outcome is ignored.
    if (!isCurrent(generation))
        return;
    // The pending link and code are dropped at once, but the signing-in flag stays up until the
    // refresh ends.
    if (outcome.approved) {
        m_pendingConnectURL.reset();
        m_pendingDeviceSignIn.reset();
        emit stateChanged();
        // The route stays signing in during the refresh that follows its success.
        zunoThenWhileAlive(refreshAfterCurrent(), this, [this, generation] { endRoute(generation); });
        return;
    }
    // An empty error (cancellation) keeps the earlier error.
    if (outcome.error)
        m_lastError = outcome.error;
    endRoute(generation);
}

void ZunoCreditsAccountStore::endRoute(quint64 generation)
{
    // If a newer route started meanwhile, its state is left alone.
    if (!isCurrent(generation))
        return;
    m_isSigningIn = false;
    m_pendingConnectURL.reset();
    m_pendingDeviceSignIn.reset();
    emit stateChanged();
}

void ZunoCreditsAccountStore::startOneClickSignIn()
{
    const QString base = portalBase();
    // Read on the main thread before the route starts, since m_profile belongs to the main thread.
    const double timeout = m_browserTimeoutSeconds;
    startRoute([this, manager = m_manager, base, timeout](std::stop_token stop, quint64 generation) {
        // Called from the route thread; the link is shown on the main thread, and only while this
        // route is still current.
        const auto publish = [this, generation](const QUrl &url) {
            ZunoMainThread::post(this, [this, generation, url] {
                if (!isCurrent(generation))
                    return;
                m_pendingConnectURL = url;
                emit stateChanged();
            });
        };
        manager->startOneClickSignIn(base, timeout, true, false, publish, stop);
        // Returning without a throw counts as approval.
        return RouteOutcome { true, {} };
    });
}

void ZunoCreditsAccountStore::startDeviceSignIn()
{
    // The client name is resolved on the main thread and captured by value.
    startRoute([this, manager = m_manager, clock = m_clock, clientName = applicationName()](
                   std::stop_token stop, quint64 generation) {
        // Blocks the route thread; a throw here ends the route through startRoute's catch.
        const ZunoDeviceSignInStart start = manager->startDeviceSignIn(clientName, stop);
        ZunoMainThread::post(this, [this, generation, start] {
            if (!isCurrent(generation))
                return;
            m_pendingDeviceSignIn = start;
            emit stateChanged();
            // The complete address is tried first, then the plain one; only the first one that
            // parses as a web address is opened.
            for (const QString &candidate : { start.verificationURIComplete, start.verificationURI }) {
                if (const std::optional<QUrl> url = ZunoWebURL::parse(candidate)) {
                    ZunoDesktopServices::shared()->openUrl(*url);
                    break;
                }
            }
        });
        // Polling runs on this route thread and ends at its stop.
        return pollDevice(*manager, *clock, start, stop);
    });
}

QFuture<bool> ZunoCreditsAccountStore::saveManualToken(const QString &code)
{
    const QString trimmed = code.trimmed();
    // Blank input is rejected before any disk access and resolves false.
    if (trimmed.isEmpty()) {
        m_lastError = wordsSaid(ZunoWords(QStringLiteral("Please paste a valid Quarnwell token."),
            QStringLiteral("Lütfen geçerli bir Quarnwell jetonu yapıştırın.")));
        emit stateChanged();
        return QtFuture::makeReadyFuture(false);
    }
    // A pending browser or device route is stopped before the pasted token is written.
    cancelPendingSignIn();
    return zunoThenWhileAlive(runCatching(m_tasks,
                                  [manager = m_manager, trimmed, stop = m_tasks.stopToken()] {
                                      // A failed save is thrown with the account file and its
                                      // reason, so the continuation sees it as a failure.
                                      if (ZunoWords reason; !manager->saveToken(trimmed, stop, &reason))
                                          throw ZunoCreditsError::tokenNotSaved(
                                              manager->primaryAccountFile(), reason);
                                  }),
        this,
        [this](std::exception_ptr failure) {
            // The refresh runs even after a failed save, so the view matches whatever token is on
            // disk. The future resolves with the resulting signed-in state, not with whether the
            // save succeeded.
            return zunoThenWhileAlive(refreshAfterCurrent(), this, [this, failure] {
                // The refresh clears the error of a signed-out account; a save that failed still shows.
                if (failure) {
                    m_lastError = failureSaid(failure);
                    emit stateChanged();
                }
                return m_isSignedIn;
            });
        })
        .unwrap();
}

std::optional<QString> ZunoCreditsAccountStore::lastError(ZunoLanguage language) const
{
    // Renders the stored failure in the requested language; none when no error is stored.
    return m_lastError ? std::optional<QString>(m_lastError(language)) : std::nullopt;
}

std::optional<QString> ZunoCreditsAccountStore::lastError() const
{
    return lastError(ZunoLanguages::current());
}

void ZunoCreditsAccountStore::openBudgetsPage(ZunoLanguage language)
{
    // Nothing opens when no address can be built from the portal base.
    if (const std::optional<QUrl> url = ZunoCreditsAccountManager::budgetsURL(portalBase(), language))
        ZunoDesktopServices::shared()->openUrl(*url);
}

void ZunoCreditsAccountStore::openTopUpPage(ZunoLanguage language)
{
    if (const std::optional<QUrl> url = ZunoCreditsAccountManager::topUpURL(portalBase(), language))
        ZunoDesktopServices::shared()->openUrl(*url);
}

QFuture<void> ZunoCreditsAccountStore::signOut()
{
    // Raising the count makes any refresh already under way discard what it read.
    cancelPendingSignIn();
    ++m_signOuts;
    return zunoThenWhileAlive(
        runCatching(m_tasks, [manager = m_manager, stop = m_tasks.stopToken()] { manager->signOut(stop); }),
        this, [this](std::exception_ptr failure) {
            // The sign-in is still on disk, so still in force: the account stays as shown, and says why.
            if (failure) {
                if (Said said = failureSaid(failure))
                    m_lastError = std::move(said);
                emit stateChanged();
                return;
            }
            // The token is gone, so everything shown is cleared and stamped as synced.
            m_isSignedIn = false;
            m_profile.reset();
            m_activeAIProviders.clear();
            setSynced();
            m_lastError = nullptr;
            emit stateChanged();
        });
}

void ZunoCreditsAccountStore::applyLiveBillingBalance(
    std::optional<double> availableUSD, std::optional<double> creditsAvailable)
{
    // With a profile, credits scale by its unit, at least 1 micro; without one, by 1000.
    const double unit
        = m_profile ? static_cast<double>(std::max<qint64>(1, m_profile->creditUnitMicros)) : 1000.0;
    const std::optional<double> usd = countable(availableUSD, 1'000'000.0);
    const std::optional<double> credits = countable(creditsAvailable, unit);
    // If neither amount is usable, nothing changes.
    if (!usd && !credits)
        return;
    if (m_profile) {
        // An existing profile keeps everything but its balance.
        m_profile = m_profile->updatingBalance(usd, credits);
    } else {
        // Without a profile USD wins: 1.5 USD gives 1,500,000 micros and is flagged low; 2.5
        // credits gives 2,500 micros.
        const double rounded = usd ? std::round(*usd * 1'000'000.0) : std::round(*credits * 1000.0);
        // A negative balance is stored as zero.
        const qint64 amount = std::max<qint64>(0, static_cast<qint64>(rounded));
        ZunoCreditAccountProfile minimal;
        minimal.balanceMicros = amount;
        minimal.availableMicros = amount;
        minimal.heldMicros = 0;
        minimal.creditUnitMicros = 1000;
        minimal.lowBalance = static_cast<double>(amount) < kNoProfileLowBalanceMicros;
        minimal.portalUrl = QString::fromLatin1(ZunoCreditsAccountManager::kDefaultPortalURL);
        m_profile = minimal;
    }
    // A live balance counts as proof of sign-in and as a fresh sync.
    m_isSignedIn = true;
    setSynced();
    emit stateChanged();
}

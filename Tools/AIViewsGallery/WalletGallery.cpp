/*
 * Renders the wallet's views into image files, each against a scratch account on a fake gateway:
 * header pills, wallet popovers, sign-in blocks and, on X11, the real popup opened from a pill.
 * renderWallet swaps the shared desktop services for ones that do nothing, runs the scene groups
 * in order and stops at the first that fails, then puts the previous services back. Each scene
 * builds an Account, scripts the gateway or signs in with a profile, waits for the store to
 * settle, and then creates the widget, saves it through Gallery::save and deletes it while the
 * account still exists.
 */
#include "WalletGallery.h"

#include "GallerySupport.h"
#include "ZunoButton.h"
#include "ZunoCreditsAccountManager.h"
#include "ZunoCreditsAccountStore.h"
#include "ZunoCreditsAuthBlock.h"
#include "ZunoCreditsAuthUIState.h"
#include "ZunoCreditsDisclosureButton.h"
#include "ZunoCreditsHeaderPill.h"
#include "ZunoCreditsWalletPopover.h"
#include "ZunoDesktopServices.h"
#include "ZunoFakeGateway.h"
#include "ZunoGroundBackground.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Reply = ZunoFakeHttpServer::Reply;

namespace {

// The accent colour given to every pill, popover and sign-in block, so the images share one look.
const QColor kAccent = QColor(0x38, 0xE8, 0xFF);

// Nothing is opened: the gallery only draws.
class QuietDesktop final : public ZunoDesktopServices {
public:
    // Both overrides do nothing, so a click that would reveal a file or open a link while a widget
    // is drawn has no effect outside the process.
    void revealFile(const QString &) override { }
    void openUrl(const QUrl &) override { }
};

// A scratch account on the fake gateway with its own store.
class Account {
public:
    // The initialiser list reads m_scratch and m_gateway, which works because both are declared
    // before m_manager and m_store; moving those fields below would hand the manager an
    // unconstructed folder and gateway. The manager's folder is "account" inside the scratch
    // folder, and it talks to the fake gateway's base URL.
    Account()
        : m_manager(std::make_shared<ZunoCreditsAccountManager>(
            m_scratch.filePath(QStringLiteral("account")), std::nullopt, m_gateway.baseURL()))
        , m_store(std::make_unique<ZunoCreditsAccountStore>(m_manager))
    {
    }
    // Any pending sign-in is cancelled first, and the store is released here, before the gateway
    // and the scratch folder members are destroyed.
    ~Account()
    {
        m_store->cancelPendingSignIn();
        m_store.reset();
    }

    ZunoFakeGateway &gateway() { return m_gateway; }
    ZunoCreditsAccountStore &store() { return *m_store; }
    // The same path the manager was given, so callers can change the folder's flags or permissions
    // under the store.
    QString folder() const { return m_scratch.filePath(QStringLiteral("account")); }

    // Sets the profile the gateway will serve, writes the fake gateway's token through the shared
    // manager, then refreshes; the result is refresh's.
    bool signIn(Json profile)
    {
        m_gateway.setProfile(std::move(profile));
        m_manager->saveToken(QString::fromLatin1(ZunoFakeGateway::kToken));
        return refresh();
    }
    // Starts a refresh and pumps events through Gallery::waitFor until the store stops reporting
    // that it refreshes; false when waitFor gives up.
    bool refresh()
    {
        m_store->refresh();
        return Gallery::waitFor([&] { return !m_store->isRefreshing(); });
    }

private:
    QTemporaryDir m_scratch;
    ZunoFakeGateway m_gateway;
    // Shared, because the store is built from it and signIn keeps using it to save the token.
    std::shared_ptr<ZunoCreditsAccountManager> m_manager;
    std::unique_ptr<ZunoCreditsAccountStore> m_store;
};

// One fixed user whose balance is `available` micros with 500,000 held; for example
// profile(12'500'000) serves 12,500,000 available micros with a credit unit of 1000 micros unless
// `unit` says otherwise.
Json profile(qint64 available, qint64 unit = 1000)
{
    return { { "user_id", "user-1" }, { "email", "ayse.yilmaz@example.com" }, { "name", "Ayşe" },
        { "available_micros", available }, { "held_micros", 500'000 }, { "credit_unit_micros", unit } };
}

// Takes the profile by value and returns it with an app budget that has spent 86 of its 100 daily
// credits and flags near_limit, plus one warning about that cap.
Json withBudget(Json profile)
{
    profile["current_app_budget"]
        = { { "app", "ZunoCam" }, { "daily_limit_credits", 100 }, { "monthly_limit_credits", 2000 },
              { "spent_today_credits", 86 }, { "spent_month_credits", 1234.4 }, { "near_limit", true } };
    profile["budget_warnings"] = Json::array({ { { "kind", "app_cap" }, { "severity", "warning" },
        { "app", "ZunoCam" }, { "message", "ZunoCam has used 86% of its daily cap." } } });
    return profile;
}

// A device sign-in that waits for approval and a browser sign-in that waits for the browser.
void holdSignIns(ZunoFakeGateway &gateway)
{
    // Every POST to /v1/device/token answers 400 with authorization_pending, so a device sign-in
    // started against this gateway stays pending.
    gateway.script("POST", "/v1/device/token",
        { Reply::text(
            400, R"({"error":"authorization_pending"})", { { "Content-Type", "application/json" } }) });
}

// Each scene gets a fresh Account, so no state carries from one image to the next; the first
// failed sign-in, refresh or save ends the loop with false.
bool renderPills(const QString &folder, ZunoLanguage language)
{
    struct Scene {
        const char *name;
        std::optional<Json> profile;
    };
    // The warning scene is the healthy profile with a smaller balance and low_balance set.
    Json warning = profile(3'200'000);
    warning["low_balance"] = true;
    const Scene scenes[] = {
        { "pill-signed-out", std::nullopt },
        { "pill-healthy", profile(12'500'000) },
        { "pill-warning", warning },
        { "pill-critical", profile(0) },
        { "pill-unit-0", profile(4200, 0) },
    };
    for (const Scene &scene : scenes) {
        Account account;
        // A scene without a profile only refreshes, with no token saved, which gives the
        // signed-out pill.
        if (scene.profile ? !account.signIn(*scene.profile) : !account.refresh())
            return false;
        // The pill has no parent, so it is deleted by hand after saving, before the Account is
        // destroyed at the end of the iteration; the store therefore outlives the widget that
        // reads it.
        auto *pill = new ZunoCreditsHeaderPill(account.store(), kAccent, language);
        const bool saved
            = Gallery::save(pill, folder, QString::fromLatin1(scene.name), language, Gallery::Mount::bare);
        delete pill;
        if (!saved)
            return false;
    }
    return true;
}

// Four states from one signed-in account (shown, refreshing, failed refresh) after a signed-out
// one, then a sign-out that cannot finish, each saved as a popover image.
bool renderPopovers(const QString &folder, ZunoLanguage language)
{
    // `prepare` runs after the popover exists, so it sees whatever the prepare step changes;
    // settling before the save lets the popover show that change.
    const auto render = [&](const char *name, Account &account, const std::function<void()> &prepare = {}) {
        auto *popover = new ZunoCreditsWalletPopover(account.store(), kAccent, language);
        if (prepare)
            prepare();
        Gallery::settle();
        const bool saved
            = Gallery::save(popover, folder, QString::fromLatin1(name), language, Gallery::Mount::bare);
        delete popover;
        return saved;
    };
    {
        // Kept in its own block so the signed-out account is gone before the signed-in one is
        // made.
        Account account;
        if (!account.refresh() || !render("popover-connect", account))
            return false;
    }
    Account account;
    if (!account.signIn(withBudget(profile(12'500'000))) || !render("popover-account", account))
        return false;
    // The next GET /v1/me answers only after 1.5 s, so the refresh started in `prepare` is still
    // running when the popover is saved; the account.refresh that follows then waits for the store
    // to stop refreshing.
    account.gateway().script("GET", "/v1/me",
        { Reply::text(200, QByteArray::fromStdString(withBudget(profile(12'500'000)).dump()),
            { { "Content-Type", "application/json" } })
                .delayed(1500ms) });
    if (!render("popover-refreshing", account, [&] { account.store().refresh(); }) || !account.refresh())
        return false;
    // A 503 for /v1/me makes the following refresh fail, and the popover saved after it shows that
    // error.
    account.gateway().script("GET", "/v1/me", { Reply::text(503, "Service Unavailable") });
    if (!account.refresh() || !render("popover-error", account))
        return false;
    // A sign-out that cannot remove the token: the account folder frozen (immutable for root, whom
    // permissions do not stop; read-only otherwise).
    Account frozen;
    if (!frozen.signIn(withBudget(profile(12'500'000))))
        return false;
    const QString accountFolder = frozen.folder();
    // chattr exits 0 only when it made the folder immutable; otherwise the folder is left readable
    // and searchable by its owner but not writable.
    const bool immutable = QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), accountFolder }) == 0;
    if (!immutable)
        QFile::setPermissions(accountFolder, QFile::ReadOwner | QFile::ExeOwner);
    // The sign-out ends on the main thread: wait with its event loop running.
    const QFuture<void> signOut = frozen.store().signOut();
    // Waits for both the finished future and an error on the store, so the image shows the failed
    // sign-out rather than one still in progress.
    const bool ended = Gallery::waitFor([&] { return signOut.isFinished() && frozen.store().lastError(); });
    // Saved whether or not the wait succeeded; `ended` decides the result below.
    const bool saved = render("popover-sign-out-failed", frozen);
    // The folder is unfrozen the same way it was frozen, so the scratch folder can be removed when
    // `frozen` is destroyed.
    if (immutable)
        QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), accountFolder });
    else
        QFile::setPermissions(accountFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Success needs the sign-out to have ended with an error, the image written, and the store
    // still signed in, since the token could not be removed.
    return ended && saved && frozen.store().isSignedIn();
}

// One account walks through the sign-in states in order, each saved as a sign-in block image;
// unlike the others these use Gallery::save's default mount.
bool renderSignIns(const QString &folder, ZunoLanguage language)
{
    const auto render = [&](const char *name, Account &account,
                            const std::function<void(ZunoCreditsAuthBlock &)> &prepare = {}) {
        auto *block = new ZunoCreditsAuthBlock(account.store(), kAccent, language, true);
        if (prepare)
            prepare(*block);
        Gallery::settle();
        const bool saved = Gallery::save(block, folder, QString::fromLatin1(name), language);
        delete block;
        return saved;
    };
    Account account;
    // Scripted before the first refresh, so the device sign-in started later meets the pending
    // answer.
    holdSignIns(account.gateway());
    if (!account.refresh() || !render("auth-signed-out", account))
        return false;
    // Opens the other options, picks the connection-code path and types a sample code into its
    // field before the block is saved.
    if (!render("auth-connection-code", account, [](ZunoCreditsAuthBlock &block) {
            block.otherOptionsRow()->click();
            block.connectionCodeButton()->click();
            block.connectionCodeField()->insert(QStringLiteral("vrk_0123456789"));
        }))
        return false;
    // The image is taken only once the store has a pending connect URL to show.
    account.store().startOneClickSignIn();
    if (!Gallery::waitFor([&] { return account.store().pendingConnectURL().has_value(); })
        || !render("auth-browser", account))
        return false;
    // With the token endpoint held pending, the device sign-in stays open; the block's other
    // options are opened before saving.
    account.store().startDeviceSignIn();
    if (!Gallery::waitFor([&] { return account.store().pendingDeviceSignIn().has_value(); })
        || !render(
            "auth-device", account, [](ZunoCreditsAuthBlock &block) { block.otherOptionsRow()->click(); }))
        return false;
    // Any pending sign-in is dropped before the real sign-in, so the signed-in images do not show
    // one.
    account.store().cancelPendingSignIn();
    if (!account.signIn(profile(12'500'000)) || !render("auth-signed-in", account)
        || !render("auth-switch-account", account,
            [](ZunoCreditsAuthBlock &block) { block.switchAccountRow()->click(); }))
        return false;
    return true;
}

// The real popup window, opened by clicking the pill in a header.
bool renderPopup(const QString &folder, ZunoLanguage language)
{
    Account account;
    if (!account.signIn(withBudget(profile(12'500'000))))
        return false;
    // A header on the stack with the pill as its child; its size and position give the popup a
    // place on screen to open from.
    ZunoGroundBackground header(ZunoProductPalette::deepCoral);
    auto *row = new QHBoxLayout(&header);
    row->addStretch(1);
    auto *pill = new ZunoCreditsHeaderPill(account.store(), kAccent, language, &header);
    row->addWidget(pill);
    header.resize(720, 52);
    header.move(100, 40);
    header.show();
    Gallery::settle(300);
    // A real click, then a wait until the popup window exists and is visible, with 300 ms settles
    // before and after.
    pill->click();
    if (!Gallery::waitFor([&] { return pill->popupWindow() && pill->popupWindow()->isVisible(); }))
        return false;
    Gallery::settle(300);
    // For example, a language whose raw value is "en" writes pill-popup-en.png into `folder`.
    const QString path = QDir(folder).filePath(QStringLiteral("pill-popup-%1.png").arg(rawValue(language)));
    // Grabbed before the popover is closed, because the popup window is what gets drawn.
    const QImage image = pill->popupWindow()->grab().toImage();
    pill->setPopoverPresented(false);
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    // Prints the path and the image's size on success.
    std::printf("%s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    return true;
}

} // namespace

bool renderWallet(const QString &folder, ZunoLanguage language)
{
    // replaceShared returns the services it replaced; they are put back below on success and
    // failure alike, because the scene groups report through `ok` and never return early.
    const auto previous = ZunoDesktopServices::replaceShared(std::make_shared<QuietDesktop>());
    bool ok = renderPills(folder, language) && renderPopovers(folder, language)
        && renderSignIns(folder, language);
    // The popup scene needs the X11 platform and is skipped on others without counting as a
    // failure.
    if (ok && QGuiApplication::platformName() == QLatin1String("xcb"))
        ok = renderPopup(folder, language);
    ZunoDesktopServices::replaceShared(previous);
    return ok;
}

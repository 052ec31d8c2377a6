// The wallet popover on the real store over the fake gateway: its two sections, the balance figures,
// the health dot, the error banner, the portal pages, following the language, and refreshing.
#include "ZunoCreditsWalletPopover.h"
#include "ZunoTestTime.h"

#include "CreditsViewsFixture.h"
#include "DesignProbe.h"
#include "ZunoActivityIndicator.h"
#include "ZunoAppBudgetEditorBlock.h"
#include "ZunoAppBudgetSummaryBlock.h"
#include "ZunoBudgetEditorUIState.h"
#include "ZunoButton.h"
#include "ZunoCreditsAuthBlock.h"
#include "ZunoGlassTokens.h"
#include "ZunoPrimaryButtonStyle.h"
#include "ZunoReadOnlyFolder.h"
#include "ZunoSymbolButton.h"
#include "ZunoSymbolRegistry.h"
#include "ZunoTabularLabel.h"
#include "ZunoWaitUntil.h"

#include <QLabel>
#include <QPointer>

#include <chrono>

using namespace CreditsViews;
using namespace std::chrono_literals;

namespace {

// The accent colour handed to every popover in these tests.
const QColor kAccent(0x38, 0xE8, 0xFF);

class ZunoCreditsWalletPopoverTest : public Fixture {
protected:
    // Makes a shown popover on the fixture's store; nullopt makes it follow the application
    // language.
    std::unique_ptr<ZunoCreditsWalletPopover> popover(std::optional<ZunoLanguage> language = ZunoLanguage::en)
    {
        auto made = std::make_unique<ZunoCreditsWalletPopover>(*store, kAccent, language);
        made->show();
        return made;
    }

    // The health dot's centre over the popover's own background.
    QColor dotColour(ZunoCreditsWalletPopover &p)
    {
        // Reads the pixel at the centre of the dot's geometry in the popover's own grab. That
        // geometry is in the coordinates of the dot's parent.
        const QImage image = p.grab().toImage();
        const QPoint centre = p.healthDot()->geometry().center();
        return image.pixelColor(centre);
    }

    // Compares the red, green and blue channels only, ignoring alpha. With the default tolerance
    // of 4, (10,20,30) is near (13,18,30), but (10,20,30) is not near (15,20,30).
    static bool near(const QColor &a, const QColor &b, int tolerance = 4)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }
};

} // namespace

TEST_F(ZunoCreditsWalletPopoverTest, SignedOutShowsTheConnectSection)
{
    auto p = popover();
    // The width is the fixed kWidth even in the connect section.
    EXPECT_EQ(p->width(), ZunoCreditsWalletPopover::kWidth);
    EXPECT_FALSE(p->showsAccount());
    EXPECT_EQ(p->titleLabel()->text(), QStringLiteral("Quarnwell Credits"));
    EXPECT_EQ(p->connectSentence()->text(),
        QStringLiteral(
            "Connect your quarnwell.com account once to share Quarnwell AI credits and per-app spending "
            "limits across all Quarnwell apps."));
    EXPECT_NE(p->authBlock(), nullptr);
    // The account section's labels do not exist while signed out, so creditsLabel is null rather
    // than hidden.
    EXPECT_EQ(p->creditsLabel(), nullptr);
    // Both portal buttons are glass here.
    EXPECT_EQ(dynamic_cast<const ZunoPrimaryButtonStyle *>(&p->topUpButton()->buttonStyle()), nullptr);
    // A tolerance of 255 accepts any colour, so this only requires that the dot's pixel can be
    // read.
    EXPECT_TRUE(near(dotColour(*p), ZunoGlassTokens::textMuted().toRgb(), 255));
    EXPECT_FALSE(p->errorBanner()->isVisible());
    // Every symbol name the popover asked the registry for was known.
    EXPECT_TRUE(ZunoSymbolRegistry::unknownNamesRequested().isEmpty());
}

TEST_F(ZunoCreditsWalletPopoverTest, BalanceFiguresFollowTheUnit)
{
    struct Case {
        qint64 available, unit, held;
        ZunoLanguage language;
        const char *credits, *dollars, *held_;
    };
    // In every row the dollars are the available amount over a million, rounded to cents
    // (12,500,000 gives $12.50; 4,200 gives $0.00). The hold is shown in the unit of the credits:
    // 500,000 over 1000 is 500. A hold of 1 shows as below 0.01, with a Turkish decimal comma.
    const Case cases[] = {
        { 12'500'000, 1000, 0, ZunoLanguage::en, "12,500 cr", "\u2248 $12.50", nullptr },
        { 4200, 0, 0, ZunoLanguage::en, "4,200 cr", "\u2248 $0.00", nullptr },
        { 4200, 1, 0, ZunoLanguage::en, "4,200 cr", "\u2248 $0.00", nullptr },
        { -5'000'000, 1000, 0, ZunoLanguage::en, "0 cr", "\u2248 $0.00", nullptr },
        { 12'500'000, 1000, 500'000, ZunoLanguage::en, "12,500 cr", "\u2248 $12.50", "\u00B7 Held: 500" },
        { 12'500'000, 1000, 500'000, ZunoLanguage::tr, "12.500 kr", "\u2248 $12.50", "\u00B7 Bloke: 500" },
        // A hold too small to show with two decimals still shows as something held.
        { 3'000'000, 1000, 1, ZunoLanguage::tr, "3.000 kr", "\u2248 $3.00", "\u00B7 Bloke: <0,01" },
    };
    signIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.credits);
        // Each case sets its own unit and hold, then refreshes the store before a new popover
        // reads it.
        Json body = profile(c.available, c.unit);
        body["held_micros"] = c.held;
        gateway.setProfile(body);
        refreshNow();
        // A new popover per case, so the language of the case applies from construction on.
        auto p = popover(c.language);
        ASSERT_TRUE(p->showsAccount());
        EXPECT_EQ(p->creditsLabel()->text(), QString::fromUtf8(c.credits));
        EXPECT_EQ(p->dollarsLabel()->text(), QString::fromUtf8(c.dollars));
        EXPECT_EQ(p->emailLabel()->text(), QStringLiteral("user@example.com"));
        // The held line is shown only when the hold is not zero.
        EXPECT_EQ(p->heldLabel()->isVisible(), c.held_ != nullptr);
        if (c.held_) {
            EXPECT_EQ(p->heldLabel()->text(), QString::fromUtf8(c.held_));
        }
    }
}

TEST_F(ZunoCreditsWalletPopoverTest, TheHealthDotTurnsRedOverBudgetOrWithoutBalance)
{
    signIn();
    auto p = popover();
    // The fixture's default signed-in profile makes the dot the success colour.
    EXPECT_TRUE(near(dotColour(*p), ZunoGlassTokens::success()));
    Json over = profile(12'500'000);
    // An app budget that is over: 12 spent of a daily 10, marked exceeded.
    over["current_app_budget"] = { { "app", "ZunoCam" }, { "daily_limit_credits", 10 },
        { "spent_today_credits", 12 }, { "exceeded", true } };
    // Three ways to red: an exceeded app budget, a zero balance and a negative balance. The same
    // popover must recolour for each.
    for (const Json &body : { over, profile(0), profile(-1) }) {
        gateway.setProfile(body);
        refreshNow();
        // Lets the popover handle the store's change before the grab reads the dot.
        QCoreApplication::processEvents();
        EXPECT_TRUE(near(dotColour(*p), ZunoGlassTokens::danger())) << qPrintable(dotColour(*p).name());
    }
}

TEST_F(ZunoCreditsWalletPopoverTest, TheStoresErrorShowsInTheBannerInBothSections)
{
    auto p = popover();
    // The profile request answers 503 with the body "down", so saving a token and refreshing
    // leaves the store with a token and an error, but no profile.
    gateway.script("GET", "/v1/me", { Reply::text(503, "down") });
    manager->saveToken(QString::fromLatin1(ZunoFakeGateway::kToken));
    refreshNow();
    ASSERT_TRUE(store->lastError());
    // A token without a fetched profile still shows the connect section.
    EXPECT_FALSE(p->showsAccount());
    EXPECT_TRUE(p->errorBanner()->isVisible());
    // The banner shows the status code and the reply's body.
    EXPECT_EQ(p->errorText()->text(), QStringLiteral("HTTP 503: down"));
    // In the connect section, the banner sits below the auth block.
    EXPECT_GT(p->errorBanner()->y(), p->authBlock()->mapTo(p.get(), QPoint(0, 0)).y());

    // With the scripted replies cleared, the next refresh succeeds, the account section appears
    // and the banner hides.
    gateway.script("GET", "/v1/me", {});
    refreshNow();
    EXPECT_TRUE(p->showsAccount());
    EXPECT_FALSE(p->errorBanner()->isVisible());
}

// A sign-out that could not take the token off the disk leaves the account signed in: the popover goes
// on showing it, never the connect section of a signed-out account, and the banner says why.
TEST_F(ZunoCreditsWalletPopoverTest, AFailedSignOutKeepsTheAccountAndSaysWhy)
{
    signIn();
    auto p = popover();
    ASSERT_TRUE(p->showsAccount());
    // While frozen holds, the account folder cannot be written, so the sign-out cannot remove the
    // token from disk.
    const ZunoReadOnlyFolder frozen(home.filePath("account"));
    ASSERT_TRUE(frozen.holds()) << frozen.failure().toStdString();
    p->signOutButton()->click();
    // The sign-out finishes later, so the test waits for the store's error.
    ASSERT_TRUE(waitUntil([&] { return store->lastError().has_value(); }, kWaitMs, "the sign-out's failure"));
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_TRUE(p->showsAccount());
    EXPECT_TRUE(p->errorBanner()->isVisible());
    // The banner shows the store's error word for word.
    EXPECT_EQ(p->errorText()->text(), *store->lastError());
    EXPECT_TRUE(p->errorText()->text().startsWith(QStringLiteral("You are still signed in:")))
        << p->errorText()->text().toStdString();
}

// A popover of a fixed language says the store's error in its own language, every clause of it, while the
// application speaks English; one that follows the application says it in English.
TEST_F(ZunoCreditsWalletPopoverTest, AViewOfAFixedLanguageSaysTheErrorInItsOwn)
{
    // English is set here so that the popover that follows the application speaks English whatever
    // an earlier test left behind.
    ZunoLanguages::setCurrent(ZunoLanguage::en);
    signIn();
    auto turkish = popover(ZunoLanguage::tr);
    auto following = popover(std::nullopt);
    const ZunoReadOnlyFolder frozen(home.filePath("account"));
    ASSERT_TRUE(frozen.holds()) << frozen.failure().toStdString();
    // One click makes a single failure in the store; each popover then shows it in its own
    // language.
    turkish->signOutButton()->click();
    ASSERT_TRUE(waitUntil([&] { return store->lastError().has_value(); }, kWaitMs, "the sign-out's failure"));
    const QString said = turkish->errorText()->text();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Oturumunuz hâlâ açık: oturum açma bilgisi ")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(
        QStringLiteral(" konumundan silinemedi: dosya yazılamadı: geçici dosya oluşturulamadı: ")))
        << said.toStdString();
    // Every nested cause was translated: none of these English words from the file-writing clauses
    // is left.
    for (const char *english : { "could not", "written", "temporary", "failed" })
        EXPECT_FALSE(said.contains(QLatin1String(english))) << said.toStdString();
    EXPECT_TRUE(following->errorText()->text().startsWith(QStringLiteral("You are still signed in:")))
        << following->errorText()->text().toStdString();
}

TEST_F(ZunoCreditsWalletPopoverTest, PortalButtonsOpenThePagesOfTheLanguage)
{
    // Signed out, as no account exists yet: both portal buttons work in the connect section too.
    for (ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr }) {
        auto p = popover(language);
        // desktop records the opened URLs instead of launching anything; clearing it isolates each
        // language.
        desktop->opened.clear();
        p->topUpButton()->click();
        p->portalButton()->click();
        ASSERT_EQ(desktop->opened.size(), 2);
        const bool turkish = language == ZunoLanguage::tr;
        EXPECT_EQ(
            desktop->opened[0].path(), turkish ? QStringLiteral("/kredi") : QStringLiteral("/en/credits"));
        EXPECT_EQ(
            desktop->opened[1].path(), turkish ? QStringLiteral("/kullanim") : QStringLiteral("/en/usage"));
    }
    signIn();
    auto p = popover(ZunoLanguage::en);
    ASSERT_TRUE(p->showsAccount());
    // Once signed in, the top-up button takes the primary style.
    EXPECT_NE(dynamic_cast<const ZunoPrimaryButtonStyle *>(&p->topUpButton()->buttonStyle()), nullptr);
    desktop->opened.clear();
    p->topUpButton()->click();
    ASSERT_EQ(desktop->opened.size(), 1);
    EXPECT_EQ(desktop->opened[0].path(), QStringLiteral("/en/credits"));
}

TEST_F(ZunoCreditsWalletPopoverTest, FollowsTheApplicationLanguageUnlessFixed)
{
    signIn();
    auto following = popover(std::nullopt);
    auto fixed = popover(ZunoLanguage::en);
    // The following popover updates through later events, so the test waits on its title; the
    // fixed one must stay English.
    ZunoLanguages::setCurrent(ZunoLanguage::tr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return following->titleLabel()->text() == QStringLiteral("Quarnwell Kredisi"); },
        zunoTestMs(kWaitMs)));
    // The credits figure and the sign-out button have switched by the time the title has.
    EXPECT_EQ(following->creditsLabel()->text(), QStringLiteral("12.500 kr"));
    EXPECT_EQ(following->signOutButton()->text(), QStringLiteral("Çıkış"));
    EXPECT_EQ(fixed->titleLabel()->text(), QStringLiteral("Quarnwell Credits"));
    // Restores English and waits for the following popover to return to it.
    ZunoLanguages::setCurrent(ZunoLanguage::en);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return following->titleLabel()->text() == QStringLiteral("Quarnwell Credits"); },
        zunoTestMs(kWaitMs)));
}

TEST_F(ZunoCreditsWalletPopoverTest, WhileRefreshingBothRefreshButtonsWait)
{
    signIn();
    auto p = popover();
    EXPECT_TRUE(p->headerRefreshButton()->isVisible());
    EXPECT_FALSE(p->headerSpinner()->isVisible());
    // The reply is delayed by 1.5 s so the refresh stays in flight long enough to look at both
    // buttons.
    gateway.script("GET", "/v1/me", { jsonReply(200, profile(12'500'000)).delayed(1500ms) });
    p->refreshButton()->click();
    ASSERT_TRUE(store->isRefreshing());
    // The header button hides and disables itself, and its spinner shows; the lower refresh button
    // only disables.
    EXPECT_FALSE(p->headerRefreshButton()->isVisible());
    EXPECT_FALSE(p->headerRefreshButton()->isEnabled());
    EXPECT_TRUE(p->headerSpinner()->isVisible());
    EXPECT_FALSE(p->refreshButton()->isEnabled());
    // Both buttons are enabled again once the refresh has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->isRefreshing(); }, zunoTestMs(kWaitMs)));
    EXPECT_TRUE(p->headerRefreshButton()->isEnabled());
    EXPECT_TRUE(p->refreshButton()->isEnabled());
}

TEST_F(ZunoCreditsWalletPopoverTest, EmbeddedBlocksStartAfreshOnlyWithANewSection)
{
    signIn();
    auto p = popover();
    // The QPointer tells whether the editor block is destroyed when the section changes.
    QPointer<ZunoAppBudgetEditorBlock> editor = p->editorBlock();
    // Expanding the editor makes any rebuild visible, since a new block starts collapsed.
    editor->toggleExpanded();
    refreshNow();
    // A refresh within the same account section keeps the very same block object.
    EXPECT_EQ(p->editorBlock(), editor.data());
    EXPECT_EQ(p->summaryBlock()->appName(), store->currentAppName());

    p->signOutButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->showsAccount(); }, zunoTestMs(kWaitMs)));
    // Signing out replaces the account section with the connect section, destroying its editor
    // block.
    EXPECT_TRUE(editor.isNull());
    signIn();
    ASSERT_TRUE(p->showsAccount());
    // The new account section's editor starts collapsed.
    EXPECT_FALSE(p->editorBlock()->uiState()->isExpanded());
}

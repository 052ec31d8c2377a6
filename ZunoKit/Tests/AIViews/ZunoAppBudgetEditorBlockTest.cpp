// The cap editor on the real credits store over the loopback fake gateway: hydration, the save and clear
// flows with what reaches the gateway, validation, the saving state, failures, Turkish, and a tiny cap that
// must stay a cap.
#include "ZunoAppBudgetEditorBlock.h"
#include "ZunoAwait.h"
#include "ZunoTestTime.h"

#include "ZunoBudgetEditorUIState.h"
#include "ZunoButton.h"
#include "ZunoCreditsAccountManager.h"
#include "ZunoCreditsAccountStore.h"
#include "ZunoCreditsDisclosureButton.h"
#include "ZunoFakeGateway.h"
#include "ZunoGlassTokens.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoSymbolRegistry.h"
#include "ZunoTestHome.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Reply = ZunoFakeHttpServer::Reply;

namespace {

// Generous: the machine may be loaded.
constexpr int kWaitMs = 20000;

// Drives the app budget editor block against a real credits store whose manager talks to the
// loopback fake gateway, so every assertion about saving is checked against the requests the
// gateway actually logged. The fixture constructor blanks the account and API variables, saves the
// fake token and refreshes, so each test starts signed in with no caps. setCaps changes caps
// behind the block's back through the store. openBlock builds, shows and expands a block. save
// clicks Save and waits for a new budget request plus the end of the store's saving state.
// budgetRequests and lastBudgetBody read the gateway's request log.
template <typename T> T await(QFuture<T> future)
{
    // Every store future in the fixture waits through here, bounded by kWaitMs, so a stalled
    // gateway reply cannot hang a test indefinitely.
    return zunoAwaitResult(future, kWaitMs, "the store's answer");
}

class ZunoAppBudgetEditorBlockTest : public ::testing::Test {
protected:
    ZunoAppBudgetEditorBlockTest()
    {
        // Blank values for the account directories and API URL keep settings from the machine
        // running the tests away from the manager while the fixture's environment object exists.
        for (const char *name : { "QUARNWELL_ACCOUNT_DIR", "DEZEVEVEZU_ACCOUNT_DIR", "QUARNWELL_API_URL" })
            environment.set(name, QByteArray());
        // The token and refresh come before any test body, and a fatal assertion cannot be used in
        // a constructor, so the signed-in state is only checked non-fatally below.
        manager->saveToken(QString::fromLatin1(ZunoFakeGateway::kToken));
        await(store->refresh());
        EXPECT_TRUE(store->isSignedIn());
    }

    // This application's caps as the gateway keeps them, set through the store.
    void setCaps(std::optional<double> daily, std::optional<double> monthly)
    {
        // The first and last arguments stay nullopt. A failed save aborts only this helper, so the
        // calling test carries on with whatever caps the gateway still holds.
        ASSERT_TRUE(await(store->saveAppBudget(std::nullopt, daily, monthly, std::nullopt)));
    }

    std::unique_ptr<ZunoAppBudgetEditorBlock> openBlock(ZunoLanguage language = ZunoLanguage::en)
    {
        // The block is shown so isVisible checks mean something. The header click both expands it
        // and, as HeaderOpensAndHydratesTheFields shows, loads the store's current caps into the
        // fields.
        auto block = std::make_unique<ZunoAppBudgetEditorBlock>(*store, language);
        block->resize(420, 200);
        block->show();
        block->headerButton()->click();
        EXPECT_TRUE(block->uiState()->isExpanded());
        return block;
    }

    // Replaces the field's text as an edit by the user (a tab too, which a key press would not type).
    static void type(QLineEdit *field, const QString &text)
    {
        // Replacing the whole text this way lets a test put characters such as a tab into the
        // field, and leaves no earlier text behind when one block is reused across cases.
        field->selectAll();
        field->del();
        field->insert(text);
    }

    int budgetRequests() const
    {
        // The prefix match counts both the PUT to /v1/app-budgets and the DELETE to
        // /v1/app-budgets/<app>, so save and clear both register.
        int count = 0;
        for (const auto &request : gateway.requests())
            count += request.target.startsWith("/v1/app-budgets") ? 1 : 0;
        return count;
    }

    Json lastBudgetBody() const
    {
        const auto requests = gateway.requests();
        // The log is walked from the newest entry back and matches only the exact PUT target. A
        // null document comes back when no PUT was logged.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->method == "PUT" && it->target == "/v1/app-budgets")
                return Json::parse(it->body.toStdString());
        }
        return Json();
    }

    // Presses Save and waits for the store to finish the call.
    void save(ZunoAppBudgetEditorBlock &block)
    {
        // The count is taken before the click, so the wait needs a request that this click caused.
        // An invalid entry sends nothing and would make this wait time out, which is why the
        // validation tests click Save directly.
        const int before = budgetRequests();
        block.saveButton()->click();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return budgetRequests() > before && !store->isSavingBudget(); }, zunoTestMs(kWaitMs)));
        // Lets queued updates from the finished save reach the block's widgets before the caller
        // inspects them.
        QCoreApplication::processEvents();
    }

    // Declaration order matters: home and gateway must exist before manager, which takes home's
    // account path and the gateway's base URL, and store needs manager. Destruction runs in
    // reverse, so the store goes first.
    ZunoTestHome home;
    ZunoScopedEnvironment environment;
    ZunoFakeGateway gateway;
    std::shared_ptr<ZunoCreditsAccountManager> manager = std::make_shared<ZunoCreditsAccountManager>(
        home.filePath("account"), std::nullopt, gateway.baseURL());
    std::unique_ptr<ZunoCreditsAccountStore> store = std::make_unique<ZunoCreditsAccountStore>(manager);
};

} // namespace

TEST_F(ZunoAppBudgetEditorBlockTest, HeaderOpensAndHydratesTheFields)
{
    ZunoAppBudgetEditorBlock block(*store, ZunoLanguage::en);
    block.show();
    EXPECT_FALSE(block.panel()->isVisible());
    // The header holds exactly two labels (checked below). The last one is the Edit/Hide action,
    // and the first is the title.
    const auto *action = block.headerButton()->findChildren<QLabel *>().last();
    EXPECT_EQ(action->text(), QStringLiteral("Edit"));
    // The header's texts draw in their own colours, not in the button's text colour.
    const QList<QLabel *> header = block.headerButton()->findChildren<QLabel *>();
    ASSERT_EQ(header.size(), 2);
    EXPECT_EQ(header[0]->palette().color(header[0]->foregroundRole()), ZunoGlassTokens::textPrimary());
    EXPECT_EQ(action->palette().color(action->foregroundRole()), ZunoGlassTokens::textSecondary());

    // No budget: empty fields with the placeholder, no Clear.
    block.headerButton()->click();
    EXPECT_TRUE(block.panel()->isVisible());
    EXPECT_EQ(action->text(), QStringLiteral("Hide"));
    EXPECT_EQ(block.dailyField()->text(), QString());
    EXPECT_EQ(block.dailyField()->placeholderText(), QStringLiteral("Unlimited"));
    EXPECT_FALSE(block.clearButton()->isVisible());

    // Typed but unsaved text is dropped on reopening; the budget's caps come in.
    QTest::keyClicks(block.dailyField(), QStringLiteral("77"));
    EXPECT_EQ(block.uiState()->dailyLimitText(), QStringLiteral("77"));
    // The caps change at the gateway while the block is open. Collapsing keeps the unsaved "77",
    // and only reopening rehydrates from the store.
    setCaps(250, 2.5);
    block.headerButton()->click();
    EXPECT_FALSE(block.panel()->isVisible());
    EXPECT_EQ(block.dailyField()->text(), QStringLiteral("77"));
    block.headerButton()->click();
    EXPECT_EQ(block.dailyField()->text(), QStringLiteral("250"));
    // A stored 2.5 shows as "2.50", yet 0.004 in ATinyCapStaysACap shows as "0.004", so hydration
    // does not simply round to two places.
    EXPECT_EQ(block.monthlyField()->text(), QStringLiteral("2.50"));
    EXPECT_TRUE(block.clearButton()->isVisible());

    // The header takes a click anywhere across its width.
    QTest::mouseClick(block.headerButton(), Qt::LeftButton, {},
        QPoint(block.headerButton()->width() / 2, block.headerButton()->height() / 2));
    EXPECT_FALSE(block.uiState()->isExpanded());
    // Rendering the header and panel must not have asked the symbol registry for any name it
    // lacks.
    EXPECT_TRUE(ZunoSymbolRegistry::unknownNamesRequested().isEmpty());
}

TEST_F(ZunoAppBudgetEditorBlockTest, ClearIsAbsentForCapsOfZero)
{
    // Zero caps still form a budget, as the assertion below confirms, but Clear stays hidden even
    // after the user types a new value.
    setCaps(0, 0);
    ASSERT_TRUE(store->currentAppBudget());
    auto block = openBlock();
    type(block->dailyField(), QStringLiteral("12"));
    EXPECT_FALSE(block->clearButton()->isVisible());
}

TEST_F(ZunoAppBudgetEditorBlockTest, SaveSendsWhatTheFieldsMean)
{
    struct Case {
        const char *daily, *monthly;
        Json sentDaily, sentMonthly;
    };
    // Blank and zero, including a padded " 0 ", both send null, meaning no cap. In English, a
    // space or a comma before three digits groups thousands ("1 000" is 1000, "1,234" is 1234). A
    // comma before other digits is a decimal point ("12,5" is 12.5). A dot is always decimal
    // ("1.234" is 1.234).
    const Case cases[] = {
        { "", "", nullptr, nullptr },
        { "0", " 0 ", nullptr, nullptr },
        { "1 000", "12,5", 1000.0, 12.5 },
        { "1,234", "1,234.5", 1234.0, 1234.5 },
        { "1.234", "", 1.234, nullptr },
    };
    auto block = openBlock();
    // One block serves every case, so each case overwrites both fields and must produce its own
    // new PUT for lastBudgetBody to read.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.daily) + " | " + c.monthly);
        type(block->dailyField(), QString::fromUtf8(c.daily));
        type(block->monthlyField(), QString::fromUtf8(c.monthly));
        save(*block);
        const Json body = lastBudgetBody();
        EXPECT_EQ(body["daily_limit_credits"], c.sentDaily);
        EXPECT_EQ(body["monthly_limit_credits"], c.sentMonthly);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return block->uiState()->savedNotice().has_value(); }, zunoTestMs(kWaitMs)));
        EXPECT_EQ(block->statusLabel()->text(), QStringLiteral("App limits updated."));
        EXPECT_EQ(block->statusLabel()->palette().color(QPalette::WindowText), ZunoGlassTokens::success());
        // The fields keep what was typed.
        EXPECT_EQ(block->dailyField()->text(), QString::fromUtf8(c.daily));
    }
}

TEST_F(ZunoAppBudgetEditorBlockTest, InvalidTextShowsTheMessageAndSendsNothing)
{
    auto block = openBlock();
    const int before = budgetRequests();
    // Negative, non-numeric, tab-split, infinity and unit-suffixed entries are all rejected before
    // any request, and the field keeps the rejected text.
    for (const char *daily : { "-5", "abc", "1\t2", "inf", "5 cr" }) {
        type(block->dailyField(), QString::fromUtf8(daily));
        type(block->monthlyField(), QStringLiteral("100"));
        block->saveButton()->click();
        EXPECT_TRUE(block->statusLabel()->isVisible()) << daily;
        EXPECT_EQ(block->statusLabel()->text(),
            QStringLiteral("Enter valid non-negative numbers (or leave blank "
                           "for unlimited)."));
        EXPECT_EQ(block->statusLabel()->palette().color(QPalette::WindowText), ZunoGlassTokens::danger());
        EXPECT_EQ(block->dailyField()->text(), QString::fromUtf8(daily));
    }
    // Any request a click had queued would have been sent by now, so an unchanged count shows that
    // nothing left.
    QCoreApplication::processEvents();
    EXPECT_EQ(budgetRequests(), before);
    EXPECT_FALSE(store->isSavingBudget());

    // A later valid save clears it.
    type(block->dailyField(), QStringLiteral("5"));
    save(*block);
    EXPECT_FALSE(block->uiState()->validationError());
    EXPECT_EQ(lastBudgetBody()["daily_limit_credits"], 5.0);
}

TEST_F(ZunoAppBudgetEditorBlockTest, WhileSavingBothButtonsWaitAndTheSpinnerShows)
{
    setCaps(250, 2.5);
    auto block = openBlock();
    EXPECT_FALSE(block->saveButton()->isBusy());
    // The 1.5 s delay keeps the PUT in flight long enough to inspect the busy state. The reply
    // body is minimal because only its timing matters here.
    gateway.script("PUT", "/v1/app-budgets",
        { Reply::text(200, R"({"budget":{"app":"x"}})", { { "Content-Type", "application/json" } })
                .delayed(1500ms) });
    block->saveButton()->click();
    // Fatal, because the busy-state checks below mean nothing unless the click has already marked
    // the store as saving when it returns.
    ASSERT_TRUE(store->isSavingBudget());
    EXPECT_FALSE(block->saveButton()->isEnabled());
    EXPECT_FALSE(block->clearButton()->isEnabled());
    EXPECT_TRUE(block->saveButton()->isBusy());
    // The fields stay editable.
    EXPECT_TRUE(block->dailyField()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->isSavingBudget(); }, zunoTestMs(kWaitMs)));
    EXPECT_TRUE(block->saveButton()->isEnabled());
    EXPECT_TRUE(block->clearButton()->isEnabled());
    EXPECT_FALSE(block->saveButton()->isBusy());
}

TEST_F(ZunoAppBudgetEditorBlockTest, AFailureLeavesNoMessageInTheBlock)
{
    setCaps(250, 2.5);
    auto block = openBlock();
    gateway.script("PUT", "/v1/app-budgets", { Reply::text(500, "no") });
    // The DELETE path carries the percent-encoded app name, so both the save and the clear fail
    // with 500.
    gateway.script("DELETE", "/v1/app-budgets/" + QUrl::toPercentEncoding(store->currentAppName()),
        { Reply::text(500, "no") });
    save(*block);
    // The store keeps the error as "HTTP <status>: <body>". The block itself shows no notice, no
    // validation error and no status line, and the fields keep 250.
    EXPECT_EQ(store->lastError(), QStringLiteral("HTTP 500: no"));
    block->clearButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->isSavingBudget(); }, zunoTestMs(kWaitMs)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(block->uiState()->savedNotice());
    EXPECT_FALSE(block->uiState()->validationError());
    EXPECT_FALSE(block->statusLabel()->isVisible());
    EXPECT_EQ(block->dailyField()->text(), QStringLiteral("250"));
}

TEST_F(ZunoAppBudgetEditorBlockTest, ClearRemovesTheCapsAndEmptiesTheFields)
{
    setCaps(250, 2.5);
    auto block = openBlock();
    ASSERT_TRUE(block->clearButton()->isVisible());
    block->clearButton()->click();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return block->uiState()->savedNotice().has_value(); }, zunoTestMs(kWaitMs)));
    EXPECT_EQ(block->statusLabel()->text(), QStringLiteral("Caps removed."));
    EXPECT_EQ(block->dailyField()->text(), QString());
    EXPECT_EQ(block->monthlyField()->text(), QString());
    // The gateway no longer holds any budget, and the emptied fields leave Clear hidden again.
    EXPECT_TRUE(gateway.budgets().empty());
    EXPECT_FALSE(block->clearButton()->isVisible());
}

TEST_F(ZunoAppBudgetEditorBlockTest, ATinyCapStaysACap)
{
    // If 0.004 were shown as "0.00", saving would read it as zero. A zero is sent as null (see
    // SaveSendsWhatTheFieldsMean), which would silently remove the cap.
    setCaps(0.004, std::nullopt);
    auto block = openBlock();
    EXPECT_EQ(block->dailyField()->text(), QStringLiteral("0.004"));
    save(*block);
    EXPECT_EQ(lastBudgetBody()["daily_limit_credits"], 0.004);
    EXPECT_EQ(lastBudgetBody()["monthly_limit_credits"], nullptr);
}

TEST_F(ZunoAppBudgetEditorBlockTest, TurkishTextsAndGrouping)
{
    auto block = openBlock(ZunoLanguage::tr);
    const QList<QLabel *> labels = block->findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels)
        texts << label->text();
    for (const char *expected :
        { "Uygulama Harcama Limitleri", "Gizle", "Günlük Limit (kr)", "Aylık Limit (kr)" })
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(block->dailyField()->placeholderText(), QStringLiteral("Limitsiz"));
    EXPECT_EQ(block->saveButton()->text(), QStringLiteral("Limitleri Kaydet"));
    EXPECT_EQ(block->clearButton()->text(), QStringLiteral("Kaldır"));

    // Validation still runs under Turkish, and its message is localised.
    type(block->dailyField(), QStringLiteral("-1"));
    block->saveButton()->click();
    EXPECT_EQ(block->statusLabel()->text(),
        QStringLiteral("Geçerli, negatif olmayan sayılar girin (limitsiz "
                       "için boş bırakın)."));

    // "1.234" is one thousand two hundred thirty-four in Turkish.
    type(block->dailyField(), QStringLiteral("1.234"));
    // Turkish swaps the English separators: "1.234" groups to 1234 and "1,5" is 1.5.
    type(block->monthlyField(), QStringLiteral("1,5"));
    save(*block);
    EXPECT_EQ(lastBudgetBody()["daily_limit_credits"], 1234.0);
    EXPECT_EQ(lastBudgetBody()["monthly_limit_credits"], 1.5);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return block->uiState()->savedNotice().has_value(); }, zunoTestMs(kWaitMs)));
    EXPECT_EQ(block->statusLabel()->text(), QStringLiteral("Uygulama limitleri güncellendi."));
    EXPECT_TRUE(block->clearButton()->isVisible());
}

TEST_F(ZunoAppBudgetEditorBlockTest, ANewLanguageKeepsTheState)
{
    auto block = openBlock();
    // An invalid entry followed by a Save click leaves a validation error to carry across the
    // language change.
    type(block->dailyField(), QStringLiteral("x"));
    block->saveButton()->click();
    // Switching language re-renders the texts, including the existing error, but keeps the
    // expansion, the typed text and the error itself.
    block->setLanguage(ZunoLanguage::tr);
    EXPECT_TRUE(block->uiState()->isExpanded());
    EXPECT_EQ(block->dailyField()->text(), QStringLiteral("x"));
    EXPECT_EQ(block->statusLabel()->text(),
        QStringLiteral("Geçerli, negatif olmayan sayılar girin (limitsiz "
                       "için boş bırakın)."));
    EXPECT_EQ(block->saveButton()->text(), QStringLiteral("Limitleri Kaydet"));
}

TEST_F(ZunoAppBudgetEditorBlockTest, ALateResultStillSetsTheNoticeAndAGoneBlockIsSkipped)
{
    // A 500 ms delay lets the test collapse the block and, later, destroy it while a save is still
    // outstanding.
    gateway.script("PUT", "/v1/app-budgets",
        { Reply::text(200, R"({"budget":{"app":"x"}})", { { "Content-Type", "application/json" } })
                .delayed(500ms) });
    auto block = openBlock();
    block->saveButton()->click();
    // The notice is expected even though the panel was collapsed before the reply arrived.
    block->headerButton()->click(); // collapsed while the save runs
    EXPECT_FALSE(block->uiState()->isExpanded());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return block->uiState()->savedNotice().has_value(); }, zunoTestMs(kWaitMs)));

    block->headerButton()->click();
    block->saveButton()->click();
    ASSERT_TRUE(store->isSavingBudget());
    // The block is destroyed mid-save. No assertion follows the reset, so the test passes as long
    // as delivering the late result with the block gone causes no failure.
    block.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->isSavingBudget(); }, zunoTestMs(kWaitMs)));
    QCoreApplication::processEvents();
}

/*
 * These tests cover the version badge button. It shows the version as a capsule, optionally
 * followed by a compact feedback button, and presents a sheet with release history and logs.
 * BadgeWindow places a badge in an activated 1100x800 window. Tests take a logger from a temporary
 * log fixture and install a recording desktop when a URL can open. They check the badge text and
 * tooltip per language and build flag, the feedback button's offset and behaviour, the shared
 * logger used when none is given, and presentation by click, accessible press or keys. They also
 * check dismissal by close button or Escape, and that each presentation starts from a fresh view
 * in its default state.
 */
#include "ZunoVersionBadgeButton.h"
#include "ZunoTestTime.h"

#include "DesignProbe.h"
#include "VersionLogsFixture.h"
#include "ZunoButton.h"
#include "ZunoFeedbackButton.h"
#include "ZunoSegmentedControl.h"
#include "ZunoSheetHost.h"
#include "ZunoVersionAndLogsView.h"
#include "ZunoVersionBadge.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Shown as "v1.0.0", with the second field as the "(100)" after it in the badge tooltip.
const ZunoAppVersion kVersion { QStringLiteral("1.0.0"), QStringLiteral("100") };

// A window large enough for the sheet's minimum size, with the badge in its top-left corner.
struct BadgeWindow {
    // The logger is moved into the badge; the build is never shown in the badge text here.
    explicit BadgeWindow(std::shared_ptr<ZunoAppLogger> logger, bool showFeedbackButton = true,
        ZunoLanguage language = ZunoLanguage::en)
    {
        window.resize(1100, 800);
        badge = new ZunoVersionBadgeButton(QStringLiteral("ZunoCam"), kVersion, std::move(logger),
            ZunoProductPalette::deepCoral, language, false, showFeedbackButton, &window);
        badge->move(20, 20);
        // Sized to its hint after the move, so the capsule and the feedback button are laid out
        // before the window is shown.
        badge->resize(badge->sizeHint());
        window.show();
        window.activateWindow();
        // Kept, so the tests that need keyboard focus can ASSERT it.
        active = QTest::qWaitForWindowActive(&window, zunoTestMs(20000));
    }

    bool active = false;
    QWidget window;
    ZunoVersionBadgeButton *badge;
};

} // namespace

TEST(ZunoVersionBadgeButton, ShowsTheVersionAndAlwaysTellsTheBuildInItsTooltip)
{
    // The build flag changes only the badge text; the tooltip carries "(100)" in every row, in
    // either language.
    const struct {
        bool showBuild;
        ZunoLanguage language;
        const char *badge;
        const char *tooltip;
    } cases[] = {
        { false, ZunoLanguage::en, "v1.0.0", "Version v1.0.0 (100) — Click to view Release History & Logs" },
        { true, ZunoLanguage::en, "v1.0.0 (100)",
            "Version v1.0.0 (100) — Click to view Release History & Logs" },
        { false, ZunoLanguage::tr, "v1.0.0",
            "Sürüm v1.0.0 (100) — Sürüm Geçmişi ve Logları görmek için tıklayın" },
    };
    VersionLogsFixture::TemporaryLog log;
    for (const auto &c : cases) {
        // Unparented and never shown: only texts and the focus policy are read.
        ZunoVersionBadgeButton button(QStringLiteral("ZunoCam"), kVersion, log.logger,
            ZunoProductPalette::deepCoral, c.language, c.showBuild, false);
        const auto *badge = button.findChild<ZunoVersionBadge *>();
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->text(), QString::fromUtf8(c.badge));
        EXPECT_EQ(button.badgeButton()->toolTip(), QString::fromUtf8(c.tooltip));
        // Focus comes only by Tab; a mouse click does not move focus onto the capsule.
        EXPECT_EQ(button.badgeButton()->focusPolicy(), Qt::TabFocus) << "reached by Tab, never by a click";
    }
}

TEST(ZunoVersionBadgeButton, CompactFeedbackIconFollowsFivePixelsLaterAndOpensTheWebPage)
{
    ZunoInstalled<ZunoDesktopServices, ZunoRecordingDesktop> desktop;
    VersionLogsFixture::TemporaryLog log;
    BadgeWindow with(log.logger, true);
    ZunoFeedbackButton *feedback = with.badge->feedbackButton();
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->buttonStyle(), ZunoFeedbackButtonStyle::compactIcon);
    // QRect::right() is left + width - 1, so right() + 1 is the first column past the capsule; a
    // capsule spanning x 20..99 puts the feedback button at x 105.
    EXPECT_EQ(feedback->x() - (with.badge->badgeButton()->geometry().right() + 1), 5);

    QTest::mouseClick(feedback->button(), Qt::LeftButton, {}, feedback->button()->rect().center());
    ASSERT_EQ(desktop.fake->opened.size(), 1);
    EXPECT_EQ(QUrlQuery(desktop.fake->opened.first()).queryItemValue(QStringLiteral("type")),
        QStringLiteral("feature"));
    // The feedback button opens the page and does not present the sheet.
    EXPECT_FALSE(with.badge->isSheetPresented()) << "the web page, not the sheet";

    // With the flag off, no feedback button is created at all, so both the accessor and findChild
    // give null.
    BadgeWindow without(log.logger, false);
    EXPECT_EQ(without.badge->feedbackButton(), nullptr);
    EXPECT_EQ(without.badge->findChild<ZunoFeedbackButton *>(), nullptr);
}

TEST(ZunoVersionBadgeButton, BadgesWithoutALoggerShareTheApplicationsLogger)
{
    // No other test in this file uses this application name.
    const QString app = QStringLiteral("BadgeSharedLoggerApp");
    // A null logger makes the badge use ZunoAppLogger::shared for its app name, so both badges
    // hold the same pointer whatever their build and feedback flags.
    ZunoVersionBadgeButton first(
        app, kVersion, nullptr, ZunoProductPalette::deepCoral, ZunoLanguage::en, false, false);
    ZunoVersionBadgeButton second(
        app, kVersion, nullptr, ZunoProductPalette::deepCoral, ZunoLanguage::en, true, true);
    ASSERT_NE(first.logger(), nullptr);
    EXPECT_EQ(first.logger(), second.logger());
    EXPECT_EQ(first.logger(), ZunoAppLogger::shared(app));
}

TEST(ZunoVersionBadgeButton, AClickOrTheAccessiblePressPresentsTheSheetAtItsMinimumSize)
{
    VersionLogsFixture::TemporaryLog log;
    BadgeWindow ui(log.logger);
    ASSERT_TRUE(ui.active);
    QAbstractButton *capsule = ui.badge->badgeButton();

    QTest::mouseClick(capsule, Qt::LeftButton, {}, capsule->rect().center());
    ASSERT_TRUE(ui.badge->isSheetPresented());
    ZunoSheetHost *host = ui.badge->sheetHost();
    // The host's parent is the top-level window, not the badge, so it covers the whole window.
    EXPECT_EQ(host->parentWidget(), &ui.window);
    // The 1100x800 window leaves room for the 720x560 minimum card, so the card is at least that
    // size.
    EXPECT_GE(host->cardGeometry().width(), 720);
    EXPECT_GE(host->cardGeometry().height(), 560);
    ZunoVersionAndLogsView *view = ui.badge->sheetView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isSheet());
    // The sheet's view reads the logger the badge was given.
    EXPECT_EQ(view->logger(), log.logger);
    EXPECT_TRUE(host->isAncestorOf(QApplication::focusWidget())) << "focus moved into the sheet";

    // The close button dismisses it.
    QTest::mouseClick(view->closeButton(), Qt::LeftButton, {}, view->closeButton()->rect().center());
    // The close button dismisses the sheet and leaves no host on the window.
    EXPECT_FALSE(ui.badge->isSheetPresented());
    EXPECT_TRUE(ZunoSheetHost::sheets(&ui.window).isEmpty());

    // The accessible press presents it again; Escape dismisses it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(capsule);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    // The accessible press may present the sheet later, so the spy's count is checked first and
    // otherwise waited on.
    QSignalSpy presented(ui.badge, &ZunoVersionBadgeButton::sheetPresentedChanged);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(presented.count() > 0 || presented.wait(zunoTestMs(20000)));
    ASSERT_TRUE(ui.badge->isSheetPresented());
    // Escape goes to whatever widget has focus, which is inside the sheet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(ui.badge->isSheetPresented());
}

TEST(ZunoVersionBadgeButton, EachPresentationStartsAtAllAndCopy)
{
    VersionLogsFixture::TemporaryLog log;
    // Eight entries whose levels cycle, read by the view on presentation.
    ASSERT_TRUE(log.write(VersionLogsFixture::cyclingLevels(8)));
    BadgeWindow ui(log.logger);
    ui.badge->presentSheet();
    ZunoVersionAndLogsView *first = ui.badge->sheetView();
    // Raises the filter and copies, so the first view leaves a non-default state behind.
    first->setSelectedMinLevel(ZunoLogLevel::warn);
    first->copyLog();
    ASSERT_EQ(first->copyButton()->text(), QStringLiteral("Copied"));
    ui.badge->dismissSheet();

    ui.badge->presentSheet();
    ZunoVersionAndLogsView *second = ui.badge->sheetView();
    // A second presentation builds a new view instead of reusing the first.
    ASSERT_NE(second, first);
    // The new view has the debug level, filter index 0, the "Copy" label and all eight entries, so
    // nothing carries over from the first view.
    EXPECT_EQ(second->selectedMinLevel(), ZunoLogLevel::debug);
    EXPECT_EQ(second->levelFilter()->currentIndex(), 0);
    EXPECT_EQ(second->copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(second->entries().size(), 8);
}

TEST(ZunoVersionBadgeButton, SheetWithoutReleaseLogShowsTheEmptyHistory)
{
    VersionLogsFixture::TemporaryLog log;
    QWidget window;
    window.resize(1100, 800);
    // No release log exists for this name; the feedback button is off and the build is hidden.
    auto *badge = new ZunoVersionBadgeButton(QStringLiteral("NoSuchApp"), kVersion, log.logger,
        ZunoProductPalette::deepCoral, ZunoLanguage::en, false, false, &window);
    window.show();
    badge->presentSheet();
    ZunoVersionAndLogsView *view = badge->sheetView();
    EXPECT_TRUE(view->releases().isEmpty());
    // labelTexts gathers the labels named "releaseEmpty" under the release list; exactly one must
    // carry the empty message.
    EXPECT_EQ(VersionLogsFixture::labelTexts(view->releaseList(), QStringLiteral("releaseEmpty")),
        QStringList { QStringLiteral("No release log records found for this build.") });
}

// Tab reaches the capsule and then the feedback button, each with the focus ring in its pixels; Space
// or Return on the capsule presents the sheet, on the feedback button opens the web page.
TEST(ZunoVersionBadgeButton, TabReachesTheCapsuleAndTheFeedbackButtonAndTheKeysPressThem)
{
    // Installed once for both rounds, so each round counts new URLs against the size before its
    // key press.
    ZunoInstalled<ZunoDesktopServices, ZunoRecordingDesktop> desktop;
    VersionLogsFixture::TemporaryLog log;
    // Each key gets a fresh window and badge.
    for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return }) {
        BadgeWindow ui(log.logger);
        ASSERT_TRUE(ui.active);
        QAbstractButton *capsule = ui.badge->badgeButton();
        QAbstractButton *feedback = ui.badge->feedbackButton()->button();
        // Starting focus on the window itself makes the first Tab land on the capsule and the next
        // on the feedback button.
        ui.window.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&ui.window, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), capsule);
        // DesignProbe checks the rendered pixels for the focus ring, not just the focus state.
        EXPECT_TRUE(DesignProbe::showsFocusRing(capsule));
        QTest::keyClick(capsule, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), feedback);
        EXPECT_TRUE(DesignProbe::showsFocusRing(feedback));

        const qsizetype opened = desktop.fake->opened.size();
        QTest::keyClick(feedback, key);
        EXPECT_EQ(desktop.fake->opened.size(), opened + 1) << "the feedback page opens";
        // Focus goes back to the capsule with a keyboard reason, so the key below is pressed on
        // it.
        capsule->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(capsule, key);
        EXPECT_TRUE(ui.badge->isSheetPresented());
        // Closes the sheet before this round's window is destroyed.
        ui.badge->dismissSheet();
    }
}

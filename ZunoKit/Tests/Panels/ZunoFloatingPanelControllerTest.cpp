/*
 * Tests the controller that creates, places and dismisses one floating panel. A pure placement
 * function is checked first. Then come show, hide and toggle, content replacement, and dismissal
 * by Escape or by losing the focus, including whether background drags move the panel. The
 * constructor takes the panel size, whether losing the focus dismisses, and an optional dismissal
 * callback. Each show takes a centring flag, an optional anchor rectangle and a factory for fresh
 * content.
 */
#include "ZunoFloatingPanelController.h"
#include "PanelProbe.h"
#include "ZunoFirstClickHostingView.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Shared panel size for the controller tests.
constexpr QSize kSize(320, 200);

QWidget *label(const QString &text)
{
    return new QLabel(text);
}

} // namespace

TEST(ZunoFloatingPanelPlacement, RaisedAboveTheMiddleButNeverTooLow)
{
    struct Case {
        const char *name;
        QRect area;
        QSize size;
        QPoint expected;
    };
    // Offset area, worked: x = 1920 + (1280 − 320) / 2 = 2400, and y = 30 + (1000 − 200) / 2 − 40
    // = 390. The tall case clamps to y = 500 − 24 − 600 = −124.
    const std::vector<Case> cases = {
        // A 400 px panel on a 500 px area: 40 px above the middle, its bottom 90 px above the area's.
        { "fits", QRect(0, 0, 1000, 500), QSize(200, 400), QPoint(400, 10) },
        // A 600 px panel would end up lower than 24 px above the bottom: it sits exactly there.
        { "tall", QRect(0, 0, 1000, 500), QSize(200, 600), QPoint(400, -124) },
        { "offset area", QRect(1920, 30, 1280, 1000), QSize(320, 200), QPoint(2400, 390) },
        { "odd sizes", QRect(0, 0, 801, 601), QSize(301, 101), QPoint(250, 210) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint position = ZunoFloatingPanelController::centeredPosition(c.area, c.size);
        EXPECT_EQ(position, c.expected);
        // Computed from the returned point, not the expected one, so the 24 px rule is checked
        // separately from the table.
        const int bottomGap = c.area.y() + c.area.height() - (position.y() + c.size.height());
        EXPECT_GE(bottomGap, 24);
    }
}

TEST(ZunoFloatingPanelController, HideWithoutAPanelStillReportsTheDismissal)
{
    int dismissed = 0;
    ZunoFloatingPanelController controller(kSize, true, [&] { ++dismissed; });
    EXPECT_FALSE(controller.isVisible());
    // Hide with no panel still reports the dismissal and creates no panel.
    controller.hide();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(controller.panel(), nullptr);
}

TEST(ZunoFloatingPanelController, ShowPlacesSizesAndReplacesTheContent)
{
    int dismissed = 0;
    ZunoFloatingPanelController controller(kSize, false, [&] { ++dismissed; });
    QPointer<QWidget> first;
    // QPointer makes the first content's deletion observable later.
    controller.show(true, std::nullopt, [&] { return first = label("one"); });
    QWidget *panel = controller.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_TRUE(panel->isWindow());
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel->size(), kSize);
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(
        panel->pos(), ZunoFloatingPanelController::centeredPosition(screen->availableGeometry(), kSize));
    EXPECT_TRUE(first && first->isVisible());

    // The anchor's bottom-left corner; a new size and new content on every show.
    controller.setSize(QSize(100, 50));
    QPointer<QWidget> second;
    controller.show(false, QRect(40, 60, 100, 80), [&] { return second = label("two"); });
    EXPECT_EQ(controller.panel(), panel);
    // The anchor's bottom edge is 60 + 80 = 140, and the 50 px panel ends there: y = 140 − 50 =
    // 90, at the anchor's left x of 40.
    EXPECT_EQ(panel->geometry(), QRect(40, 90, 100, 50));
    // The replaced content is deleted later, so deferred deletions must run before the QPointer
    // can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second && second->isVisible());

    // Neither centred nor anchored: it stays where it was.
    controller.show(false, std::nullopt, [] { return label("three"); });
    EXPECT_EQ(panel->pos(), QPoint(40, 90));

    // Toggle on a visible panel hides it and reports one dismissal; toggling again shows it
    // without a report.
    controller.toggle(true, std::nullopt, [] { return label("four"); });
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(dismissed, 1);
    controller.toggle(false, std::nullopt, [] { return label("five"); });
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(dismissed, 1);
}

TEST(ZunoFloatingPanelController, EscapeHidesAndReportsOnce)
{
    int dismissed = 0;
    ZunoFloatingPanelController controller(kSize, true, [&] { ++dismissed; });
    auto *probe = new PanelProbe;
    // A content widget created up front, so the test can give it the focus.
    controller.show(true, std::nullopt, [&] { return probe; });
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel(), zunoTestMs(kWindowWait)));
    probe->setFocusPolicy(Qt::StrongFocus);
    probe->setFocus();
    // From the focused content up to the panel, as an unhandled key travels.
    QTest::keyClick(probe, Qt::Key_Escape);
    EXPECT_FALSE(controller.isVisible());
    // Runs queued events first, so a second, queued dismissal report would also be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(dismissed, 1);
}

TEST(ZunoFloatingPanelController, LosingTheFocusDismissesOnlyWhenAsked)
{
    for (const bool dismissOnResignKey : { true, false }) {
        SCOPED_TRACE(dismissOnResignKey);
        int dismissed = 0;
        ZunoFloatingPanelController controller(kSize, dismissOnResignKey, [&] { ++dismissed; });
        controller.show(true, std::nullopt, [] { return label("panel"); });
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel(), zunoTestMs(kWindowWait)));

        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, zunoTestMs(kWindowWait)));
        // Lets the deactivation reach the panel before the checks.
        QCoreApplication::processEvents();

        EXPECT_EQ(controller.isVisible(), !dismissOnResignKey);
        EXPECT_EQ(dismissed, dismissOnResignKey ? 1 : 0);
    }
}

TEST(ZunoFloatingPanelController, BackgroundDragsMoveThePanelHostedContentDoesNot)
{
    for (const bool hosted : { false, true }) {
        SCOPED_TRACE(hosted);
        ZunoFloatingPanelController controller(kSize, false);
        // Anchored at (100, 100) with the panel's own size, the panel's bottom meets the anchor's
        // bottom, so it starts at (100, 100).
        controller.show(false, QRect(100, 100, kSize.width(), kSize.height()), [hosted]() -> QWidget * {
            QWidget *content = label("background");
            return hosted ? new ZunoFirstClickHostingView(content) : content;
        });
        QWidget *panel = controller.panel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, zunoTestMs(kWindowWait)));
        QWidget *target = panel->childAt(QPoint(20, 20));
        ASSERT_TRUE(target);
        // Straight to the widget under the pointer, as the window would deliver it.
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(target, QPoint(35, 25));
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(35, 25));
        // Plain content lets the (30, 20) drag move the panel to (130, 120); hosted content keeps
        // the drag, and the panel stays.
        EXPECT_EQ(panel->pos(), hosted ? QPoint(100, 100) : QPoint(130, 120));
    }
}

/*
 * Tests the frameless unified title bar kit against a window built like the studio's, with the kit
 * on a top-level widget and a header bar holding a button above a text field. The kit measures
 * where its window-control groups sit and turns that into ZunoUnifiedTitlebarMetrics clearances,
 * which the header's padding and a sidebar's top margin follow. Further tests cover parsing of
 * desktop button-layout strings, how the controls draw, name themselves and respond, which header
 * gestures move or resize the window, and how focus is parked on a sink at opening and then walks
 * in reading order.
 */
#include "DesignProbe.h"
#include "ZunoDesktopWindowPreferences.h"
#include "ZunoFocusRing.h"
#include "ZunoGlassTokens.h"
#include "ZunoInitialFocusSink.h"
#include "ZunoLanguage.h"
#include "ZunoSidebarTitlebarClearance.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"
#include "ZunoUnifiedHeaderBar.h"
#include "ZunoUnifiedTitlebarWindow.h"
#include "ZunoWaitUntil.h"
#include "ZunoWindowControls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Button = ZunoWindowButtonLayout::Button;
using Side = ZunoWindowButtonLayout::Side;
using Metrics = ZunoUnifiedTitlebarMetrics;

// kLeft and kRight put all three buttons on one side, each in its own order. The tests reuse them
// both as inputs and as expected parse results.
const ZunoWindowButtonLayout kLeft { { Button::close, Button::minimize, Button::maximize }, {} };
const ZunoWindowButtonLayout kRight { {}, { Button::minimize, Button::maximize, Button::close } };
// GNOME's default, "appmenu:close".
const ZunoWindowButtonLayout kCloseOnly { {}, { Button::close } };

// A window as the studio builds it: the title-bar kit at the root, a header row with a button and a
// text field, content below.
struct TestWindow {
    // Widgets added to the page layout become children of window, so the unique_ptr's deletion at
    // the end of each test scope takes the header, button and field with it. The raw pointers are
    // valid only for the TestWindow's lifetime. The 800 by 500 size is what the controls' position
    // checks subtract from.
    explicit TestWindow(const ZunoWindowButtonLayout &layout,
        ZunoUnifiedTitlebarMode mode = ZunoUnifiedTitlebarMode::unifiedHeader)
        : window(std::make_unique<QWidget>())
    {
        window->resize(800, 500);
        titlebar = new ZunoUnifiedTitlebarWindow(window.get(), mode, 16, 14);
        titlebar->setButtonLayout(layout);
        auto *page = new QVBoxLayout(window.get());
        page->setContentsMargins(0, 0, 0, 0);
        header = new ZunoUnifiedHeaderBar(52, 18, 8, Qt::transparent);
        button = new QPushButton(QStringLiteral("Snapshot"));
        field = new QLineEdit;
        header->contentLayout()->addWidget(button);
        header->contentLayout()->addStretch();
        page->addWidget(header);
        page->addWidget(field);
        page->addStretch();
    }

    std::unique_ptr<QWidget> window;
    ZunoUnifiedTitlebarWindow *titlebar;
    ZunoUnifiedHeaderBar *header;
    QPushButton *button;
    QLineEdit *field;
};

// Compares every field with exact equality, qreal ones included, so a value such as 21.3 must come
// out exactly. The name labels each failure because callers run tables of cases.
void expectMetrics(const Metrics &actual, const Metrics &expected, const char *name)
{
    EXPECT_EQ(actual.leadingClearance, expected.leadingClearance) << name;
    EXPECT_EQ(actual.trafficLightCenterY, expected.trafficLightCenterY) << name;
    EXPECT_EQ(actual.trafficLightBottomY, expected.trafficLightBottomY) << name;
    EXPECT_EQ(actual.sidebarTopClearance, expected.sidebarTopClearance) << name;
    EXPECT_EQ(actual.isFullScreen, expected.isFullScreen) << name;
    EXPECT_EQ(actual.trailingClearance, expected.trailingClearance) << name;
}

} // namespace

// Traced with 16, 14, 14 as the last arguments: leading clearance is maxX plus 14 rounded up (70
// gives 84, 70.2 gives 85), and sidebar clearance is bottom plus 14 rounded up (21.3 gives 36).
// With no controls, leading falls back to 93 with bottom 23 and sidebar 37. In full screen the
// controls are ignored, bottom is 0 and both clearances are 16.
TEST(ZunoUnifiedTitlebarMetrics, CalculateTable)
{
    struct Case {
        const char *name;
        qreal maxX, centre, bottom;
        bool fullScreen;
        Metrics expected;
    };
    const Case cases[] = {
        { "no controls", 0, 0, 0, false, { 93, 26, 23, 37, false, 0 } },
        { "maxX 70", 70, 26, 33, false, { 84, 26, 33, 47, false, 0 } },
        { "maxX 70.2 rounds up", 70.2, 26, 33, false, { 85, 26, 33, 47, false, 0 } },
        { "sidebar clearance rounds up", 70, 14, 21.3, false, { 84, 14, 21.3, 36, false, 0 } },
        { "full screen ignores the controls", 70, 26, 33, true, { 16, 26, 0, 16, true, 0 } },
    };
    for (const Case &c : cases)
        expectMetrics(
            Metrics::calculate(c.maxX, c.centre, c.bottom, c.fullScreen, 16, 14, 14), c.expected, c.name);

    // The eight-argument form adds a value for the right-hand group. Trailing clearance is that
    // value plus 14, rounded up (78 gives 92, 38.5 gives 53), and leading drops to 16 when the
    // left value is 0.
    expectMetrics(Metrics::calculate(0, 78, 26, 33, false, 16, 14, 14), { 16, 26, 33, 47, false, 92 },
        "controls on the right");
    expectMetrics(Metrics::calculate(0, 38.5, 26, 33, false, 16, 14, 14), { 16, 26, 33, 47, false, 53 },
        "one control on the right, rounded up");
    // Both sides: 52 + 14 = 66 leading and 68 + 14 = 82 trailing, with the sidebar at 38 + 14 =
    // 52.
    expectMetrics(Metrics::calculate(52, 68, 26, 38, false, 16, 14, 14), { 66, 26, 38, 52, false, 82 },
        "controls on both sides");
    expectMetrics(Metrics::calculate(0, 0, 0, 0, false, 16, 14, 14), { 93, 26, 23, 37, false, 0 },
        "no controls on either side");
    expectMetrics(Metrics::calculate(0, 78, 26, 33, true, 16, 14, 14), { 16, 26, 0, 16, true, 0 },
        "full screen ignores the controls on the right");
    // The default value differs from the no-controls measurement in its bottom.
    expectMetrics(Metrics {}, { 93, 26, 33, 37, false, 0 }, "default");
    EXPECT_EQ(Metrics::standardHeight, 52);
    EXPECT_EQ(Metrics::fallbackLeadingClearance, 93);
}

// The desktop's layout as it is: the buttons it names, on the side and in the order it names them.
TEST(ZunoWindowButtonLayout, DesktopLayoutsAreTakenAsTheyAre)
{
    struct Case {
        const char *layout;
        ZunoWindowButtonLayout expected;
    };
    // GNOME strings are "left:right" lists. Tokens other than close, minimize and maximize
    // (appmenu, icon, spacer) are dropped, and an empty string gives no buttons. A button named
    // twice is kept only where it first appears, as close in "close:close,minimize".
    const Case gnome[] = {
        { "appmenu:minimize,maximize,close", kRight },
        { "appmenu:close", kCloseOnly },
        { "close,minimize,maximize:", kLeft },
        { "close:appmenu", { { Button::close }, {} } },
        { "", { {}, {} } },
        { "close,maximize:minimize", { { Button::close, Button::maximize }, { Button::minimize } } },
        { "icon:close,spacer,maximize", { {}, { Button::close, Button::maximize } } },
        { "close:close,minimize", { { Button::close }, { Button::minimize } } },
    };
    for (const Case &c : gnome)
        EXPECT_EQ(ZunoWindowButtonLayout::fromGnome(QString::fromLatin1(c.layout)), c.expected) << c.layout;
    EXPECT_EQ(ZunoWindowButtonLayout::fromKde(QStringLiteral("MS"), QStringLiteral("HIAX")), kRight);
    EXPECT_EQ(ZunoWindowButtonLayout::fromKde(QStringLiteral("XIA"), QStringLiteral("S")), kLeft);
    EXPECT_EQ(ZunoWindowButtonLayout::fromKde(QStringLiteral("M"), QStringLiteral("X")), kCloseOnly);
}

TEST(ZunoUnifiedTitlebarWindow, MeasuresWhereTheControlsAre)
{
    {
        TestWindow left(kLeft);
        // 14 + three 24-pixel buttons 6 apart = 98, plus the gap 14; centred on 26 in 52.
        expectMetrics(left.titlebar->measure(), { 112, 26, 38, 52, false, 0 }, "left, unified header");
        // In full-height sidebar mode the controls centre on 14 instead of 26. Bottom 26 is that
        // centre plus half the 24-pixel button, and the sidebar clearance adds 14 to it, giving
        // 40.
        left.titlebar->configure(ZunoUnifiedTitlebarMode::fullHeightSidebar);
        expectMetrics(left.titlebar->measure(), { 112, 14, 26, 40, false, 0 }, "left, full-height sidebar");
    }
    {
        TestWindow right(kRight);
        // The right group mirrors the left: its 14 + 84 + 14 = 112 becomes trailing clearance, and
        // the leading side falls to 16.
        expectMetrics(right.titlebar->measure(), { 16, 26, 38, 52, false, 112 }, "right");
        right.window->show();
        // The group sits 14 pixels from the right edge, at 800 - 14 - 84 = 702 and, after the
        // resize, 802. It tracks the width while the clearance stays 112.
        EXPECT_EQ(right.titlebar->controls(Side::right)->x(), 800 - 14 - 84);
        right.window->resize(900, 500);
        EXPECT_EQ(right.titlebar->controls(Side::right)->x(), 900 - 14 - 84);
        expectMetrics(right.titlebar->metrics(), { 16, 26, 38, 52, false, 112 }, "right, wider");
    }
    {
        TestWindow closeOnly(kCloseOnly);
        // One button: 14 + 24 + 14 = 52 of trailing clearance.
        expectMetrics(closeOnly.titlebar->measure(), { 16, 26, 38, 52, false, 52 }, "close only");
    }
    {
        TestWindow both(ZunoWindowButtonLayout::fromGnome(QStringLiteral("close:minimize,maximize")));
        // Close alone on the left gives 52. Minimise and maximise on the right give 14 + 24 + 6 +
        // 24 + 14 = 82.
        expectMetrics(both.titlebar->measure(), { 52, 26, 38, 52, false, 82 }, "both sides");
    }
    {
        TestWindow hidden(kLeft);
        for (Button b : { Button::close, Button::minimize, Button::maximize })
            hidden.titlebar->controlButton(b)->hide();
        // With every button hidden, the result equals the no-controls row of the calculate table,
        // so hidden buttons count as absent.
        expectMetrics(hidden.titlebar->measure(), { 93, 26, 23, 37, false, 0 }, "hidden controls");
    }
    {
        TestWindow full(kLeft);
        full.window->showFullScreen();
        // Full-screen state can arrive after showFullScreen returns, so the test polls instead of
        // checking at once.
        ASSERT_TRUE(waitUntil(
            [&] { return full.window->isFullScreen(); }, kWindowWait, "the window to fill the screen"));
        expectMetrics(full.titlebar->measure(), { 16, 26, 0, 16, true, 0 }, "full screen");
        // The controls are hidden in full screen, and metrics() then reports the same values that
        // measure() computes.
        EXPECT_FALSE(full.titlebar->controls(Side::left)->isVisible());
        expectMetrics(full.titlebar->metrics(), { 16, 26, 0, 16, true, 0 }, "full screen, reported");
    }
}

// GNOME's default shows close alone; nothing adds minimise or maximise to it. A three-button layout
// shows all three, in its order, each doing its job.
TEST(ZunoWindowControls, ShowExactlyTheDesktopsButtons)
{
    {
        TestWindow closeOnly(kCloseOnly);
        // An empty side gets no group at all. Buttons the layout omits are never created, so
        // controlButton returns nullptr rather than a hidden button.
        EXPECT_EQ(closeOnly.titlebar->controls(Side::left), nullptr);
        ASSERT_NE(closeOnly.titlebar->controls(Side::right), nullptr);
        EXPECT_EQ(closeOnly.titlebar->controls(Side::right)->buttons().size(), 1u);
        EXPECT_NE(closeOnly.titlebar->controlButton(Button::close), nullptr);
        EXPECT_EQ(closeOnly.titlebar->controlButton(Button::minimize), nullptr);
        EXPECT_EQ(closeOnly.titlebar->controlButton(Button::maximize), nullptr);
    }
    TestWindow three(kRight);
    three.window->show();
    // Button positions are only meaningful once the window is exposed and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(three.window.get(), zunoTestMs(kWindowWait)));
    const auto &buttons = three.titlebar->controls(Side::right)->buttons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->kind(), Button::minimize);
    EXPECT_EQ(buttons[1]->kind(), Button::maximize);
    EXPECT_EQ(buttons[2]->kind(), Button::close);
    // Left-to-right placement on screen follows the layout's order.
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    EXPECT_LT(buttons[1]->x(), buttons[2]->x());
    for (auto *b : buttons)
        EXPECT_EQ(b->focusPolicy(), Qt::TabFocus) << "reached by Tab, never by a click";

    // Maximising and restoring go through the window system and may finish later, hence the
    // polling. A second click on the same button must undo the first.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return three.window->isMaximized(); }, kWindowWait, "the window to be maximised"));
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !three.window->isMaximized(); }, kWindowWait, "the window to be restored"));
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !three.window->isVisible(); }, kWindowWait, "the window to close"));
}

// Symbolic glyphs on round backgrounds: the close cross meets in the middle, the minimise bar lies
// low and leaves the middle empty; the background brightens under the pointer.
TEST(ZunoWindowControls, DrawSymbolicGlyphsOnRoundBackgrounds)
{
    // The controls are drawn on pure black, so any lit pixel is the control's own and the
    // background tints can be checked against whiteOver.
    DesignProbe::Host host(Qt::black);
    auto *controls = host.place(new ZunoWindowControls(kRight.right, Side::right, nullptr));
    host.widget()->activateWindow();
    // The grab is taken only after the host window is active, so the pixels read are those of an
    // active window.
    ASSERT_TRUE(
        waitUntil([&] { return host.widget()->isActiveWindow(); }, kWindowWait, "the window to be active"));
    // The pixel whose square holds the middle of the 24-pixel button.
    const auto centre = [&](Button kind) { return controls->button(kind)->pos() + QPoint(12, 12); };
    const QImage idle = host.grab();
    const QPoint close = centre(Button::close);
    const QPoint minimize = centre(Button::minimize);
    // A corner of the button's square lies outside the circle: the ground shows.
    EXPECT_EQ(DesignProbe::at(idle, controls->button(Button::close)->x(), 0), QColor(Qt::black));
    EXPECT_GT(DesignProbe::at(idle, close.x(), close.y()).red(), 200);
    // The middle of the minimise button is background, faintly lighter than the ground; its bar is bright.
    const QColor minimizeMiddle = DesignProbe::at(idle, minimize.x(), minimize.y() - 3);
    // 0.10 white over black, within 3 levels. A glyph drawn through the middle would be far
    // brighter.
    EXPECT_NEAR(minimizeMiddle.red(), DesignProbe::whiteOver(0, 0.10), 3);
    // Two pixels 3 below the centre, one of them also 3 to the right, lie on the minimise bar.
    EXPECT_GT(DesignProbe::at(idle, minimize.x(), minimize.y() + 3).red(), 200);
    EXPECT_GT(DesignProbe::at(idle, minimize.x() + 3, minimize.y() + 3).red(), 200);

    QEvent enter(QEvent::Enter);
    // underMouse() reads WA_UnderMouse, so the attribute is set before Enter is sent. The button
    // then behaves as hovered without a real pointer move.
    controls->button(Button::minimize)->setAttribute(Qt::WA_UnderMouse, true);
    QCoreApplication::sendEvent(controls->button(Button::minimize), &enter);
    const QImage hovered = host.grab();
    // Under the pointer, the round background rises from 0.10 to 0.16 white.
    EXPECT_NEAR(
        DesignProbe::at(hovered, minimize.x(), minimize.y() - 3).red(), DesignProbe::whiteOver(0, 0.16), 3);
}

TEST(ZunoWindowControls, AccessibleNamesFollowTheLanguage)
{
    ZunoTestHome home;
    struct Case {
        Button kind;
        const char *en;
        const char *tr;
    };
    const Case cases[] = {
        { Button::close, "Close", "Kapat" },
        { Button::minimize, "Minimize", "Simge Durumuna Küçült" },
        { Button::maximize, "Maximize", "Büyüt" },
    };
    // English is set before the controls are built, so the starting names are known.
    ZunoLanguages::setCurrent(ZunoLanguage::en);
    ZunoWindowControls controls(kRight.right, Side::right, nullptr);
    for (const Case &c : cases)
        EXPECT_EQ(controls.button(c.kind)->accessibleName(), QString::fromUtf8(c.en));
    ZunoLanguages::setCurrent(ZunoLanguage::tr);
    // Lets any queued language-change handling reach the buttons before their names are read.
    QCoreApplication::processEvents();
    for (const Case &c : cases) {
        EXPECT_EQ(controls.button(c.kind)->accessibleName(), QString::fromUtf8(c.tr));
        // The tooltip follows the language together with the accessible name.
        EXPECT_EQ(controls.button(c.kind)->toolTip(), QString::fromUtf8(c.tr));
    }
    // English is restored so tests that run later in the same process start from it.
    ZunoLanguages::setCurrent(ZunoLanguage::en);
}

TEST(ZunoUnifiedTitlebarWindow, ReportsOnlyChanges)
{
    TestWindow test(kLeft);
    // The spy is attached before the window is shown, so a report caused by showing or by the
    // first layout would be counted too.
    QSignalSpy reports(test.titlebar, &ZunoUnifiedTitlebarWindow::metricsChanged);
    test.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(test.window.get(), zunoTestMs(kWindowWait)));
    // With the same button layout, neither repeated reports nor width changes alter the metrics,
    // so no signal may fire.
    for (int i = 0; i < 3; ++i) {
        test.titlebar->reportCurrentMetrics();
        test.window->resize(800 + i, 500);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(reports.count(), 0);
    // Moving the buttons to the right changes both leading and trailing clearance. That must
    // produce exactly one signal, carrying the new metrics as its first argument.
    test.titlebar->setButtonLayout(kRight);
    test.window->resize(820, 500);
    test.titlebar->reportCurrentMetrics();
    ASSERT_EQ(reports.count(), 1);
    expectMetrics(reports.at(0).at(0).value<Metrics>(), { 16, 26, 38, 52, false, 112 }, "reported");
}

TEST(ZunoUnifiedTitlebarWindow, ConfiguresFramelessOnceKeepingOtherFlags)
{
    // The window starts with stay-on-top set, to show that making it frameless adds a flag rather
    // than replacing the set.
    QWidget window(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    auto *titlebar = new ZunoUnifiedTitlebarWindow(&window, ZunoUnifiedTitlebarMode::unifiedHeader, 16, 14);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    titlebar->configure(ZunoUnifiedTitlebarMode::unifiedHeader);
    titlebar->configure(ZunoUnifiedTitlebarMode::fullHeightSidebar);
    // configure has run twice, yet the number of control groups still matches the desktop's actual
    // layout, one per non-empty side. Reconfiguring therefore adds no groups.
    const auto groups = window.findChildren<ZunoWindowControls *>();
    EXPECT_EQ(groups.size(),
        size_t(!ZunoDesktopWindowPreferences::buttonLayout().left.empty())
            + size_t(!ZunoDesktopWindowPreferences::buttonLayout().right.empty()));
    // Likewise, there is exactly one focus sink after reconfiguring.
    EXPECT_EQ(window.findChildren<ZunoInitialFocusSink *>().size(), 1);
    EXPECT_EQ(ZunoUnifiedTitlebarWindow::find(&window), titlebar);
    EXPECT_EQ(titlebar->mode(), ZunoUnifiedTitlebarMode::fullHeightSidebar);
    // The sink is invisible to clicks and to Tab.
    ZunoInitialFocusSink *sink = titlebar->focusSink();
    // Zero size, no mouse events and no focus policy: it can hold focus when given it, but neither
    // Tab nor a click lands on it.
    EXPECT_EQ(sink->size(), QSize(0, 0));
    EXPECT_TRUE(sink->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(sink->focusPolicy(), Qt::NoFocus);
}

// The header's margins follow the measured clearances. Left takes the leading clearance, right the
// trailing one or 18 when that is 0, with 8 top and bottom.
TEST(ZunoUnifiedHeaderBar, PaddingFollowsTheControlsPhysically)
{
    TestWindow left(kLeft);
    left.window->show();
    EXPECT_EQ(left.header->contentsMargins(), QMargins(112, 8, 18, 8));
    EXPECT_GE(left.header->height(), 52);

    TestWindow right(kRight);
    right.window->show();
    EXPECT_EQ(right.header->contentsMargins(), QMargins(16, 8, 112, 8));
    // Right to left mirrors the content, not the controls' clearance.
    right.window->setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    EXPECT_EQ(right.header->contentsMargins(), QMargins(16, 8, 112, 8));
    // Relayout after a direction change may be deferred, so the test waits until the mirrored
    // button's right edge clears the 112-pixel controls.
    ASSERT_TRUE(waitUntil([&] { return right.button->geometry().right() <= right.header->width() - 112; },
        kWindowWait, "the button to clear the controls"))
        << "button right " << right.button->geometry().right() << ", header width " << right.header->width();
    // Mirrored, the button now sits in the right half of the header.
    EXPECT_GT(right.button->x(), right.header->width() / 2);

    // Without the kit, the default metrics.
    QWidget plain;
    // A header with no kit window above it uses the default metrics, hence the 93-pixel left
    // margin.
    auto *header = new ZunoUnifiedHeaderBar(52, 18, 8, Qt::transparent, &plain);
    EXPECT_EQ(header->contentsMargins(), QMargins(93, 8, 18, 8));
}

TEST(ZunoUnifiedHeaderBar, DoubleClickDoesWhatTheDesktopSays)
{
    struct Case {
        const char *action;
        bool maximised;
        bool minimised;
    };
    // Each action string stands for the desktop's double-click setting, and the table gives the
    // window state expected after it.
    const Case cases[] = {
        { "toggle-maximize", true, false },
        { "lower", true, false },
        { "minimize", false, true },
        { "none", false, false },
    };
    // Each case uses a fresh window, so a maximised or minimised state cannot carry into the next.
    for (const Case &c : cases) {
        TestWindow test(kLeft);
        test.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(test.window.get(), zunoTestMs(kWindowWait)));
        test.header->setDoubleClickAction(QString::fromLatin1(c.action));
        // (400, 20) is in the header's blank stretch, right of the Snapshot button.
        QTest::mouseDClick(test.header, Qt::LeftButton, {}, QPoint(400, 20));
        QCoreApplication::processEvents();
        EXPECT_EQ(test.window->isMaximized(), c.maximised) << c.action;
        EXPECT_EQ(test.window->isMinimized(), c.minimised) << c.action;
    }
    // A second zoom restores.
    TestWindow test(kLeft);
    test.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(test.window.get(), zunoTestMs(kWindowWait)));
    test.header->setDoubleClickAction(QStringLiteral("toggle-maximize"));
    // performDoubleClickAction runs the same action without a mouse event. Two calls must
    // maximise, then restore.
    test.header->performDoubleClickAction();
    ASSERT_TRUE(
        waitUntil([&] { return test.window->isMaximized(); }, kWindowWait, "the window to be maximised"));
    test.header->performDoubleClickAction();
    ASSERT_TRUE(
        waitUntil([&] { return !test.window->isMaximized(); }, kWindowWait, "the window to be restored"));
}

TEST(ZunoUnifiedHeaderBar, DraggingTheBlankHeaderMovesTheWindowButNotAClick)
{
    TestWindow test(kLeft);
    test.window->move(100, 100);
    test.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(test.window.get(), zunoTestMs(kWindowWait)));
    const QPoint start = test.window->pos();
    // A press and release with no movement between them must not move the window.
    QTest::mousePress(test.header, Qt::LeftButton, {}, QPoint(400, 20));
    QTest::mouseRelease(test.header, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_EQ(test.window->pos(), start);

    // The offscreen platform has no window manager to hand the move to: it moves by hand.
    QTest::mousePress(test.header, Qt::LeftButton, {}, QPoint(400, 20));
    // Sent directly with the left button held, 50 right and 30 down from the press point. The
    // window must move by exactly that offset.
    QMouseEvent move(QEvent::MouseMove, QPointF(450, 50), test.header->mapToGlobal(QPointF(450, 50)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(test.header, &move);
    QTest::mouseRelease(test.header, Qt::LeftButton, {}, QPoint(450, 50));
    EXPECT_EQ(test.window->pos(), start + QPoint(50, 30));
    // Clicks on the header's own controls stay theirs.
    QSignalSpy clicks(test.button, &QPushButton::clicked);
    // A click on a child button is delivered to it once and does not start a drag.
    QTest::mouseClick(test.button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(test.window->pos(), start + QPoint(50, 30));
}

TEST(ZunoUnifiedTitlebarWindow, OpeningMovesFocusOffControlsButNotOffATextField)
{
    {
        TestWindow test(kLeft);
        test.window->show();
        test.window->activateWindow();
        ASSERT_TRUE(
            waitUntil([&] { return test.window->isActiveWindow(); }, kWindowWait, "the window to be active"));
        // However the window started, the sink ends up with focus, not the button.
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == test.titlebar->focusSink(); },
            kWindowWait, "the focus sink to take the focus"))
            << "focus is on "
            << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                            : "nothing");

        // The first Tab from the sink reaches the first control in reading order (the window's close
        // button on the left), with its focus ring; Shift+Tab the last.
        QWidget *first = test.titlebar->controlButton(Button::close);
        QTest::keyClick(test.titlebar->focusSink(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), first);
        EXPECT_TRUE(ZunoFocusRing::isVisible(first));
        // Focus is put back on the sink so Shift+Tab starts from the same place Tab did.
        test.titlebar->focusSink()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(test.titlebar->focusSink(), Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *last = QApplication::focusWidget();
        ASSERT_NE(last, nullptr);
        // Backtab from the sink reaches the last widget in this window's chain, never the sink
        // itself.
        EXPECT_TRUE(test.window->isAncestorOf(last));
        EXPECT_NE(last, static_cast<QWidget *>(test.titlebar->focusSink()));
        // Tab from the last control comes round to the first.
        QTest::keyClick(last, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), first);
    }
    {
        TestWindow test(kLeft);
        // Focus placed on the button before showing is still moved to the sink.
        test.button->setFocus();
        test.window->show();
        test.window->activateWindow();
        ASSERT_TRUE(
            waitUntil([&] { return test.window->isActiveWindow(); }, kWindowWait, "the window to be active"));
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == test.titlebar->focusSink(); },
            kWindowWait, "the focus sink to take the focus"))
            << "focus is on "
            << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                            : "nothing");
        // Once per opening: focus the user gives later stays.
        test.button->setFocus();
        // A second call, after the user's own focus change, leaves focus where it is.
        test.titlebar->clearSpuriousInitialFocusIfNeeded();
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(test.button));
    }
    {
        TestWindow test(kLeft);
        // A text field focused before showing keeps its focus; the sink takes focus only from
        // controls.
        test.field->setFocus();
        test.window->show();
        test.window->activateWindow();
        ASSERT_TRUE(
            waitUntil([&] { return test.window->isActiveWindow(); }, kWindowWait, "the window to be active"));
        // Lets pending focus and activation events settle before the call, so the check sees the
        // final state.
        QCoreApplication::processEvents();
        test.titlebar->clearSpuriousInitialFocusIfNeeded();
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(test.field));
    }
}

// Tab walks the header in reading order: the window controls on the left, the header's own controls,
// the window controls on the right, then the content; each control rings, and Return presses it.
TEST(ZunoUnifiedTitlebarWindow, TabReachesTheWindowControlsInReadingOrder)
{
    struct Case {
        const char *name;
        ZunoWindowButtonLayout layout;
    };
    // Three layouts: controls before the header's button, after it, and a single control after it.
    const Case cases[] = { { "left", kLeft }, { "right", kRight }, { "close only", kCloseOnly } };
    for (const Case &c : cases) {
        TestWindow test(c.layout);
        test.window->show();
        test.window->activateWindow();
        ASSERT_TRUE(
            waitUntil([&] { return test.window->isActiveWindow(); }, kWindowWait, "the window to be active"))
            << c.name;
        QList<QWidget *> expected;
        // Expected order: left group, header button, right group, then the field. A missing group
        // contributes nothing, whether its absence is tested through the layout or through a null
        // group.
        for (ZunoWindowControlButton *b : c.layout.left.empty()
                ? std::vector<ZunoWindowControlButton *> {}
                : test.titlebar->controls(Side::left)->buttons())
            expected.append(b);
        expected.append(test.button);
        for (ZunoWindowControlButton *b : test.titlebar->controls(Side::right)
                ? test.titlebar->controls(Side::right)->buttons()
                : std::vector<ZunoWindowControlButton *> {})
            expected.append(b);
        expected.append(test.field);

        test.titlebar->focusSink()->setFocus(Qt::OtherFocusReason);
        QList<QWidget *> reached;
        QWidget *from = test.titlebar->focusSink();
        // Exactly one Tab per expected widget, each sent from wherever focus landed last.
        for (qsizetype press = 0; press < expected.size(); ++press) {
            QTest::keyClick(from, Qt::Key_Tab);
            from = QApplication::focusWidget();
            ASSERT_NE(from, nullptr) << c.name;
            reached.append(from);
            if (auto *control = qobject_cast<ZunoWindowControlButton *>(from)) {
                EXPECT_TRUE(ZunoFocusRing::isVisible(control)) << c.name;
                // The ring's colour shows in the control's pixels.
                const QImage face = control->grab().toImage();
                // Counts pixels that equal the accent colour exactly. More than 20 means the ring
                // is actually painted, not just flagged.
                int ringed = 0;
                for (int y = 0; y < face.height(); ++y) {
                    for (int x = 0; x < face.width(); ++x)
                        ringed += face.pixelColor(x, y) == ZunoGlassTokens::accentViolet();
                }
                EXPECT_GT(ringed, 20) << c.name;
            }
        }
        // Compares by accessible name, else button text, else class name, so a failure lists
        // readable names instead of pointers.
        const auto named = [](const QList<QWidget *> &widgets) {
            QStringList names;
            for (QWidget *w : widgets) {
                const auto *button = qobject_cast<QAbstractButton *>(w);
                names.append(!w->accessibleName().isEmpty() ? w->accessibleName()
                        : button                            ? button->text()
                                 : QString::fromLatin1(w->metaObject()->className()));
            }
            return names;
        };
        EXPECT_EQ(named(reached), named(expected)) << c.name;

        // Return presses a focused window control: the close button closes the window.
        QWidget *close = test.titlebar->controlButton(Button::close);
        // Return on the focused close button closes the window in every layout.
        close->setFocus(Qt::TabFocusReason);
        QTest::keyClick(close, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return !test.window->isVisible(); }, kWindowWait, "the window to close"))
            << c.name;
    }
}

TEST(ZunoSidebarTitlebarClearance, SidebarStartsBelowTheControls)
{
    TestWindow test(kLeft, ZunoUnifiedTitlebarMode::fullHeightSidebar);
    // The sidebar is set up before it joins a kit window, to show the clearance applies at once
    // and updates later.
    auto *sidebar = new QWidget;
    // Adds 6 pixels on top of whatever titlebar clearance applies, so each top margin checked
    // below is that clearance plus 6.
    zunoSidebarTitlebarClearance(sidebar, 6);
    // Outside a kit window: the default clearance of 37.
    EXPECT_EQ(sidebar->contentsMargins().top(), 43);
    test.window->layout()->addWidget(sidebar);
    // Shown inside the kit window in full-height sidebar mode, the margin follows the measured
    // clearance.
    test.window->show();
    // 28-pixel title-bar area: bottom 26, clearance 40.
    EXPECT_EQ(sidebar->contentsMargins().top(), 46);
    // Switching to unified header mode raises the clearance to 52, and the margin follows to 58
    // without re-adding the sidebar.
    test.titlebar->configure(ZunoUnifiedTitlebarMode::unifiedHeader);
    EXPECT_EQ(sidebar->contentsMargins().top(), 58);
}

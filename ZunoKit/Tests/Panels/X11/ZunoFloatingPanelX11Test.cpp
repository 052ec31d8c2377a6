/*
 * Checks on a live X display, through a separate X client connection, how floating panels appear
 * to the window system. It verifies the EWMH desktop, state and window-type hints on a draggable
 * panel. It checks which panels take the keyboard focus and that a focus-taking controller panel
 * is dismissed when focus leaves it. It also moves the pointer for real to drag a panel, and
 * tracks compositing through the owner of the compositing-manager selection. SetUp skips every
 * test unless Qt runs on xcb and the client is connected.
 */
#include "ZunoDraggableFloatingPanel.h"
#include "ZunoFloatingPanelController.h"
#include "ZunoFloatingPanelWindowHints.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"
#include "ZunoX11TestClient.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Qt's xcb platform where a display exists, else offscreen, where the tests skip. Chosen before the
// shared test main reads the variable and creates the application.
const bool kPlatformChosen = [] {
    // A platform the caller already chose is kept; the variable is only filled in when empty, from
    // whether DISPLAY is set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    // The value is never read; the constant exists so the lambda runs during static
    // initialisation.
    return true;
}();

// Linear search over the 32-bit values the client reads from a property, which for atom lists are
// atom ids.
bool contains(const std::vector<uint32_t> &values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

class PanelX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping rather than failing lets the suite pass on offscreen runs, and also when the
        // test client cannot reach the X server.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !client.ok())
            GTEST_SKIP() << "needs an X display";
    }
    // gtest builds a new fixture for each test, so every test gets its own client, constructed
    // before SetUp checks it.
    ZunoX11TestClient client;
};

} // namespace

TEST_F(PanelX11Test, PanelsAreKeptAboveOnEveryWorkspaceOutOfTheTaskBar)
{
    ZunoDraggableFloatingPanel panel;
    panel.resize(200, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, zunoTestMs(kWindowWait)));
    // The native id is taken after the window is exposed, so the properties read below are the
    // ones set when the panel was mapped.
    const auto window = static_cast<xcb_window_t>(panel.winId());

    // Under EWMH, 0xFFFFFFFF in _NET_WM_DESKTOP means all desktops; the property is one CARDINAL,
    // so it comes back as a one-element vector.
    EXPECT_EQ(
        client.property(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t> { 0xFFFFFFFF });
    const auto states = client.property(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    // Each state is checked on its own, and its name is streamed into the message so a failure
    // says which one is missing.
    for (const char *state : { "_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
             "_NET_WM_STATE_SKIP_PAGER" })
        EXPECT_TRUE(contains(states, client.atom(state))) << state;
    EXPECT_TRUE(contains(client.property(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM),
        client.atom("_NET_WM_WINDOW_TYPE_UTILITY")));

    // Shown again after hiding, the hints are still there.
    panel.hide();
    // The panel keeps the same native window, so the earlier id still addresses it after it is
    // mapped again.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, zunoTestMs(kWindowWait)));
    EXPECT_EQ(
        client.property(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t> { 0xFFFFFFFF });
}

TEST_F(PanelX11Test, DraggablePanelLeavesTheFocusWhereItWasControllerPanelTakesIt)
{
    QWidget studio;
    studio.setGeometry(50, 50, 300, 200);
    studio.show();
    studio.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&studio, zunoTestMs(kWindowWait)));

    ZunoDraggableFloatingPanel panel;
    panel.setGeometry(500, 100, 200, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, zunoTestMs(kWindowWait)));
    // Handles pending activation events so the studio check below sees the state after the panel
    // appeared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(studio.isActiveWindow());
    // Asks the X server directly, so the test does not rely on Qt's view of activation alone.
    EXPECT_NE(client.inputFocus(), static_cast<xcb_window_t>(panel.winId()));

    int dismissed = 0;
    // The true argument makes the controller dismiss on losing focus; the callback counts each
    // dismissal.
    ZunoFloatingPanelController controller(QSize(240, 160), true, [&] { ++dismissed; });
    controller.show(true, std::nullopt, [] { return new QLabel(QStringLiteral("panel")); });
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.panel(), zunoTestMs(kWindowWait)));

    // Clicking back into the studio window takes the focus away: the panel goes.
    studio.activateWindow();
    // Dismissal follows X focus events that arrive asynchronously, so the test waits for it
    // instead of checking at once.
    ASSERT_TRUE(zunoWaitFor([&] { return !controller.isVisible(); }));
    // Exactly one report, so the focus change is not counted twice.
    EXPECT_EQ(dismissed, 1);
}

TEST_F(PanelX11Test, RealPointerDragMovesThePanel)
{
    ZunoDraggableFloatingPanel panel;
    auto *layout = new QVBoxLayout(&panel);
    layout->addWidget(new QLabel(QStringLiteral("drag me")));
    panel.setGeometry(400, 300, 200, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, zunoTestMs(kWindowWait)));
    QPoint ended;
    panel.onDragEnded = [&](const QPoint &origin) { ended = origin; };

    // The panel's centre, over the label, in screen coordinates.
    const QPoint start = panel.mapToGlobal(QPoint(100, 60));
    client.moveTo(start);
    // Waits until Qt sees the cursor at the start point, so the press lands where the drag
    // arithmetic assumes.
    ASSERT_TRUE(zunoWaitFor([&] { return QCursor::pos() == start; }));
    client.button(true);
    // Lets the press be processed before any motion arrives.
    QTest::qWait(0);
    // A (2, 2) move is about 2.8 px, under the 4 px threshold, so the panel should not move yet.
    client.moveTo(start + QPoint(2, 2));
    // The (30, 20) move crosses the threshold, and the panel moves by the whole offset: (400 + 30,
    // 300 + 20) = (430, 320).
    client.moveTo(start + QPoint(30, 20));
    ASSERT_TRUE(zunoWaitFor([&] { return panel.pos() == QPoint(430, 320); }))
        << panel.pos().x() << "," << panel.pos().y();
    client.moveTo(start + QPoint(60, 45));
    // Later moves follow the pointer one to one: (400 + 60, 300 + 45) = (460, 345).
    ASSERT_TRUE(zunoWaitFor([&] { return panel.pos() == QPoint(460, 345); }));
    client.button(false);
    // ended starts as the null point (0, 0), so non-null means the callback has run.
    ASSERT_TRUE(zunoWaitFor([&] { return !ended.isNull(); }));
    EXPECT_EQ(ended, QPoint(460, 345));
}

TEST_F(PanelX11Test, NeverFocusPanelSaysSoInItsHintsAndKeepsTheFocusAway)
{
    QWidget studio;
    studio.setGeometry(50, 50, 300, 200);
    studio.show();
    studio.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&studio, zunoTestMs(kWindowWait)));
    // Read from the X server before any panel exists, so the later check proves the never-focus
    // panel changed nothing.
    const xcb_window_t focusBefore = client.inputFocus();

    ZunoDraggableFloatingPanel panel(nullptr, ZunoFloatingPanelWindowHints::Focus::neverFocus);
    // A default panel serves as a comparison for the input hint.
    ZunoDraggableFloatingPanel focusable;
    for (ZunoDraggableFloatingPanel *each : { &panel, &focusable }) {
        each->resize(200, 120);
        each->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(each, zunoTestMs(kWindowWait)));
    }
    // Expects an explicit false input hint for the never-focus panel. The focusable one passes
    // whether its hint is true or absent.
    EXPECT_EQ(client.inputHint(static_cast<xcb_window_t>(panel.winId())), std::optional(false));
    EXPECT_NE(client.inputHint(static_cast<xcb_window_t>(focusable.winId())), std::optional(false));

    // Even asked to, the never-focus panel does not take the keyboard.
    panel.activateWindow();
    // Nothing should happen here, so there is no event to wait for; a short fixed wait gives the
    // server and window manager time to act on the request.
    QTest::qWait(50);
    EXPECT_EQ(client.inputFocus(), focusBefore);
    EXPECT_TRUE(studio.isActiveWindow());
}

TEST_F(PanelX11Test, CompositingFollowsTheSelectionOwnerAndRoundedPanelsAreMaskedWithoutIt)
{
    ZunoDraggableFloatingPanel panel;
    panel.resize(200, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, zunoTestMs(kWindowWait)));
    // Precondition: without a compositor the panel falls back to a shape mask, which is what the
    // following checks inspect.
    ASSERT_FALSE(ZunoFloatingPanelWindowHints::isCompositing()) << "the test display runs no compositor";
    // With a 20 px radius, the corner pixels (0, 0) and (199, 119) are cut away, while the centre
    // and the middle of the top edge stay inside.
    panel.applyRoundedShape(20);
    EXPECT_FALSE(panel.mask().isEmpty());
    EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(panel.mask().contains(QPoint(199, 119)));
    EXPECT_TRUE(panel.mask().contains(QPoint(100, 60)));
    EXPECT_TRUE(panel.mask().contains(QPoint(100, 0)));

    // A compositing manager announces itself by owning _NET_WM_CM_S<screen>.
    xcb_connection_t *connection = client.connection();
    // An invisible 1x1 input-only window under the root, needed only to own the selection.
    const xcb_window_t owner = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, client.root(), 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Owning _NET_WM_CM_S0 announces a compositor for screen 0, which isCompositing is expected to
    // notice.
    xcb_set_selection_owner(connection, owner, client.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    // Flushing sends the requests now; otherwise isCompositing could not see the change while the
    // test waits.
    xcb_flush(connection);
    EXPECT_TRUE(zunoWaitFor([] { return ZunoFloatingPanelWindowHints::isCompositing(); }));
    // Applied again under compositing, the rounded shape leaves the panel with no mask.
    panel.applyRoundedShape(20);
    EXPECT_TRUE(panel.mask().isEmpty());

    // Destroying the owner window drops the selection ownership, which the last check expects to
    // end compositing for later tests.
    xcb_destroy_window(connection, owner);
    xcb_flush(connection);
    EXPECT_TRUE(zunoWaitFor([] { return !ZunoFloatingPanelWindowHints::isCompositing(); }));
}

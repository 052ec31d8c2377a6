// The teleprompter panel as a real X11 window on the test session's Xvfb: its window-manager hints,
// clicks that leave the keyboard where it was, and drags by the background only.
#include "CamStudioFakeServices.h"
#include "CamStudioViewModel.h"
#include "FloatingCameraMirrorController.h"
#include "NotchTeleprompterContentView.h"
#include "NotchTeleprompterPanelController.h"
#include "ZunoDraggableFloatingPanel.h"
#include "ZunoSymbolButton.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"
#include "ZunoX11TestClient.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Qt's xcb platform where a display exists, else offscreen, where the tests skip. Chosen before the
// shared test main reads the variable and creates the application.
const bool kPlatformChosen = [] {
    // Only fills in a platform when none is set, so a run can still force one; with no DISPLAY the
    // offscreen platform makes SetUp skip every test.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    // The value is never read; the initializer exists to run this lambda during static
    // initialization.
    return true;
}();

// Linear search over the atoms read from _NET_WM_STATE, whose order is not fixed.
bool contains(const std::vector<uint32_t> &values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

class OverlayX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip also covers an xcb platform where the XTest client failed to connect, since
        // every test drives the pointer through it.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !client.ok())
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(m_dir.isValid());
        fakes = CamStudioFakeServices::make(m_dir.path());
        std::shared_ptr<ZunoAppLogger> logger = fakes.logger;
        // The factories keep raw pointers to controllers the view model owns; notch and mirror
        // stay null until the model asks for each panel.
        fakes.services.panels.makeNotchPanel = [this, logger](CamStudioViewModel &model) {
            auto controller = std::make_unique<NotchTeleprompterPanelController>(model, logger);
            notch = controller.get();
            return controller;
        };
        fakes.services.panels.makeMirrorPanel = [this](CamStudioViewModel &model) {
            auto controller = std::make_unique<FloatingCameraMirrorController>(model);
            mirror = controller.get();
            return controller;
        };
        // fakes.services is moved into the model here, so only fakes.logger, captured above, is
        // used from fakes afterwards.
        vm = std::make_unique<CamStudioViewModel>(std::move(fakes.services));
        TeleprompterSettings settings = vm->teleprompter();
        // Set to 0 before any test runs, so no countdown delay applies to what the play button
        // starts.
        settings.countdownSecondsBeforeStart = 0;
        vm->setTeleprompter(settings);

        // The application the presenter types in.
        studio.setGeometry(50, 300, 300, 200);
        // Shown and made active before the overlay appears, so it holds the keyboard focus that
        // the tests later compare against.
        studio.show();
        studio.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&studio, zunoTestMs(kWindowWait)));

        // This is what calls makeNotchPanel and sets notch, which the next assertion checks.
        vm->showTeleprompterOverlay();
        ASSERT_TRUE(notch && notch->panel());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(notch->panel(), zunoTestMs(kWindowWait)));
    }
    // Destroying the model destroys the controllers, so notch and mirror dangle after this and
    // must not be used.
    void TearDown() override { vm.reset(); }

    // Presses at `from`, moves in steps to `to` and releases there, through XTest.
    void drag(QPoint from, QPoint to)
    {
        client.moveTo(from);
        // Waits until Qt sees the pointer at the start, so the press is not delivered at an
        // earlier position.
        ASSERT_TRUE(zunoWaitFor([&] { return QCursor::pos() == from; }));
        client.button(true);
        // Lets the press be processed before any motion arrives.
        QTest::qWait(0);
        // The motion comes as several events: a short first step, the midpoint, then the end.
        client.moveTo(from + QPoint(2, 2));
        client.moveTo(from + (to - from) / 2);
        client.moveTo(to);
        ASSERT_TRUE(zunoWaitFor([&] { return QCursor::pos() == to; }));
        // The waits let Qt process the last motion before the release, and the release before the
        // caller checks.
        QTest::qWait(30);
        client.button(false);
        QTest::qWait(30);
    }

    // XTest moves the pointer in screen coordinates, so the widget's centre is mapped to global
    // ones.
    QPoint centreOf(QWidget *widget) { return widget->mapToGlobal(widget->rect().center()); }

    // Declared first so it is constructed before SetUp checks client.ok().
    ZunoX11TestClient client;
    QTemporaryDir m_dir;
    CamStudioFakeServices fakes;
    std::unique_ptr<CamStudioViewModel> vm;
    NotchTeleprompterPanelController *notch = nullptr;
    FloatingCameraMirrorController *mirror = nullptr;
    QWidget studio;
};

} // namespace

TEST_F(OverlayX11Test, PanelsFloatOnEveryWorkspaceNeverTakeTheFocusAndTheTeleprompterStaysOnTop)
{
    // The mirror controller is created only on this toggle, through makeMirrorPanel.
    vm->toggleFloatingMirror();
    ASSERT_TRUE(mirror && mirror->panel());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mirror->panel(), zunoTestMs(kWindowWait)));
    for (QWidget *panel : { static_cast<QWidget *>(notch->panel()), static_cast<QWidget *>(mirror->panel()) }) {
        const auto window = static_cast<xcb_window_t>(panel->winId());
        // In EWMH a desktop of 0xFFFFFFFF means the window appears on all desktops.
        EXPECT_EQ(client.property(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL),
            std::vector<uint32_t> { 0xFFFFFFFF });
        const auto states = client.property(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
        for (const char *state : { "_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                 "_NET_WM_STATE_SKIP_PAGER" })
            EXPECT_TRUE(contains(states, client.atom(state))) << state;
        // A false input hint in WM_HINTS tells the window manager not to give the window the
        // keyboard focus.
        EXPECT_EQ(client.inputHint(window), std::optional(false));
    }
    EXPECT_TRUE(studio.isActiveWindow());

    // The mirror came up last, yet the teleprompter is above it (the root's children run bottom to top).
    const auto stackingIndex = [&](QWidget *panel) {
        // The reply is allocated by xcb and freed at the end; the result is -1 while the panel is
        // not a direct child of the root.
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(
            client.connection(), xcb_query_tree(client.connection(), client.root()), nullptr);
        const xcb_window_t *children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        int index = -1;
        for (int i = 0; i < count; ++i)
            if (children[i] == static_cast<xcb_window_t>(panel->winId()))
                index = i;
        free(tree);
        return index;
    };
    // Waits for the mirror to be in the tree first, so the comparison below does not pass against
    // a -1 index.
    ASSERT_TRUE(zunoWaitFor([&] { return stackingIndex(mirror->panel()) >= 0; }));
    EXPECT_TRUE(zunoWaitFor([&] { return stackingIndex(notch->panel()) > stackingIndex(mirror->panel()); }));
}

TEST_F(OverlayX11Test, ClickingPlayTogglesScrollingAndLeavesTheKeyboardAlone)
{
    const xcb_window_t focus = client.inputFocus();
    ASSERT_EQ(focus, static_cast<xcb_window_t>(studio.winId()));
    const bool scrolling = vm->isPrompterScrolling();
    ZunoSymbolButton *play = notch->content()->playPauseButton();
    // Two clicks: the first flips the initial state, the second flips it back.
    for (const bool expected : { !scrolling, scrolling }) {
        const QPoint at = centreOf(play);
        client.moveTo(at);
        ASSERT_TRUE(zunoWaitFor([&] { return QCursor::pos() == at; }));
        client.button(true);
        client.button(false);
        ASSERT_TRUE(zunoWaitFor([&] { return vm->isPrompterScrolling() == expected; }));
        // The X input focus must still be the studio window after each click.
        EXPECT_EQ(client.inputFocus(), focus);
    }
    EXPECT_TRUE(studio.isActiveWindow());
}

TEST_F(OverlayX11Test, BackgroundDragsMoveThePanelButtonDragsDoNot)
{
    ZunoDraggableFloatingPanel *panel = notch->panel();
    const QPoint origin = panel->pos();
    // From the script area's background.
    const QPoint start = panel->mapToGlobal(QPoint(panel->width() / 2, panel->height() - 20));
    drag(start, start + QPoint(40, 60));
    // The panel moves by exactly the pointer's offset.
    ASSERT_TRUE(zunoWaitFor([&] { return panel->pos() == origin + QPoint(40, 60); }))
        << panel->pos().x() << "," << panel->pos().y();

    // From the rewind button: the panel stays, and nothing is clicked where the pointer ends.
    const QPoint moved = panel->pos();
    // Read before the drag so a release acting on a control under the end point would show up as a
    // change.
    const double pace = vm->teleprompter().wordsPerMinute;
    const QPoint onButton = centreOf(notch->content()->rewindButton());
    drag(onButton, onButton + QPoint(-60, 40));
    // Extra time for any late move or click to take effect before the checks.
    QTest::qWait(50);
    EXPECT_EQ(panel->pos(), moved);
    EXPECT_DOUBLE_EQ(vm->teleprompter().wordsPerMinute, pace);
    EXPECT_TRUE(studio.isActiveWindow());
}

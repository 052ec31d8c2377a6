// The presentation overlay as a real X11 window on the test session's Xvfb: the keyboard grab, Escape
// and the laser hot key typed through XTest, a keyboard another client holds, and the backdrop with
// and without a compositor; presses held past the key repeat and a focus that moves, on a machine whose
// every core is busy.
#include "CamStudioFakeServices.h"
#include "CamStudioViewModel.h"
#include "LaserCanvasView.h"
#include "PresentationLaserOverlayController.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"
#include "ZunoWaitUntil.h"
#include "ZunoX11TestClient.h"
#include "ZunoX11Typist.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stop_token>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const bool kPlatformChosen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    return true;
}();

constexpr xcb_keysym_t kEscape = ZunoX11Typist::kEscape, kSuperL = ZunoX11Typist::kSuperL,
                       kAltL = ZunoX11Typist::kAltL;

// Busy loops on every core while it lives, as on the loaded machine where presses went astray; each
// loop also ends by itself after `limit`.
class CpuLoad {
public:
    explicit CpuLoad(std::chrono::milliseconds limit = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            m_loops.emplace_back([end](std::stop_token stop) {
                volatile unsigned sink = 0;
                while (!stop.stop_requested() && std::chrono::steady_clock::now() < end) {
                    for (unsigned k = 0; k < 100000; ++k)
                        sink = sink + k;
                }
            });
        }
    }

private:
    std::vector<std::jthread> m_loops; // stopped and joined first thing on destruction
};

class LaserX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !client.ok())
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(m_dir.isValid());
        // The studio's hot keys grab on X11 whatever desktop the tests were started from.
        session.set("XDG_SESSION_TYPE", "x11");
        session.set("WAYLAND_DISPLAY", QByteArray());
        fakes = CamStudioFakeServices::make(m_dir.path());
        std::shared_ptr<ZunoAppLogger> logger = fakes.logger;
        fakes.services.panels.makeLaserOverlay
            = [this, logger](CamStudioViewModel &, std::function<void()> onDismiss) {
                  auto controller
                      = std::make_unique<PresentationLaserOverlayController>(std::move(onDismiss), logger);
                  laser = controller.get();
                  return controller;
              };
        vm = std::make_unique<CamStudioViewModel>(std::move(fakes.services));
    }
    void TearDown() override
    {
        keyboard.ungrabKeyboard();
        vm.reset();
    }

    // Counts the overlay's openings and closings as the studio sees them.
    void countToggles()
    {
        m_lastVisible = vm->isLaserOverlayVisible();
        QObject::connect(vm.get(), &CamStudioViewModel::presentationChanged, vm.get(), [this] {
            if (vm->isLaserOverlayVisible() != m_lastVisible) {
                m_lastVisible = !m_lastVisible;
                ++toggles;
            }
        });
    }

    void showOverlay()
    {
        vm->toggleLaserOverlay();
        ASSERT_TRUE(vm->isLaserOverlayVisible());
        ASSERT_TRUE(laser && laser->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(laser->window(), zunoTestMs(kWindowWait)));
    }

    ZunoX11TestClient client;
    ZunoX11Typist keyboard { client }; // types and holds the keyboard, as another application would
    ZunoScopedEnvironment session;
    QTemporaryDir m_dir;
    CamStudioFakeServices fakes;
    std::unique_ptr<CamStudioViewModel> vm;
    PresentationLaserOverlayController *laser = nullptr;
    int toggles = 0;

private:
    bool m_lastVisible = false;
};

} // namespace

TEST_F(LaserX11Test, OverlayHoldsTheKeyboardAndEscapeLeaves)
{
    showOverlay();
    EXPECT_EQ(keyboard.grabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED);
    keyboard.type({ kEscape });
    ASSERT_TRUE(zunoWaitFor([&] { return !vm->isLaserOverlayVisible(); }));
    EXPECT_FALSE(laser->window());
    // The keyboard is free again.
    EXPECT_TRUE(zunoWaitFor([&] {
        if (keyboard.grabKeyboard() != XCB_GRAB_STATUS_SUCCESS)
            return false;
        keyboard.ungrabKeyboard();
        return true;
    }));
}

// The key that closes the overlay comes up in the studio, not in the window behind: the keyboard is
// let go only then (a hot key's repeats and release stay the studio's, so its next press is new).
TEST_F(LaserX11Test, KeyboardIsLetGoOnceTheClosingKeyIsUp)
{
    showOverlay();
    keyboard.press(kEscape);
    ASSERT_TRUE(waitUntil([&] { return !vm->isLaserOverlayVisible(); }, kWindowWait, "Escape to close the overlay"));
    EXPECT_EQ(keyboard.grabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED);
    keyboard.release(kEscape);
    EXPECT_TRUE(waitUntil(
        [&] {
            if (keyboard.grabKeyboard() != XCB_GRAB_STATUS_SUCCESS)
                return false;
            keyboard.ungrabKeyboard();
            return true;
        },
        kWindowWait, "the keyboard to be free once Escape is up"));
}

TEST_F(LaserX11Test, LaserHotKeyStillClosesTheOverlay)
{
    showOverlay();
    keyboard.type({ kSuperL, kAltL, 'l' });
    ASSERT_TRUE(zunoWaitFor([&] { return !vm->isLaserOverlayVisible(); }));
    EXPECT_FALSE(laser->window());
    // It reached the studio as its hot key, not the canvas as "l".
    keyboard.type({ kSuperL, kAltL, 'l' });
    EXPECT_TRUE(zunoWaitFor([&] { return vm->isLaserOverlayVisible(); }));
}

TEST_F(LaserX11Test, KeyboardHeldElsewhereMeansNoOverlay)
{
    ASSERT_EQ(keyboard.grabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
    vm->toggleLaserOverlay();
    EXPECT_FALSE(vm->isLaserOverlayVisible());
    EXPECT_FALSE(laser->window());
    ASSERT_TRUE(vm->toastMessage());
    EXPECT_TRUE(vm->toastIsError());
    EXPECT_TRUE(vm->toastMessage()->contains(PresentationLaserOverlayController::kKeyboardHeld.en)
        || vm->toastMessage()->contains(PresentationLaserOverlayController::kKeyboardHeld.tr))
        << qPrintable(*vm->toastMessage());
}

TEST_F(LaserX11Test, BackdropIsTheScreenWithoutACompositorAndNoneWithOne)
{
    // A coloured marker window of another client.
    xcb_connection_t *connection = client.connection();
    const xcb_window_t marker = xcb_generate_id(connection);
    const uint32_t values[] = { 0x00d02080, 1 }; // background pixel, override-redirect
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, marker, client.root(), 120, 140, 60, 50, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
        values);
    xcb_map_window(connection, marker);
    client.sync();
    QTest::qWait(50);

    showOverlay();
    const QImage &backdrop = laser->canvas()->backdrop();
    ASSERT_FALSE(backdrop.isNull());
    EXPECT_EQ(backdrop.pixelColor(150, 165), QColor(0xd0, 0x20, 0x80));
    vm->toggleLaserOverlay();

    const xcb_window_t owner = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, client.root(), 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, owner, client.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    client.sync();
    showOverlay();
    EXPECT_TRUE(laser->canvas()->backdrop().isNull());
    vm->toggleLaserOverlay();
    xcb_destroy_window(connection, owner);
    xcb_destroy_window(connection, marker);
    xcb_flush(connection);
}

TEST_F(LaserX11Test, EachHotKeyPressTogglesOnceHoweverLongItIsHeld)
{
    // Held as a hurried person holds a chord of three keys, past the server's key repeat (660 ms).
    constexpr auto kHold = 1000ms;
    constexpr int kPresses = 4;
    countToggles();
    CpuLoad load;
    for (int press = 1; press <= kPresses; ++press) {
        for (xcb_keysym_t key : { kSuperL, kAltL, xcb_keysym_t('l') })
            keyboard.press(key);
        QTest::qWait(static_cast<int>(kHold.count())); // the key is down meanwhile: that is the press
        for (xcb_keysym_t key : { xcb_keysym_t('l'), kAltL, kSuperL })
            keyboard.release(key);
        ASSERT_TRUE(waitUntil([&] { return toggles >= press; }, kWindowWait, "the press to open or close"))
            << "press " << press << "; toast: " << qPrintable(vm->toastMessage().value_or(QString()));
        // What one press did, once the studio has caught up with every key it was sent.
        ASSERT_TRUE(waitUntil([&] { return vm->isLaserOverlayVisible() == (press % 2 == 1); }, kWindowWait,
            "the overlay to be as this press leaves it"));
        EXPECT_EQ(toggles, press) << "after press " << press;
    }
}

TEST_F(LaserX11Test, KeysReachTheOverlayWhileTheFocusMovesToAnotherStudioWindow)
{
    QWidget studio; // another studio window, which a window manager may focus late, under load
    studio.setWindowTitle(QStringLiteral("ZunoCam"));
    studio.resize(240, 160);
    studio.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&studio, kWindowWait));
    CpuLoad load;
    showOverlay();
    xcb_set_input_focus(client.connection(), XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(studio.winId()),
        XCB_CURRENT_TIME);
    client.sync();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == studio.windowHandle(); }, kWindowWait,
        "the focus to reach the other window"));

    keyboard.type({ 'p' });
    EXPECT_TRUE(waitUntil([&] { return laser->canvas() && laser->canvas()->state().mode()
                                    == PresentationOverlayMode::freehandPen; },
        kWindowWait, "the tool key to reach the canvas"));
    keyboard.type({ kEscape });
    EXPECT_TRUE(waitUntil([&] { return !vm->isLaserOverlayVisible(); }, kWindowWait, "Escape to close the overlay"));
    EXPECT_FALSE(laser->window());
}

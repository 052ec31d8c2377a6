// The laser overlay and the mirror on fake panels, the global hot keys through the session bus,
// toasts and launch at login.
#include "StudioTestFixture.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include "FakeStudioHotkeys.h"
#include "FakeStudioPanels.h"
#include "ZunoHotkeyBus.h"

TEST_F(StudioTest, LaserOverlayCountsAsVisibleOnlyWhenItShows)
{
    start();
    vm->toggleLaserOverlay();
    // The fake overlay the studio built on its first toggle, kept to drive Escape and to check
    // that later toggles reuse it.
    FakeLaserOverlay *overlay = *fakes.laserOverlay;
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(vm->isLaserOverlayVisible());
    // Showing the overlay is reported as a plain toast, not an error.
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("Presentation overlay active — press ESC to exit."));
    EXPECT_FALSE(vm->toastIsError());
    EXPECT_EQ(messages(QStringLiteral("presenter")).last(),
        QStringLiteral("Presentation laser overlay activated (mode=fadingLaser)."));

    // Escape clears the flag, so the next toggle shows the overlay again.
    overlay->dismissWithEscape();
    EXPECT_FALSE(vm->isLaserOverlayVisible());
    EXPECT_EQ(messages(QStringLiteral("presenter")).last(),
        QStringLiteral("Presentation laser overlay dismissed via ESC."));
    vm->toggleLaserOverlay();
    EXPECT_TRUE(vm->isLaserOverlayVisible());
    // Showing again after Escape reuses the same overlay object instead of building another.
    EXPECT_EQ(*fakes.laserOverlay, overlay) << "one overlay, kept";
    // A toggle while the overlay shows hides it, and the fake's own `visible` flag follows.
    vm->toggleLaserOverlay();
    EXPECT_FALSE(overlay->visible);
    EXPECT_EQ(messages(QStringLiteral("presenter")).last(),
        QStringLiteral("Presentation laser overlay dismissed."));

    // The failure carries both languages: after the switch to Turkish the toast uses the Turkish
    // half ("ekran yok"), while the log keeps the English half.
    overlay->failure = CamTextPair { QStringLiteral("no screen"), QStringLiteral("ekran yok") };
    vm->setLanguage(ZunoLanguage::tr);
    vm->toggleLaserOverlay();
    EXPECT_FALSE(vm->isLaserOverlayVisible());
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("Sunum katmanı açılamadı: ekran yok"));
    EXPECT_TRUE(vm->toastIsError());
    EXPECT_EQ(messages(QStringLiteral("presenter"), ZunoLogLevel::warn).last(),
        QStringLiteral("Presentation laser overlay could not be shown: no screen"));
}

// A mode chosen before opening reaches the canvas when it opens, and a change while it is open
// reaches the canvas at once. After a flush the mode is also in the stored document.
TEST_F(StudioTest, OverlayModeChangeReachesTheOpenCanvasAndIsSaved)
{
    start();
    vm->setOverlayMode(PresentationOverlayMode::freehandPen);
    vm->toggleLaserOverlay();
    FakeLaserOverlay *overlay = *fakes.laserOverlay;
    EXPECT_EQ(overlay->canvasMode, PresentationOverlayMode::freehandPen);
    vm->setOverlayMode(PresentationOverlayMode::arrowTool);
    EXPECT_EQ(overlay->canvasMode, PresentationOverlayMode::arrowTool);
    EXPECT_EQ(messages(QStringLiteral("presenter")).last(),
        QStringLiteral("Presentation overlay mode changed to arrowTool."));
    flush();
    EXPECT_EQ(CamScriptStore(documentFolder()).load().overlayMode, PresentationOverlayMode::arrowTool);
}

// The first toggle starts the stopped camera. `orderOut` counts 2 (the explicit hide plus the
// second toggle), while `camera.start` stays at 1 because the camera was still running.
TEST_F(StudioTest, MirrorStartsAStoppedCameraAndItsCloseButtonLeavesTheCameraRunning)
{
    start();
    vm->toggleFloatingMirror();
    EXPECT_TRUE(vm->isFloatingMirrorVisible());
    EXPECT_TRUE(vm->isCameraRunning());
    EXPECT_EQ(fakes.log->count(QStringLiteral("mirror.show")), 1);
    vm->hideFloatingMirror();
    EXPECT_FALSE(vm->isFloatingMirrorVisible());
    EXPECT_TRUE(vm->isCameraRunning());
    vm->toggleFloatingMirror();
    vm->toggleFloatingMirror();
    EXPECT_FALSE(vm->isFloatingMirrorVisible());
    EXPECT_EQ(fakes.log->count(QStringLiteral("mirror.orderOut")), 2);
    EXPECT_EQ(fakes.log->count(QStringLiteral("camera.start")), 1);

    // Shown even when the camera cannot start.
    vm->toggleCameraPreview();
    // With the preview toggled off and starting made to fail, the mirror still shows, and the
    // camera reports not running.
    fakes.camera->setStartSucceeds(false);
    vm->toggleFloatingMirror();
    EXPECT_TRUE(vm->isFloatingMirrorVisible());
    EXPECT_FALSE(vm->isCameraRunning());
}

// `Activate` delivers a shortcut as the desktop would. Each press waits until the matching panel
// state flips, and the test is skipped when no session bus is exported.
TEST_F(StudioTest, HotkeysToggleTeleprompterLaserAndMirrorThroughTheSessionBus)
{
    start();
    ZunoHotkeyBus *bus = ZunoHotkeyBus::shared();
    ASSERT_TRUE(bus);
    if (!bus->isExported())
        GTEST_SKIP() << "no session bus: run in scripts/test-session.sh";
    const auto press = [&](const char *shortcut, const std::function<bool()> &done) {
        ASSERT_TRUE(bus->Activate(QString::fromLatin1(shortcut)));
        ASSERT_TRUE(QTest::qWaitFor(done, zunoTestMs(kWait))) << shortcut;
    };
    press("Super+Alt+T", [&] { return vm->isTeleprompterVisible(); });
    press("Super+Alt+T", [&] { return !vm->isTeleprompterVisible(); });
    press("Super+Alt+L", [&] { return vm->isLaserOverlayVisible(); });
    press("Super+Alt+L", [&] { return !vm->isLaserOverlayVisible(); });
    press("Super+Alt+M", [&] { return vm->isFloatingMirrorVisible(); });
    EXPECT_TRUE(messages(QStringLiteral("lifecycle"), ZunoLogLevel::warn).isEmpty());
}

TEST_F(StudioTest, RefusedHotkeyLeavesOneWarnLine)
{
    // The fakes are made before the start so the refusal is in place when the studio registers its
    // hot keys.
    makeFakes();
    fakes.hotkeys->refused.insert(QStringLiteral("Super+Alt+L"));
    start();
    // The warnings are read before the skip check, so the expected single line comes from the
    // start alone.
    const QStringList warnings = messages(QStringLiteral("lifecycle"), ZunoLogLevel::warn);
    if (!ZunoHotkeyBus::shared()->isExported())
        GTEST_SKIP() << "no session bus: run in scripts/test-session.sh";
    EXPECT_EQ(warnings,
        QStringList { QStringLiteral(
            "Global hot key Super+Alt+L could not be registered; another application may hold it.") });
}

// "second" appears at 2 s, so "first" would have cleared around 2.8 s. At 4.7 s "second" is still
// shown, and by 4.8 s it is gone: each toast's clearing counts from its own show.
TEST_F(StudioTest, NewerToastReplacesTheOlderAndGetsItsOwnTime)
{
    start();
    vm->showToast(QStringLiteral("first"), true);
    clock().advance(2.0);
    vm->showToast(QStringLiteral("second"), false);
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("second"));
    EXPECT_FALSE(vm->toastIsError());
    clock().advance(2.7);
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("second")) << "the first one's clearing was cancelled";
    clock().advance(0.1);
    EXPECT_FALSE(vm->toastMessage().has_value());
    vm->showToast(QStringLiteral("error"), true);
    clock().advance(3);
    EXPECT_FALSE(vm->toastMessage().has_value());
    // Clearing removes the message only; `toastIsError` keeps the value of the last toast shown.
    EXPECT_TRUE(vm->toastIsError()) << "the flag keeps its last value";
}

// The autostart entry is a synced file in the home folder, which may be on a stalled disk: the switch
// shows the wish at once and the read-back state once the disk answers, in the order of the clicks.
TEST_F(StudioTest, LaunchAtLoginIsWrittenOffTheMainThreadInTheOrderAsked)
{
    start();
    QStringList shown;
    QObject::connect(vm.get(), &CamStudioViewModel::launchAtLoginChanged, vm.get(),
        [&] { shown.append(vm->launchAtLogin() ? QStringLiteral("on") : QStringLiteral("off")); });
    // With writes stalled, three clicks (on, off, on) queue three writes, which must run in click
    // order.
    fakes.system->holdLaunchAtLogin();
    vm->toggleLaunchAtLogin(true);
    vm->toggleLaunchAtLogin(false);
    vm->toggleLaunchAtLogin(true);
    // The entry is written off the main thread even while the disk stalls.
    EXPECT_EQ(fakes.system->launchAtLoginMainThreadWrites(), 0) << "the main thread wrote the entry itself";
    EXPECT_TRUE(vm->launchAtLogin()) << "the wish is shown at once";
    ASSERT_TRUE(waitUntil(
        [&] { return fakes.system->launchAtLoginWaiting() == 1; }, kWait, "the first write to start"));
    // Only the first write has started, and it is held, so the entry is not yet on.
    EXPECT_FALSE(fakes.system->isLaunchAtLoginEnabled());

    fakes.system->releaseLaunchAtLogin();
    // A refused fourth change, asked for once the three are written, is told after their results.
    ASSERT_TRUE(waitUntil([&] { return fakes.system->launchAtLoginWrites() == 3; }, kWait, "three writes"));
    EXPECT_TRUE(fakes.system->isLaunchAtLoginEnabled()) << "the last click is the one kept";
    fakes.system->setLaunchAtLoginWritable(false);
    // The state is already on, so this refused request changes nothing visible. `shown` stays at
    // the three wishes, and the refusal appears only as a toast.
    vm->toggleLaunchAtLogin(true);
    ASSERT_TRUE(waitUntil([&] { return vm->toastMessage().has_value(); }, kWait, "the refusal"));
    EXPECT_TRUE(vm->launchAtLogin());
    EXPECT_EQ(shown, (QStringList { QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("on") }))
        << "an older write's state does not flip the switch back";
}

TEST_F(StudioTest, LaunchAtLoginShowsTheStateReadBack)
{
    start();
    // The switch settles on the state read back from the entry once it is written.
    vm->toggleLaunchAtLogin(true);
    ASSERT_TRUE(
        waitUntil([&] { return fakes.system->isLaunchAtLoginEnabled(); }, kWait, "the entry written"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(vm->launchAtLogin());
    EXPECT_FALSE(vm->toastMessage().has_value());

    // When the entry cannot be written, the switch returns to the stored state (on) and an error
    // toast explains why.
    fakes.system->setLaunchAtLoginWritable(false);
    vm->toggleLaunchAtLogin(false);
    ASSERT_TRUE(waitUntil([&] { return vm->toastMessage().has_value(); }, kWait, "the refusal"));
    EXPECT_TRUE(vm->launchAtLogin()) << "the real state, not the wish";
    EXPECT_EQ(vm->toastMessage(),
        QStringLiteral("Launch at Login could not be changed: the autostart entry could not be written."));
    EXPECT_TRUE(vm->toastIsError());
}

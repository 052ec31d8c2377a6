// The camera mirror panel on a view model over fake services (offscreen).
#include "FloatingCameraMirrorController.h"
#include "CamStudioFakeServices.h"
#include "CamStudioViewModel.h"
#include "FakeStudioCamera.h"
#include "FloatingMirrorWidgetView.h"
#include "ZunoDraggableFloatingPanel.h"
#include "ZunoSymbolButton.h"
#include "ZunoTestTime.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

// The fixture swaps in its own mirror-panel factory so the view model builds a real controller
// over the fake services, while the test keeps a raw pointer to it; the view model owns the
// controller.
class MirrorPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary directory could not be made, the assertion ends SetUp and the test body
        // does not run.
        ASSERT_TRUE(m_dir.isValid());
        fakes = CamStudioFakeServices::make(m_dir.path());
        // The pointer is taken before ownership moves to the view model, so mirror stays null
        // until the view model calls this factory.
        fakes.services.panels.makeMirrorPanel = [this](CamStudioViewModel &model) {
            auto controller = std::make_unique<FloatingCameraMirrorController>(model);
            mirror = controller.get();
            return controller;
        };
        // Only the services are moved into the view model; fakes.camera stays usable so tests can
        // push frames into it.
        vm = std::make_unique<CamStudioViewModel>(std::move(fakes.services));
    }
    // The view model, and the controller that mirror points at, go away before the fakes and the
    // temporary directory.
    void TearDown() override { vm.reset(); }

    // This is valid only once the factory has run and set mirror.
    FloatingMirrorWidgetView &content() { return *mirror->content(); }

    QTemporaryDir m_dir;
    CamStudioFakeServices fakes;
    std::unique_ptr<CamStudioViewModel> vm;
    FloatingCameraMirrorController *mirror = nullptr;
};

TEST_F(MirrorPanelTest, ShowsTheLatestFrameAndTheFramingStateAtOnce)
{
    vm->toggleFloatingMirror();
    ASSERT_TRUE(mirror && mirror->panel() && mirror->panel()->isVisible());
    EXPECT_TRUE(vm->isFloatingMirrorVisible());
    EXPECT_FALSE(content().hasFrame());
    // The badge reads "Auto Framing" while auto face framing is on and "Mirror" otherwise.
    const auto badgeFor
        = [](bool on) { return on ? QStringLiteral("Auto Framing") : QStringLiteral("Mirror"); };
    EXPECT_EQ(content().badgeText(), badgeFor(vm->camera().autoFaceFraming));

    QImage frame(640, 360, QImage::Format_RGB32);
    frame.fill(Qt::red);
    fakes.camera->pushFrame(frame);
    // Frames reach the view asynchronously, so the test polls for up to the scaled 20 s rather
    // than checking straight away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return content().hasFrame(); }, zunoTestMs(20000)));

    // Both ways, at once.
    for (const bool on : { !vm->camera().autoFaceFraming, vm->camera().autoFaceFraming }) {
        // The loop first sets the opposite of the current state and then restores it, so both
        // values are real changes; each badge is checked with no wait, right after setCamera.
        CameraAdjustments camera = vm->camera();
        camera.autoFaceFraming = on;
        vm->setCamera(camera);
        EXPECT_EQ(content().badgeText(), badgeFor(on));
    }
}

TEST_F(MirrorPanelTest, CloseLeavesTheCameraRunningAndTheNextToggleShowsItAgain)
{
    vm->toggleFloatingMirror();
    ASSERT_TRUE(mirror);
    // Closing from the panel's own button must hide only the panel; the camera's running state is
    // compared before and after.
    const bool cameraRunning = vm->isCameraRunning();
    EXPECT_TRUE(cameraRunning);
    QTest::mouseClick(content().closeButton(), Qt::LeftButton);
    EXPECT_FALSE(vm->isFloatingMirrorVisible());
    EXPECT_FALSE(mirror->panel()->isVisible());
    EXPECT_EQ(vm->isCameraRunning(), cameraRunning);
    vm->toggleFloatingMirror();
    EXPECT_TRUE(vm->isFloatingMirrorVisible());
    EXPECT_TRUE(mirror->panel()->isVisible());
}

TEST_F(MirrorPanelTest, OneWindowPutBackAtTheTopCentreOnEveryShow)
{
    // Windows with this title that are already open are counted first, so leftovers in the same
    // process do not matter; the test then expects exactly one more.
    int before = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        before += widget->windowTitle() == FloatingCameraMirrorController::kWindowTitle;
    vm->toggleFloatingMirror();
    ZunoDraggableFloatingPanel *panel = mirror->panel();
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("ZunoCam Camera Mirror"));
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(panel->size(), QSize(340, 224));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The panel is 340 wide, so its left edge is half the screen width minus 170. For example, on
    // a 1920-wide screen at x 0 that is 960 - 170 = 790, with y = 34.
    const QPoint topCentre(screen.x() + std::lround(screen.width() / 2.0 - 170), screen.y() + 34);
    EXPECT_EQ(panel->pos(), topCentre);

    // After a drag-like move, one hide and one show must reuse the same panel and put it back at
    // the top centre.
    panel->move(5, 400); // dragged away
    vm->toggleFloatingMirror();
    vm->toggleFloatingMirror();
    EXPECT_EQ(mirror->panel(), panel);
    EXPECT_EQ(panel->pos(), topCentre);
    int after = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        after += widget->windowTitle() == FloatingCameraMirrorController::kWindowTitle;
    EXPECT_EQ(after, before + 1);
}

// The studio from the keyboard alone: every slider moves by a step its value text shows, ten of them
// with Page Up and Page Down, the first Tab in a freshly opened window lands on a control that shows
// the focus ring, and Tab reaches every control of the header in reading order.
#include "StudioTestFixture.h"

#include "CameraStudioView.h"
#include "DesignProbe.h"
#include "MainCamStudioView.h"
#include "StudioSliderControl.h"
#include "TeleprompterStudioView.h"
#include "ZunoButton.h"
#include "ZunoCamApp.h"
#include "ZunoCamStudioWindow.h"
#include "ZunoFeedbackButton.h"
#include "ZunoFocusRing.h"
#include "ZunoUnifiedTitlebarWindow.h"
#include "ZunoVersionBadgeButton.h"
#include "ZunoWaitUntil.h"
#include "ZunoWindowControls.h"

#include <QAbstractButton>
#include <QApplication>

#include <cmath>

namespace {

struct SliderCase {
    const char *name;
    CamStudioTab tab;
    std::size_t cameraRow; // the camera tab's slider; ignored on the teleprompter tab
    bool pace; // on the teleprompter tab: pace, else font size
    double step;
};

// Every slider of the studio.
const SliderCase kSliders[] = {
    { "pace", CamStudioTab::teleprompter, 0, true, 1 },
    { "font size", CamStudioTab::teleprompter, 0, false, 1 },
    { "exposure", CamStudioTab::camera, 0, false, 0.01 },
    { "warmth", CamStudioTab::camera, 1, false, 0.01 },
    { "saturation", CamStudioTab::camera, 2, false, 0.01 },
    { "contrast", CamStudioTab::camera, 3, false, 0.01 },
    { "vignette", CamStudioTab::camera, 4, false, 0.01 },
    { "digital zoom", CamStudioTab::camera, 5, false, 0.01 },
};

} // namespace

class StudioKeyboardTest : public StudioTest {
protected:
    void openWindow()
    {
        start();
        app = std::make_unique<ZunoCamApp>(*vm, false);
        app->window()->show();
        app->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
    }

    void TearDown() override
    {
        app.reset();
        StudioTest::TearDown();
    }

    StudioSliderControl *slider(const SliderCase &c)
    {
        vm->setSelectedTab(c.tab);
        QWidget *page = app->window()->studioView()->tabView();
        if (c.tab == CamStudioTab::camera) {
            auto *camera = qobject_cast<CameraStudioView *>(page);
            return camera ? camera->sliders().at(c.cameraRow) : nullptr;
        }
        auto *teleprompter = qobject_cast<TeleprompterStudioView *>(page);
        if (!teleprompter)
            return nullptr;
        return c.pace ? teleprompter->paceSlider() : teleprompter->fontSlider();
    }

    // The value the slider writes, as the view model holds it.
    double stored(const SliderCase &c) const
    {
        if (c.tab == CamStudioTab::teleprompter)
            return c.pace ? vm->teleprompter().wordsPerMinute : vm->teleprompter().fontSize;
        return vm->camera().*(CameraStudioView::sliderRows().at(c.cameraRow).field);
    }

    std::unique_ptr<ZunoCamApp> app;
};

TEST_F(StudioKeyboardTest, EverySliderMovesAVisibleStepPerKeyAndTenWithPageKeys)
{
    openWindow();
    for (const SliderCase &c : kSliders) {
        SCOPED_TRACE(c.name);
        StudioSliderControl *control = slider(c);
        ASSERT_NE(control, nullptr);
        EXPECT_DOUBLE_EQ(control->step(), c.step);
        QWidget *track = control->slider();
        track->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(track->hasFocus());
        const double top = control->maximum();
        QTest::keyClick(track, Qt::Key_End);
        EXPECT_NEAR(stored(c), top, 1e-9);

        // From the top, eleven presses of Left: eleven steps, each one seen in the value text.
        QStringList texts { control->valueText() };
        for (int press = 0; press < 11; ++press) {
            QTest::keyClick(track, Qt::Key_Left);
            texts.append(control->valueText());
        }
        EXPECT_NEAR(stored(c), top - 11 * c.step, 1e-9);
        texts.removeDuplicates();
        EXPECT_EQ(texts.size(), 12) << texts.join(QLatin1Char(' ')).toStdString();
        QTest::keyClick(track, Qt::Key_Right);
        EXPECT_NEAR(stored(c), top - 10 * c.step, 1e-9);
        QTest::keyClick(track, Qt::Key_Down);
        EXPECT_NEAR(stored(c), top - 11 * c.step, 1e-9);
        QTest::keyClick(track, Qt::Key_Up);
        EXPECT_NEAR(stored(c), top - 10 * c.step, 1e-9);

        // Page Down and Page Up: ten steps.
        QTest::keyClick(track, Qt::Key_PageDown);
        EXPECT_NEAR(stored(c), top - 20 * c.step, 1e-9);
        QTest::keyClick(track, Qt::Key_PageUp);
        EXPECT_NEAR(stored(c), top - 10 * c.step, 1e-9);
        QTest::keyClick(track, Qt::Key_Home);
        EXPECT_NEAR(stored(c), control->minimum(), 1e-9);
        // Held at the end.
        QTest::keyClick(track, Qt::Key_PageDown);
        EXPECT_NEAR(stored(c), control->minimum(), 1e-9);
    }
}

TEST_F(StudioKeyboardTest, FirstTabInTheOpenedWindowShowsTheFocusRing)
{
    openWindow();
    ZunoCamStudioWindow *window = app->window();
    // The window opens with no control looking focused: its focus sink holds the focus.
    ASSERT_TRUE(waitUntil(
        [] {
            QWidget *focused = QApplication::focusWidget();
            return focused && focused->objectName() == QStringLiteral("zunoInitialFocusSink");
        },
        kWait, "the window's focus sink to hold the focus"));
    QWidget *before = QApplication::focusWidget();
    QTest::keyClick(before, Qt::Key_Tab);
    QWidget *reached = QApplication::focusWidget();
    ASSERT_NE(reached, nullptr);
    EXPECT_TRUE(window->isAncestorOf(reached)) << reached->metaObject()->className();
    EXPECT_TRUE(ZunoFocusRing::isVisible(reached)) << reached->metaObject()->className();
    EXPECT_TRUE(DesignProbe::showsFocusRing(reached)) << reached->metaObject()->className();
}

// Tab walks the header in reading order, every control of it: the window controls on the left, the
// version badge and the feedback button, the tabs, the teleprompter button, the window controls on the
// right; then the page. Each shows the focus ring, and Space presses the version badge.
TEST_F(StudioKeyboardTest, TabReachesEveryControlOfTheHeaderInReadingOrder)
{
    openWindow();
    ZunoCamStudioWindow *window = app->window();
    MainCamStudioView *view = window->studioView();
    ZunoUnifiedTitlebarWindow *titlebar = ZunoUnifiedTitlebarWindow::find(window);
    ASSERT_NE(titlebar, nullptr);
    ASSERT_TRUE(waitUntil(
        [] {
            QWidget *focused = QApplication::focusWidget();
            return focused && focused->objectName() == QStringLiteral("zunoInitialFocusSink");
        },
        kWait, "the window's focus sink to hold the focus"));

    QList<QWidget *> expected;
    const auto addControls = [&](ZunoWindowButtonLayout::Side side) {
        if (ZunoWindowControls *controls = titlebar->controls(side)) {
            for (ZunoWindowControlButton *button : controls->buttons())
                expected.append(button);
        }
    };
    addControls(ZunoWindowButtonLayout::Side::left);
    expected.append(view->versionBadge()->badgeButton());
    expected.append(view->versionBadge()->feedbackButton()->button());
    for (ZunoButton *tab : view->tabButtons())
        expected.append(tab);
    expected.append(view->launchButton());
    addControls(ZunoWindowButtonLayout::Side::right);

    QStringList reached;
    QStringList wanted;
    for (QWidget *control : expected)
        wanted.append(
            control->accessibleName().isEmpty() ? control->objectName() : control->accessibleName());
    QWidget *from = QApplication::focusWidget();
    for (qsizetype press = 0; press < expected.size(); ++press) {
        QTest::keyClick(from, Qt::Key_Tab);
        from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        reached.append(from->accessibleName().isEmpty() ? from->objectName() : from->accessibleName());
        EXPECT_TRUE(ZunoFocusRing::isVisible(from)) << reached.last().toStdString();
    }
    EXPECT_EQ(reached, wanted);
    QTest::keyClick(from, Qt::Key_Tab);
    EXPECT_TRUE(view->tabView()->isAncestorOf(QApplication::focusWidget())) << "then the page";

    QAbstractButton *badge = view->versionBadge()->badgeButton();
    badge->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(DesignProbe::showsFocusRing(badge));
    QTest::keyClick(badge, Qt::Key_Space);
    EXPECT_TRUE(view->versionBadge()->isSheetPresented());
    view->versionBadge()->dismissSheet();
}

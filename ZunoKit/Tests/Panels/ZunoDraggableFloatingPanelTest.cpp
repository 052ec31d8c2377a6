/*
 * Drives a draggable floating panel with synthesized mouse and key events. It checks when a
 * press-and-move on its content turns into a window drag, and which controls keep such moves for
 * themselves. The fixture replaces the panel's screen-mouse provider with the pointer field, which
 * the press, dragBy and release helpers keep in global coordinates. The panel then computes drags
 * from the same positions the events carry. Every panel callback appends a line to events, so each
 * test compares the exact sequence of reports.
 */
#include "ZunoDraggableFloatingPanel.h"
#include "PanelProbe.h"
#include "ZunoCustomDragTrackingView.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A plain widget carrying the drag-tracking mix-in; the tests show that presses on it, or on its
// child, never start a panel drag.
class CustomTracker : public QWidget, public ZunoCustomDragTrackingView {
public:
    using QWidget::QWidget;
};

// A panel with draggable content (the probe), a button and the controls that track drags themselves.
class DraggablePanelTest : public ::testing::Test {
protected:
    DraggablePanelTest()
    {
        auto *layout = new QVBoxLayout(&panel);
        probe = new PanelProbe;
        probe->setMinimumSize(200, 80);
        button = new QPushButton(QStringLiteral("Record"));
        field = new QLineEdit;
        slider = new QSlider(Qt::Horizontal);
        scrollBar = new QScrollBar(Qt::Horizontal);
        text = new QPlainTextEdit;
        tracker = new CustomTracker;
        tracker->setMinimumSize(60, 30);
        trackerChild = new QWidget(tracker);
        trackerChild->setGeometry(5, 5, 20, 20);
        for (QWidget *widget :
            std::initializer_list<QWidget *> { probe, button, field, slider, scrollBar, text, tracker })
            layout->addWidget(widget);
        panel.move(300, 200);
        // The panel reads the simulated pointer rather than the real cursor, so its drag offsets
        // match the synthesized events.
        panel.screenMouseLocationProvider = [this] { return pointer; };
        panel.onDragBegan = [this](const QRect &frame) {
            events << QStringLiteral("began %1,%2").arg(frame.x()).arg(frame.y());
        };
        panel.onDragMoved = [this](const QRect &frame) {
            events << QStringLiteral("moved %1,%2").arg(frame.x()).arg(frame.y());
        };
        panel.onDragEnded = [this](const QPoint &origin) {
            events << QStringLiteral("ended %1,%2").arg(origin.x()).arg(origin.y());
        };
        panel.onDragCancelled = [this] { events << QStringLiteral("cancelled"); };
        panel.onEscapePressed = [this] { events << QStringLiteral("escape"); };
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel, zunoTestMs(kWindowWait)));
    }

    QWindow *window() { return panel.windowHandle(); }

    // The pointer goes down on `widget` at `local`; the provider follows it in global coordinates.
    void press(QWidget *widget, QPoint local = QPoint(10, 10))
    {
        // Mapped into the panel, which is the window's top-level widget, so this is also a
        // position in window coordinates.
        const QPoint inWindow = widget->mapTo(&panel, local);
        pointer = panel.mapToGlobal(inWindow);
        // Sent to the window rather than the widget, so Qt delivers it to whatever widget is under
        // that point, as with real input.
        QTest::mousePress(window(), Qt::LeftButton, {}, inWindow);
    }
    // The pointer moves by `offset` from where it is, while the button is held.
    void dragBy(QPoint offset)
    {
        pointer += offset;
        // Mapped back from the panel's current position, so once the panel has moved, the same
        // global point gives a different local point, as with a real pointer.
        QTest::mouseMove(window(), panel.mapFromGlobal(pointer));
    }
    void release() { QTest::mouseRelease(window(), Qt::LeftButton, {}, panel.mapFromGlobal(pointer)); }

    ZunoDraggableFloatingPanel panel;
    PanelProbe *probe = nullptr;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
    QSlider *slider = nullptr;
    QScrollBar *scrollBar = nullptr;
    QPlainTextEdit *text = nullptr;
    CustomTracker *tracker = nullptr;
    QWidget *trackerChild = nullptr;
    QPoint pointer;
    QStringList events;
};

} // namespace

TEST_F(DraggablePanelTest, IsAToolWindowShownWithoutTheFocus)
{
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(DraggablePanelTest, SmallMovesBelongToTheContentAndTheThresholdMovesByTheWholeOffset)
{
    press(probe);
    // sqrt(2² + 3²) ≈ 3.6 px is under the threshold, so the probe receives the move and the panel
    // stays.
    dragBy(QPoint(2, 3)); // 3.6 px
    EXPECT_EQ(panel.pos(), QPoint(300, 200));
    EXPECT_EQ(probe->count(QEvent::MouseMove), 1);
    EXPECT_TRUE(events.isEmpty());

    // The total offset from the press is now (4, 0), exactly 4 px. The panel jumps by the whole
    // offset to (304, 200), and both began and moved report that frame.
    dragBy(QPoint(2, -3)); // 4 px from the press
    EXPECT_EQ(panel.pos(), QPoint(304, 200));
    EXPECT_EQ(events, (QStringList { "began 304,200", "moved 304,200" }));
    // Once the drag has started, moves go to the panel only.
    EXPECT_EQ(probe->count(QEvent::MouseMove), 1); // the content saw no more of it

    // Total offset (4 − 50, 0 + 30) = (−46, 30), giving (254, 230).
    dragBy(QPoint(-50, 30));
    EXPECT_EQ(panel.pos(), QPoint(254, 230));
    EXPECT_EQ(events.last(), "moved 254,230");
    EXPECT_EQ(probe->count(QEvent::MouseMove), 1);

    release();
    EXPECT_EQ(events.last(), "ended 254,230");
    // The content's release arrived far outside every control.
    ASSERT_EQ(probe->count(QEvent::MouseButtonRelease), 1);
    // The probe's release is placed at the panel's synthetic release position, so a control
    // pressed before the drag does not see the release over itself.
    const QPoint released = probe->seen.back().position;
    EXPECT_EQ(probe->mapTo(&panel, released), ZunoDraggableFloatingPanel::kSyntheticReleasePosition);
}

TEST_F(DraggablePanelTest, ReleasingAfterADragClicksNothing)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    press(button);
    // A 12 px move starts a drag, so the button is released without a click, and the panel ends 12
    // px lower.
    dragBy(QPoint(0, 12));
    release();
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(panel.pos(), QPoint(300, 212));
    EXPECT_FALSE(button->isDown());

    // Without a drag the button is clicked as usual.
    press(button);
    // A (1, 1) move is about 1.4 px, below the threshold, so the click goes through and the panel
    // stays at (300, 212).
    dragBy(QPoint(1, 1));
    release();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(panel.pos(), QPoint(300, 212));
}

TEST_F(DraggablePanelTest, ControlsThatTrackDragsNeverMoveThePanel)
{
    const std::vector<std::pair<const char *, QWidget *>> controls = {
        { "line edit", field },
        { "slider", slider },
        { "scroll bar", scrollBar },
        { "text view", text->viewport() },
        { "custom tracker", tracker },
        { "inside a custom tracker", trackerChild },
    };
    // Each control gets a (40, 25) move, about 47 px and well past the threshold; for the text
    // view, the press targets its viewport.
    for (const auto &[name, control] : controls) {
        SCOPED_TRACE(name);
        press(control, QPoint(5, 5));
        dragBy(QPoint(40, 25));
        release();
        EXPECT_EQ(panel.pos(), QPoint(300, 200));
        EXPECT_TRUE(events.isEmpty());
    }
}

TEST_F(DraggablePanelTest, EscapeCancelsAStartedDragBeforeReportingEscape)
{
    // With no drag in progress, Escape only reports escape.
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_EQ(events, (QStringList { "escape" }));
    events.clear();

    press(probe);
    dragBy(QPoint(10, 0));
    QTest::keyClick(&panel, Qt::Key_Escape);
    // The 10 px move started a drag; Escape reports cancelled first, then escape.
    EXPECT_EQ(events, (QStringList { "began 310,200", "moved 310,200", "cancelled", "escape" }));

    // The rest of that gesture no longer moves the panel.
    dragBy(QPoint(10, 0));
    release();
    EXPECT_EQ(panel.pos(), QPoint(310, 200));
    // Still the four reports from before, with no ended after the cancel.
    EXPECT_EQ(events.size(), 4);
}

TEST_F(DraggablePanelTest, HidingDuringADragCancelsIt)
{
    press(probe);
    // 6 px is past the threshold, so a drag is in progress when the panel hides.
    dragBy(QPoint(0, 6));
    panel.hide();
    EXPECT_EQ(events.last(), "cancelled");
    // Hiding when no drag started reports nothing.
    events.clear();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, zunoTestMs(kWindowWait)));
    panel.hide();
    EXPECT_TRUE(events.isEmpty());
}

/*
 * These tests cover the modal sheet host and the segmented control. The Window helper shows an
 * active top-level widget whose one button holds focus. ZunoSheetHost::present is called with a
 * widget of that window, the content and a minimum card size. The tests check that the sheet
 * covers and follows the window and keeps Tab inside its content. They also check that it blocks
 * clicks to widgets beneath, clamps and centres its card, and stacks with Escape closing only the
 * top sheet, with focus returning to the widget each sheet was presented from. The last test
 * drives the segmented control by mouse and arrow keys in both layout directions.
 */
#include "ZunoSheetHost.h"
#include "ZunoTestTime.h"

#include "ZunoSegmentedControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Content with two fields to move between.
QWidget *twoFields(QLineEdit **first = nullptr, QLineEdit **second = nullptr)
{
    // Each out-parameter is filled only when non-null, so callers ask just for the fields they
    // need.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *a = new QLineEdit;
    auto *b = new QLineEdit;
    layout->addWidget(a);
    layout->addWidget(b);
    if (first)
        *first = a;
    if (second)
        *second = b;
    return content;
}

// A top-level window with one button at 10,10 sized 120x40 that sits under any sheet.
struct Window {
    Window(QSize size = QSize(1000, 700))
    {
        window.resize(size);
        outside = new QPushButton(QStringLiteral("Beneath"), &window);
        outside->setGeometry(10, 10, 120, 40);
        window.show();
        window.activateWindow();
        // Focus and Tab checks need an active window, so the result is kept and the tests that
        // depend on focus ASSERT it.
        active = QTest::qWaitForWindowActive(&window, zunoTestMs(20000));
        // Focus starts outside, so a test can see it move into the sheet and come back on dismiss.
        outside->setFocus();
    }
    bool active = false;
    QWidget window;
    QPushButton *outside;
};

} // namespace

TEST(ZunoSheetHost, CoversTheWindowTakesClicksAndKeepsTabInside)
{
    Window ui;
    ASSERT_TRUE(ui.active);
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
    // The first argument is the widget the sheet is presented from: its window is covered and
    // focus later returns to it.
    ZunoSheetHost *sheet = ZunoSheetHost::present(ui.outside, twoFields(&first, &second), QSize(400, 300));
    EXPECT_EQ(sheet->geometry(), ui.window.rect());
    // Presenting moves focus to the content's first field.
    EXPECT_EQ(QApplication::focusWidget(), first);

    // Tab from the first field reaches the second, and Tab from the second wraps to the first
    // instead of leaving to the button beneath.
    for (QWidget *expected : { static_cast<QWidget *>(second), static_cast<QWidget *>(first) }) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    // Backtab from the first field wraps backward to the second.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), second);

    // The button beneath the backdrop (outside the card) does not react.
    QSignalSpy clicked(ui.outside, &QPushButton::clicked);
    // The 400x300 card is centred in 1000x700 (x 300..699), so the button at x 10..129 lies under
    // the backdrop; clicks sent to either the window or the sheet at that point must not reach it.
    QTest::mouseClick(&ui.window, Qt::LeftButton, {}, ui.outside->geometry().center());
    QTest::mouseClick(sheet, Qt::LeftButton, {}, ui.outside->geometry().center());
    EXPECT_EQ(clicked.count(), 0);

    // After the resize the sheet re-fills the window, and the card's centre follows the new rect's
    // centre.
    ui.window.resize(1100, 800);
    EXPECT_EQ(sheet->geometry(), ui.window.rect()) << "follows the window";
    EXPECT_EQ(sheet->cardGeometry().center(), QRect(0, 0, 1100, 800).center());

    sheet->dismiss();
    // Dismissing hands focus back to the widget passed to present.
    EXPECT_EQ(QApplication::focusWidget(), ui.outside) << "focus returns";
}

TEST(ZunoSheetHost, CardIsAtLeastTheMinimumAndAtMostTheWindowLessItsMargin)
{
    // The card is the minimum when the window has room. When the window is too small, the card is
    // the window less 48 in each dimension: 700x500 gives 652x452 even though the minimum is
    // 720x560.
    const struct {
        QSize window;
        QSize minimum;
        QSize card;
    } cases[] = {
        { { 1100, 800 }, { 720, 560 }, { 720, 560 } },
        { { 700, 500 }, { 720, 560 }, { 652, 452 } },
    };
    for (const auto &c : cases) {
        // No activation check here, since only geometry is asserted.
        Window ui(c.window);
        ZunoSheetHost *sheet = ZunoSheetHost::present(ui.outside, new QWidget, c.minimum);
        EXPECT_EQ(sheet->cardGeometry().size(), c.card);
        EXPECT_EQ(sheet->cardGeometry().center(), QRect(QPoint(0, 0), c.window).center());
    }
}

TEST(ZunoSheetHost, ASecondSheetStacksAndEscapeClosesOnlyTheTopOne)
{
    Window ui;
    ASSERT_TRUE(ui.active);
    QLineEdit *bottomField = nullptr;
    // The bottom sheet comes from the outside button; the top sheet is presented from a field
    // inside the bottom one, so dismissing the top returns focus there.
    ZunoSheetHost *bottom = ZunoSheetHost::present(ui.outside, twoFields(&bottomField), QSize(500, 400));
    QLineEdit *topField = nullptr;
    ZunoSheetHost *top = ZunoSheetHost::present(bottomField, twoFields(&topField), QSize(300, 200));
    // sheets lists the window's sheets from bottom to top in the order they were presented.
    EXPECT_EQ(ZunoSheetHost::sheets(&ui.window), QList<ZunoSheetHost *>({ bottom, top }));
    EXPECT_EQ(QApplication::focusWidget(), topField);

    QSignalSpy topDismissed(top, &ZunoSheetHost::dismissed);
    // Escape in the top sheet dismisses only that sheet, emitting dismissed once.
    QTest::keyClick(topField, Qt::Key_Escape);
    EXPECT_EQ(topDismissed.count(), 1);
    EXPECT_EQ(ZunoSheetHost::sheets(&ui.window), QList<ZunoSheetHost *>({ bottom }));
    EXPECT_EQ(QApplication::focusWidget(), bottomField);

    // With Escape dismissal turned off, the key is left to the content and the sheet does not
    // start dismissing.
    bottom->setDismissesOnEscape(false);
    QTest::keyClick(bottomField, Qt::Key_Escape);
    EXPECT_FALSE(bottom->isDismissing()) << "a sheet can keep Escape for its content";
}

TEST(ZunoSegmentedControl, ClicksAndArrowKeysChooseASegment)
{
    ZunoSegmentedControl control({ QStringLiteral("All"), QStringLiteral("INFO+"), QStringLiteral("WARN+") });
    // A fixed 230-pixel width lays the three segments side by side, so segmentRect gives distinct
    // hit points.
    control.resize(230, control.sizeHint().height());
    control.show();
    QSignalSpy activated(&control, &ZunoSegmentedControl::activated);
    EXPECT_EQ(control.currentIndex(), 0);

    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center().toPoint());
    EXPECT_EQ(control.currentIndex(), 2);
    // Right on the last segment neither wraps nor emits; the count below is 2, from the click and
    // the Left key only.
    QTest::keyClick(&control, Qt::Key_Right);
    EXPECT_EQ(control.currentIndex(), 2) << "stops at the end";
    QTest::keyClick(&control, Qt::Key_Left);
    EXPECT_EQ(control.currentIndex(), 1);
    EXPECT_EQ(activated.count(), 2);

    // A change made by the program moves the index but does not emit activated.
    control.setCurrentIndex(0);
    EXPECT_EQ(activated.count(), 2) << "a change by the program is no user choice";

    // Right to left, segment 0 is drawn rightmost, so Left moves from index 0 forward to 1.
    control.setLayoutDirection(Qt::RightToLeft);
    EXPECT_GT(control.segmentRect(0).left(), control.segmentRect(2).left());
    QTest::keyClick(&control, Qt::Key_Left);
    EXPECT_EQ(control.currentIndex(), 1) << "left moves forward right to left";
}

// The focus ring shows for keyboard focus only, and in the accent colour, on every painted control;
// Return and Enter press a focused button.
#include "ZunoFocusRing.h"
#include "DesignProbe.h"
#include "ZunoButton.h"
#include "ZunoGlassButtonStyle.h"
#include "ZunoGlassInputField.h"
#include "ZunoGlassTokens.h"
#include "ZunoLanguageMenuButton.h"
#include "ZunoPrimaryButtonStyle.h"
#include "ZunoSegmentedControl.h"
#include "ZunoSymbolButton.h"
#include "ZunoTestTime.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A minimal control that opts into the ring: tracked by ZunoFocusRing and painted black, with the
// ring drawn over the fill only while ZunoFocusRing reports it visible.
class RingedControl final : public QWidget {
public:
    explicit RingedControl(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // StrongFocus accepts both Tab and click focus, which the tests compare.
        setFocusPolicy(Qt::StrongFocus);
        // A fixed size keeps the probe in showsAccentEdge on the same top-middle pixel in every
        // grab.
        setFixedSize(60, 30);
        ZunoFocusRing::track(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The black fill makes the accent stand out: with no ring, the probed pixel stays black.
        painter.fillRect(rect(), Qt::black);
        ZunoFocusRing::paintIfVisible(painter, this, QRectF(rect()), 8);
    }
};

// Grabs the widget and reads the pixel at the middle of row 1. A ring is taken as present when red
// and blue are each within 40 of the accent; green is not compared.
bool showsAccentEdge(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    const QColor edge = image.pixelColor(image.width() / 2, 1);
    const QColor accent = ZunoGlassTokens::accentViolet();
    return std::abs(edge.red() - accent.red()) < 40 && std::abs(edge.blue() - accent.blue()) < 40;
}

} // namespace

TEST(ZunoFocusRing, ShowsForTabFocusAndNotForAClick)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *first = new RingedControl;
    auto *second = new RingedControl;
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, zunoTestMs(5000)));

    // Focus given by a click shows no ring.
    second->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_FALSE(ZunoFocusRing::isVisible(second));
    EXPECT_FALSE(showsAccentEdge(second));

    // Tab and Shift+Tab bring it, on the control that has the focus only.
    QTest::keyClick(&window, Qt::Key_Tab);
    // With two focusable controls, Tab from the second wraps round to the first.
    ASSERT_TRUE(first->hasFocus());
    EXPECT_TRUE(ZunoFocusRing::isVisible(first));
    EXPECT_TRUE(showsAccentEdge(first));
    EXPECT_FALSE(showsAccentEdge(second));
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(ZunoFocusRing::isVisible(second));
    EXPECT_FALSE(ZunoFocusRing::isVisible(first));

    // A click on the focused control hides its ring; a click elsewhere moves the focus without one.
    QTest::mouseClick(second, Qt::LeftButton);
    // A click on the control that already has the focus keeps the focus but clears the ring.
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(ZunoFocusRing::isVisible(second));
    // Moving the focus by a click gives the new control no ring.
    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_FALSE(ZunoFocusRing::isVisible(first));
    EXPECT_FALSE(showsAccentEdge(first));
}

TEST(ZunoFocusRing, EveryPaintedControlDrawsItWhenTabBringsTheFocus)
{
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
    };
    // Each case makes a different painted control. Only the combo box is tracked and given an
    // overlay here by the test; the others are expected to set up the ring themselves.
    const Case cases[] = {
        { "primary button",
            [] {
                return new ZunoButton(QStringLiteral("Start"), std::make_shared<ZunoPrimaryButtonStyle>());
            } },
        { "glass button",
            [] {
                return new ZunoButton(QStringLiteral("Copy"), std::make_shared<ZunoGlassButtonStyle>(true));
            } },
        { "symbol button",
            [] {
                return new ZunoSymbolButton(
                    QStringLiteral("xmark.circle.fill"), 18, ZunoGlassTokens::textSecondary());
            } },
        { "segmented control",
            [] {
                return new ZunoSegmentedControl({ QStringLiteral("One"), QStringLiteral("Two") });
            } },
        { "language menu", [] { return new ZunoLanguageMenuButton(ZunoLanguage::tr, {}); } },
        { "glass input field",
            [] { return zunoGlassInputField(new QLineEdit(QStringLiteral("Text")), 8, 10, 7); } },
        { "combo box under an overlay",
            [] {
                auto *combo = new QComboBox;
                combo->addItem(QStringLiteral("English"));
                // Tracked before the overlay is added, in the same order as elsewhere in the test.
                ZunoFocusRing::track(combo);
                ZunoFocusRing::addOverlay(combo, 6);
                return combo;
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        // Placed first in the layout, so Tab from it moves the focus to the control under test.
        auto *before = new RingedControl;
        QWidget *control = c.make();
        layout->addWidget(before);
        layout->addWidget(control);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, zunoTestMs(5000)));
        before->setFocus(Qt::MouseFocusReason);
        // The control has no focus yet, so no ring may show on it.
        EXPECT_FALSE(DesignProbe::showsFocusRing(control));

        // The Tab key is sent to the focused control, which moves the focus along the chain to the
        // control under test.
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_TRUE(ZunoFocusRing::isVisible(control));
        EXPECT_TRUE(DesignProbe::showsFocusRing(control));

        // Focus by a click shows none.
        before->setFocus(Qt::MouseFocusReason);
        // Focus is moved to before first, so this mouse-reason call is a real change of focus back
        // to the control.
        control->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(DesignProbe::showsFocusRing(control));
    }
}

TEST(ZunoFocusRing, ReturnAndEnterPressAFocusedButtonLikeSpace)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    // An idle glass button, plus a tracked line edit, used to show that Return still belongs to a
    // focused field.
    auto *button = new ZunoButton(QStringLiteral("Go"), std::make_shared<ZunoGlassButtonStyle>(false));
    auto *field = new QLineEdit;
    // Tracked like the button, so a field with the ring must still keep its own Return.
    ZunoFocusRing::track(field);
    layout->addWidget(button);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, zunoTestMs(5000)));
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    // Space, Return and keypad Enter give one click each, three in all.
    EXPECT_EQ(clicks.count(), 3);
    // With a modifier, or disabled, Return does nothing; a field keeps its own Return.
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    button->setEnabled(false);
    QTest::keyClick(button, Qt::Key_Return);
    // Ctrl+Return and Return on the disabled button add no click, so the count stays at three.
    EXPECT_EQ(clicks.count(), 3);
    QSignalSpy returned(field, &QLineEdit::returnPressed);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    // The focused field gets Return as its own returnPressed, once.
    EXPECT_EQ(returned.count(), 1);
}

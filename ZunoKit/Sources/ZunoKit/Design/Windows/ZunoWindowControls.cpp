/*
 * Builds and draws the title-bar controls of a frameless window. ZunoWindowControls makes one
 * ZunoWindowControlButton for each entry of the list it is given, in that order, and wires each
 * click to close, minimise or toggle maximise on the top-level window that holds the group. Each
 * button paints its round background and glyph from its kind, hover, press, and the window's
 * active and maximised state, and repaints on the events that change these. A right-side group's x
 * depends on the window's width, so place() has to be called again after a resize or a change of
 * title-bar height. Names and tooltips follow language-change notifications and are applied on the
 * main thread.
 */
#include "ZunoWindowControls.h"

#include "ZunoFocusRing.h"
#include "ZunoGlassTokens.h"
#include "ZunoMainThread.h"
#include "ZunoNotificationCenter.h"
#include "ZunoText.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

using Button = ZunoWindowButtonLayout::Button;
using Side = ZunoWindowButtonLayout::Side;

// The glyphs of the desktop's symbolic icons: an 8-pixel figure drawn with 1.5-pixel round strokes
// in the middle of the 24-pixel button.
constexpr qreal kGlyphHalf = 4;
constexpr qreal kStroke = 1.5;

// Draws around the centre c with the pen the caller has set. With h = 4 the figure spans c ± 4, so
// close is the two diagonals of an 8 × 8 square.
void drawGlyph(QPainter &painter, Button kind, bool maximized, const QPointF &c)
{
    const qreal h = kGlyphHalf;
    switch (kind) {
    case Button::close:
        painter.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
        painter.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
        break;
    case Button::minimize:
        // A bar near the bottom of the figure, where the window goes.
        painter.drawLine(c + QPointF(-h, h - 0.5), c + QPointF(h, h - 0.5));
        break;
    case Button::maximize:
        if (!maximized) {
            // When not maximised, one 8 × 8 rounded square outlines the whole figure.
            painter.drawRoundedRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h), 1.5, 1.5);
        } else {
            // Restore: a smaller window in front of the one behind it.
            painter.drawRoundedRect(QRectF(c.x() - h, c.y() - h + 2.5, 2 * h - 2.5, 2 * h - 2.5), 1.2, 1.2);
            // Only the uncovered part of the back window is drawn, as an open path offset 2.5 to
            // the right and up. Relative to c it runs from (-1.5, -3) up to (-1.5, -4), across to
            // (4, -4), down to (4, 1.5) and back to (3, 1.5).
            QPainterPath behind;
            behind.moveTo(c + QPointF(-h + 2.5, -h + 1));
            behind.lineTo(c + QPointF(-h + 2.5, -h));
            behind.lineTo(c + QPointF(h, -h));
            behind.lineTo(c + QPointF(h, h - 2.5));
            behind.lineTo(c + QPointF(h - 1, h - 2.5));
            painter.drawPath(behind);
        }
        break;
    }
}

} // namespace

ZunoWindowControlButton::ZunoWindowControlButton(Button kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    // Reached by Tab after the header's own controls (ZunoUnifiedTitlebarWindow orders them).
    setFocusPolicy(Qt::TabFocus);
    // The fixed size matches the group's layout arithmetic of kDiameter plus kSpacing per button.
    setFixedSize(kDiameter, kDiameter);
    ZunoFocusRing::track(this);
    // WA_Hover makes Qt send the HoverEnter and HoverLeave events that event() turns into
    // repaints.
    setAttribute(Qt::WA_Hover);
    // The name is set in the language current at construction; later changes arrive through the
    // group's observer.
    setLanguage(ZunoLanguages::current());
}

// zunoText picks between the English and Turkish text for the language. The empty string after the
// switch is reached only for a value outside the three kinds.
QString ZunoWindowControlButton::title(Button kind, ZunoLanguage language)
{
    switch (kind) {
    case Button::close:
        return zunoText(QStringLiteral("Close"), QStringLiteral("Kapat"), language);
    case Button::minimize:
        return zunoText(QStringLiteral("Minimize"), QStringLiteral("Simge Durumuna Küçült"), language);
    case Button::maximize:
        return zunoText(QStringLiteral("Maximize"), QStringLiteral("Büyüt"), language);
    }
    return {};
}

void ZunoWindowControlButton::setLanguage(ZunoLanguage language)
{
    // The tooltip is copied from the accessible name, so both always read the same.
    setAccessibleName(title(m_kind, language));
    setToolTip(accessibleName());
}

void ZunoWindowControlButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole 24 × 24 rect is the circle, so the ellipse touches all four edges.
    const QRectF circle = QRectF(rect());
    QColor background = ZunoGlassTokens::surface2();
    // Pressed takes precedence over hovered, and hovered over rest.
    if (isDown())
        background = ZunoGlassTokens::borderStrong();
    else if (underMouse())
        background = ZunoGlassTokens::surface3();
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawEllipse(circle);

    // An inactive window's controls step back, as the desktop's do.
    const bool active = window()->isActiveWindow() || underMouse();
    // A control under the pointer uses the primary colour even when its window is inactive.
    QPen pen(active ? ZunoGlassTokens::textPrimary() : ZunoGlassTokens::textMuted(), kStroke, Qt::SolidLine,
        Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The maximised state is read on every paint, so the maximise button shows the restore glyph
    // while the window is maximised.
    drawGlyph(painter, m_kind, window()->isMaximized(), circle.center());
    if (ZunoFocusRing::isVisible(this)) {
        // The ellipse is inset by half the ring's line width so the stroke stays inside the
        // widget's rect rather than being clipped at its edge.
        const qreal inset = ZunoFocusRing::kLineWidth / 2;
        QPainterPath ring;
        ring.addEllipse(circle.adjusted(inset, inset, -inset, -inset));
        ZunoFocusRing::paint(painter, ring);
    }
}

bool ZunoWindowControlButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        // These events change what paintEvent draws, so each one schedules a repaint. The event
        // still goes on to QAbstractButton.
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

ZunoWindowControls::ZunoWindowControls(const std::vector<Button> &buttons, Side side, QWidget *window)
    : QWidget(window)
    , m_side(side)
{
    setObjectName(side == Side::left ? QStringLiteral("zunoWindowControlsLeft")
                                     : QStringLiteral("zunoWindowControlsRight"));
    // The group takes no focus itself; Tab reaches its buttons instead.
    setFocusPolicy(Qt::NoFocus);
    // Buttons are placed by running x: three buttons sit at 0, 30 and 60.
    int x = 0;
    for (Button kind : buttons) {
        auto *button = new ZunoWindowControlButton(kind, this);
        button->move(x, 0);
        x += ZunoWindowControlButton::kDiameter + kSpacing;
        m_buttons.push_back(button);
        switch (kind) {
        case Button::close:
            // Each action acts on this->window(), the top-level window holding the group.
            connect(button, &QAbstractButton::clicked, this, [this] { this->window()->close(); });
            break;
        case Button::minimize:
            connect(button, &QAbstractButton::clicked, this, [this] { this->window()->showMinimized(); });
            break;
        case Button::maximize:
            connect(button, &QAbstractButton::clicked, this, [this] {
                QWidget *w = this->window();
                if (w->isMaximized())
                    w->showNormal();
                else
                    w->showMaximized();
            });
            break;
        }
    }
    // The trailing spacing is dropped: three buttons give 90 - 6 = 84, and an empty list gives 0
    // rather than -6.
    setFixedSize(std::max(x - kSpacing, 0), ZunoWindowControlButton::kDiameter);

    // The change may be posted from any thread; the names change on the main thread.
    ZunoNotificationCenter::shared().addObserver(QLatin1String(ZunoLanguages::kLanguageDidChangeNotification),
        this, [this](const QString &, const QVariant &payload) {
            // A payload that is not a language is ignored.
            if (!payload.canConvert<ZunoLanguage>())
                return;
            const auto language = payload.value<ZunoLanguage>();
            ZunoMainThread::post(this, [this, language] {
                for (ZunoWindowControlButton *b : m_buttons)
                    b->setLanguage(language);
            });
        });
}

// Searches in layout order and returns the first match.
ZunoWindowControlButton *ZunoWindowControls::button(Button kind) const
{
    for (ZunoWindowControlButton *b : m_buttons) {
        if (b->kind() == kind)
            return b;
    }
    return nullptr;
}

void ZunoWindowControls::place(qreal titlebarHeight)
{
    QWidget *w = parentWidget();
    if (!w)
        return;
    // Centres the group vertically in the title-bar area: a height of 28 gives lround(14 - 12) =
    // 2.
    const int top = static_cast<int>(std::lround(titlebarHeight / 2 - height() / 2.0));
    // The right group is placed from the parent's current width, so it must be placed again after
    // the window is resized.
    const int left = m_side == Side::left ? kEdgeMargin : w->width() - kEdgeMargin - width();
    move(left, top);
    // Raised above its sibling widgets so window content does not paint over the controls.
    raise();
}

/*
 * Draws a rounded, translucent notice card: a success or warning symbol in the leading column, the
 * wrapped message, and a close button in the trailing column that emits dismissed. The height
 * follows the width. heightForWidth, sizeHint, lineCount and paintEvent all lay the message out
 * through layOut at textWidth, so the measured lines and the drawn lines agree. setMessage asks
 * for a new layout, and resizeEvent places the close button level with the first line.
 */
#include "ZunoNoticeBanner.h"

#include "ZunoContinuousShape.h"
#include "ZunoFonts.h"
#include "ZunoGlassTokens.h"
#include "ZunoSymbolButton.h"
#include "ZunoSymbolRegistry.h"
#include "ZunoText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

QFont messageFont()
{
    return ZunoFonts::style(ZunoTextStyle::callout, QFont::Medium);
}

qreal symbolSide()
{
    return ZunoSymbolRegistry::sideForFont(ZunoFonts::style(ZunoTextStyle::body));
}

} // namespace

ZunoNoticeBanner::ZunoNoticeBanner(
    const QString &message, bool isError, ZunoLanguage language, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_isError(isError)
    , m_close(ZunoSymbolButton::closeButton(language, [this] { emit dismissed(); }))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets layouts ask heightForWidth, so wrapped lines get room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_close->setParent(this);
    m_close->show();
}

void ZunoNoticeBanner::setMessage(const QString &message)
{
    // An unchanged message skips the new layout and the repaint.
    if (message == m_message)
        return;
    m_message = message;
    updateGeometry();
    update();
}

void ZunoNoticeBanner::setLanguage(ZunoLanguage language)
{
    // Only the close button's accessible name depends on the language; the message is shown as
    // given.
    m_close->setAccessibleName(zunoText(QStringLiteral("Close"), QStringLiteral("Kapat"), language));
}

QString ZunoNoticeBanner::symbolName() const
{
    return m_isError ? QStringLiteral("exclamationmark.triangle.fill")
                     : QStringLiteral("checkmark.circle.fill");
}

qreal ZunoNoticeBanner::sideColumn() const
{
    // Both side columns take the wider of the symbol and the close button, so the text sits
    // between two equal columns.
    return std::max<qreal>(symbolSide(), m_close->sizeHint().width());
}

// The floor of 1 keeps the line width positive for QTextLayout even in a very narrow banner.
qreal ZunoNoticeBanner::textWidth(int width) const
{
    // Symbol and close button each take a column beside the text.
    return std::max<qreal>(1, width - 2 * kHorizontalPadding - 2 * (sideColumn() + kSpacing));
}

// Breaks lines at words, or inside a word longer than the line, stacking them down from y 0, and
// returns their total height.
qreal ZunoNoticeBanner::layOut(QTextLayout &layout, qreal width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    option.setAlignment(Qt::AlignLeading);
    layout.setFont(messageFont());
    layout.setText(m_message);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int ZunoNoticeBanner::lineCount() const
{
    QTextLayout layout;
    // Laid out against the current width, so the count changes as the banner is resized.
    layOut(layout, textWidth(width()));
    return layout.lineCount();
}

int ZunoNoticeBanner::heightForWidth(int width) const
{
    QTextLayout layout;
    const qreal text = layOut(layout, textWidth(width));
    // The first line is centred on the symbol's column; the others follow it.
    const qreal lineHeight = QFontMetricsF(messageFont()).height();
    // When the symbol column is taller than a text line, the text starts lower by half the
    // difference so that the first line's centre meets the symbol's. The card is always at least
    // as tall as the column.
    const qreal top = std::max<qreal>(0, (sideColumn() - lineHeight) / 2);
    return static_cast<int>(std::ceil(std::max(top + text, sideColumn()) + 2 * kVerticalPadding));
}

QSize ZunoNoticeBanner::sizeHint() const
{
    // The natural width is the message on one line plus both columns, capped at
    // kPreferredMaximumWidth, past which the message wraps.
    const qreal oneLine = QFontMetricsF(messageFont()).horizontalAdvance(m_message);
    const int width = std::min(kPreferredMaximumWidth,
        static_cast<int>(std::ceil(oneLine + 2 * kHorizontalPadding + 2 * (sideColumn() + kSpacing))));
    return { width, heightForWidth(width) };
}

QSize ZunoNoticeBanner::minimumSizeHint() const
{
    // Leaves room for both columns plus 80 pixels of text.
    const int width
        = static_cast<int>(std::ceil(2 * kHorizontalPadding + 2 * (sideColumn() + kSpacing))) + 80;
    return { width, heightForWidth(width) };
}

void ZunoNoticeBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The close button sits in the trailing column, level with the first line.
    const QSize side = m_close->sizeHint();
    const qreal lineHeight = QFontMetricsF(messageFont()).height();
    // This is the same centre as firstLineCentre in paintEvent, so the button, the symbol and the
    // first line share one level.
    const qreal centre = kVerticalPadding + std::max(lineHeight, sideColumn()) / 2;
    // In right-to-left layouts the trailing column is on the left.
    const int x = layoutDirection() == Qt::RightToLeft
        ? static_cast<int>(kHorizontalPadding)
        : static_cast<int>(std::round(width() - kHorizontalPadding - side.width()));
    m_close->setGeometry(QRect(QPoint(x, static_cast<int>(std::round(centre - side.height() / 2.0))), side));
}

void ZunoNoticeBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRectF card = QRectF(rect());
    QColor fill(Qt::black);
    fill.setAlphaF(static_cast<float>(kFillOpacity));
    painter.fillPath(ZunoContinuousShape::roundedRect(card, kCornerRadius), fill);
    ZunoContinuousShape::strokeBorder(painter, card, kCornerRadius, ZunoGlassTokens::borderSubtle());

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal column = sideColumn();
    const qreal lineHeight = QFontMetricsF(messageFont()).height();
    const qreal firstLineCentre = kVerticalPadding + std::max(lineHeight, column) / 2;
    const qreal side = symbolSide();
    const qreal symbolX = rtl ? width() - kHorizontalPadding - side : kHorizontalPadding;
    ZunoSymbolRegistry::paint(painter, QRectF(symbolX, firstLineCentre - side / 2, side, side), symbolName(),
        m_isError ? ZunoGlassTokens::warning() : ZunoGlassTokens::success());

    QTextLayout layout;
    const qreal text = textWidth(width());
    layOut(layout, text);
    // textX is the same in both directions because the side columns are equal; the layout's text
    // direction and leading alignment place the lines within the width.
    const qreal textX = kHorizontalPadding + column + kSpacing;
    const qreal textY = firstLineCentre - lineHeight / 2;
    painter.setPen(Qt::white);
    layout.draw(&painter, QPointF(textX, textY));
}

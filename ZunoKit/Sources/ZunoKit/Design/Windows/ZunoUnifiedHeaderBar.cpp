/*
 * Lays out a header strip that also drags the window, keeping its content clear of the window
 * controls. It finds the window's `ZunoUnifiedTitlebarWindow`, follows its `metricsChanged`, and
 * turns the leading and trailing clearances into contents margins. Without a titlebar object it
 * uses default metrics.
 */
#include "ZunoUnifiedHeaderBar.h"

#include "ZunoUnifiedTitlebarWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

ZunoUnifiedHeaderBar::ZunoUnifiedHeaderBar(qreal minHeight, qreal trailingPadding, qreal verticalPadding,
    const QColor &backgroundColor, QWidget *parent)
    : ZunoWindowDragArea(parent)
    , m_minHeight(minHeight)
    , m_trailingPadding(trailingPadding)
    , m_verticalPadding(verticalPadding)
    , m_backgroundColor(backgroundColor)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The minimum height is rounded up, so 52.5 becomes 53 and the bar never drops below the
    // requested height.
    setMinimumHeight(static_cast<int>(std::ceil(minHeight)));
    // At construction both the found titlebar and `m_titlebar` may be null, in which case `attach`
    // returns early; this call then gives the margins their only values.
    apply(m_metrics);
    attach();
}

bool ZunoUnifiedHeaderBar::event(QEvent *event)
{
    // Reparenting or showing can put the bar in a different window, so the titlebar object is
    // looked up again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attach();
    // Shown, the header holds all its controls: the window controls join the Tab order around them.
    if (event->type() == QEvent::Show && m_titlebar)
        m_titlebar->orderFocusAround(this);
    return ZunoWindowDragArea::event(event);
}

void ZunoUnifiedHeaderBar::attach()
{
    ZunoUnifiedTitlebarWindow *titlebar = ZunoUnifiedTitlebarWindow::find(window());
    // Finding the same titlebar again changes nothing and avoids connecting `metricsChanged`
    // twice.
    if (titlebar == m_titlebar)
        return;
    if (m_titlebar)
        disconnect(m_titlebar, nullptr, this, nullptr);
    m_titlebar = titlebar;
    if (titlebar) {
        connect(titlebar, &ZunoUnifiedTitlebarWindow::metricsChanged, this, &ZunoUnifiedHeaderBar::apply);
        apply(titlebar->metrics());
    } else {
        apply(ZunoUnifiedTitlebarMetrics {});
    }
}

void ZunoUnifiedHeaderBar::apply(const ZunoUnifiedTitlebarMetrics &metrics)
{
    m_metrics = metrics;
    const int vertical = static_cast<int>(std::lround(m_verticalPadding));
    // The trailing margin is the larger of the padding and the clearance, rounded up: with padding
    // 12 and clearance 80.4 it becomes 81.
    const int right = static_cast<int>(std::ceil(std::max(m_trailingPadding, metrics.trailingClearance)));
    setContentsMargins(static_cast<int>(std::ceil(metrics.leadingClearance)), vertical, right, vertical);
}

void ZunoUnifiedHeaderBar::paintEvent(QPaintEvent *)
{
    // A fully transparent colour skips painting entirely.
    if (m_backgroundColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
}

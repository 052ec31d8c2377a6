/*
 * Keeps a window's keyboard focus on a hidden child until Tab is pressed. install adds at most one
 * sink to each content widget. event sends Tab to the content's first tab-reachable control and
 * Shift+Tab to its last, both found by walking the focus chain.
 */
#include "ZunoInitialFocusSink.h"

#include <QKeyEvent>

ZunoInitialFocusSink::ZunoInitialFocusSink(QWidget *content)
    : QWidget(content)
{
    setObjectName(QStringLiteral("zunoInitialFocusSink"));
    // Focus only when given; never by Tab or click.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // With zero size and mouse transparency the sink can be shown, yet it draws nothing and takes
    // no clicks.
    setGeometry(0, 0, 0, 0);
}

ZunoInitialFocusSink *ZunoInitialFocusSink::install(QWidget *content)
{
    if (!content)
        return nullptr;
    // Only direct children are searched, so a sink that belongs to nested content is never reused
    // here.
    if (auto *sink = content->findChild<ZunoInitialFocusSink *>(QString(), Qt::FindDirectChildrenOnly))
        return sink;
    auto *sink = new ZunoInitialFocusSink(content);
    sink->show();
    return sink;
}

namespace {

bool takesTab(const QWidget *widget)
{
    // A control counts only if it is visible, enabled, has no focus proxy and accepts Tab focus.
    return widget->isVisible() && widget->isEnabled() && !widget->focusProxy()
        && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The first (or last) control of `content` in its Tab order.
QWidget *edgeControl(QWidget *content, bool first)
{
    QWidget *found = nullptr;
    // Walks the chain once around from content, keeping only descendants; for the last control,
    // found keeps being overwritten until the walk returns to content.
    for (QWidget *widget = content->nextInFocusChain(); widget && widget != content;
         widget = widget->nextInFocusChain()) {
        if (!content->isAncestorOf(widget) || !takesTab(widget))
            continue;
        if (first)
            return widget;
        found = widget;
    }
    return found;
}

} // namespace

bool ZunoInitialFocusSink::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Backtab, or Tab held with Shift, moves backward.
        const bool backward = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
        QWidget *content = parentWidget();
        // Ctrl and Alt combinations are left to the default handling.
        if (tab && content && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Straight to the control, as the keyboard's focus, so the first press shows the ring.
            if (QWidget *control = edgeControl(content, !backward)) {
                control->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                return true;
            }
        }
    }
    // Other events, and a Tab with no control to take it, go the default way.
    return QWidget::event(event);
}

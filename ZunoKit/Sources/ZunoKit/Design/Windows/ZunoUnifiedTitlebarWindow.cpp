/*
 * Turns a widget window into a frameless window with its own window controls and publishes header
 * metrics. This object is a child of the window and is found through `find`. It builds left and
 * right `ZunoWindowControls` groups from a button layout, places them at the header height for its
 * mode, measures where they landed, and emits `metricsChanged` when the measurement changes.
 * Filters on the window keep placement current, and a filter on the native handle adds edge
 * resizing and cursors. Once per opening it moves a stray initial focus onto a focus sink.
 */
#include "ZunoUnifiedTitlebarWindow.h"

#include "ZunoDesktopWindowPreferences.h"
#include "ZunoInitialFocusSink.h"
#include "ZunoWindowControls.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Widgets that take text: they keep the focus they have when the window opens.
bool isTextInput(QWidget *widget)
{
    return qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget)
        || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget);
}

} // namespace

ZunoUnifiedTitlebarWindow::ZunoUnifiedTitlebarWindow(
    QWidget *window, ZunoUnifiedTitlebarMode mode, qreal fullscreenLeading, qreal trafficLightGap)
    : QObject(window)
    , m_window(window)
    , m_mode(mode)
    , m_fullscreenLeading(fullscreenLeading)
    , m_gap(trafficLightGap)
{
    setObjectName(QStringLiteral("zunoUnifiedTitlebarWindow"));
    // The controls must exist before `configure`, because `configure` places them and measures
    // them.
    createControls(ZunoDesktopWindowPreferences::buttonLayout());
    configure(mode);
    window->installEventFilter(this);
    watchWindowHandle();
    reportCurrentMetrics();
    // A second report, run after the event loop turns, picks up positions settled by layout; the
    // initial-focus check waits for the same reason.
    QTimer::singleShot(0, this, [this] {
        reportCurrentMetrics();
        clearSpuriousInitialFocusIfNeeded();
    });
}

ZunoUnifiedTitlebarWindow::~ZunoUnifiedTitlebarWindow()
{
    if (m_handle)
        m_handle->removeEventFilter(this);
}

ZunoUnifiedTitlebarWindow *ZunoUnifiedTitlebarWindow::find(QWidget *window)
{
    // Only direct children are searched, which matches this object being parented to the window
    // itself; a null window gives null.
    return window ? window->findChild<ZunoUnifiedTitlebarWindow *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ZunoUnifiedTitlebarWindow::configure(ZunoUnifiedTitlebarMode mode)
{
    m_mode = mode;
    if (!m_window)
        return;
    // The frameless flag is set only once; a window that already has it keeps its visibility
    // untouched.
    if (!m_window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        // Changing flags hides a shown window; show it again as it was.
        const bool wasVisible = m_window->isVisible();
        m_window->setWindowFlag(Qt::FramelessWindowHint, true);
        if (wasVisible)
            m_window->show();
    }
    placeControls();
    ZunoInitialFocusSink::install(m_window);
    reportCurrentMetrics();
}

void ZunoUnifiedTitlebarWindow::setButtonLayout(const ZunoWindowButtonLayout &layout)
{
    if (!m_window)
        return;
    createControls(layout);
    // Child widgets created after their parent is shown stay hidden until shown, so the new groups
    // are shown explicitly.
    for (ZunoWindowControls *group : { m_leftControls, m_rightControls }) {
        if (group)
            group->show();
    }
    // The new buttons are not yet in the Tab order, so it is rebuilt around the last known header.
    if (m_header)
        orderFocusAround(m_header);
    placeControls();
    reportCurrentMetrics();
}

void ZunoUnifiedTitlebarWindow::createControls(const ZunoWindowButtonLayout &layout)
{
    // The old groups are deleted and both pointers reset, so a side that is empty in the new
    // layout stays null.
    delete m_leftControls;
    delete m_rightControls;
    m_leftControls = nullptr;
    m_rightControls = nullptr;
    using Side = ZunoWindowButtonLayout::Side;
    if (!layout.left.empty())
        m_leftControls = new ZunoWindowControls(layout.left, Side::left, m_window);
    if (!layout.right.empty())
        m_rightControls = new ZunoWindowControls(layout.right, Side::right, m_window);
}

ZunoWindowControls *ZunoUnifiedTitlebarWindow::controls(ZunoWindowButtonLayout::Side side) const
{
    return side == ZunoWindowButtonLayout::Side::left ? m_leftControls : m_rightControls;
}

QWidget *ZunoUnifiedTitlebarWindow::controlButton(ZunoWindowButtonLayout::Button kind) const
{
    for (ZunoWindowControls *group : { m_leftControls, m_rightControls }) {
        // The left group is searched first, so a button kind present on both sides returns the
        // left one.
        if (QWidget *button = group ? group->button(kind) : nullptr)
            return button;
    }
    return nullptr;
}

ZunoInitialFocusSink *ZunoUnifiedTitlebarWindow::focusSink() const
{
    return m_window ? ZunoInitialFocusSink::install(m_window) : nullptr;
}

void ZunoUnifiedTitlebarWindow::orderFocusAround(QWidget *header)
{
    m_header = header;
    if (!header || !m_window || !m_window->isAncestorOf(header))
        return;
    // The header's controls in the window's Tab order (the chain is a ring through the whole window).
    QList<QWidget *> controls;
    // This walks the focus ring from the header until it returns to the header, collecting in
    // chain order the descendants that accept Tab.
    for (QWidget *w = header->nextInFocusChain(); w && w != header; w = w->nextInFocusChain()) {
        if (header->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            controls.append(w);
    }
    if (controls.isEmpty())
        return;
    if (m_leftControls) {
        for (ZunoWindowControlButton *button : m_leftControls->buttons()) {
            // Each left button is inserted just before the header's first control. With controls C
            // and buttons B1, B2 the chain becomes P, B1, C and then P, B1, B2, C, keeping the
            // buttons in order.
            QWidget *before = controls.first()->previousInFocusChain();
            if (before != button)
                QWidget::setTabOrder(before, button);
        }
    }
    if (m_rightControls) {
        // The right buttons are chained one after another behind the header's last control.
        QWidget *after = controls.last();
        for (ZunoWindowControlButton *button : m_rightControls->buttons()) {
            QWidget::setTabOrder(after, button);
            after = button;
        }
    }
}

void ZunoUnifiedTitlebarWindow::placeControls()
{
    if (!m_window)
        return;
    const bool fullScreen = m_window->isFullScreen();
    const qreal height = m_mode == ZunoUnifiedTitlebarMode::unifiedHeader
        ? ZunoUnifiedTitlebarMetrics::standardHeight
        : kSidebarTitlebarHeight;
    for (ZunoWindowControls *group : { m_leftControls, m_rightControls }) {
        if (!group)
            continue;
        // Both groups are hidden in full screen but still placed, so they reappear at the right
        // height.
        group->setVisible(!fullScreen);
        group->place(height);
    }
}

ZunoUnifiedTitlebarMetrics ZunoUnifiedTitlebarWindow::measure() const
{
    const qreal sidebarGap = ZunoUnifiedTitlebarMetrics::sidebarTrafficLightVerticalGap;
    // Without a window, or in full screen, there are no buttons to clear, so only the full-screen
    // leading inset and gaps count.
    if (!m_window || m_window->isFullScreen())
        return ZunoUnifiedTitlebarMetrics::calculate(0, 0, 0, true, m_fullscreenLeading, m_gap, sidebarGap);
    qreal bottom = 0;
    qreal centre = 0;
    qreal leadingMaxX = 0;
    // A value of -1 means no trailing button has been seen yet.
    qreal trailingMinX = -1;
    for (ZunoWindowControls *group : { m_leftControls, m_rightControls }) {
        if (!group || !group->isVisibleTo(m_window))
            continue;
        for (ZunoWindowControlButton *button : group->buttons()) {
            if (button->isHidden())
                continue;
            const QRect frame(button->mapTo(m_window, QPoint(0, 0)), button->size());
            if (frame.width() <= 0 || frame.height() <= 0)
                continue;
            const qreal buttonBottom = frame.top() + frame.height();
            bottom = std::max(bottom, buttonBottom);
            // The centre is overwritten by each button measured, so the last visible one sets it.
            centre = (frame.top() + buttonBottom) * 0.5;
            if (group == m_leftControls)
                leadingMaxX = std::max<qreal>(leadingMaxX, frame.left() + frame.width());
            else
                trailingMinX = trailingMinX < 0 ? frame.left() : std::min<qreal>(trailingMinX, frame.left());
        }
    }
    // The trailing clearance is measured from the window's right edge: a width of 1000 with the
    // leftmost right button at 900 gives 100, and no right buttons give 0.
    const qreal trailingInset = trailingMinX < 0 ? 0 : m_window->width() - trailingMinX;
    return ZunoUnifiedTitlebarMetrics::calculate(
        leadingMaxX, trailingInset, centre, bottom, false, m_fullscreenLeading, m_gap, sidebarGap);
}

void ZunoUnifiedTitlebarWindow::reportCurrentMetrics()
{
    if (!m_window)
        return;
    const ZunoUnifiedTitlebarMetrics measured = measure();
    // The first measurement is always emitted, even if it equals the default metrics; later ones
    // are emitted only when they differ.
    if (m_hasReported && measured == m_metrics)
        return;
    m_hasReported = true;
    m_metrics = measured;
    emit metricsChanged(m_metrics);
}

void ZunoUnifiedTitlebarWindow::clearSpuriousInitialFocusIfNeeded()
{
    // Focus is cleared once per opening and only while the window is active; a close or a
    // non-spontaneous hide re-arms it.
    if (m_hasClearedInitialFocus || !m_window || !m_window->isActiveWindow())
        return;
    m_hasClearedInitialFocus = true;
    ZunoInitialFocusSink *sink = ZunoInitialFocusSink::install(m_window);
    QWidget *focused = QApplication::focusWidget();
    // A focus widget in another window counts as no focus.
    if (focused && focused->window() != m_window)
        focused = nullptr;
    if (!focused || focused == m_window) {
        sink->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Text inputs keep the focus they opened with, and focus already on the sink is left alone;
    // any other widget loses focus to the sink.
    if (isTextInput(focused) || focused == sink)
        return;
    sink->setFocus(Qt::OtherFocusReason);
}

void ZunoUnifiedTitlebarWindow::watchWindowHandle()
{
    if (!m_window || m_handle)
        return;
    // The native handle may not exist before the first show, so the `Show` event tries again.
    if (QWindow *handle = m_window->windowHandle()) {
        m_handle = handle;
        handle->installEventFilter(this);
    }
}

Qt::Edges ZunoUnifiedTitlebarWindow::resizeEdges(const QPointF &position) const
{
    Qt::Edges edges;
    // A maximised or full-screen window has no resize edges.
    if (!m_window || m_window->isMaximized() || m_window->isFullScreen())
        return edges;
    // A point near a corner sets two edges, for example Left and Top when x and y are both under
    // the margin.
    if (position.x() < kResizeMargin)
        edges |= Qt::LeftEdge;
    if (position.x() >= m_window->width() - kResizeMargin)
        edges |= Qt::RightEdge;
    if (position.y() < kResizeMargin)
        edges |= Qt::TopEdge;
    if (position.y() >= m_window->height() - kResizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool ZunoUnifiedTitlebarWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle) {
        // The window's edges resize it: there is no system frame to grab.
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const Qt::Edges edges = resizeEdges(mouse->position());
            // The press is consumed only when it is a left press on an edge and the system resize
            // starts; otherwise it continues to the window.
            if (mouse->button() == Qt::LeftButton && edges && m_handle->startSystemResize(edges))
                return true;
        } else if (event->type() == QEvent::MouseMove) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The cursor follows hover only when no button is held, so it does not change during a
            // drag.
            if (mouse->buttons() == Qt::NoButton) {
                const Qt::Edges edges = resizeEdges(mouse->position());
                if (!edges)
                    m_handle->unsetCursor();
                else if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                    m_handle->setCursor(Qt::SizeFDiagCursor);
                else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
                    m_handle->setCursor(Qt::SizeBDiagCursor);
                else if (edges & (Qt::LeftEdge | Qt::RightEdge))
                    m_handle->setCursor(Qt::SizeHorCursor);
                else
                    m_handle->setCursor(Qt::SizeVerCursor);
            }
        }
        return false;
    }
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::LayoutRequest:
        placeControls();
        reportCurrentMetrics();
        break;
    case QEvent::Show:
        watchWindowHandle();
        placeControls();
        reportCurrentMetrics();
        break;
    case QEvent::WindowActivate:
        // Deferred so that focus settles after activation before it is inspected.
        QTimer::singleShot(0, this, &ZunoUnifiedTitlebarWindow::clearSpuriousInitialFocusIfNeeded);
        break;
    case QEvent::Close:
        // A close re-arms the focus check for the next opening.
        m_hasClearedInitialFocus = false;
        break;
    case QEvent::Hide:
        // Minimising hides spontaneously; only a real close or hide starts a new opening.
        if (!event->spontaneous())
            m_hasClearedInitialFocus = false;
        break;
    default:
        break;
    }
    return false;
}

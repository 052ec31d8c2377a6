#include "TeleprompterScriptList.h"

#include "TeleprompterScriptRow.h"
#include "ZunoFocusRing.h"

#include <QEvent>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Before the list has a place on screen it binds as many rows as a tall window shows.
constexpr int kLeastSight = 900;
// Rows bound beyond each edge of the sight, so a small scroll shows rows already made.
constexpr std::size_t kRowsAround = 2;

} // namespace

TeleprompterScriptList::TeleprompterScriptList(RowMaker makeRow, RowBinder bind, QWidget *parent)
    : QWidget(parent)
    , m_makeRow(std::move(makeRow))
    , m_bind(std::move(bind))
{
}

void TeleprompterScriptList::setCount(std::size_t count)
{
    if (m_count != count) {
        m_count = count;
        applyHeight();
    }
    layoutRows();
}

void TeleprompterScriptList::rebind()
{
    for (std::size_t k = 0; k < m_bound.size(); ++k)
        m_bind(*m_bound[k], m_first + k);
}

int TeleprompterScriptList::rowTop(std::size_t index) const
{
    return static_cast<int>(std::min<std::size_t>(index * (rowHeight() + kSpacing), 1 << 24));
}

bool TeleprompterScriptList::event(QEvent *event)
{
    // Once inside its scroll area, the viewport's size is the sight.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish) {
        if (m_watchedViewport != parentWidget()) {
            if (m_watchedViewport)
                m_watchedViewport->removeEventFilter(this);
            m_watchedViewport = parentWidget();
            if (m_watchedViewport)
                m_watchedViewport->installEventFilter(this);
        }
    }
    return QWidget::event(event);
}

bool TeleprompterScriptList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedViewport && event->type() == QEvent::Resize)
        layoutRows();
    return QWidget::eventFilter(watched, event);
}

void TeleprompterScriptList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

void TeleprompterScriptList::moveEvent(QMoveEvent *event)
{
    // The scroll area scrolls by moving this page.
    QWidget::moveEvent(event);
    layoutRows();
}

int TeleprompterScriptList::rowHeight() const
{
    if (m_rowHeight == 0) {
        // Every row has one line of title over one of count: a row's height is every row's.
        // Measured as the rows are shown: inside this page, polished.
        std::unique_ptr<TeleprompterScriptRow> sample(m_makeRow());
        sample->setParent(const_cast<TeleprompterScriptList *>(this));
        sample->ensurePolished();
        m_rowHeight = std::max(1, sample->sizeHint().height());
    }
    return m_rowHeight;
}

void TeleprompterScriptList::layoutRows()
{
    const int step = rowHeight() + kSpacing;
    const QWidget *viewport = parentWidget();
    const int top = std::max(0, -y());
    const int sight = std::max(viewport ? viewport->height() : 0, kLeastSight);
    const std::size_t first = static_cast<std::size_t>(top / step) > kRowsAround
        ? static_cast<std::size_t>(top / step) - kRowsAround
        : 0;
    const std::size_t last
        = std::min(m_count, static_cast<std::size_t>((top + sight) / step) + 1 + kRowsAround);
    const std::size_t wanted = last > first ? last - first : 0;
    while (m_pool.size() < wanted) {
        TeleprompterScriptRow *row = m_makeRow();
        row->setParent(this);
        m_pool.push_back(row);
    }
    const bool moved = first != m_first || wanted != m_bound.size();
    // The row with the keyboard's focus keeps its script: once the rows are bound again, the focus
    // goes to the row that shows it now (Tab walks the scripts, the area scrolling to each).
    std::optional<std::size_t> focused;
    bool ringShown = false;
    for (std::size_t k = 0; moved && k < m_bound.size(); ++k) {
        if (m_bound[k]->hasFocus()) {
            focused = m_first + k;
            ringShown = ZunoFocusRing::isVisible(m_bound[k]);
        }
    }
    m_first = first;
    m_bound.assign(m_pool.begin(), m_pool.begin() + static_cast<std::ptrdiff_t>(wanted));
    if (moved) {
        for (std::size_t k = 0; k < wanted; ++k)
            m_bind(*m_bound[k], first + k);
        if (focused && *focused >= first && *focused < first + wanted)
            m_bound[*focused - first]->setFocus(ringShown ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
    // A row shown in its page measures what a loose one may not (its style sheets polished): every
    // row takes that height, and the sight is worked out again with it.
    if (!m_bound.empty()) {
        m_bound.front()->ensurePolished();
        const int measured = std::max(1, m_bound.front()->sizeHint().height());
        if (measured != m_rowHeight) {
            m_rowHeight = measured;
            applyHeight();
            layoutRows();
            return;
        }
    }
    for (std::size_t k = 0; k < m_pool.size(); ++k) {
        TeleprompterScriptRow *row = m_pool[k];
        if (k >= wanted) {
            row->hide();
            continue;
        }
        row->setGeometry(0, rowTop(first + k), width(), rowHeight());
        row->show();
    }
}

void TeleprompterScriptList::applyHeight()
{
    const std::size_t step = static_cast<std::size_t>(rowHeight() + kSpacing);
    setMinimumHeight(
        m_count == 0 ? 0 : static_cast<int>(std::min<std::size_t>(m_count * step, 1 << 24)) - kSpacing);
}

#pragma once

#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

class TeleprompterScriptRow;

// The page of the teleprompter tab's scrolling script list: one row a script, of one height, but only
// the rows in sight (and a few around them) exist, and scrolling binds them to other scripts. A
// document of thousands of scripts costs the window the rows it shows, at start and at every change.
//
// It asks its owner for new rows (`makeRow`) and to fill a row for a script (`bind`, with the
// script's position); setCount() and rebind() follow the scripts. Main thread, as every widget.
class TeleprompterScriptList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;

    using RowMaker = std::function<TeleprompterScriptRow *()>;
    using RowBinder = std::function<void(TeleprompterScriptRow &row, std::size_t index)>;

    TeleprompterScriptList(RowMaker makeRow, RowBinder bind, QWidget *parent = nullptr);

    // How many scripts the list holds; binds the rows in sight again.
    void setCount(std::size_t count);
    std::size_t count() const { return m_count; }
    // Fills the rows in sight again from their scripts.
    void rebind();
    // The rows bound now, in the order of their scripts; the first shows the script firstIndex().
    const std::vector<TeleprompterScriptRow *> &rows() const { return m_bound; }
    std::size_t firstIndex() const { return m_first; }
    // Where the row of the script at `index` starts in this page.
    int rowTop(std::size_t index) const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    int rowHeight() const;
    // The page is as tall as every row would make it.
    void applyHeight();
    // Binds the rows that cover what is in sight now, and places them.
    void layoutRows();

    RowMaker m_makeRow;
    RowBinder m_bind;
    std::size_t m_count = 0;
    std::size_t m_first = 0;
    mutable int m_rowHeight = 0;
    std::vector<TeleprompterScriptRow *> m_pool; // every row made, in the order of the focus chain
    std::vector<TeleprompterScriptRow *> m_bound; // the first rows of the pool, bound
    QWidget *m_watchedViewport = nullptr;
};

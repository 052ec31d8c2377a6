#pragma once

#include <QWidget>

// An invisible, zero-sized child of a window's content that holds keyboard focus when the window
// opens, so that no button or other control looks focused. It takes no clicks and Tab never reaches
// it. Tab pressed while it has focus gives the focus to the content's first control (Shift+Tab: its last)
// as the keyboard's focus, so the first press already shows the focus ring.
class ZunoInitialFocusSink : public QWidget {
    Q_OBJECT
public:
    explicit ZunoInitialFocusSink(QWidget *content);

    // The content's sink, created on first use (at most one per content).
    static ZunoInitialFocusSink *install(QWidget *content);

protected:
    bool event(QEvent *event) override;
};

#pragma once

#include "ZunoLanguage.h"

#include <QWidget>

class QTextLayout;
class ZunoSymbolButton;

// A notice that stays until the user closes it, for what must not pass unseen the way a toast can: the
// toast's warning triangle (or check mark) beside the message, which wraps onto as many lines as it
// needs (a long file path breaks anywhere rather than being cut), and a close button, on the toast's
// near-black rounded card with a subtle border. The message is shown as given, never translated here.
// Its height follows its width.
class ZunoNoticeBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSpacing = 10;
    static constexpr qreal kHorizontalPadding = 16;
    static constexpr qreal kVerticalPadding = 10;
    static constexpr qreal kCornerRadius = 12;
    static constexpr qreal kFillOpacity = 0.84;
    // The widest it asks to be; a longer message wraps.
    static constexpr int kPreferredMaximumWidth = 760;

    ZunoNoticeBanner(const QString &message, bool isError, ZunoLanguage language, QWidget *parent = nullptr);

    QString message() const { return m_message; }
    void setMessage(const QString &message);
    bool isError() const { return m_isError; }
    // Names the close button in `language`.
    void setLanguage(ZunoLanguage language);
    // Clicked, or pressed from the keyboard (Tab reaches it; Space or Return): emits dismissed().
    ZunoSymbolButton *closeButton() const { return m_close; }
    // "exclamationmark.triangle.fill" or "checkmark.circle.fill", as on the toast.
    QString symbolName() const;
    // The message's lines at the banner's present width.
    int lineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user closed it; the owner removes it and forgets the notice.
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays the message out in `width` and returns its height.
    qreal layOut(QTextLayout &layout, qreal width) const;
    qreal textWidth(int width) const;
    qreal sideColumn() const;

    QString m_message;
    bool m_isError;
    ZunoSymbolButton *m_close;
};

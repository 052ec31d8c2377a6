/*
 * Builds the feedback button in one of two looks and sends each click to the feedback page. The
 * constructor picks, by style, either a glass ZunoButton carrying the title and symbol or the
 * local capsule-only icon, and lays it out with no margins. It then wires the button's clicked
 * signal to openFeedbackPage and calls applyTexts. applyTexts is the one place where
 * language-dependent text is set, so setLanguage only stores the language and reruns it. The
 * tooltip applies to both looks; the visible title applies only to the pill.
 */
#include "ZunoFeedbackButton.h"

#include "ZunoButton.h"
#include "ZunoContinuousShape.h"
#include "ZunoFeedbackService.h"
#include "ZunoFocusRing.h"
#include "ZunoFonts.h"
#include "ZunoGlassButtonStyle.h"
#include "ZunoGlassTokens.h"
#include "ZunoMainThread.h"
#include "ZunoSymbolRegistry.h"
#include "ZunoText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace {

// Used both for the capsule's size hint and, through the padding inset in paintEvent, for the
// symbol's painted size, so the two stay in step.
QFont compactSymbolFont()
{
    return ZunoFonts::system(10, QFont::DemiBold);
}

// The symbol alone on a small capsule; only the capsule takes clicks.
class CompactFeedbackIcon : public QAbstractButton {
public:
    explicit CompactFeedbackIcon(QWidget *parent)
        : QAbstractButton(parent)
    {
        // Tab reaches it, but clicking does not move keyboard focus onto it.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
        ZunoFocusRing::track(this);
    }

    // The symbol's side plus padding on both sides, rounded up. With a side of 12 that is 12 + 2 ×
    // 6.5 = 25 wide and 12 + 2 × 3 = 18 high. The Fixed policy keeps the widget at this size.
    QSize sizeHint() const override
    {
        const qreal side = ZunoSymbolRegistry::sideForFont(compactSymbolFont());
        return QSize(static_cast<int>(std::ceil(side + 2 * ZunoFeedbackButton::kCompactHorizontalPadding)),
            static_cast<int>(std::ceil(side + 2 * ZunoFeedbackButton::kCompactVerticalPadding)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Only points inside the capsule count as a press, so the transparent corners ignore clicks.
    // The half-pixel shift tests the pixel's centre rather than its top-left corner.
    bool hitButton(const QPoint &pos) const override
    {
        return ZunoContinuousShape::capsule(rect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        // Fill, then border, then symbol, then the focus ring last so it lies on top.
        painter.fillPath(ZunoContinuousShape::capsule(bounds), ZunoGlassTokens::surface2());
        ZunoContinuousShape::strokeBorder(painter, bounds, -1, ZunoGlassTokens::borderSubtle());
        // Inset by the same paddings as sizeHint, so at the fixed size the symbol gets exactly its
        // font's side.
        const QRectF symbol = bounds.adjusted(ZunoFeedbackButton::kCompactHorizontalPadding,
            ZunoFeedbackButton::kCompactVerticalPadding, -ZunoFeedbackButton::kCompactHorizontalPadding,
            -ZunoFeedbackButton::kCompactVerticalPadding);
        ZunoSymbolRegistry::paint(painter, symbol, QString::fromLatin1(ZunoFeedbackButton::kSymbol),
            ZunoGlassTokens::textSecondary());
        ZunoFocusRing::paintIfVisible(painter, this, bounds, -1);
    }
};

} // namespace

ZunoFeedbackButton::ZunoFeedbackButton(const QString &appName, const ZunoAppVersion &version,
    ZunoFeedbackKind kind, ZunoLanguage language, ZunoFeedbackButtonStyle style,
    const std::optional<QString> &baseURL, QWidget *parent)
    : QWidget(parent)
    , m_appName(appName)
    , m_version(version)
    , m_kind(kind)
    , m_language(language)
    , m_style(style)
    , m_baseURL(baseURL)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Either branch leaves m_button as the only child; the layout then parents it to this widget.
    if (style == ZunoFeedbackButtonStyle::labeledPill) {
        auto *pill = new ZunoButton(QString(),
            std::make_shared<ZunoGlassButtonStyle>(
                false, ZunoFonts::style(ZunoTextStyle::caption, QFont::Medium)));
        pill->setSymbol(QString::fromLatin1(kSymbol));
        m_button = pill;
    } else {
        m_button = new CompactFeedbackIcon(this);
    }
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &ZunoFeedbackButton::openFeedbackPage);
    // Runs last, once m_button exists, since it writes the tooltip and names onto it.
    applyTexts();
}

void ZunoFeedbackButton::setLanguage(ZunoLanguage language)
{
    m_language = language;
    applyTexts();
}

void ZunoFeedbackButton::applyTexts()
{
    const QString tooltip = tooltipText(m_language);
    m_button->setToolTip(tooltip);
    if (m_style == ZunoFeedbackButtonStyle::labeledPill) {
        const QString title = titleText(m_language);
        m_button->setText(title);
        // The title's "&" is text, not a mnemonic: no Alt shortcut, and assistive technologies read it whole.
        m_button->setShortcut(QKeySequence());
        m_button->setAccessibleName(title);
    } else {
        // The compact look has no visible text, so the tooltip doubles as its accessible name.
        m_button->setAccessibleName(tooltip);
    }
    // The title's length sets the pill's width, so the fixed-size widget asks its layout to
    // measure again.
    updateGeometry();
}

void ZunoFeedbackButton::openFeedbackPage() const
{
    // Checked in debug builds only.
    Q_ASSERT(ZunoMainThread::isMainThread());
    ZunoFeedbackService::openInBrowser(m_appName, m_version, m_kind, m_language, m_baseURL);
}

// Static, so callers can get the text without a button. zunoText picks the English or the Turkish
// string for the language.
QString ZunoFeedbackButton::tooltipText(ZunoLanguage language)
{
    return zunoText(QStringLiteral("Listening to you — Report a bug or share an idea"),
        QStringLiteral("Sizi dinliyoruz — Hata bildir veya fikir paylaş"), language);
}

QString ZunoFeedbackButton::titleText(ZunoLanguage language)
{
    return zunoText(
        QStringLiteral("Send Feedback & Ideas"), QStringLiteral("Geri Bildirim & Fikir Gönder"), language);
}

/*
 * Builds the header's version capsule. A private button subclass wraps a `ZunoVersionBadge`: the
 * badge draws, and the button takes focus, hit tests and clicks, where a click calls
 * `presentSheet`. Presenting puts a new `ZunoVersionAndLogsView` inside a `ZunoSheetHost`. That
 * host is held in a `QPointer`, so its `dismissed` signal, the view's close closure and the
 * destructor all agree on whether a sheet is up. `setLanguage` updates only the tooltip, the
 * accessible name and the feedback button.
 */
#include "ZunoVersionBadgeButton.h"

#include "ZunoAppLogger.h"
#include "ZunoContinuousShape.h"
#include "ZunoFeedbackButton.h"
#include "ZunoFocusRing.h"
#include "ZunoSheetHost.h"
#include "ZunoText.h"
#include "ZunoVersionAndLogsView.h"
#include "ZunoVersionBadge.h"

#include <QAbstractButton>
#include <QHBoxLayout>

namespace {

// The badge as a button: the badge draws, the button takes the clicks inside its capsule.
class BadgeCapsuleButton : public QAbstractButton {
public:
    BadgeCapsuleButton(const ZunoAppVersion &version, bool showBuild)
        : m_badge(new ZunoVersionBadge(version, showBuild, this))
    {
        // Reached by Tab like every control of the header; Return, Enter and Space present the sheet.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
        // The badge lets mouse events pass through to the button beneath it; without this the
        // child would take the presses and `hitButton` would never be asked.
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The button carries the badge's text as its own label even though it paints nothing
        // itself.
        setText(m_badge->text());
        ZunoFocusRing::track(this);
        ZunoFocusRing::addOverlay(this, -1);
    }

    // The button is exactly as large as the badge wants to be, and with the fixed size policy it
    // never grows or shrinks.
    QSize sizeHint() const override { return m_badge->sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint &pos) const override
    {
        // A press counts only inside the rounded capsule, not the rectangle's corners. The
        // half-pixel shift tests the centre of the pressed pixel, so a press at (0, 0) is tested
        // at (0.5, 0.5).
        return ZunoContinuousShape::capsule(rect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
    }
    void resizeEvent(QResizeEvent *event) override
    {
        // The badge is kept the same size as the button, so the drawn capsule and the hit-tested
        // capsule stay identical.
        m_badge->setGeometry(rect());
        QAbstractButton::resizeEvent(event);
    }
    // `QAbstractButton` requires a paint handler; it draws nothing here because the badge child
    // paints the whole face.
    void paintEvent(QPaintEvent *) override { }

private:
    ZunoVersionBadge *m_badge;
};

} // namespace

ZunoVersionBadgeButton::ZunoVersionBadgeButton(const QString &appName, const ZunoAppVersion &version,
    std::shared_ptr<ZunoAppLogger> logger, ZunoProductPalette palette, ZunoLanguage language, bool showBuild,
    bool showFeedbackButton, QWidget *parent)
    : QWidget(parent)
    , m_appName(appName)
    , m_version(version)
    , m_logger(logger ? std::move(logger) : ZunoAppLogger::shared(appName))
    , m_palette(palette)
    , m_language(language)
    , m_showBuild(showBuild)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    m_badgeButton = new BadgeCapsuleButton(version, showBuild);
    connect(m_badgeButton, &QAbstractButton::clicked, this, &ZunoVersionBadgeButton::presentSheet);
    row->addWidget(m_badgeButton, 0, Qt::AlignVCenter);
    if (showFeedbackButton) {
        m_feedbackButton = new ZunoFeedbackButton(
            appName, version, ZunoFeedbackKind::feature, language, ZunoFeedbackButtonStyle::compactIcon);
        row->addWidget(m_feedbackButton, 0, Qt::AlignVCenter);
    }
    // This runs only after `m_badgeButton` exists, because it writes the tooltip onto it.
    applyTexts();
}

ZunoVersionBadgeButton::~ZunoVersionBadgeButton()
{
    // The sheet lives in the window; it goes with the badge that presented it.
    if (m_sheet)
        delete m_sheet.data();
}

void ZunoVersionBadgeButton::setLanguage(ZunoLanguage language)
{
    m_language = language;
    applyTexts();
    if (m_feedbackButton)
        m_feedbackButton->setLanguage(language);
}

void ZunoVersionBadgeButton::applyTexts()
{
    // The same text serves as tooltip and accessible name, so assistive technologies announce what
    // the tooltip shows.
    const QString tooltip = tooltipText(m_version, m_language);
    m_badgeButton->setToolTip(tooltip);
    m_badgeButton->setAccessibleName(tooltip);
}

QString ZunoVersionBadgeButton::tooltipText(const ZunoAppVersion &version, ZunoLanguage language)
{
    const QString shown = version.detailedDisplay();
    return zunoText(
        QStringLiteral("Version ") + shown + QStringLiteral(" — Click to view Release History & Logs"),
        QStringLiteral("Sürüm ") + shown + QStringLiteral(" — Sürüm Geçmişi ve Logları görmek için tıklayın"),
        language);
}

bool ZunoVersionBadgeButton::isSheetPresented() const
{
    return m_sheet != nullptr;
}

ZunoSheetHost *ZunoVersionBadgeButton::sheetHost() const
{
    return m_sheet;
}

ZunoVersionAndLogsView *ZunoVersionBadgeButton::sheetView() const
{
    // The cast relies on the host's content being the view that `presentSheet` handed it.
    return m_sheet ? static_cast<ZunoVersionAndLogsView *>(m_sheet->content()) : nullptr;
}

void ZunoVersionBadgeButton::presentSheet()
{
    // A second click while a sheet is up does nothing, so sheets never stack.
    if (m_sheet)
        return;
    auto *view = new ZunoVersionAndLogsView(
        m_appName, m_version, m_logger, m_palette, m_language, {}, [self = QPointer(this)] {
            if (self)
                self->dismissSheet();
        });
    m_sheet = ZunoSheetHost::present(this, view, QSize(kSheetMinimumWidth, kSheetMinimumHeight));
    // The pointer is cleared before emitting `false`, so listeners already see
    // `isSheetPresented()` as false.
    connect(m_sheet, &ZunoSheetHost::dismissed, this, [this] {
        m_sheet = nullptr;
        emit sheetPresentedChanged(false);
    });
    emit sheetPresentedChanged(true);
}

void ZunoVersionBadgeButton::dismissSheet()
{
    if (m_sheet)
        m_sheet->dismiss();
}

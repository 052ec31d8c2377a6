/*
 * Builds the row of recording controls: a record button that paints itself and a folder button,
 * both driving the view model. A press on the record button stops a running take or asks for a new
 * one, and the folder button opens the recordings folder. sync() runs at construction and on each
 * recording or language change. It reserves the widths of the idle, saving and longest running
 * texts, sets the current text through recordText(), then switches the button's font and look with
 * setRecording(). The button therefore keeps one width while the elapsed time grows and its texts
 * change.
 */
#include "CameraRecordingActionButtons.h"

#include "CamStudioViewModel.h"
#include "CameraVideoRecorder.h"
#include "ZunoButton.h"
#include "ZunoContinuousShape.h"
#include "ZunoFocusRing.h"
#include "ZunoFonts.h"
#include "ZunoGlassButtonStyle.h"
#include "ZunoGlassTokens.h"
#include "ZunoSymbolRegistry.h"
#include "ZunoText.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace {

// The record button, painted by itself: its fill, edge, symbol and font follow `recording`.
class RecordButton : public QAbstractButton {
public:
    static constexpr qreal kSpacing = 6;
    static constexpr qreal kPaddingX = 12;
    static constexpr qreal kPaddingY = 6;
    // One corner radius is shared by the fill, the border and the focus ring, so all three follow
    // the same outline.
    static constexpr qreal kRadius = 8;

    explicit RecordButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        ZunoFocusRing::track(this);
    }

    void setRecording(bool recording)
    {
        m_recording = recording;
        // While recording, a monospaced font keeps every digit of the elapsed time the same width
        // as it ticks. updateGeometry() is needed because the size hint depends on the font.
        setFont(recording ? ZunoFonts::monospaced(12.5, QFont::DemiBold)
                          : ZunoFonts::system(12.5, QFont::DemiBold));
        updateGeometry();
        update();
    }

    // The texts the button can show, each in its font: the button keeps the width of the widest, so
    // the row beside it stays where it is when the text changes.
    void setReservedTexts(const QList<std::pair<QString, QFont>> &texts)
    {
        m_reserved = texts;
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        // The width is the largest of the current text and each reserved text, each measured in
        // its own font. Example: showing the idle text while the running text at 99:59:59 is
        // reserved gives the running text's width, so starting a take never widens the button.
        qreal width = this->width(text(), font());
        qreal height = 0;
        for (const auto &[reserved, reservedFont] : m_reserved) {
            width = std::max(width, this->width(reserved, reservedFont));
            height = std::max(height, this->height(reservedFont));
        }
        height = std::max(height, this->height(font()));
        return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    }

    // The minimum equals the hint, so a layout never squeezes the button below its reserved width.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A disabled button is drawn at half opacity. The opacity goes back to 1 before the focus
        // ring, so the ring is always drawn at full strength.
        if (!isEnabled())
            painter.setOpacity(0.5);
        const QRectF box = rect();
        // Recording: the danger color at 85% alpha with a danger edge. Idle: the surface color
        // with a subtle border.
        QColor fill = m_recording ? ZunoGlassTokens::danger() : ZunoGlassTokens::surface2();
        if (m_recording)
            fill.setAlphaF(0.85);
        painter.fillPath(ZunoContinuousShape::roundedRect(box, kRadius), fill);
        ZunoContinuousShape::strokeBorder(
            painter, box, kRadius, m_recording ? ZunoGlassTokens::danger() : ZunoGlassTokens::borderSubtle());
        const qreal side = ZunoSymbolRegistry::sideForFont(font());
        // The symbol is a square sized from the font, placed at the left padding and centred
        // vertically. Its symbol and color flip with the recording state.
        ZunoSymbolRegistry::paint(painter, QRectF(kPaddingX, (box.height() - side) / 2, side, side),
            m_recording ? QStringLiteral("stop.circle.fill") : QStringLiteral("record.circle"),
            m_recording ? QColor(Qt::white) : ZunoGlassTokens::danger());
        painter.setPen(Qt::white);
        painter.setFont(font());
        // The text starts after the padding, the symbol and the gap: the same terms width() adds,
        // so measuring and painting agree.
        const qreal x = kPaddingX + side + kSpacing;
        painter.drawText(
            QRectF(x, 0, box.width() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.setOpacity(1);
        ZunoFocusRing::paintIfVisible(painter, this, box, kRadius);
    }

private:
    static qreal width(const QString &text, const QFont &font)
    {
        // Example: with a symbol side s and a text advance of 80, width is 12·2 + s + 6 + 80 = 110
        // + s.
        return kPaddingX * 2 + ZunoSymbolRegistry::sideForFont(font) + kSpacing
            + QFontMetricsF(font).horizontalAdvance(text);
    }

    static qreal height(const QFont &font)
    {
        // The content height is whichever is taller, the symbol or the font's line height, plus 6
        // above and 6 below.
        return kPaddingY * 2 + std::max(ZunoSymbolRegistry::sideForFont(font), QFontMetricsF(font).height());
    }

    bool m_recording = false;
    QList<std::pair<QString, QFont>> m_reserved;
};

// The longest elapsed time reserved for: 99 hours, 59 minutes and 59 seconds.
constexpr double kLongestRecordingSeconds = 99 * 3600 + 59 * 60 + 59;

} // namespace

CameraRecordingActionButtons::CameraRecordingActionButtons(CamStudioViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_record(new RecordButton(this))
    , m_folder(new ZunoButton(QString(), std::make_shared<ZunoGlassButtonStyle>(false), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_record);
    row->addWidget(m_folder);
    m_folder->setSymbol(QStringLiteral("folder.fill"));

    connect(m_record, &QAbstractButton::clicked, this, [this] {
        // While the last take is saved a press asks for the next one.
        if (m_viewModel.isRecordingVideo() && !m_viewModel.isFinalizingVideo())
            m_viewModel.stopVideoRecording();
        else
            m_viewModel.startVideoRecording();
    });
    connect(m_folder, &ZunoButton::clicked, this, [this] { m_viewModel.openRecordingsFolder(); });
    connect(&m_viewModel, &CamStudioViewModel::recordingChanged, this, [this] { sync(); });
    connect(&m_viewModel, &CamStudioViewModel::languageChanged, this, [this] { sync(); });
    sync();
}

QString CameraRecordingActionButtons::recordText(
    bool recording, bool finalizing, double seconds, ZunoLanguage language)
{
    // Finalizing is checked first, so the saving text wins even while the recording flag is still
    // set.
    if (finalizing)
        return zunoText(QStringLiteral("Saving MP4…"), QStringLiteral("Kaydediliyor…"), language);
    if (recording) {
        const QString t = CameraVideoRecorder::formatDuration(seconds);
        return zunoText(QStringLiteral("Stop (● REC ") + t + QStringLiteral(")"),
            QStringLiteral("Durdur (● REC ") + t + QStringLiteral(")"), language);
    }
    return zunoText(QStringLiteral("Record MP4"), QStringLiteral("Kayıt Başlat"), language);
}

void CameraRecordingActionButtons::sync()
{
    const ZunoLanguage language = m_viewModel.language();
    const QFont idleFont = ZunoFonts::system(12.5, QFont::DemiBold);
    // The reserved texts are rebuilt on each sync because their widths change with the language.
    // Idle and saving use the system font and running uses the monospaced one, matching the fonts
    // setRecording() picks.
    static_cast<RecordButton *>(m_record)->setReservedTexts({
        { recordText(false, false, 0, language), idleFont },
        { recordText(false, true, 0, language), idleFont },
        { recordText(true, false, kLongestRecordingSeconds, language),
            ZunoFonts::monospaced(12.5, QFont::DemiBold) },
    });
    m_record->setText(recordText(m_viewModel.isRecordingVideo(), m_viewModel.isFinalizingVideo(),
        m_viewModel.recordingDurationSeconds(), m_viewModel.language()));
    // The cast holds because m_record is always constructed as a RecordButton. This runs after
    // setText, so the font switch and geometry update see the new text.
    static_cast<RecordButton *>(m_record)->setRecording(m_viewModel.isRecordingVideo());
    m_folder->setText(zunoText(QStringLiteral("Open Recordings Folder"), QStringLiteral("Kayıt Klasörünü Aç"),
        m_viewModel.language()));
}

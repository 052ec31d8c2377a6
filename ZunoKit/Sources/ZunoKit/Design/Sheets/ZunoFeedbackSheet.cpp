/*
 * Builds the feedback composer sheet and runs its send. The constructor assembles a scrolling page
 * above a fixed action row: a header, then a form of kind tiles, text fields, screenshot strip and
 * error row, then a receipt card. The sync methods push member state (chosen kind, screenshots,
 * receipt, submitting flag) into those widgets; change paths update members, then sync, then emit
 * stateChanged. submitFeedback copies the form, runs ZunoFeedbackService::submit on m_tasks with a
 * stop token, and hands the outcome to finishSubmission only while the sheet is alive. A receipt
 * swaps the form for the receipt card, and sendAnother swaps back with title, details and
 * screenshots cleared.
 */
#include "ZunoFeedbackSheet.h"

#include "ZunoBrandMark.h"
#include "ZunoButton.h"
#include "ZunoColumn.h"
#include "ZunoContinuousShape.h"
#include "ZunoFeedbackError.h"
#include "ZunoFeedbackService.h"
#include "ZunoFileGate.h"
#include "ZunoFocusRing.h"
#include "ZunoFonts.h"
#include "ZunoGlassButtonStyle.h"
#include "ZunoGlassCard.h"
#include "ZunoGlassInputField.h"
#include "ZunoGlassScrollArea.h"
#include "ZunoGlassTokens.h"
#include "ZunoGroundBackground.h"
#include "ZunoHttpSession.h"
#include "ZunoLanguagePicker.h"
#include "ZunoPlainLabel.h"
#include "ZunoProminentButtonStyle.h"
#include "ZunoRoundedFill.h"
#include "ZunoSymbolButton.h"
#include "ZunoSymbolLabel.h"
#include "ZunoSymbolRegistry.h"
#include "ZunoText.h"
#include "ZunoWhileAlive.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kPagePadding = 20;
constexpr int kCardPadding = 14;
constexpr int kDetailsMinimumHeight = 105;
constexpr int kCardRadius = 14;
// The tile width leaves room for the 112-wide image plus the 6 passed to each tile's column in
// syncThumbnails, on both sides: 112 + 2 × 6 = 124.
constexpr int kThumbnailWidth = 124;
constexpr QSize kThumbnailImage(112, 68);

// Scales the colour's own alpha rather than replacing it. An opaque colour at 0.22 gives 0.22; a
// colour already at 0.5 alpha, scaled by 0.85, gives 0.425.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// A new style object on each call, held only by the button that receives it.
std::shared_ptr<const ZunoButtonStyle> glassCaptionStyle()
{
    return std::make_shared<ZunoGlassButtonStyle>(false, ZunoFonts::style(ZunoTextStyle::caption));
}

ZunoButton *glassButton(const QString &title, const QString &symbol)
{
    auto *button = new ZunoButton(title, glassCaptionStyle());
    button->setSymbol(symbol);
    return button;
}

// The MIME type a picked file is sent with, from its extension.
QString mimeTypeForFile(const QString &path)
{
    // Lower-cased so "Shot.JPG" and "shot.jpg" match alike. Anything not recognised, including a
    // file with no extension such as "scan", or "scan.bmp", is sent as image/png.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    return QStringLiteral("image/png");
}

// A tile of the kind grid: the kind's symbol and title, the selected one on the stronger surface with
// an accent edge.
class KindTile : public QAbstractButton {
public:
    KindTile(ZunoFeedbackKind kind, const QString &title, const QColor &accent)
        : m_kind(kind)
        , m_accent(accent)
    {
        setText(title);
        // Cleared so an "&" in a kind's title is plain text, not an Alt mnemonic.
        setShortcut(QKeySequence());
        setAccessibleName(title);
        setCheckable(true);
        // Not auto-exclusive: syncKind keeps the single checked tile. A click on the checked tile
        // toggles it off before clicked fires; chooseKind then calls syncKind, which checks it
        // again.
        setAutoExclusive(false);
        setFocusPolicy(Qt::TabFocus);
        ZunoFocusRing::track(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Mirrors paintEvent's insets: 10 on each side (20), the symbol, an 8 gap, then the title; 8
    // above and below (16). With a side of 16 and a title 60 wide, that is 104 wide and 16 plus
    // the taller of side and line height.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(titleFont());
        const qreal side = symbolSide();
        return QSize(static_cast<int>(std::ceil(20 + side + 8 + metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(16 + std::max(side, metrics.height()))));
    }
    // Only 60 wide at least, so the two grid columns can shrink; paintEvent then elides the title.
    QSize minimumSizeHint() const override { return QSize(60, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const bool selected = isChecked();
        const QRectF bounds = rect();
        painter.fillPath(ZunoContinuousShape::roundedRect(bounds, 10),
            selected ? ZunoGlassTokens::surface3() : ZunoGlassTokens::surface1());
        ZunoContinuousShape::strokeBorder(
            painter, bounds, 10, selected ? withOpacity(m_accent, 0.85) : ZunoGlassTokens::borderSubtle());
        const qreal side = symbolSide();
        // Right to left puts the symbol at the inner right edge and the text box to its left.
        // AlignLeading then starts the text at that box's right side.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF inner = bounds.adjusted(10, 8, -10, -8);
        const QRectF symbol(
            rtl ? inner.right() - side : inner.left(), inner.center().y() - side / 2, side, side);
        ZunoSymbolRegistry::paint(
            painter, symbol, symbolName(m_kind), selected ? m_accent : ZunoGlassTokens::textSecondary());
        const QRectF textBox = rtl ? inner.adjusted(0, 0, -(side + 8), 0) : inner.adjusted(side + 8, 0, 0, 0);
        painter.setFont(titleFont());
        painter.setPen(Qt::white);
        // The half-pixel slack keeps a title that fits to within a fraction of a pixel from being
        // elided.
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
            QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, textBox.width() + 0.5));
        ZunoFocusRing::paintIfVisible(painter, this, bounds, 10);
    }

private:
    // The weight follows the checked state, so a selected tile's bolder title also widens its size
    // hint.
    QFont titleFont() const
    {
        return ZunoFonts::style(ZunoTextStyle::caption, isChecked() ? QFont::DemiBold : QFont::Medium);
    }
    static qreal symbolSide() { return ZunoSymbolRegistry::sideForFont(ZunoFonts::system(13)); }

    ZunoFeedbackKind m_kind;
    QColor m_accent;
};

// A screenshot's image scaled to fill its frame, clipped to a rounded rectangle.
class ThumbnailImage : public QWidget {
public:
    explicit ThumbnailImage(QImage image)
        : m_image(std::move(image))
    {
        setFixedSize(kThumbnailImage);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipPath(ZunoContinuousShape::roundedRect(rect(), 8));
        // Scaled to cover the frame, not to fit it. A 1600×900 image in 112×68 scales by max(0.07,
        // 0.0756) to about 121×68 and is centred at x ≈ −4.4, so about 4 pixels per side fall
        // outside the rounded clip.
        const QSizeF filled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(
            QPointF((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

} // namespace

ZunoFeedbackSheet::ZunoFeedbackSheet(const QString &appName, const ZunoAppVersion &version,
    ZunoProductPalette palette, ZunoLanguage language, const std::optional<QString> &baseURL,
    std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_appName(appName)
    , m_version(version)
    , m_palette(palette)
    , m_language(language)
    , m_baseURL(baseURL)
    , m_onClose(std::move(onClose))
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto *outer = zunoColumn(this, 0);
    // The ground background is the sheet's only direct child; the scroll area and the action row
    // are stacked inside it.
    auto *ground = new ZunoGroundBackground(palette);
    outer->addWidget(ground);
    auto *groundLayout = zunoColumn(ground, 0);

    auto *page = new QWidget;
    // Kept for sizeHint and for the event filter installed below.
    m_page = page;
    auto *stack = zunoColumn(page, 16, kPagePadding);
    stack->addWidget(buildHeader());
    // The form is one widget, so syncFace can hide it whole while the receipt shows.
    m_form = new QWidget;
    auto *form = zunoColumn(m_form, 14);
    form->addWidget(buildKindCard());
    form->addWidget(buildFieldsCard());
    form->addWidget(buildScreenshotsCard());
    form->addWidget(buildErrorRow());
    stack->addWidget(m_form);
    stack->addWidget(buildReceiptCard());
    // Pushes the content to the top when the page has more height than it needs.
    stack->addStretch(1);
    // Stretch 1: the scroll area takes all spare height, while the action row keeps its hint.
    groundLayout->addWidget(zunoGlassScrollArea(page), 1);
    // The action row stays below the scrolling form, so Send never scrolls out of view.
    m_actionRow = buildActionRow();
    m_actionRow->setContentsMargins(kPagePadding, 0, kPagePadding, kPagePadding);
    groundLayout->addWidget(m_actionRow);
    // The page's new height (a row shown, a screenshot added) becomes this sheet's size hint, which
    // the sheet host follows.
    page->installEventFilter(this);

    // The transfer never outlives the application: quitting stops it (it ends at once when stopped).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_tasks.stopAndWait(); });
    zunoContentLayoutDirection(this, language);
    // Initial sync: the tile for m_kind is checked, the empty thumbnail strip is hidden, and the
    // receipt card, error row and hint are hidden. The Send button also gets its text here, since
    // it was built without one.
    syncKind();
    syncThumbnails();
    syncFace();
    syncSendButton();
}

ZunoFeedbackSheet::~ZunoFeedbackSheet()
{
    // The send never waits on the main thread, and a stopped transfer ends at once.
    m_tasks.stopAndWait();
}

QSize ZunoFeedbackSheet::sizeHint() const
{
    // Wide enough for the page plus a vertical scrollbar, for the action row, and for the minimum.
    // With a page hint of 540 and a 15-pixel scrollbar extent, the width is 555 if that beats the
    // other two.
    const int width = std::max(
        { kMinimumWidth, m_page->sizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent),
            m_actionRow->sizeHint().width() });
    // isVisibleTo(this) reads the row's own hidden state even before the sheet is shown. On the
    // receipt face the row is hidden and adds nothing.
    const int actions = m_actionRow->isVisibleTo(this) ? m_actionRow->sizeHint().height() : 0;
    // The height is the page's height at that width, so wrapped labels count, and it never drops
    // below the minimum.
    return QSize(width, std::max(kMinimumHeight, m_page->heightForWidth(width) + actions));
}

bool ZunoFeedbackSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Only the page's LayoutRequest is acted on. The event still goes on to the base filter, so it
    // is not consumed.
    if (watched == m_page && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

QString ZunoFeedbackSheet::text(const char *en, const char *tr) const
{
    // The literals are UTF-8 (the Turkish strings have non-ASCII letters), hence fromUtf8.
    return zunoText(QString::fromUtf8(en), QString::fromUtf8(tr), m_language);
}

void ZunoFeedbackSheet::setHttpSession(std::shared_ptr<ZunoHttpSession> session)
{
    // Read only at the next submit; a null session there falls back to ZunoHttpSession::shared().
    m_session = std::move(session);
}

QWidget *ZunoFeedbackSheet::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_brandMark = new ZunoBrandMark(28, ZunoBrandMarkStyle::forAppName(m_appName));
    row->addWidget(m_brandMark, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel *title = zunoPlainLabel(text("We continuously improve our programs by listening to you",
                                       "Sizi dinleyerek programlarımızı sürekli geliştiriyoruz"),
        ZunoFonts::system(16, QFont::Bold), Qt::white, true);
    title->setObjectName(QStringLiteral("sheetTitle"));
    titles->addWidget(title);
    const QString subtitle = zunoText(QStringLiteral("Spotted a bug in ") + m_appName
            + QStringLiteral(
                ", have a feature wish, or a new app idea? Share your email and an optional screenshot."),
        m_appName
            + QStringLiteral(
                " içinde bir hata mı gördünüz, özellik öneriniz ya da yeni bir program fikriniz mi var? "
                "E-postanız ve ekran görüntüsüyle bize yazın."),
        m_language);
    QLabel *subtitleLabel = zunoPlainLabel(
        subtitle, ZunoFonts::style(ZunoTextStyle::caption), ZunoGlassTokens::textSecondary(), true);
    subtitleLabel->setObjectName(QStringLiteral("sheetSubtitle"));
    titles->addWidget(subtitleLabel);
    row->addLayout(titles, 1);
    // Without onClose there is no close button and no Done button, and Escape is not handled
    // specially.
    if (m_onClose) {
        m_closeButton = ZunoSymbolButton::closeButton(m_language, m_onClose);
        row->addWidget(m_closeButton, 0, Qt::AlignTop);
    }
    return header;
}

QWidget *ZunoFeedbackSheet::buildKindCard()
{
    auto *content = new QWidget;
    auto *stack = zunoColumn(content, 10);
    stack->addWidget(zunoPlainLabel(text("What is this about?", "Konu türü"),
        ZunoFonts::style(ZunoTextStyle::caption, QFont::DemiBold), ZunoGlassTokens::textSecondary()));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int index = 0;
    // Two columns filled row by row: index / 2 is the row and index % 2 the column, so the fifth
    // kind (index 4) lands at row 2, column 0.
    for (ZunoFeedbackKind kind : ZunoFeedbackKinds::allCases()) {
        auto *tile = new KindTile(kind, title(kind, m_language), ZunoProductPalettes::accentColor(m_palette));
        // kind is captured by value, so each tile's lambda keeps its own kind after the loop moves
        // on.
        connect(tile, &QAbstractButton::clicked, this, [this, kind] { chooseKind(kind); });
        m_kindTiles.insert(kind, tile);
        grid->addWidget(tile, index / 2, index % 2);
        ++index;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    stack->addLayout(grid);
    return new ZunoGlassCard(kCardPadding, kCardRadius, content, nullptr);
}

QWidget *ZunoFeedbackSheet::buildFieldsCard()
{
    // Puts a caption label above a control, with a 4-pixel gap.
    const auto field = [this](const QString &label, QWidget *control) {
        auto *holder = new QWidget;
        auto *stack = zunoColumn(holder, 4);
        stack->addWidget(zunoPlainLabel(label, ZunoFonts::style(ZunoTextStyle::caption, QFont::DemiBold),
            ZunoGlassTokens::textSecondary()));
        stack->addWidget(control);
        return holder;
    };
    // value points to the member that the edit feeds, so one helper serves email, name and
    // subject. textEdited fires only on user edits, not on clear() or setText, so clearing a field
    // neither writes back nor signals.
    const auto lineEdit = [this](const QString &placeholder, QString ZunoFeedbackSheet::*value) {
        auto *edit = zunoGlassInputField(new QLineEdit, 7, 8, 6);
        edit->setPlaceholderText(placeholder);
        connect(edit, &QLineEdit::textEdited, this, [this, value](const QString &typed) {
            this->*value = typed;
            emit stateChanged();
        });
        return edit;
    };
    m_emailField = lineEdit(text("you@example.com", "adiniz@example.org"), &ZunoFeedbackSheet::m_email);
    m_nameField = lineEdit(text("Optional", "Opsiyonel"), &ZunoFeedbackSheet::m_senderName);
    m_subjectField = lineEdit(
        text("Summarize in one line…", "Konuyu tek cümlede özetleyin…"), &ZunoFeedbackSheet::m_subject);

    auto *editorFrame = new ZunoRoundedFill(8, ZunoGlassTokens::surface1());
    editorFrame->setBorder(ZunoGlassTokens::borderSubtle());
    editorFrame->setMinimumHeight(kDetailsMinimumHeight);
    auto *editorLayout = zunoColumn(editorFrame, 0, 6);
    m_messageEditor = new QPlainTextEdit;
    m_messageEditor->setFrameShape(QFrame::NoFrame);
    m_messageEditor->setFont(ZunoFonts::system(13));
    m_messageEditor->viewport()->setAutoFillBackground(false);
    // Transparent, so the rounded fill behind it shows through.
    m_messageEditor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QPalette editorPalette = m_messageEditor->palette();
    editorPalette.setColor(QPalette::Text, ZunoGlassTokens::textPrimary());
    m_messageEditor->setPalette(editorPalette);
    // 12 less than the frame, matching the 6 passed to the frame's column on each side, so the two
    // minimums agree.
    m_messageEditor->setMinimumHeight(kDetailsMinimumHeight - 12);
    // Its size hint is its minimum, so the form keeps its height until the sheet has room to give.
    m_messageEditor->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Tab moves on through the composer; the ring is drawn around the editor's frame.
    m_messageEditor->setTabChangesFocus(true);
    ZunoFocusRing::track(m_messageEditor);
    ZunoFocusRing::addOverlay(m_messageEditor, 8);
    // textChanged also fires on programmatic changes such as clear(). Comparing with m_message
    // drops changes that leave the text as already recorded; sendAnother clears m_message before
    // the editor, so its clear() emits no extra stateChanged.
    connect(m_messageEditor, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_messageEditor->toPlainText();
        if (typed == m_message)
            return;
        m_message = typed;
        emit stateChanged();
    });
    editorLayout->addWidget(m_messageEditor);

    auto *content = new QWidget;
    auto *stack = zunoColumn(content, 12);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addWidget(field(text("Your Email *", "E-posta Adresiniz *"), m_emailField), 1);
    pair->addWidget(field(text("Name (optional)", "Adınız (opsiyonel)"), m_nameField), 1);
    stack->addLayout(pair);
    stack->addWidget(field(text("Short Title *", "Kısa Başlık *"), m_subjectField));
    stack->addWidget(field(text("Details *", "Detaylar / Fikriniz *"), editorFrame));
    return new ZunoGlassCard(kCardPadding, kCardRadius, content, nullptr);
}

QWidget *ZunoFeedbackSheet::buildScreenshotsCard()
{
    auto *content = new QWidget;
    auto *stack = zunoColumn(content, 10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        new ZunoSymbolLabel(QStringLiteral("photo.on.rectangle.angled"),
            text("Screenshots (optional, up to 5)", "Ekran Görüntüleri (opsiyonel, en fazla 5)"),
            ZunoFonts::style(ZunoTextStyle::caption, QFont::DemiBold), Qt::white),
        1, Qt::AlignVCenter);
    m_pasteButton
        = glassButton(text("Paste Clipboard", "Panodan Yapıştır"), QStringLiteral("doc.on.clipboard"));
    connect(m_pasteButton, &QAbstractButton::clicked, this, &ZunoFeedbackSheet::pasteFromClipboard);
    m_chooseButton = glassButton(text("Choose Image…", "Görsel Seç…"), QStringLiteral("plus.circle"));
    connect(m_chooseButton, &QAbstractButton::clicked, this, &ZunoFeedbackSheet::pickScreenshotsFromDisk);
    header->addWidget(m_pasteButton, 0, Qt::AlignVCenter);
    header->addWidget(m_chooseButton, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    // Empty, and hidden by syncFace, until setHint gives it text.
    m_hintLabel = zunoPlainLabel(
        QString(), ZunoFonts::style(ZunoTextStyle::caption2), ZunoGlassTokens::textSecondary(), true);
    m_hintLabel->setObjectName(QStringLiteral("statusHint"));
    stack->addWidget(m_hintLabel);

    m_thumbnails = new QWidget;
    m_thumbnails->setObjectName(QStringLiteral("thumbnails"));
    auto *strip = new QHBoxLayout(m_thumbnails);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(10);
    // Both scrollbars are off. syncThumbnails fixes the area's height to the tallest tile and
    // hides it while no screenshot is attached.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("thumbnailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_thumbnails);
    scroll->viewport()->setAutoFillBackground(false);
    m_thumbnails->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stack->addWidget(scroll);
    return new ZunoGlassCard(kCardPadding, kCardRadius, content, nullptr);
}

QWidget *ZunoFeedbackSheet::buildErrorRow()
{
    // Built visible; syncFace and setError show it only while an error message is held.
    m_errorRow = new ZunoRoundedFill(10, withOpacity(ZunoGlassTokens::danger(), 0.22));
    m_errorRow->setObjectName(QStringLiteral("errorRow"));
    auto *row = new QHBoxLayout(m_errorRow);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto *symbol = new QLabel;
    const QFont caption = ZunoFonts::style(ZunoTextStyle::caption);
    const qreal side = ZunoSymbolRegistry::sideForFont(caption);
    // Rendered once at build time, for the device pixel ratio of that moment.
    symbol->setPixmap(
        QPixmap::fromImage(ZunoSymbolRegistry::image(QStringLiteral("exclamationmark.triangle.fill"), side,
            ZunoGlassTokens::warning(), devicePixelRatioF())));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    m_errorLabel = zunoPlainLabel(QString(), caption, Qt::white, true);
    m_errorLabel->setObjectName(QStringLiteral("errorMessage"));
    row->addWidget(m_errorLabel, 1, Qt::AlignVCenter);
    return m_errorRow;
}

QWidget *ZunoFeedbackSheet::buildActionRow()
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_openInBrowserButton = glassButton(text("Open in Browser", "Tarayıcıda Aç"), QStringLiteral("safari"));
    connect(m_openInBrowserButton, &QAbstractButton::clicked, this, &ZunoFeedbackSheet::openInBrowser);
    row->addWidget(m_openInBrowserButton, 0, Qt::AlignVCenter);
    row->addStretch(1);
    QLabel *version = zunoPlainLabel(m_appName + QStringLiteral(" v") + m_version.shortVersion,
        ZunoFonts::monospaced(ZunoFonts::metrics(ZunoTextStyle::caption2).size),
        ZunoGlassTokens::textMuted());
    version->setObjectName(QStringLiteral("versionText"));
    row->addWidget(version, 0, Qt::AlignVCenter);
    // Built without text; syncSendButton sets it and switches it between the send and sending
    // wording.
    m_sendButton = new ZunoButton(
        QString(), std::make_shared<ZunoProminentButtonStyle>(ZunoProductPalettes::accentColor(m_palette)));
    connect(m_sendButton, &QAbstractButton::clicked, this, &ZunoFeedbackSheet::submitFeedback);
    row->addWidget(m_sendButton, 0, Qt::AlignVCenter);
    return holder;
}

QWidget *ZunoFeedbackSheet::buildReceiptCard()
{
    auto *content = new QWidget;
    auto *stack = zunoColumn(content, 12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *seal = new QLabel;
    seal->setPixmap(QPixmap::fromImage(ZunoSymbolRegistry::image(QStringLiteral("checkmark.seal.fill"),
        ZunoSymbolRegistry::sideForFont(ZunoFonts::system(22)), ZunoGlassTokens::success(),
        devicePixelRatioF())));
    titleRow->addWidget(seal, 0, Qt::AlignVCenter);
    titleRow->addWidget(
        zunoPlainLabel(text("Thank you for sharing!", "Zaman ayırıp yazdığınız için teşekkürler!"),
            ZunoFonts::style(ZunoTextStyle::headline), Qt::white, true),
        1, Qt::AlignVCenter);
    stack->addLayout(titleRow);
    // Filled by syncFace from the receipt.
    m_receiptMessage = zunoPlainLabel(
        QString(), ZunoFonts::style(ZunoTextStyle::callout), ZunoGlassTokens::textSecondary(), true);
    m_receiptMessage->setObjectName(QStringLiteral("receiptMessage"));
    stack->addWidget(m_receiptMessage);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    auto *chip = new ZunoRoundedFill(8, ZunoGlassTokens::surface2());
    auto *chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(10, 5, 10, 5);
    m_receiptReference = zunoPlainLabel(QString(),
        ZunoFonts::monospaced(ZunoFonts::metrics(ZunoTextStyle::caption).size, QFont::Bold), Qt::white);
    m_receiptReference->setObjectName(QStringLiteral("receiptReference"));
    // Selectable, so the user can copy the reference code.
    m_receiptReference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chipLayout->addWidget(m_receiptReference);
    chips->addWidget(chip, 0, Qt::AlignVCenter);
    m_receiptAttachments = zunoPlainLabel(
        QString(), ZunoFonts::style(ZunoTextStyle::caption), ZunoGlassTokens::textSecondary());
    m_receiptAttachments->setObjectName(QStringLiteral("receiptAttachments"));
    chips->addWidget(m_receiptAttachments, 0, Qt::AlignVCenter);
    chips->addStretch(1);
    stack->addLayout(chips);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 4, 0, 0);
    actions->setSpacing(8);
    m_sendAnotherButton
        = new ZunoButton(text("Send Another Note", "Yeni Bildirim Gönder"), glassCaptionStyle());
    connect(m_sendAnotherButton, &QAbstractButton::clicked, this, &ZunoFeedbackSheet::sendAnother);
    actions->addWidget(m_sendAnotherButton, 0, Qt::AlignVCenter);
    if (m_onClose) {
        // Done calls the same onClose as the close button and Escape.
        m_doneButton = new ZunoButton(text("Done", "Tamam"),
            std::make_shared<ZunoProminentButtonStyle>(ZunoProductPalettes::accentColor(m_palette)));
        connect(m_doneButton, &QAbstractButton::clicked, this, [this] { m_onClose(); });
        actions->addWidget(m_doneButton, 0, Qt::AlignVCenter);
    }
    actions->addStretch(1);
    stack->addLayout(actions);
    m_receiptCard = new ZunoGlassCard(20, kCardRadius, content, nullptr);
    m_receiptCard->setObjectName(QStringLiteral("receiptCard"));
    return m_receiptCard;
}

// ---- State ---------------------------------------------------------------------------------------

void ZunoFeedbackSheet::setError(std::optional<QString> error)
{
    // Also the way an error is cleared: nullopt empties and hides the row. Each call emits
    // stateChanged, even when nothing changed.
    m_errorMessage = std::move(error);
    m_errorLabel->setText(m_errorMessage.value_or(QString()));
    m_errorRow->setVisible(m_errorMessage.has_value());
    emit stateChanged();
}

void ZunoFeedbackSheet::setHint(std::optional<QString> hint)
{
    // Same pattern for the hint under the screenshot header. The operations below replace a hint
    // but never clear it.
    m_statusHint = std::move(hint);
    m_hintLabel->setText(m_statusHint.value_or(QString()));
    m_hintLabel->setVisible(m_statusHint.has_value());
    emit stateChanged();
}

void ZunoFeedbackSheet::setSubmitting(bool submitting)
{
    // submittingChanged tells the host that a send started or ended; it is emitted after
    // stateChanged.
    m_isSubmitting = submitting;
    syncSendButton();
    emit stateChanged();
    emit submittingChanged(submitting);
}

void ZunoFeedbackSheet::syncSendButton()
{
    // Disabled and busy while sending; submitFeedback's own guard also covers a click that arrives
    // anyway.
    m_sendButton->setEnabled(!m_isSubmitting);
    m_sendButton->setBusy(m_isSubmitting);
    m_sendButton->setText(
        m_isSubmitting ? text("Sending…", "Gönderiliyor…") : text("Send Feedback", "Geri Bildirimi Gönder"));
}

void ZunoFeedbackSheet::syncKind()
{
    // Checks only the tile whose key equals m_kind and unchecks the rest.
    for (auto tile = m_kindTiles.cbegin(); tile != m_kindTiles.cend(); ++tile)
        tile.value()->setChecked(tile.key() == m_kind);
}

void ZunoFeedbackSheet::syncThumbnails()
{
    auto *strip = static_cast<QHBoxLayout *>(m_thumbnails->layout());
    // Rebuilds the strip from scratch. Each layout item is taken out, its widget (a tile with its
    // remove button) deleted, and the item itself deleted. The stretch from the previous build has
    // no widget, so deleting its null widget does nothing.
    while (QLayoutItem *item = strip->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ZunoFeedbackScreenshot &screenshot : m_screenshots) {
        auto *tile = new ZunoRoundedFill(10, ZunoGlassTokens::surface1());
        tile->setObjectName(QStringLiteral("thumbnail"));
        tile->setFixedWidth(kThumbnailWidth);
        auto *stack = zunoColumn(tile, 4, 6);
        // Bytes that do not decode leave the tile with only its size and remove button.
        const QImage image = QImage::fromData(screenshot.data);
        if (!image.isNull())
            stack->addWidget(new ThumbnailImage(image));
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        QLabel *size = zunoPlainLabel(screenshot.formattedSize(),
            ZunoFonts::monospaced(ZunoFonts::metrics(ZunoTextStyle::caption2).size),
            ZunoGlassTokens::textMuted());
        size->setObjectName(QStringLiteral("thumbnailSize"));
        row->addWidget(size, 0, Qt::AlignVCenter);
        row->addStretch(1);
        auto *remove = new ZunoSymbolButton(QStringLiteral("xmark.circle.fill"),
            ZunoFonts::metrics(ZunoTextStyle::caption).size, ZunoGlassTokens::danger());
        remove->setObjectName(QStringLiteral("removeScreenshot"));
        remove->setAccessibleName(text("Remove", "Kaldır") + QLatin1Char(' ') + screenshot.filename);
        // Captures the screenshot's id, not its index, so a click still removes the right one
        // after others have been removed.
        const QUuid id = screenshot.id;
        connect(remove, &QAbstractButton::clicked, this, [this, id] { removeScreenshot(id); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
        stack->addLayout(row);
        strip->addWidget(tile, 0, Qt::AlignTop);
    }
    strip->addStretch(1);
    // setWidget placed m_thumbnails inside the scroll area's viewport, so its grandparent is the
    // QScrollArea.
    QWidget *scroll = m_thumbnails->parentWidget() ? m_thumbnails->parentWidget()->parentWidget() : nullptr;
    if (scroll) {
        scroll->setVisible(!m_screenshots.isEmpty());
        // Fixed to the tallest tile's hint. With no tiles only the stretch remains, which has no
        // widget, so the height is 0.
        int height = 0;
        for (int i = 0; i < strip->count(); ++i) {
            if (QWidget *tile = strip->itemAt(i)->widget())
                height = std::max(height, tile->sizeHint().height());
        }
        scroll->setFixedHeight(height);
    }
}

void ZunoFeedbackSheet::syncFace()
{
    // Form and receipt are exclusive: the form and action row hide when a receipt exists, and the
    // card shows.
    m_form->setVisible(!m_receipt);
    m_actionRow->setVisible(!m_receipt);
    m_receiptCard->setVisible(m_receipt.has_value());
    if (m_receipt) {
        m_receiptMessage->setText(m_receipt->message);
        m_receiptReference->setText(
            text("Reference", "Takip Kodu") + QStringLiteral(": ") + m_receipt->referenceCode);
        m_receiptAttachments->setText(QStringLiteral("📷 ") + QString::number(m_receipt->attachmentsCount));
        // The camera count appears only when at least one attachment came through.
        m_receiptAttachments->setVisible(m_receipt->attachmentsCount >= 1);
    }
    // Restated from the members here because sendAnother resets m_errorMessage directly rather
    // than through setError.
    m_errorRow->setVisible(m_errorMessage.has_value());
    m_hintLabel->setVisible(m_statusHint.has_value());
}

// ---- Operations ----------------------------------------------------------------------------------

void ZunoFeedbackSheet::chooseKind(ZunoFeedbackKind kind)
{
    m_kind = kind;
    syncKind();
    emit stateChanged();
}

void ZunoFeedbackSheet::pasteFromClipboard()
{
    // A fresh attempt first clears any earlier error.
    setError(std::nullopt);
    // The count is checked before the clipboard is read.
    if (m_screenshots.size() >= ZunoFeedbackService::kMaxScreenshots) {
        setError(ZunoFeedbackError::tooManyScreenshots(ZunoFeedbackService::kMaxScreenshots).description());
        return;
    }
    const auto screenshot = ZunoFeedbackService::readScreenshotFromPasteboard();
    // No image is a hint, not an error: nothing failed, there was just nothing to add.
    if (!screenshot) {
        setHint(text("No image found on the clipboard right now. Take a screenshot first, then click Paste.",
            "Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından Panodan Yapıştır'a tıklayın."));
        return;
    }
    if (screenshot->data.size() > ZunoFeedbackService::kMaxScreenshotBytes) {
        // ">> 20" gives whole mebibytes for the message, rounding down; a limit of 10 485 760
        // bytes would read as 10.
        setError(ZunoFeedbackError::screenshotTooLarge(int(ZunoFeedbackService::kMaxScreenshotBytes >> 20))
                     .description());
        return;
    }
    m_screenshots.append(*screenshot);
    syncThumbnails();
    // The hint is set after the append, so its stateChanged reports the new list.
    setHint(text("Screenshot pasted from clipboard.", "Panodaki ekran görüntüsü eklendi."));
}

void ZunoFeedbackSheet::pickScreenshotsFromDisk()
{
    setError(std::nullopt);
    // m_fileChooser, when set, is called instead of the dialog. A cancelled dialog returns an
    // empty list, which adds nothing.
    const QStringList chosen = m_fileChooser
        ? m_fileChooser()
        : QFileDialog::getOpenFileNames(this, QString(), QString(),
            text("Images", "Görseller")
                + QStringLiteral(" (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.webp *.WEBP *.gif *.GIF)"));
    addPickedFiles(chosen);
}

void ZunoFeedbackSheet::addPickedFiles(const QStringList &paths)
{
    setError(std::nullopt);
    const qint64 limit = ZunoFeedbackService::kMaxScreenshotBytes;
    for (const QString &path : paths) {
        // Checked per file. With a limit of 5 and three attached, picking four adds two, then sets
        // the error and stops.
        if (m_screenshots.size() >= ZunoFeedbackService::kMaxScreenshots) {
            setError(
                ZunoFeedbackError::tooManyScreenshots(ZunoFeedbackService::kMaxScreenshots).description());
            break;
        }
        // The gate refuses a huge file before reading it, and reads regular files only (a pipe or a
        // device would never end).
        ZunoFileRead file = ZunoFileGate::read(path, limit);
        // A file that is too large sets the error, but the loop goes on, so smaller files after it
        // are still added.
        if (file.outcome == ZunoFileRead::Outcome::tooLarge) {
            setError(ZunoFeedbackError::screenshotTooLarge(int(limit >> 20)).description());
            continue;
        }
        const QByteArray data = std::move(file.bytes);
        // Any other outcome that yields no bytes, or an empty file, is skipped without a message.
        if (data.isEmpty())
            continue;
        // Each file gets a new random id, its name without the folder, and the MIME type guessed
        // from its extension.
        m_screenshots.append(
            { QUuid::createUuid(), QFileInfo(path).fileName(), mimeTypeForFile(path), data });
    }
    // Synced once after the loop, so several files rebuild the strip only once.
    syncThumbnails();
    emit stateChanged();
}

void ZunoFeedbackSheet::removeScreenshot(const QUuid &id)
{
    // Removes by id; an id that is already gone leaves the list as it is.
    m_screenshots.removeIf([&id](const ZunoFeedbackScreenshot &screenshot) { return screenshot.id == id; });
    syncThumbnails();
    emit stateChanged();
}

namespace {

// One of the two is set: a receipt when submit returns, an error when it throws ZunoFeedbackError.
struct SubmissionOutcome {
    std::optional<ZunoFeedbackReceipt> receipt;
    std::optional<ZunoFeedbackError> error;
};

} // namespace

void ZunoFeedbackSheet::submitFeedback()
{
    // Ignores a second send while one is in flight.
    if (m_isSubmitting)
        return;
    setError(std::nullopt);
    // Set before the copy and the task start, so the button is busy from the first moment.
    setSubmitting(true);
    // What is sent is the form as it stands now; later edits do not reach the server.
    const QString appName = m_appName;
    const ZunoAppVersion version = m_version;
    const ZunoFeedbackKind kind = m_kind;
    const QString email = m_email;
    const QString senderName = m_senderName;
    const QString subject = m_subject;
    const QString message = m_message;
    const QList<ZunoFeedbackScreenshot> screenshots = m_screenshots;
    const ZunoLanguage language = m_language;
    const std::optional<QString> baseURL = m_baseURL;
    // An injected session wins; otherwise the shared session is used.
    const std::shared_ptr<ZunoHttpSession> session = m_session ? m_session : ZunoHttpSession::shared();

    // A sheet closed meanwhile (its close stops the send) is skipped.
    const auto sending = m_tasks.run([=](std::stop_token stop) -> SubmissionOutcome {
        try {
            // The stop token lets submit end early when the sheet stops its tasks at close or
            // quit.
            return { ZunoFeedbackService::submit(appName, version, kind, email, senderName, subject, message,
                         screenshots, language, baseURL, session, stop),
                std::nullopt };
        } catch (const ZunoFeedbackError &error) {
            // The error is returned as a value, so it travels back to the main thread inside the
            // outcome.
            return { std::nullopt, error };
        }
    });
    zunoThenWhileAlive(sending, this, [this](const SubmissionOutcome &outcome) {
        // The description is resolved here, in the interface language of this moment.
        finishSubmission(outcome.receipt, outcome.error ? outcome.error->description() : QString());
    });
}

void ZunoFeedbackSheet::finishSubmission(std::optional<ZunoFeedbackReceipt> receipt, const QString &error)
{
    // Submitting is cleared first, so the button is usable again whether the send succeeded or
    // failed.
    setSubmitting(false);
    if (receipt) {
        m_receipt = std::move(receipt);
        syncFace();
        emit stateChanged();
    } else {
        // On failure the form keeps everything typed and attached, so the user can retry.
        setError(error);
    }
}

void ZunoFeedbackSheet::sendAnother()
{
    // Kind, email and name are kept for the next note; title, details and screenshots are cleared.
    m_receipt.reset();
    m_subject.clear();
    // clear() does not emit textEdited, so m_subject is reset by hand above.
    m_subjectField->clear();
    m_message.clear();
    m_messageEditor->clear();
    m_screenshots.clear();
    syncThumbnails();
    m_errorMessage.reset();
    syncFace();
    emit stateChanged();
}

void ZunoFeedbackSheet::openInBrowser()
{
    // Passes only app, version, kind, language and base URL; nothing typed in the form goes to the
    // browser page.
    ZunoFeedbackService::openInBrowser(m_appName, m_version, m_kind, m_language, m_baseURL);
}

void ZunoFeedbackSheet::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes the sheet. With a modifier, or without onClose, the key goes to
    // QWidget's default handling.
    if (m_onClose && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

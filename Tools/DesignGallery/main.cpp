// Renders the design components on the deepCoral ground for a visual check: the nine palettes, the
// glass card, both button styles (idle, active, pressed, with a symbol), success and error toasts, a
// notice banner,
// a flow layout, glass input fields, version badges, the text styles, every registered symbol, the
// studio's header bar in English, Turkish and Arabic, the language pickers and the brand marks.
//
//   DesignGallery [output.png [language]]     (default: ./design-gallery.png; offscreen unless
//   QT_QPA_PLATFORM says otherwise)
//   DesignGallery --version-logs FOLDER       the version badge button and its sheet, English and Turkish
// The focus ring row shows each kind of control as the keyboard's Tab leaves it.

#include "GalleryWidgets.h"
#include "VersionLogsGallery.h"
#include "ZunoAppVersion.h"
#include "ZunoBrandMark.h"
#include "ZunoButton.h"
#include "ZunoContinuousShape.h"
#include "ZunoFlowLayout.h"
#include "ZunoFocusRing.h"
#include "ZunoFonts.h"
#include "ZunoGlassButtonStyle.h"
#include "ZunoGlassCard.h"
#include "ZunoGlassInputField.h"
#include "ZunoGlassSlider.h"
#include "ZunoGlassTokens.h"
#include "ZunoGroundBackground.h"
#include "ZunoLanguageMenuButton.h"
#include "ZunoLanguagePicker.h"
#include "ZunoNoticeBanner.h"
#include "ZunoPrimaryButtonStyle.h"
#include "ZunoSegmentedControl.h"
#include "ZunoSymbolButton.h"
#include "ZunoSymbolRegistry.h"
#include "ZunoText.h"
#include "ZunoToastBanner.h"
#include "ZunoToolCommandLine.h"
#include "ZunoUnifiedHeaderBar.h"
#include "ZunoUnifiedTitlebarWindow.h"
#include "ZunoVersionBadge.h"
#include "ZunoWindowControls.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr ZunoProductPalette kGround = ZunoProductPalette::deepCoral;
using Gallery::HeaderPreview;
using Gallery::text;

// Builds a section heading in the caption text style at demi-bold. The muted colour is set on a
// copy of the label's palette, so only the WindowText role changes and the other roles stay as
// inherited. The label has no parent unless one is given; the layout it is added to takes it.
QLabel *caption(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setFont(ZunoFonts::style(ZunoTextStyle::caption, QFont::DemiBold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ZunoGlassTokens::textMuted());
    label->setPalette(palette);
    return label;
}

// A swatch of a palette: its ground with the accent as a dot.
class PaletteSwatch : public QWidget {
public:
    // Fixed at 92 by 58, so every swatch in the palette row has the same footprint whatever its
    // ground paints.
    explicit PaletteSwatch(ZunoProductPalette palette)
        : m_palette(palette)
    {
        setFixedSize(92, 58);
    }

protected:
    // The ground is clipped to a continuous rounded rect of radius 10, and clipping is turned off
    // again before the border, the dot and the name are drawn, so none of these is cut by the
    // clip. The accent dot is a 14 px circle set 8 px from the top and 8 px from the right edge
    // (width − 22 + 14 = width − 8). The palette's raw value is drawn at the bottom left, inset 8
    // px from the left and 7 px from the bottom.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(ZunoContinuousShape::roundedRect(rect(), 10));
        ZunoGroundBackground::paint(painter, rect(), m_palette);
        painter.setClipping(false);
        ZunoContinuousShape::strokeBorder(painter, rect(), 10, ZunoGlassTokens::borderSubtle());
        painter.setBrush(ZunoProductPalettes::accentColor(m_palette));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(width() - 22, 8, 14, 14));
        painter.setPen(ZunoGlassTokens::textSecondary());
        painter.setFont(ZunoFonts::system(9.5, QFont::Medium));
        painter.drawText(rect().adjusted(8, 0, -4, -7), Qt::AlignLeft | Qt::AlignBottom, rawValue(m_palette));
    }

private:
    ZunoProductPalette m_palette;
};

// Every registered symbol, with its name.
class SymbolSheet : public QWidget {
public:
    // The row count is a ceiling division, so a partly filled last row still gets its height: with
    // 20 names, (20 + 7) / 8 = 3 rows of 40 px, 120 px in all. The size is fixed here, once, from
    // the names registered at construction.
    SymbolSheet()
    {
        const int rows = (ZunoSymbolRegistry::names().size() + kColumns - 1) / kColumns;
        setFixedSize(kColumns * kCellWidth, rows * kCellHeight);
    }

protected:
    // Names are placed row by row: name i goes to column i % 8 and row i / 8, so name 9 sits in
    // column 1, row 1, at (118, 40). Each cell draws its symbol in a 20 by 20 square, centred
    // across the cell and 2 px below its top. The name goes below it, starting 24 px down, in the
    // muted colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(ZunoFonts::system(8.5));
        const QStringList names = ZunoSymbolRegistry::names();
        for (int i = 0; i < names.size(); ++i) {
            const QRectF cell(
                (i % kColumns) * kCellWidth, (i / kColumns) * kCellHeight, kCellWidth, kCellHeight);
            ZunoSymbolRegistry::paint(painter, QRectF(cell.center().x() - 10, cell.top() + 2, 20, 20),
                names[i], ZunoGlassTokens::textPrimary());
            painter.setPen(ZunoGlassTokens::textMuted());
            // Middle elision keeps both ends of a dotted name readable when it is wider than the
            // cell minus 4 px, which is 114 px.
            const QString name = painter.fontMetrics().elidedText(names[i], Qt::ElideMiddle, kCellWidth - 4);
            painter.drawText(cell.adjusted(2, 24, -2, 0), Qt::AlignHCenter | Qt::AlignTop, name);
        }
    }

private:
    // These constants set the grid for both the constructor and the paint, so the sheet is always
    // 8 × 118 = 944 px wide.
    static constexpr int kColumns = 8;
    static constexpr int kCellWidth = 118;
    static constexpr int kCellHeight = 40;
};

// Each button gets a style object of its own, held by a shared pointer. The default symbol is an
// empty string, and it is passed to setSymbol as it is.
ZunoButton *primary(const QString &label, const QString &symbol = {})
{
    auto *button = new ZunoButton(label, std::make_shared<ZunoPrimaryButtonStyle>());
    button->setSymbol(symbol);
    return button;
}

// active selects the highlighted glass style. The rows below use it for their active examples, and
// the flow layout uses it for its second chip.
ZunoButton *glass(const QString &label, bool active, const QString &symbol = {})
{
    auto *button = new ZunoButton(label, std::make_shared<ZunoGlassButtonStyle>(active));
    button->setSymbol(symbol);
    return button;
}

// Holds a button down and lets its press animation finish, so the picture shows the pressed state.
void pressAndSettle(ZunoButton *button)
{
    // The button is marked down and painted at once. If that starts its press animation, a local
    // event loop waits for the animation's finished signal. A 2000 ms single shot ends the wait in
    // any case, so a press that never settles cannot stall the tool. If no animation is running,
    // the function returns straight away.
    button->setDown(true);
    button->repaint();
    const QVariantAnimation *animation = button->pressAnimation();
    if (animation->state() == QAbstractAnimation::Running) {
        QEventLoop loop;
        QObject::connect(animation, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Lays the widgets out left to right with no margins, each one centred vertically. The trailing
// stretch packs them to the left at their size hints instead of spreading them across the page.
// Adding a widget to the layout reparents it into the holder.
QWidget *row(std::initializer_list<QWidget *> widgets, int spacing = 10)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch();
    return holder;
}

// A rendered picture as a widget of the page.
QLabel *picture(const QImage &image)
{
    // The label's fixed size is the image's pixel size divided by its device pixel ratio. An image
    // of 400 by 100 pixels grabbed at ratio 2 therefore takes up 200 by 100, the same logical size
    // as the widget it came from.
    auto *label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    label->setFixedSize(image.size() / image.devicePixelRatio());
    return label;
}

// The control alone on the ground in a window of its own, holding the keyboard's focus.
QImage focusedPicture(QWidget *control, QWidget *focusTarget)
{
    // The host lives on the stack, so the control, which its layout reparents, is destroyed when
    // this function returns; only the grabbed image outlives it. The host is shown and activated
    // first, because keyboard focus only reaches a widget in the active window.
    ZunoGroundBackground host(kGround);
    auto *layout = new QHBoxLayout(&host);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(control);
    host.show();
    host.activateWindow();
    QElapsedTimer waited;
    waited.start();
    // Waits in 20 ms slices, for at most 5000 ms, until the host's window becomes the focus
    // window. The extra pass after the loop lets the activation events settle before focus is
    // given.
    while (QGuiApplication::focusWindow() != host.windowHandle() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    // Focus that came with the window's activation is not the keyboard's: give it again by Tab.
    focusTarget->clearFocus();
    // Clearing first makes this a real change of focus, and it carries the Tab reason that the
    // focus ring responds to.
    focusTarget->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // A control without a visible ring only prints its class name as a warning. The picture is
    // still returned, and the page is still rendered.
    if (!ZunoFocusRing::isVisible(focusTarget))
        std::fprintf(stderr, "no focus ring on %s\n", focusTarget->metaObject()->className());
    return host.grab().toImage();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is chosen only when the variable is unset or empty, and this must
    // happen before QApplication reads it. A platform that the caller sets takes precedence.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The application font is applied before any widget is built, so every size hint below is
    // measured with it.
    ZunoFonts::applyApplicationFont();
    const char *usage
        = "usage: DesignGallery [OUTPUT.png [LANGUAGE]]   the design system on one page "
          "(default design-gallery.png, en)\n"
          "       DesignGallery --version-logs FOLDER     the version and logs sheet's states\n";
    // When an exit code comes back, the tool stops with it. An empty result lets the run go on.
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage, { "--version-logs=" }))
        return *exitCode;
    const QStringList arguments = QCoreApplication::arguments();
    // The version-logs mode needs exactly one folder after the flag. Any other argument count
    // prints the usage and exits with 2.
    if (arguments.value(1) == QLatin1String("--version-logs")) {
        if (arguments.size() != 3) {
            std::fputs(usage, stderr);
            return 2;
        }
        return renderVersionLogsGallery(arguments.at(2));
    }
    // The first positional argument is the output path and the second is the language's raw value.
    // A language that fromRawValue does not recognise falls back to English instead of failing.
    const QString output = arguments.value(1, QStringLiteral("design-gallery.png"));
    const ZunoLanguage language
        = ZunoLanguages::fromRawValue(arguments.value(2, QStringLiteral("en"))).value_or(ZunoLanguage::en);
    // The studio's own texts, as its views show them.
    auto t = [language](const char *en, const char *tr) {
        // Both literals are decoded as UTF-8, so the Turkish letters survive, and zunoText picks
        // one of the two for the chosen language.
        return zunoText(QString::fromUtf8(en), QString::fromUtf8(tr), language);
    };

    // The ground is the page's root and lives on the stack. Every widget added through its layouts
    // is owned by it and is deleted with it when main returns.
    ZunoGroundBackground ground(kGround);
    auto *page = new QVBoxLayout(&ground);
    page->setContentsMargins(28, 24, 28, 28);
    page->setSpacing(10);

    page->addWidget(caption(QStringLiteral("PRODUCT PALETTES")));
    auto *palettes = new QHBoxLayout;
    palettes->setSpacing(8);
    // One swatch per case, in the order allCases gives them.
    for (ZunoProductPalette palette : ZunoProductPalettes::allCases())
        palettes->addWidget(new PaletteSwatch(palette));
    palettes->addStretch();
    page->addLayout(palettes);

    // Buttons, idle and pressed.
    page->addWidget(
        caption(QStringLiteral("PRIMARY BUTTON — idle, pressed, with symbol, pressed with symbol")));
    // The pressed examples are kept in variables because they are pressed only at the end, after
    // the page is shown and laid out and just before the grab.
    ZunoButton *primaryPressed = primary(t("Start Live Camera", "Kamerayı Başlat"));
    ZunoButton *primarySymbolPressed
        = primary(t("Stop Camera", "Kamerayı Durdur"), QStringLiteral("video.slash.fill"));
    page->addWidget(row({ primary(t("Start Live Camera", "Kamerayı Başlat")), primaryPressed,
        primary(t("Start Camera", "Kamerayı Başlat"), QStringLiteral("video.fill")), primarySymbolPressed }));
    page->addWidget(
        caption(QStringLiteral("GLASS BUTTON — idle, active, idle pressed, active pressed, with symbol")));
    // Both glass buttons meant for the pressed state are held here, for the same late press as the
    // primary ones.
    ZunoButton *glassPressed = glass(t("Snapshot", "Fotoğraf"), false);
    ZunoButton *glassActivePressed = glass(t("Deep Sea Cinema", "Derin Deniz Sinema"), true);
    page->addWidget(row({ glass(t("Snapshot", "Fotoğraf"), false),
        glass(t("Deep Sea Cinema", "Derin Deniz Sinema"), true), glassPressed, glassActivePressed,
        glass(t("Copy URL", "Kopyala"), false, QStringLiteral("doc.on.doc")),
        glass(t("Open Recordings Folder", "Kayıt Klasörünü Aç"), true, QStringLiteral("folder.fill")) }));

    // A card holding a flow layout of chips and the input fields.
    page->addWidget(caption(QStringLiteral("GLASS CARD (padding 16, radius 14) — flow layout (spacing 8, "
                                           "line spacing 6), input fields, badges")));
    auto *cardContent = new QWidget;
    // A fixed width, so that the chips wrap into rows.
    cardContent->setFixedWidth(640);
    auto *cardLayout = new QVBoxLayout(cardContent);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(
        text(t("Scripts", "Senaryolar"), ZunoFonts::system(13, QFont::Bold), ZunoGlassTokens::textPrimary()));
    auto *chips = new QWidget;
    // Spacing 8 between chips and 6 between lines, as the caption above states.
    auto *flow = new ZunoFlowLayout(8, 6, chips);
    const std::pair<const char *, const char *> chipNames[] = { { "Natural", "Doğal" },
        { "Deep Sea Cinema", "Derin Deniz Sinema" }, { "Warm Studio", "Sıcak Stüdyo" },
        { "Crisp Daylight", "Net Gün Işığı" }, { "Noir Mono", "Siyah Beyaz" },
        { "Soft Blur", "Hafif Bulanık" }, { "Strong Blur", "Güçlü Bulanık" },
        { "Studio Dim", "Stüdyo Karartma" }, { "Fading Laser", "Sönen Lazer" },
        { "Freehand Pen", "Sunum Kalemi" }, { "Arrow Pointer", "Ok İşareti" } };
    int index = 0;
    for (const auto &[en, tr] : chipNames)
        flow->addWidget(glass(t(en, tr), index++ == 1));
    cardLayout->addWidget(chips);
    auto *empty = zunoGlassInputField(new QLineEdit, 8, 10, 7);
    empty->setPlaceholderText(t(
        "Search models (ChatGPT, Claude, Gemini, free…)", "Model ara (ChatGPT, Claude, Gemini, ücretsiz…)"));
    empty->setFixedWidth(260);
    auto *filled = zunoGlassInputField(new QLineEdit(QStringLiteral("Quarterly review script")), 8, 10, 7);
    filled->setFixedWidth(200);
    auto *secret = zunoGlassInputField(new QLineEdit(QStringLiteral("secret")), 8, 10, 7);
    secret->setEchoMode(QLineEdit::Password);
    secret->setFixedWidth(150);
    cardLayout->addWidget(row({ empty, filled, secret }));
    // Both badges show this same version; only the second constructor argument differs between
    // them.
    const ZunoAppVersion version { QStringLiteral("1.0.0"), QStringLiteral("100") };
    cardLayout->addWidget(
        row({ new ZunoVersionBadge(version, false), new ZunoVersionBadge(version, true) }, 8));
    // The 16 and 14 are the padding and radius named in the caption. The card is wrapped in a row
    // so it keeps its own width instead of stretching across the page.
    auto *card = new ZunoGlassCard(16, 14, cardContent, nullptr);
    page->addWidget(row({ card }));

    page->addWidget(
        caption(QStringLiteral("FOCUS RING — as Tab leaves it: primary and glass buttons, "
                               "segmented control, symbol button, input field, language picker, slider")));
    {
        auto *segmented
            = new ZunoSegmentedControl({ t("None", "Yok"), t("Blur", "Bulanık"), t("Image", "Görsel") });
        auto *field = zunoGlassInputField(new QLineEdit(t("Quarterly review", "Çeyrek sunumu")), 8, 10, 7);
        field->setFixedWidth(200);
        auto *languagePicker = new ZunoLanguagePicker(std::nullopt, language, false);
        // The range runs from 60 to 260 in steps of 1. The value 150 puts the thumb a little past
        // the middle, and the accent comes from the same palette as the ground.
        auto *slider = new ZunoGlassSlider(60, 260, 1, ZunoProductPalettes::accentColor(kGround));
        slider->setDoubleValue(150);
        slider->setFixedWidth(160);
        QWidget *controls[] = { primary(t("Start Live Camera", "Kamerayı Başlat")),
            glass(t("Copy URL", "Kopyala"), false, QStringLiteral("doc.on.doc")), segmented,
            new ZunoSymbolButton(QStringLiteral("xmark.circle.fill"), 18, ZunoGlassTokens::textSecondary()),
            field, languagePicker, slider };
        auto *pictures = new QWidget;
        auto *pictureRow = new QHBoxLayout(pictures);
        pictureRow->setContentsMargins(0, 0, 0, 0);
        pictureRow->setSpacing(10);
        for (QWidget *control : controls) {
            // For the language picker, focus goes to its combo box child, which is the widget that
            // takes the keyboard. Every other control is its own target.
            QWidget *target = control == languagePicker ? languagePicker->findChild<QComboBox *>() : control;
            // The host window takes the control and deletes it with itself.
            pictureRow->addWidget(picture(focusedPicture(control, target)));
        }
        pictureRow->addStretch();
        page->addWidget(pictures);
    }

    page->addWidget(caption(QStringLiteral("TOAST BANNER — success, error")));
    // Spacing 0 places the success toast and the error toast side by side without a gap.
    page->addWidget(row({ new ZunoToastBanner(QStringLiteral("Saved ZunoCam-20260101-120000.mp4"), false),
                            new ZunoToastBanner(QStringLiteral("Camera access was denied"), true) },
        0));
    page->addWidget(caption(QStringLiteral("NOTICE BANNER — stays until closed; a long path wraps")));
    {
        auto *notice = new ZunoNoticeBanner(
            t("Your saved scripts and settings could not be read. They were kept as "
              "/home/user/.local/share/Quarnwell/ZunoCam/zunocam-store.corrupt-20261212-150102.json.",
                "Kayıtlı senaryolar ve ayarlar okunamadı. "
                "/home/user/.local/share/Quarnwell/ZunoCam/zunocam-store.corrupt-20261212-150102.json "
                "olarak saklandı."),
            true, language);
        notice->setFixedWidth(560);
        // The width is fixed, and the height fixed to what heightForWidth gives at that width, so
        // the wrapped path gets all the lines it needs whatever the row around it offers.
        notice->setFixedHeight(notice->heightForWidth(560));
        page->addWidget(row({ notice }, 0));
    }

    page->addWidget(caption(QStringLiteral("TEXT STYLES — Inter; JetBrains Mono")));
    auto *styles = new QHBoxLayout;
    styles->setSpacing(14);
    const std::pair<ZunoTextStyle, const char *> ramp[] = {
        { ZunoTextStyle::largeTitle, "Large Title" },
        { ZunoTextStyle::title, "Title" },
        { ZunoTextStyle::title2, "Title 2" },
        { ZunoTextStyle::title3, "Title 3" },
        { ZunoTextStyle::headline, "Headline" },
        { ZunoTextStyle::body, "Body" },
        { ZunoTextStyle::callout, "Callout" },
        { ZunoTextStyle::subheadline, "Subheadline" },
        { ZunoTextStyle::footnote, "Footnote" },
        { ZunoTextStyle::caption, "Caption" },
        { ZunoTextStyle::caption2, "Caption 2" },
    };
    // Each sample is aligned to the bottom, so the sizes of the styles can be compared along a
    // shared lower edge. The monospaced sample follows them.
    for (const auto &[style, name] : ramp)
        styles->addWidget(
            text(QString::fromUtf8(name), ZunoFonts::style(style), ZunoGlassTokens::textPrimary()), 0,
            Qt::AlignBottom);
    styles->addWidget(text(QStringLiteral("00:42 · v1.0.0"), ZunoFonts::monospaced(12, QFont::DemiBold),
                          ZunoGlassTokens::textSecondary()),
        0, Qt::AlignBottom);
    styles->addStretch();
    page->addLayout(styles);

    page->addWidget(
        caption(QStringLiteral("HEADER BAR — English (GNOME's default: close alone), Turkish "
                               "(three buttons on the left), Arabic (right to left, three buttons "
                               "on the right)")));
    // These are GNOME button-layout strings: buttons before the colon go on the left and buttons
    // after it on the right. "appmenu:close" leaves only close on the right, and
    // "close,minimize,maximize:" puts all three on the left.
    const ZunoWindowButtonLayout closeOnly
        = ZunoWindowButtonLayout::fromGnome(QStringLiteral("appmenu:close"));
    const ZunoWindowButtonLayout left
        = ZunoWindowButtonLayout::fromGnome(QStringLiteral("close,minimize,maximize:"));
    const ZunoWindowButtonLayout right
        = ZunoWindowButtonLayout::fromGnome(QStringLiteral("appmenu:minimize,maximize,close"));
    const std::pair<ZunoLanguage, ZunoWindowButtonLayout> headers[]
        = { { ZunoLanguage::en, closeOnly }, { ZunoLanguage::tr, left }, { ZunoLanguage::ar, right } };
    for (const auto &[headerLanguage, controls] : headers) {
        // Each preview is shown and processed so that it lays out, then grabbed. It is destroyed
        // at the end of the iteration, and only its picture is kept.
        HeaderPreview preview(headerLanguage, controls);
        preview.show();
        QCoreApplication::processEvents();
        page->addWidget(picture(preview.grab().toImage()));
    }

    // The controls up close, three times their size: the pointer over minimise and maximise pressed;
    // then a maximised window's, whose maximise shows restore.
    page->addWidget(caption(QStringLiteral("WINDOW CONTROLS ×3 — pointer over minimise, maximise pressed; "
                                           "a maximised window")));
    auto *details = new QHBoxLayout;
    details->setSpacing(16);
    // The first pass fakes hover and press on a normal window. The second shows a maximised one.
    // Each crop takes the right-hand control group plus 14 px on either side, over the top 52 px,
    // and triples it: a group 100 px wide gives a 128 by 52 crop and a 384 by 156 picture.
    for (bool maximized : { false, true }) {
        HeaderPreview preview(ZunoLanguage::en, right);
        if (maximized)
            preview.showMaximized();
        else
            preview.show();
        QCoreApplication::processEvents();
        auto *group
            = ZunoUnifiedTitlebarWindow::find(&preview)->controls(ZunoWindowButtonLayout::Side::right);
        if (!maximized) {
            // Setting WA_UnderMouse directly draws the hover look without moving a real pointer.
            // setDown shows maximise as pressed without clicking it.
            group->button(ZunoWindowButtonLayout::Button::minimize)->setAttribute(Qt::WA_UnderMouse, true);
            group->button(ZunoWindowButtonLayout::Button::maximize)->setDown(true);
        }
        const QImage detail = preview.grab(QRect(group->x() - 14, 0, group->width() + 28, 52)).toImage();
        details->addWidget(
            picture(detail.scaled(detail.size() * 3, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    details->addStretch();
    page->addLayout(details);

    page->addWidget(
        caption(QStringLiteral("LANGUAGE PICKER — English, Turkish, Arabic; BRAND MARKS — suite logo "
                               "64 and 32, current application, application emblem")));
    auto *pickers = new QHBoxLayout;
    pickers->setSpacing(16);
    for (ZunoLanguage pickerLanguage : { ZunoLanguage::en, ZunoLanguage::tr, ZunoLanguage::ar }) {
        auto *picker = new ZunoLanguagePicker(std::nullopt, pickerLanguage, true);
        // Each picker takes its own language's direction, so the Arabic one is laid out right to
        // left.
        zunoContentLayoutDirection(picker, pickerLanguage);
        QPalette labelPalette = picker->palette();
        // The picker's label is switched to the primary text colour so that it reads on the
        // ground.
        labelPalette.setColor(QPalette::WindowText, ZunoGlassTokens::textPrimary());
        picker->setPalette(labelPalette);
        pickers->addWidget(picker, 0, Qt::AlignVCenter);
    }
    pickers->addWidget(new ZunoBrandMark(64, ZunoBrandMarkStyle::tindrelSuite()), 0, Qt::AlignVCenter);
    pickers->addWidget(new ZunoBrandMark(32, ZunoBrandMarkStyle::tindrelSuite()), 0, Qt::AlignVCenter);
    pickers->addWidget(new ZunoBrandMark(48, ZunoBrandMarkStyle::currentApp()), 0, Qt::AlignVCenter);
    pickers->addWidget(
        new ZunoBrandMark(48, ZunoBrandMarkStyle::app(ZunoAppIdentity::zunoStudio)), 0, Qt::AlignVCenter);
    pickers->addStretch();
    page->addLayout(pickers);

    page->addWidget(caption(QStringLiteral("SYMBOLS — every name of the registry")));
    page->addWidget(new SymbolSheet);
    page->addStretch();

    // The flow layout's height depends on its width, so the page is as tall as its width needs.
    const int pageWidth = std::max(1000, ground.sizeHint().width());
    ground.resize(pageWidth,
        ground.hasHeightForWidth() ? ground.heightForWidth(pageWidth) : ground.sizeHint().height());
    ground.show();
    QCoreApplication::processEvents();
    // The presses happen only after the page is shown and its events processed, so each animation
    // runs on a visible, laid-out button, and the grab below sees the settled state.
    pressAndSettle(primaryPressed);
    pressAndSettle(primarySymbolPressed);
    pressAndSettle(glassPressed);
    pressAndSettle(glassActivePressed);

    const QImage image = ground.grab().toImage();
    // A failed save exits with 1 before anything is printed to standard output.
    if (!image.save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s (%dx%d)\n", qPrintable(output), image.width(), image.height());
    // Symbols are painted during the grab, so by this point every name that was requested without
    // an icon has been recorded. Any such name makes the tool exit with 1 even though the image
    // was written, and the names are listed comma-separated.
    const QStringList unknown = ZunoSymbolRegistry::unknownNamesRequested();
    if (!unknown.isEmpty()) {
        std::fprintf(stderr, "symbols without an icon: %s\n", qPrintable(unknown.join(QStringLiteral(", "))));
        return 1;
    }
    return 0;
}

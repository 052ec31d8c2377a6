/*
 * Builds the studio window's content and keeps it in step with the view model. The constructor
 * assembles the column: ground behind, header, divider, notice row, the selected tab's view, and a
 * toast layer on top. After that, each view-model change signal goes to one sync method that
 * touches only its own part. fitHeader runs on every header resize and on each prompter or
 * language change. It chooses the launch button's title and whether the tagline shows, given the
 * header's current width. The ground and the toast layer sit outside the layout, so resizeEvent
 * sizes them by hand.
 */
#include "MainCamStudioView.h"

#include "CamSettingsView.h"
#include "CamStudioTabButtonStyle.h"
#include "CamStudioToastLayer.h"
#include "CamStudioViewModel.h"
#include "CameraStudioView.h"
#include "PresentationToolsView.h"
#include "StudioTabPage.h"
#include "TeleprompterStudioView.h"
#include "ZunoAppVersion.h"
#include "ZunoBrandMark.h"
#include "ZunoBundle.h"
#include "ZunoButton.h"
#include "ZunoFonts.h"
#include "ZunoGlassTokens.h"
#include "ZunoGroundBackground.h"
#include "ZunoHotkeyDescriptor.h"
#include "ZunoLanguagePicker.h"
#include "ZunoNoticeBanner.h"
#include "ZunoPrimaryButtonStyle.h"
#include "ZunoText.h"
#include "ZunoUnifiedHeaderBar.h"
#include "ZunoVersionBadgeButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The colour goes into the palette's WindowText role, so it follows the label's palette rather
// than a style sheet.
QLabel *makeLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// m_shownTab starts at the view model's tab, so makeTabView builds the current page and syncTab
// treats it as already shown.
MainCamStudioView::MainCamStudioView(CamStudioViewModel &viewModel, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_accent(accent)
    , m_shownTab(viewModel.selectedTab())
{
    m_ground = new ZunoGroundBackground(ZunoProductPalette::deepCoral, this);
    // The ground ignores the mouse and sits below its siblings, so clicks reach the header and tab
    // even though it covers the whole rect.
    m_ground->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ground->lower();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(studioDivider());
    // The notice's row, in the tab's own margins; the tab gives way while it shows.
    m_noticeRow = new QWidget(this);
    auto *noticeLayout = new QHBoxLayout(m_noticeRow);
    noticeLayout->setContentsMargins(22, 14, 22, 0);
    m_noticeRow->hide();
    column->addWidget(m_noticeRow);
    m_tabView = makeTabView(m_shownTab);
    column->addWidget(m_tabView, 1);

    // Created after the layout's widgets, so it starts above them; resizeEvent and syncTab keep it
    // raised.
    m_toastLayer = new CamStudioToastLayer(this);

    connect(&m_viewModel, &CamStudioViewModel::selectedTabChanged, this, &MainCamStudioView::syncTab);
    connect(&m_viewModel, &CamStudioViewModel::prompterStateChanged, this, &MainCamStudioView::syncPrompter);
    connect(&m_viewModel, &CamStudioViewModel::languageChanged, this, &MainCamStudioView::syncLanguage);
    connect(&m_viewModel, &CamStudioViewModel::toastChanged, this, &MainCamStudioView::syncToast);
    connect(&m_viewModel, &CamStudioViewModel::noticeChanged, this, &MainCamStudioView::syncNotice);
    syncTabButtons();
    syncLanguage();
    // A toast is pushed only if one is already pending; otherwise the layer keeps its empty state.
    if (m_viewModel.toastMessage())
        syncToast();
}

void MainCamStudioView::syncNotice()
{
    // With no message the banner is deleted, not hidden, so noticeBanner() returns null and the
    // next notice builds a new one.
    const std::optional<QString> message = m_viewModel.noticeMessage();
    if (!message) {
        delete m_notice;
        m_notice = nullptr;
        m_noticeRow->hide();
        return;
    }
    // The banner is created once; after that each call only updates its text and language.
    if (!m_notice) {
        m_notice = new ZunoNoticeBanner(*message, true, m_viewModel.language(), m_noticeRow);
        m_noticeRow->layout()->addWidget(m_notice);
        // Queued: the banner goes away inside its own button's click.
        connect(
            m_notice, &ZunoNoticeBanner::dismissed, this, [this] { m_viewModel.dismissNotice(); },
            Qt::QueuedConnection);
    }
    m_notice->setMessage(*message);
    m_notice->setLanguage(m_viewModel.language());
    m_noticeRow->show();
}

QString MainCamStudioView::launchTitle(bool isTeleprompterVisible, ZunoLanguage language)
{
    if (isTeleprompterVisible)
        return zunoText(QStringLiteral("Close Prompter"), QStringLiteral("Prompter’ı Kapat"), language);
    // The shortcut text comes from the hotkey descriptor, so the title follows however that
    // descriptor formats it.
    const QString keys = ZunoHotkeyDescriptor(0x11, ZunoHotkeyDescriptor::cmdOptionFlag).shortcutText();
    return zunoText(QStringLiteral("Launch Prompter (%1)"), QStringLiteral("Prompter Aç (%1)"), language)
        .arg(keys);
}

QString MainCamStudioView::compactLaunchTitle(bool isTeleprompterVisible, ZunoLanguage language)
{
    // The close title carries no shortcut, so the compact and full forms are the same.
    if (isTeleprompterVisible)
        return launchTitle(true, language);
    return zunoText(QStringLiteral("Prompter"), QStringLiteral("Prompter"), language);
}

QString MainCamStudioView::tabTitle(CamStudioTab tab, ZunoLanguage language)
{
    switch (tab) {
    case CamStudioTab::teleprompter:
        return zunoText(QStringLiteral("Teleprompter"), QStringLiteral("Teleprompter"), language);
    case CamStudioTab::camera:
        return zunoText(QStringLiteral("Camera & LUT"), QStringLiteral("Kamera & LUT"), language);
    case CamStudioTab::presenter:
        return zunoText(QStringLiteral("Laser & Spot"), QStringLiteral("Lazer & Spot"), language);
    case CamStudioTab::settings:
        return zunoText(QStringLiteral("Settings"), QStringLiteral("Ayarlar"), language);
    }
    // Reached only for a value outside the four enumerators; the caller then gets an empty title.
    return {};
}

QString MainCamStudioView::tabSymbol(CamStudioTab tab)
{
    switch (tab) {
    case CamStudioTab::teleprompter:
        return QStringLiteral("text.viewfinder");
    case CamStudioTab::camera:
        return QStringLiteral("camera.aperture");
    case CamStudioTab::presenter:
        return QStringLiteral("wand.and.stars");
    case CamStudioTab::settings:
        return QStringLiteral("gearshape.fill");
    }
    return {};
}

QString MainCamStudioView::tagline(ZunoLanguage language)
{
    return zunoText(QStringLiteral("Notch Teleprompter · Webcam LUT · Presentation Laser"),
        QStringLiteral("Çentik Teleprompter · Kamera LUT · Sunum Lazeri"), language);
}

QWidget *MainCamStudioView::buildHeader()
{
    m_header = new ZunoUnifiedHeaderBar(52, 18, 8, Qt::transparent);
    QHBoxLayout *row = m_header->contentLayout();
    // kHeaderSpacing sits between the identity block, the stretches, the tab row and the launch
    // button.
    row->setSpacing(kHeaderSpacing);

    auto *identity = new QHBoxLayout;
    identity->setSpacing(10);
    identity->addWidget(new ZunoBrandMark(24, ZunoBrandMarkStyle::currentApp()), 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *nameRow = m_nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(makeLabel(QStringLiteral("ZunoCam"), ZunoFonts::system(16, QFont::Bold),
                           ZunoGlassTokens::textPrimary()),
        0, Qt::AlignVCenter);
    m_versionBadge = new ZunoVersionBadgeButton(QStringLiteral("ZunoCam"),
        ZunoAppVersion::current(ZunoBundle::main(), QStringLiteral("1.0.0"), QStringLiteral("100")), nullptr,
        ZunoProductPalette::deepCoral, m_viewModel.language(), false, true);
    nameRow->addWidget(m_versionBadge, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    m_tagline = makeLabel(QString(), ZunoFonts::system(11, QFont::Normal), ZunoGlassTokens::textSecondary());
    // The tagline never widens the header: it shows only where it fits whole (fitHeader).
    m_tagline->setMinimumWidth(1);
    names->addWidget(m_tagline);
    identity->addLayout(names);
    row->addLayout(identity);
    row->addStretch(1);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(kTabSpacing);
    for (const CamStudioTab tab : CamStudioTabs::allCases()) {
        auto *button = new ZunoButton(QString(), std::make_shared<CamStudioTabButtonStyle>(m_accent, false));
        button->setSymbol(tabSymbol(tab));
        // The raw enum value names each button, so it can be found by name.
        button->setObjectName(rawValue(tab));
        // Tab titles are never cut: the header gives way elsewhere.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A click only sets the view model's tab; the page itself changes later, in syncTab,
        // through selectedTabChanged.
        connect(button, &ZunoButton::clicked, this, [this, tab] { m_viewModel.setSelectedTab(tab); });
        tabs->addWidget(button);
        m_tabButtons.append(button);
    }
    row->addLayout(tabs);
    row->addStretch(1);

    m_launchButton = new ZunoButton(QString(), std::make_shared<ZunoPrimaryButtonStyle>());
    m_launchButton->setSymbol(QStringLiteral("text.viewfinder"));
    m_launchButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The button toggles. Its title is not changed here; fitHeader updates it when
    // prompterStateChanged fires.
    connect(m_launchButton, &ZunoButton::clicked, this, [this] {
        if (m_viewModel.isTeleprompterVisible())
            m_viewModel.hideTeleprompterOverlay();
        else
            m_viewModel.showTeleprompterOverlay();
    });
    row->addWidget(m_launchButton, 0, Qt::AlignVCenter);
    // Header resizes come through eventFilter, so the title and tagline are fitted again at every
    // width.
    m_header->installEventFilter(this);
    return m_header;
}

QWidget *MainCamStudioView::makeTabView(CamStudioTab tab)
{
    QWidget *page = nullptr;
    switch (tab) {
    case CamStudioTab::teleprompter:
        page = new TeleprompterStudioView(m_viewModel, m_accent);
        break;
    case CamStudioTab::presenter:
        page = new PresentationToolsView(m_viewModel, m_accent);
        break;
    case CamStudioTab::settings:
        page = new CamSettingsView(m_viewModel);
        break;
    case CamStudioTab::camera:
        page = new CameraStudioView(m_viewModel, m_accent);
        break;
    }
    // The page takes the tab's raw value as its object name, the same name its tab button has.
    page->setObjectName(rawValue(tab));
    return page;
}

void MainCamStudioView::syncTab()
{
    const CamStudioTab tab = m_viewModel.selectedTab();
    // The early return keeps a second signal for the same tab from rebuilding the page.
    if (tab == m_shownTab && m_tabView)
        return;
    m_shownTab = tab;
    QWidget *next = makeTabView(tab);
    auto *column = static_cast<QVBoxLayout *>(layout());
    // replaceWidget hands back the old layout item, which the caller owns; the old page is deleted
    // separately on the next line.
    delete column->replaceWidget(m_tabView, next);
    // The new page takes the old one's stretch, so it still fills the space below the header.
    column->setStretchFactor(next, 1);
    delete m_tabView;
    m_tabView = next;
    // The new page is a newer child and would otherwise stack over the toast layer.
    m_toastLayer->raise();
    syncTabButtons();
}

void MainCamStudioView::syncTabButtons()
{
    const auto &tabs = CamStudioTabs::allCases();
    for (qsizetype i = 0; i < m_tabButtons.size(); ++i) {
        // Buttons were added in allCases order, so index i of each list is the same tab.
        const bool selected = tabs[i] == m_shownTab;
        const auto &style = static_cast<const CamStudioTabButtonStyle &>(m_tabButtons[i]->buttonStyle());
        // A new style is set only when the selection state changes, so unchanged buttons are not
        // restyled. The cast holds because buildHeader gives every tab button this style.
        if (style.isSelected() != selected)
            m_tabButtons[i]->setButtonStyle(std::make_shared<CamStudioTabButtonStyle>(m_accent, selected));
    }
}

void MainCamStudioView::syncPrompter()
{
    fitHeader();
}

bool MainCamStudioView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && event->type() == QEvent::Resize)
        fitHeader();
    return QWidget::eventFilter(watched, event);
}

void MainCamStudioView::fitHeader()
{
    // setText and setMinimumWidth can resize the header, and that resize comes back here through
    // eventFilter. The flag stops that re-entry.
    if (m_fittingHeader)
        return;
    m_fittingHeader = true;
    const ZunoLanguage language = m_viewModel.language();
    const bool visible = m_viewModel.isTeleprompterVisible();
    const QString full = launchTitle(visible, language);
    const QString compact = compactLaunchTitle(visible, language);
    // The window's minimum counts the compact title, so the header can get narrow enough for it.
    m_launchButton->setText(compact);
    const int compactWidth = m_launchButton->sizeHint().width();
    m_launchButton->setMinimumWidth(compactWidth);
    m_launchButton->setText(full);
    const int fullWidth = m_launchButton->sizeHint().width();
    m_launchButton->setToolTip(QString());
    QHBoxLayout *row = m_header->contentLayout();
    // A hidden header reports no usable width. In that case the title stays full and the tagline
    // keeps its visibility.
    const int available = m_header->isVisible() ? m_header->contentsRect().width() : 0;
    if (available > 0) {
        // Everything else at its smallest (tags, brand and tabs fixed; the tagline 1 pixel).
        const int others = row->minimumSize().width() - compactWidth;
        int launchWidth = fullWidth;
        // Example: available 800, others 500, fullWidth 320 gives 820 > 800. The button falls back
        // to the compact title, with the full title as its tooltip.
        if (others + fullWidth > available) {
            m_launchButton->setText(compact);
            m_launchButton->setToolTip(full);
            launchWidth = compactWidth;
        }
        const int tagline = m_tagline->fontMetrics().horizontalAdvance(m_tagline->text()) + 1;
        // The names column is as wide as the wider of the name row and the tagline. Only the
        // tagline's excess over the name row adds width: tagline 300 against a name row of 140
        // gives extra 160.
        const int extra = std::max(0, tagline - m_nameRow->minimumSize().width());
        m_tagline->setVisible(others + launchWidth + extra <= available);
    }
    m_fittingHeader = false;
}

void MainCamStudioView::syncLanguage()
{
    const ZunoLanguage language = m_viewModel.language();
    // The layout direction is set first, before the widths below are measured.
    zunoContentLayoutDirection(this, language);
    m_tagline->setText(tagline(language));
    const auto &tabs = CamStudioTabs::allCases();
    for (qsizetype i = 0; i < m_tabButtons.size(); ++i)
        m_tabButtons[i]->setText(tabTitle(tabs[i], language));
    m_versionBadge->setLanguage(language);
    // The banner takes the new language. Then the header is fitted again, because the translated
    // titles have new widths.
    syncNotice();
    fitHeader();
}

void MainCamStudioView::syncToast()
{
    m_toastLayer->setToast(m_viewModel.toastMessage(), m_viewModel.toastIsError());
}

void MainCamStudioView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The ground and the toast layer are not in the layout, so they are stretched to the full rect
    // on every resize.
    m_ground->setGeometry(rect());
    m_toastLayer->setGeometry(rect());
    m_toastLayer->raise();
}

/*
 * Shows a credits wallet panel for a ZunoCreditsAccountStore: a fixed header with a health dot, a
 * title and a refresh symbol or spinner, then one swappable section, then an error banner.
 * follow() runs at construction and on every store stateChanged. It rebuilds the section when none
 * exists or when the "signed in with a profile" state flips. The account section has a balance
 * card, budget summary and editor, action buttons and an auth block; the connect section has a
 * sentence, an auth block and two link buttons. updateTexts() sets every bilingual string and then
 * calls follow() again, so values that embed translated words are redone too. The Account and
 * Connect structs hold raw pointers into the live section, and at most one of them is non-null.
 */
#include "ZunoCreditsWalletPopover.h"

#include "ZunoActivityIndicator.h"
#include "ZunoAppBudgetEditorBlock.h"
#include "ZunoAppBudgetSummaryBlock.h"
#include "ZunoButton.h"
#include "ZunoContinuousShape.h"
#include "ZunoCreditsAccountManager.h"
#include "ZunoCreditsAccountStore.h"
#include "ZunoCreditsAuthBlock.h"
#include "ZunoCreditsHealthColors.h"
#include "ZunoCreditsUIFormatter.h"
#include "ZunoCreditsViewText.h"
#include "ZunoCreditsWalletPopoverUIState.h"
#include "ZunoFlowLayout.h"
#include "ZunoFonts.h"
#include "ZunoGlassButtonStyle.h"
#include "ZunoGlassCard.h"
#include "ZunoGlassTokens.h"
#include "ZunoPrimaryButtonStyle.h"
#include "ZunoSymbolButton.h"
#include "ZunoTabularLabel.h"
#include "ZunoText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using ZunoCreditsViewText::label;

namespace {

// One line of text cut in the middle when it does not fit (an e-mail address).
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Lets layouts shrink the label to 24 px wide instead of the full text width; paintEvent then
    // elides the text to whatever width is left.
    QSize minimumSizeHint() const override { return QSize(24, QLabel::minimumSizeHint().height()); }

protected:
    // Replaces QLabel's own painting: the text is drawn on one line, cut in the middle to the
    // current width, in the WindowText palette colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter,
            QFontMetricsF(font()).elidedText(text(), Qt::ElideMiddle, width()));
    }
};

// Installs a margin-free vertical layout on the parent and returns it, so callers only add widgets
// and spacing.
QVBoxLayout *column(QWidget *parent, int spacing)
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Each call returns a new style object, so buttons never share one instance.
std::shared_ptr<const ZunoButtonStyle> glass()
{
    return std::make_shared<ZunoGlassButtonStyle>(false);
}

} // namespace

// Non-owning pointers into the account section's widgets; they dangle once m_section is deleted,
// so follow() deletes and nulls this struct together with the section.
struct ZunoCreditsWalletPopover::Account {
    ZunoTabularLabel *credits;
    ZunoTabularLabel *dollars;
    QLabel *email;
    ZunoTabularLabel *held;
    ZunoAppBudgetSummaryBlock *summary;
    ZunoAppBudgetEditorBlock *editor;
    ZunoButton *topUp, *portal, *refresh, *signOut;
    ZunoCreditsAuthBlock *auth;
};

// Same pattern as Account, for the widgets of the signed-out section.
struct ZunoCreditsWalletPopover::Connect {
    QLabel *sentence;
    ZunoCreditsAuthBlock *auth;
    ZunoButton *topUp, *portal;
};

// A dark navy fill at 97% opacity, used by paintEvent for the rounded panel.
QColor ZunoCreditsWalletPopover::background()
{
    return QColor::fromRgbF(18 / 255.0, 21 / 255.0, 40 / 255.0, 0.97);
}

ZunoCreditsWalletPopover::ZunoCreditsWalletPopover(ZunoCreditsAccountStore &store, const QColor &accentColor,
    std::optional<ZunoLanguage> language, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_accent(accentColor)
    , m_override(language)
    , m_state(new ZunoCreditsWalletPopoverUIState(this))
{
    // Width is fixed; only the height follows the current section's content.
    setFixedWidth(kWidth);
    QVBoxLayout *stack = column(this, kSpacing);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_dot = new ZunoCreditsHealthDot(8, this);
    m_title = label(QString(), ZunoFonts::system(13.5, QFont::Bold), ZunoGlassTokens::textPrimary(), this);
    m_refreshSymbol
        = new ZunoSymbolButton(QStringLiteral("arrow.clockwise"), 12, ZunoGlassTokens::textSecondary(), this);
    m_refreshSpinner = new ZunoActivityIndicator(ZunoActivityIndicator::Size::mini, this);
    header->addWidget(m_dot);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_refreshSymbol);
    header->addWidget(m_refreshSpinner);
    stack->addLayout(header);

    // Holds exactly one section at a time inside a zero-spacing column; follow() swaps what sits
    // in it.
    m_sectionHost = new QWidget(this);
    column(m_sectionHost, 0);
    stack->addWidget(m_sectionHost);

    m_banner = new ZunoCreditsErrorBanner(11, 8, this);
    m_bannerText = m_banner->textLabel();
    stack->addWidget(m_banner);

    // The header symbol and the account section's Refresh button both call the same store refresh.
    connect(m_refreshSymbol, &QAbstractButton::clicked, this, [this] { m_store.refresh(); });
    connect(&m_store, &ZunoCreditsAccountStore::stateChanged, this, &ZunoCreditsWalletPopover::follow);
    // With an override language the texts never follow global language changes.
    connect(m_state, &ZunoLanguageAwareUIState::languageRevisionChanged, this, [this] {
        if (!m_override)
            updateTexts();
    });
    // Builds the first section and fills its texts before the widget is shown.
    follow();
}

// Only the pointer structs are freed here; the widgets themselves belong to the Qt parent chain.
ZunoCreditsWalletPopover::~ZunoCreditsWalletPopover()
{
    delete m_account;
    delete m_connect;
}

ZunoLanguage ZunoCreditsWalletPopover::language() const
{
    // The constructor's override wins, otherwise the app-wide current language is used.
    return m_override.value_or(ZunoLanguages::current());
}

QString ZunoCreditsWalletPopover::t(const QString &en, const QString &tr) const
{
    return zunoText(en, tr, language());
}

void ZunoCreditsWalletPopover::paintEvent(QPaintEvent *)
{
    // Rounded, with the glass's faint edge, so that the panel stands out against a dark header.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills the rounded path first and strokes the border after it, so the edge is drawn on top of
    // the fill.
    painter.fillPath(ZunoContinuousShape::roundedRect(rect(), kCornerRadius), background());
    ZunoContinuousShape::strokeBorder(painter, rect(), kCornerRadius, ZunoGlassTokens::borderSubtle());
}

void ZunoCreditsWalletPopover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the popover opens it asks the store to refresh if its data is stale by the 300
    // threshold, in the store's units.
    m_store.refreshIfStale(300);
}

// Creates the section under m_sectionHost but does not add it to the layout; follow() does that
// after this returns.
void ZunoCreditsWalletPopover::buildAccount()
{
    auto *section = new QWidget(m_sectionHost);
    QVBoxLayout *stack = column(section, kSpacing);
    // The language is captured once for the blocks built here; later changes reach them through
    // updateTexts() and setLanguage.
    const ZunoLanguage l = language();
    Account *a = new Account;

    auto *card = new ZunoGlassCard(10, 10, section);
    auto *content = new QWidget;
    QVBoxLayout *lines = column(content, 4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    a->credits = new ZunoTabularLabel(
        QString(), ZunoFonts::system(22, QFont::Bold), ZunoGlassTokens::textPrimary(), content);
    a->dollars
        = new ZunoTabularLabel(QString(), ZunoFonts::system(11.5), ZunoGlassTokens::textSecondary(), content);
    first->addWidget(a->credits, 0, Qt::AlignBottom);
    first->addWidget(a->dollars, 0, Qt::AlignBottom);
    first->addStretch(1);
    lines->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    // The email gets the middle-elided label so that both ends of a long address stay visible.
    a->email = new MiddleElidedLabel(content);
    a->email->setForegroundRole(QPalette::WindowText);
    a->email->setFont(ZunoFonts::system(11.5));
    ZunoCreditsViewText::setColor(a->email, ZunoGlassTokens::textSecondary());
    a->held = new ZunoTabularLabel(QString(), ZunoFonts::system(10.5), ZunoGlassTokens::textMuted(), content);
    second->addWidget(a->email);
    second->addWidget(a->held);
    second->addStretch(1);
    lines->addLayout(second);
    card->setContent(content);
    stack->addWidget(card);

    // Seeded with the store's current values; follow() pushes fresh values on every state change.
    a->summary = new ZunoAppBudgetSummaryBlock(
        m_store.currentAppName(), m_store.currentAppBudget(), m_store.budgetWarnings(), l, section);
    stack->addWidget(a->summary);
    stack->addWidget(ZunoCreditsViewText::divider(section));
    a->editor = new ZunoAppBudgetEditorBlock(m_store, l, section);
    stack->addWidget(a->editor);
    stack->addWidget(ZunoCreditsViewText::divider(section));

    auto *actions = new QWidget(section);
    auto *flow = new ZunoFlowLayout(7, 7, actions);
    a->topUp = new ZunoButton(QString(), std::make_shared<ZunoPrimaryButtonStyle>(), actions);
    a->portal = new ZunoButton(QString(), glass(), actions);
    a->refresh = new ZunoButton(QString(), glass(), actions);
    a->signOut = new ZunoButton(QString(), glass(), actions);
    // Insertion order sets the flow order: Top Up, Portal, Refresh, Sign Out, wrapping when the
    // width runs out.
    for (ZunoButton *button : { a->topUp, a->portal, a->refresh, a->signOut })
        flow->addWidget(button);
    stack->addWidget(actions);
    connect(a->topUp, &QAbstractButton::clicked, this, [this] { m_store.openTopUpPage(language()); });
    connect(a->portal, &QAbstractButton::clicked, this, [this] { m_store.openBudgetsPage(language()); });
    connect(a->refresh, &QAbstractButton::clicked, this, [this] { m_store.refresh(); });
    connect(a->signOut, &QAbstractButton::clicked, this, [this] { m_store.signOut(); });

    a->auth = new ZunoCreditsAuthBlock(m_store, m_accent, l, true, section);
    stack->addWidget(a->auth);
    // m_account and m_section are set last, so follow() sees a finished section.
    m_account = a;
    m_section = section;
}

void ZunoCreditsWalletPopover::buildConnect()
{
    auto *section = new QWidget(m_sectionHost);
    QVBoxLayout *stack = column(section, kSpacing);
    Connect *c = new Connect;
    c->sentence = label(QString(), ZunoFonts::system(11.5), ZunoGlassTokens::textSecondary(), section);
    c->sentence->setWordWrap(true);
    stack->addWidget(c->sentence);
    c->auth = new ZunoCreditsAuthBlock(m_store, m_accent, language(), true, section);
    stack->addWidget(c->auth);
    stack->addWidget(ZunoCreditsViewText::divider(section));
    auto *links = new QWidget(section);
    auto *flow = new ZunoFlowLayout(7, 7, links);
    c->topUp = new ZunoButton(QString(), glass(), links);
    c->portal = new ZunoButton(QString(), glass(), links);
    flow->addWidget(c->topUp);
    flow->addWidget(c->portal);
    stack->addWidget(links);
    connect(c->topUp, &QAbstractButton::clicked, this, [this] { m_store.openTopUpPage(language()); });
    connect(c->portal, &QAbstractButton::clicked, this, [this] { m_store.openBudgetsPage(language()); });
    m_connect = c;
    m_section = section;
}

void ZunoCreditsWalletPopover::follow()
{
    // A signed-in state without a loaded profile still shows the connect section, since the
    // account view needs profile data.
    const bool account = m_store.isSignedIn() && m_store.profile();
    // Rebuilds only on a mode change. For example, when signed in and the profile arrives, account
    // becomes true while m_account is still null, so the connect section is replaced.
    if (!m_section || account != (m_account != nullptr)) {
        // A new section starts with fresh blocks.
        delete m_section;
        delete m_account;
        delete m_connect;
        m_account = nullptr;
        m_connect = nullptr;
        if (account)
            buildAccount();
        else
            buildConnect();
        // The new section is added to the host's layout and shown explicitly, because it was
        // created after its parent may already have been visible.
        m_sectionHost->layout()->addWidget(m_section);
        m_section->show();
        // This re-enters follow(), but no second rebuild happens because the mode now matches
        // m_account.
        updateTexts();
    }

    m_dot->setColor(zunoCreditsHealthColor(m_store.healthStatus()));
    const bool refreshing = m_store.isRefreshing();
    // The symbol and the spinner swap places, so a refresh cannot be started twice from the
    // header.
    m_refreshSymbol->setVisible(!refreshing);
    m_refreshSymbol->setEnabled(!refreshing);
    m_refreshSpinner->setVisible(refreshing);

    if (m_account) {
        // Safe to dereference: a non-null m_account at this point means the rebuild check found
        // account true, which needs a non-null profile.
        const ZunoCreditAccountProfile &profile = *m_store.profile();
        const ZunoLanguage l = language();
        // Held micros are divided by the per-credit unit; with a unit of 10000, heldMicros 25000
        // shows as 2.5 credits.
        const double unit = ZunoCreditsViewText::unitMicros(profile);
        m_account->credits->setText(ZunoCreditsViewText::credits(profile, l));
        m_account->dollars->setText(ZunoCreditsViewText::dollars(profile.availableMicros));
        const QString email = profile.email.value_or(QString());
        m_account->email->setText(email);
        m_account->email->setVisible(!email.isEmpty());
        m_account->held->setText(QStringLiteral("\u00B7 ")
            + t(QStringLiteral("Held"), QStringLiteral("Bloke")) + QStringLiteral(": ")
            + ZunoCreditsUIFormatter::formatCredits(profile.heldMicros / unit, l));
        // The held line is hidden when nothing is held.
        m_account->held->setVisible(profile.heldMicros >= 1);
        m_account->summary->setAppName(m_store.currentAppName());
        m_account->summary->setBudget(m_store.currentAppBudget());
        m_account->summary->setWarnings(m_store.budgetWarnings());
        m_account->refresh->setEnabled(!refreshing);
    }

    // The banner is refreshed on every state change, in the active language.
    m_banner->setMessage(m_store.lastError(language()));
}

void ZunoCreditsWalletPopover::updateTexts()
{
    const ZunoLanguage l = language();
    m_banner->setMessage(m_store.lastError(l));
    m_title->setText(t(QStringLiteral("Quarnwell Credits"), QStringLiteral("Quarnwell Kredisi")));
    m_refreshSymbol->setToolTip(t(QStringLiteral("Refresh"), QStringLiteral("Yenile")));
    const QString topUp = t(QStringLiteral("Top Up \u2197"), QStringLiteral("Kredi Yükle \u2197"));
    const QString portal
        = t(QStringLiteral("Manage in Portal \u2197"), QStringLiteral("Portalda Yönet \u2197"));
    if (m_account) {
        m_account->topUp->setText(topUp);
        m_account->portal->setText(portal);
        m_account->refresh->setText(t(QStringLiteral("Refresh"), QStringLiteral("Yenile")));
        m_account->signOut->setText(t(QStringLiteral("Sign Out"), QStringLiteral("Çıkış")));
        m_account->summary->setLanguage(l);
        m_account->editor->setLanguage(l);
        m_account->auth->setLanguage(l);
    }
    if (m_connect) {
        // The portal host is inserted into both the English and the Turkish sentence.
        const QString host = ZunoCreditsViewText::portalHost();
        m_connect->sentence->setText(t(QStringLiteral("Connect your ") + host
                + QStringLiteral(
                    " account once to share Quarnwell AI credits and per-app spending limits across "
                    "all Quarnwell apps."),
            QStringLiteral("Tek seferde ") + host
                + QStringLiteral(" hesabınızı bağlayarak tüm Quarnwell uygulamalarında ortak AI kredisi ve "
                                 "uygulama bazlı harcama limiti kullanın.")));
        m_connect->topUp->setText(topUp);
        m_connect->portal->setText(portal);
        m_connect->auth->setLanguage(l);
    }
    // follow() redoes the texts it builds with t(), such as the held line, in the new language.
    if (m_section)
        follow();
}

ZunoTabularLabel *ZunoCreditsWalletPopover::creditsLabel() const
{
    // Account-only widgets report null while the connect section is shown.
    return m_account ? m_account->credits : nullptr;
}

ZunoTabularLabel *ZunoCreditsWalletPopover::dollarsLabel() const
{
    return m_account ? m_account->dollars : nullptr;
}

QLabel *ZunoCreditsWalletPopover::emailLabel() const
{
    return m_account ? m_account->email : nullptr;
}

ZunoTabularLabel *ZunoCreditsWalletPopover::heldLabel() const
{
    return m_account ? m_account->held : nullptr;
}

ZunoAppBudgetSummaryBlock *ZunoCreditsWalletPopover::summaryBlock() const
{
    return m_account ? m_account->summary : nullptr;
}

ZunoAppBudgetEditorBlock *ZunoCreditsWalletPopover::editorBlock() const
{
    return m_account ? m_account->editor : nullptr;
}

ZunoButton *ZunoCreditsWalletPopover::refreshButton() const
{
    return m_account ? m_account->refresh : nullptr;
}

ZunoButton *ZunoCreditsWalletPopover::signOutButton() const
{
    return m_account ? m_account->signOut : nullptr;
}

QLabel *ZunoCreditsWalletPopover::connectSentence() const
{
    return m_connect ? m_connect->sentence : nullptr;
}

ZunoCreditsAuthBlock *ZunoCreditsWalletPopover::authBlock() const
{
    // Both sections have an auth block; the account one is preferred, and null is returned only
    // when no section exists.
    return m_account ? m_account->auth : m_connect ? m_connect->auth : nullptr;
}

ZunoButton *ZunoCreditsWalletPopover::topUpButton() const
{
    return m_account ? m_account->topUp : m_connect ? m_connect->topUp : nullptr;
}

ZunoButton *ZunoCreditsWalletPopover::portalButton() const
{
    return m_account ? m_account->portal : m_connect ? m_connect->portal : nullptr;
}

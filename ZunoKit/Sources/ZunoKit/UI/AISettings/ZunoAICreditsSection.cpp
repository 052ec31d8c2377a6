/*
 * Shows the credits account card: a header row (health dot, title, refresh button, not-connected
 * badge), then one swappable part, then an error banner. follow() runs on every stateChanged from
 * the store and picks the part. A signed-in user with a loaded profile gets the account part from
 * buildAccount; anyone else gets the offer part from buildOffer. When that choice flips, follow
 * tears down the old part and its plain struct, builds the new one, and then copies balances,
 * email and budget data into the widgets. updateTexts writes every translated string and re-enters
 * follow. placeEditor creates or destroys the budget editor to match m_showBudgetEditor.
 */
#include "ZunoAICreditsSection.h"

#include "ZunoAppBudgetEditorBlock.h"
#include "ZunoAppBudgetSummaryBlock.h"
#include "ZunoButton.h"
#include "ZunoCapsuleLabel.h"
#include "ZunoColumn.h"
#include "ZunoCreditsAccountStore.h"
#include "ZunoCreditsAuthBlock.h"
#include "ZunoCreditsDisclosureButton.h"
#include "ZunoCreditsErrorBanner.h"
#include "ZunoCreditsHealthColors.h"
#include "ZunoCreditsHealthDot.h"
#include "ZunoCreditsViewText.h"
#include "ZunoFlowLayout.h"
#include "ZunoFonts.h"
#include "ZunoGlassButtonStyle.h"
#include "ZunoGlassTokens.h"
#include "ZunoPrimaryButtonStyle.h"
#include "ZunoTabularLabel.h"
#include "ZunoText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using ZunoCreditsViewText::label;

namespace {

// Each call makes a new glass style object, passing false, so every secondary button gets a style
// of its own rather than a shared one.
std::shared_ptr<const ZunoButtonStyle> glass()
{
    return std::make_shared<ZunoGlassButtonStyle>(false);
}

} // namespace

// Holds raw pointers to the widgets of the signed-in part. The widgets are Qt children of that
// part and die with it, but the struct itself is a plain heap object that follow and the
// destructor delete by hand. editor is null except while the budget editor is open.
struct ZunoAICreditsSection::Account {
    ZunoTabularLabel *credits;
    ZunoTabularLabel *dollars;
    QLabel *email;
    ZunoButton *topUp, *spending, *signOut;
    QWidget *divider;
    ZunoAppBudgetSummaryBlock *summary;
    ZunoCreditsDisclosureButton *disclosure;
    QVBoxLayout *stack;
    ZunoAppBudgetEditorBlock *editor = nullptr;
};

// Pointers into the signed-out part, with the same split ownership as Account: the widgets belong
// to the part, the struct is deleted by hand.
struct ZunoAICreditsSection::Offer {
    QLabel *text;
    ZunoCreditsAuthBlock *auth;
};

ZunoAICreditsSection::ZunoAICreditsSection(
    ZunoCreditsAccountStore &store, const QColor &accentColor, ZunoLanguage language, QWidget *parent)
    : ZunoGlassCard(16, 14, parent)
    , m_store(store)
    , m_accent(accentColor)
    , m_language(language)
{
    // The header, part host and banner go into one content widget, which setContent hands to the
    // glass card.
    auto *content = new QWidget;
    QVBoxLayout *stack = zunoColumn(content, 12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_dot = new ZunoCreditsHealthDot(9, content);
    m_title = label(QString(), ZunoFonts::system(13.5, QFont::Bold), ZunoGlassTokens::textPrimary(), content);
    m_refresh = new ZunoButton(QString(), glass(), content);
    m_refresh->setSymbol(QStringLiteral("arrow.clockwise"));
    m_refresh->setFont(ZunoFonts::system(11.5, QFont::Medium));
    m_badge = new ZunoCapsuleLabel(ZunoFonts::system(11, QFont::Medium), 9, 3, content);
    m_badge->setColors(ZunoGlassTokens::surface2(), ZunoGlassTokens::textSecondary());
    header->addWidget(m_dot);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_refresh);
    header->addWidget(m_badge);
    stack->addLayout(header);

    // The host holds at most one part at a time; follow adds each newly built part to this
    // zero-spacing column.
    m_partHost = new QWidget(content);
    zunoColumn(m_partHost, 0);
    stack->addWidget(m_partHost);

    m_banner = new ZunoCreditsErrorBanner(11.5, 9, content);
    stack->addWidget(m_banner);
    setContent(content);

    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_store.refresh(); });
    connect(&m_store, &ZunoCreditsAccountStore::stateChanged, this, &ZunoAICreditsSection::follow);
    // m_part is still null here, so this first follow always builds a part and fills its texts
    // before the card is shown.
    follow();
}

// The part widgets go down with the Qt parent chain, but the Account and Offer structs are not
// QObjects and must be freed here; after construction at most one of them is non-null.
ZunoAICreditsSection::~ZunoAICreditsSection()
{
    delete m_account;
    delete m_offer;
}

// Chooses between the English and Turkish string according to the current m_language.
QString ZunoAICreditsSection::t(const QString &en, const QString &tr) const
{
    return zunoText(en, tr, m_language);
}

// A repeated language returns early; otherwise updateTexts rewrites every string and re-runs
// follow, so language-dependent values such as the credit text and the error message are refreshed
// too.
void ZunoAICreditsSection::setLanguage(ZunoLanguage language)
{
    if (language == m_language)
        return;
    m_language = language;
    updateTexts();
}

// Emits only on a real change, which lets the owner mirror the flag without feedback loops; the
// disclosure row toggles through here as well.
void ZunoAICreditsSection::setShowBudgetEditor(bool show)
{
    if (show == m_showBudgetEditor)
        return;
    m_showBudgetEditor = show;
    placeEditor();
    emit showBudgetEditorChanged(show);
}

// Builds the signed-in part under the host but does not add it to the layout; follow adds it,
// shows it, and fills its empty texts through updateTexts.
void ZunoAICreditsSection::buildAccount()
{
    auto *part = new QWidget(m_partHost);
    Account *a = new Account;
    a->stack = zunoColumn(part, 12);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *amounts = new QVBoxLayout;
    amounts->setSpacing(3);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(8);
    a->credits = new ZunoTabularLabel(
        QString(), ZunoFonts::system(21, QFont::Bold), ZunoGlassTokens::textPrimary(), part);
    a->dollars
        = new ZunoTabularLabel(QString(), ZunoFonts::system(12), ZunoGlassTokens::textSecondary(), part);
    figures->addWidget(a->credits, 0, Qt::AlignBottom);
    figures->addWidget(a->dollars, 0, Qt::AlignBottom);
    figures->addStretch(1);
    amounts->addLayout(figures);
    a->email = label(QString(), ZunoFonts::system(11.5), ZunoGlassTokens::textSecondary(), part);
    a->email->setWordWrap(true);
    amounts->addWidget(a->email);
    row->addLayout(amounts, 1);

    auto *actions = new QWidget(part);
    auto *flow = new ZunoFlowLayout(6, 6, actions);
    a->topUp = new ZunoButton(QString(), std::make_shared<ZunoPrimaryButtonStyle>(), actions);
    a->spending = new ZunoButton(QString(), glass(), actions);
    a->signOut = new ZunoButton(QString(), glass(), actions);
    for (ZunoButton *button : { a->topUp, a->spending, a->signOut })
        flow->addWidget(button);
    row->addWidget(actions, 0, Qt::AlignVCenter);
    a->stack->addLayout(row);

    a->divider = ZunoCreditsViewText::divider(part);
    a->stack->addWidget(a->divider);
    // Seeded with the store's current values; follow sets them again on each state change.
    a->summary = new ZunoAppBudgetSummaryBlock(
        m_store.currentAppName(), m_store.currentAppBudget(), m_store.budgetWarnings(), m_language, part);
    a->stack->addWidget(a->summary);

    a->disclosure = new ZunoCreditsDisclosureButton(ZunoFonts::system(9.5, QFont::DemiBold),
        ZunoGlassTokens::textMuted(), ZunoFonts::system(11.5, QFont::Medium),
        ZunoGlassTokens::textSecondary(), 5, part);
    a->stack->addWidget(a->disclosure);

    // m_language is read at click time, so pages open in the language chosen last, not the one in
    // force at build time.
    connect(a->topUp, &QAbstractButton::clicked, this, [this] { m_store.openTopUpPage(m_language); });
    connect(a->spending, &QAbstractButton::clicked, this, [this] { m_store.openBudgetsPage(m_language); });
    connect(a->signOut, &QAbstractButton::clicked, this, [this] { m_store.signOut(); });
    // Routed through setShowBudgetEditor so the change signal fires and the editor is placed.
    connect(
        a->disclosure, &QAbstractButton::clicked, this, [this] { setShowBudgetEditor(!m_showBudgetEditor); });
    m_account = a;
    m_part = part;
    // A fresh Account starts without an editor, so if the flag was already true the editor is
    // created here right away.
    placeEditor();
}

// Builds the signed-out part: a wrapping explanation and an auth block built with this store,
// accent and language and a false flag.
void ZunoAICreditsSection::buildOffer()
{
    auto *part = new QWidget(m_partHost);
    QVBoxLayout *stack = zunoColumn(part, 12);
    Offer *o = new Offer;
    o->text = label(QString(), ZunoFonts::system(12), ZunoGlassTokens::textSecondary(), part);
    o->text->setWordWrap(true);
    stack->addWidget(o->text);
    o->auth = new ZunoCreditsAuthBlock(m_store, m_accent, m_language, false, part);
    stack->addWidget(o->auth);
    m_offer = o;
    m_part = part;
}

// Does nothing while the offer part is shown. Otherwise it first syncs the disclosure row's open
// state and then makes the editor's existence match the flag.
void ZunoAICreditsSection::placeEditor()
{
    if (!m_account)
        return;
    m_account->disclosure->setOpen(m_showBudgetEditor);
    // Example: the flag is true and there is no editor, so true != false and the editor is built
    // below. If the flag is false and there is no editor, the two sides are equal and the method
    // returns.
    if (m_showBudgetEditor == (m_account->editor != nullptr))
        return;
    // Closing discards what was typed; opening starts afresh.
    delete m_account->editor;
    m_account->editor = nullptr;
    if (m_showBudgetEditor) {
        // The editor is appended after the disclosure row. Explicit show is needed because a child
        // added to a part that is already visible stays hidden otherwise.
        m_account->editor = new ZunoAppBudgetEditorBlock(m_store, m_language, m_part);
        m_account->stack->addWidget(m_account->editor);
        m_account->editor->show();
    }
}

void ZunoAICreditsSection::follow()
{
    // Being signed in is not enough: until the profile arrives, the offer part stays up.
    const bool account = m_store.isSignedIn() && m_store.profile();
    // Rebuild when no part exists yet or the chosen kind flipped. Example: signed in but no
    // profile gives the offer part; when the profile later arrives, true != false and the account
    // part replaces it.
    if (!m_part || account != (m_account != nullptr)) {
        // Deleting the part widget destroys every widget the structs point to, so the structs are
        // deleted right after it and all three pointers reset.
        delete m_part;
        delete m_account;
        delete m_offer;
        m_part = nullptr;
        m_account = nullptr;
        m_offer = nullptr;
        if (account)
            buildAccount();
        else
            buildOffer();
        // The host's layout is the column made in the constructor.
        m_partHost->layout()->addWidget(m_part);
        m_part->show();
        // Fills the new part's strings; its nested follow finds the part already matching and
        // skips the rebuild.
        updateTexts();
    }

    m_dot->setColor(zunoCreditsHealthColor(m_store.healthStatus()));
    const bool signedIn = m_store.isSignedIn();
    const bool refreshing = m_store.isRefreshing();
    // Refresh is offered only when signed in and is disabled while a refresh runs; the badge shows
    // only when signed out.
    m_refresh->setVisible(signedIn);
    m_refresh->setBusy(refreshing);
    m_refresh->setEnabled(!refreshing);
    m_badge->setVisible(!signedIn);

    if (m_account) {
        // m_account exists only when the check above saw a profile, and this code relies on
        // profile() still being set.
        const ZunoCreditAccountProfile &profile = *m_store.profile();
        m_account->credits->setText(ZunoCreditsViewText::credits(profile, m_language));
        m_account->dollars->setText(ZunoCreditsViewText::dollars(profile.availableMicros));
        const QString email = profile.email.value_or(QString());
        m_account->email->setText(email);
        m_account->email->setVisible(!email.isEmpty());
        // The summary and its divider show only when the current app has a budget or there is at
        // least one budget warning.
        const bool summary = m_store.currentAppBudget() || !m_store.budgetWarnings().isEmpty();
        m_account->divider->setVisible(summary);
        m_account->summary->setVisible(summary);
        m_account->summary->setAppName(m_store.currentAppName());
        m_account->summary->setBudget(m_store.currentAppBudget());
        m_account->summary->setWarnings(m_store.budgetWarnings());
    }
    m_banner->setMessage(m_store.lastError(m_language));
}

// Sets the header strings and those of whichever part exists, then re-runs follow for values whose
// formatting depends on the language.
void ZunoAICreditsSection::updateTexts()
{
    m_banner->setMessage(m_store.lastError(m_language));
    m_title->setText(t(QStringLiteral("1. Quarnwell Account (Easiest Way)"),
        QStringLiteral("1. Quarnwell Hesabı (En Kolay Yol)")));
    m_refresh->setText(t(QStringLiteral("Refresh"), QStringLiteral("Yenile")));
    m_badge->setText(t(QStringLiteral("Not connected"), QStringLiteral("Bağlı değil")));
    if (m_account) {
        m_account->topUp->setText(t(QStringLiteral("Top Up \u2197"), QStringLiteral("Kredi Yükle \u2197")));
        m_account->spending->setText(
            t(QStringLiteral("Spending \u2197"), QStringLiteral("Harcama Özeti \u2197")));
        m_account->signOut->setText(t(QStringLiteral("Sign Out"), QStringLiteral("Çıkış")));
        m_account->summary->setLanguage(m_language);
        m_account->disclosure->setTitle(t(QStringLiteral("Spending limits & low-balance alerts"),
            QStringLiteral("Harcama limiti ve düşük bakiye uyarısı")));
        if (m_account->editor)
            m_account->editor->setLanguage(m_language);
    }
    if (m_offer) {
        m_offer->text->setText(t(
            QStringLiteral("Use all AI models right away with one account — no API keys or "
                           "technical setup needed."),
            QStringLiteral("API anahtarı veya teknik kurulum gerekmeden tek hesapla tüm AI modellerini hemen "
                           "kullanın.")));
        m_offer->auth->setLanguage(m_language);
    }
    if (m_part)
        follow();
}

// These accessors return null when the other part is showing; editorBlock is also null while the
// editor is closed.
ZunoTabularLabel *ZunoAICreditsSection::creditsLabel() const
{
    return m_account ? m_account->credits : nullptr;
}

ZunoTabularLabel *ZunoAICreditsSection::dollarsLabel() const
{
    return m_account ? m_account->dollars : nullptr;
}

QLabel *ZunoAICreditsSection::emailLabel() const
{
    return m_account ? m_account->email : nullptr;
}

ZunoButton *ZunoAICreditsSection::topUpButton() const
{
    return m_account ? m_account->topUp : nullptr;
}

ZunoButton *ZunoAICreditsSection::spendingButton() const
{
    return m_account ? m_account->spending : nullptr;
}

ZunoButton *ZunoAICreditsSection::signOutButton() const
{
    return m_account ? m_account->signOut : nullptr;
}

QWidget *ZunoAICreditsSection::summaryDivider() const
{
    return m_account ? m_account->divider : nullptr;
}

ZunoAppBudgetSummaryBlock *ZunoAICreditsSection::summaryBlock() const
{
    return m_account ? m_account->summary : nullptr;
}

ZunoCreditsDisclosureButton *ZunoAICreditsSection::disclosureRow() const
{
    return m_account ? m_account->disclosure : nullptr;
}

ZunoAppBudgetEditorBlock *ZunoAICreditsSection::editorBlock() const
{
    return m_account ? m_account->editor : nullptr;
}

QLabel *ZunoAICreditsSection::offerText() const
{
    return m_offer ? m_offer->text : nullptr;
}

ZunoCreditsAuthBlock *ZunoAICreditsSection::authBlock() const
{
    return m_offer ? m_offer->auth : nullptr;
}

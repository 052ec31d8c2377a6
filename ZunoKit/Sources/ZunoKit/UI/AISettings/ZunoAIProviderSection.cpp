/*
 * Builds the provider chooser: a header with an optional connect button, one tile per kTiles
 * entry, a key block shown only for the own-key provider, and a hint shown only for the credits
 * provider. The owner calls resync with the current config and language. resync derives the key
 * origin (empty unless the own-key provider is chosen), drops feedback when the origin changes,
 * rewrites texts and re-asks whether a key is saved. Keyring hooks run on the application task
 * group and report back through zunoThenWhileAlive. A query counter and the origin captured at
 * call time keep late answers from overwriting newer state.
 */
#include "ZunoAIProviderSection.h"

#include "ZunoAIKeyRing.h"
#include "ZunoAIProviderTile.h"
#include "ZunoButton.h"
#include "ZunoCreditsAccountStore.h"
#include "ZunoCreditsViewText.h"
#include "ZunoFonts.h"
#include "ZunoGlassButtonStyle.h"
#include "ZunoGlassInputField.h"
#include "ZunoGlassTokens.h"
#include "ZunoPrimaryButtonStyle.h"
#include "ZunoSymbolIcon.h"
#include "ZunoTaskGroup.h"
#include "ZunoText.h"
#include "ZunoWhileAlive.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Pairs a provider with the symbol name its tile shows.
struct TileContents {
    ZunoAIProvider provider;
    const char *symbol;
};

// Tiles appear left to right in this order; refreshTexts switches on each tile's provider for its
// wording.
constexpr TileContents kTiles[] = {
    { ZunoAIProvider::quarnwellCredits, "sparkles" },
    { ZunoAIProvider::openAI, "key.fill" },
    { ZunoAIProvider::ollamaLocal, "desktopcomputer" },
};

} // namespace

ZunoAIProviderSection::ZunoAIProviderSection(
    ZunoAIKeyHooks hooks, const QColor &accent, ZunoCreditsAccountStore *creditsStore, QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
    , m_accent(accent)
    , m_creditsStore(creditsStore)
{
    using ZunoCreditsViewText::label;
    const auto glass = [] { return std::make_shared<ZunoGlassButtonStyle>(false); };
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(11);

    auto *header = new QHBoxLayout;
    m_headerText = label(QString(), ZunoFonts::system(11.5), ZunoGlassTokens::textSecondary(), this);
    m_headerText->setWordWrap(true);
    header->addWidget(m_headerText, 1);
    // Without the connect hook no button is made and m_connect stays null, which refreshTexts
    // checks.
    if (m_hooks.connectZunoMind) {
        m_connect = new ZunoButton(QString(), glass(), this);
        m_connect->setSymbol(QStringLiteral("bolt.fill"));
        m_connect->setFont(ZunoFonts::system(11.5, QFont::DemiBold));
        connect(m_connect, &QAbstractButton::clicked, this, [this] { m_hooks.connectZunoMind(); });
        header->addWidget(m_connect, 0, Qt::AlignVCenter);
    }
    stack->addLayout(header);

    auto *tileRow = new QHBoxLayout;
    tileRow->setSpacing(8);
    for (const TileContents &contents : kTiles) {
        auto *tile
            = new ZunoAIProviderTile(contents.provider, QString::fromLatin1(contents.symbol), accent, this);
        // The provider is captured by value per tile, so each click selects its own tile's
        // provider.
        connect(tile, &QAbstractButton::clicked, this,
            [this, provider = contents.provider] { selectProvider(provider); });
        tileRow->addWidget(tile, 1);
        m_tiles.append(tile);
    }
    stack->addLayout(tileRow);

    // The own-key part: a divider, then the key block.
    m_divider = ZunoCreditsViewText::divider(this);
    stack->addWidget(m_divider);
    m_keyBlock = new QWidget(this);
    auto *keyRows = new QVBoxLayout(m_keyBlock);
    keyRows->setContentsMargins(0, 0, 0, 0);
    keyRows->setSpacing(6);
    auto *labelRow = new QHBoxLayout;
    m_keyLabel = label(
        QString(), ZunoFonts::system(11.5, QFont::DemiBold), ZunoGlassTokens::textSecondary(), m_keyBlock);
    m_hostLabel = label(QString(), ZunoFonts::system(11), ZunoGlassTokens::textMuted(), m_keyBlock);
    m_savedBadge = new QWidget(m_keyBlock);
    auto *badgeRow = new QHBoxLayout(m_savedBadge);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(4);
    const QFont badgeFont = ZunoFonts::system(11, QFont::Medium);
    badgeRow->addWidget(new ZunoSymbolIcon(
        QStringLiteral("checkmark.shield.fill"), badgeFont, ZunoGlassTokens::success(), m_savedBadge));
    m_savedText = label(QString(), badgeFont, ZunoGlassTokens::success(), m_savedBadge);
    badgeRow->addWidget(m_savedText);
    labelRow->addWidget(m_keyLabel);
    labelRow->addWidget(m_hostLabel);
    labelRow->addStretch();
    labelRow->addWidget(m_savedBadge);
    keyRows->addLayout(labelRow);

    auto *entryRow = new QHBoxLayout;
    entryRow->setSpacing(8);
    m_keyField = zunoGlassInputField(new QLineEdit(m_keyBlock), 9, 10, 7);
    // Password echo keeps a typed key from being shown.
    m_keyField->setEchoMode(QLineEdit::Password);
    m_save = new ZunoButton(QString(), std::make_shared<ZunoPrimaryButtonStyle>(), m_keyBlock);
    m_clear = new ZunoButton(QString(), glass(), m_keyBlock);
    entryRow->addWidget(m_keyField, 1);
    entryRow->addWidget(m_save);
    entryRow->addWidget(m_clear);
    keyRows->addLayout(entryRow);
    m_feedbackLabel = label(QString(), ZunoFonts::system(11), ZunoGlassTokens::success(), m_keyBlock);
    m_feedbackLabel->setWordWrap(true);
    keyRows->addWidget(m_feedbackLabel);
    stack->addWidget(m_keyBlock);

    m_creditsHint = new QWidget(this);
    auto *hintRow = new QHBoxLayout(m_creditsHint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(6);
    m_hintIcon = new ZunoSymbolIcon(QString(), ZunoFonts::system(12), accent, m_creditsHint);
    m_hintText = label(QString(), ZunoFonts::system(11.5), ZunoGlassTokens::textSecondary(), m_creditsHint);
    m_hintText->setWordWrap(true);
    hintRow->addWidget(m_hintIcon, 0, Qt::AlignVCenter);
    hintRow->addWidget(m_hintText, 1);
    stack->addWidget(m_creditsHint);

    // Typing re-evaluates whether Save may be enabled; Return in the field saves just like the
    // button.
    connect(m_keyField, &QLineEdit::textChanged, this, &ZunoAIProviderSection::refreshKeyBlock);
    connect(m_keyField, &QLineEdit::returnPressed, this, &ZunoAIProviderSection::saveKey);
    connect(m_save, &QAbstractButton::clicked, this, &ZunoAIProviderSection::saveKey);
    connect(m_clear, &QAbstractButton::clicked, this, &ZunoAIProviderSection::clearKey);
    // The credits hint depends on sign-in state, so store changes re-run refreshTexts. Without a
    // store the hint always takes the signed-out wording.
    if (m_creditsStore)
        connect(m_creditsStore, &ZunoCreditsAccountStore::stateChanged, this,
            &ZunoAIProviderSection::refreshTexts);

    // Starts with the feedback label hidden. savedKeysChanged then hides the badge and asks the
    // keyring only once an origin is set.
    setFeedback(std::nullopt, false);
    refreshTexts();
    savedKeysChanged();
}

ZunoAIProviderSection::~ZunoAIProviderSection() = default;

// Takes UTF-8 literals and picks the one matching m_language.
QString ZunoAIProviderSection::t(const char *en, const char *tr) const
{
    return zunoText(QString::fromUtf8(en), QString::fromUtf8(tr), m_language);
}

void ZunoAIProviderSection::resync(const ZunoAIConfig &config, ZunoLanguage language)
{
    m_config = config;
    m_language = language;
    // Keys matter only for the own-key provider; the keyring is not asked about other services.
    const QString origin
        = config.provider == ZunoAIProvider::openAI ? ZunoAIKeyRing::originFor(config) : QString();
    const bool originChanged = origin != m_origin;
    m_origin = origin;
    // Feedback about the previous origin's key would be misleading next to another origin, so it
    // goes.
    if (originChanged && m_feedback)
        setFeedback(std::nullopt, false);
    refreshTexts();
    // The keyring is asked again only when the origin moved, so repeated resyncs with the same
    // config do not start new queries.
    if (originChanged)
        savedKeysChanged();
}

// Builds a config with the provider's default endpoint and model and resyncs locally before
// emitting. The owner's writeConfig then resyncs with the same config, finds the origin unchanged
// and issues no second keyring query.
void ZunoAIProviderSection::selectProvider(ZunoAIProvider provider)
{
    const ZunoAIConfig config(provider, defaultEndpoint(provider), defaultModel(provider));
    setFeedback(std::nullopt, false);
    resync(config, m_language);
    emit configEdited(config);
    emit providerSelected(provider);
}

void ZunoAIProviderSection::savedKeysChanged()
{
    // Each call gets a new number; only the answer whose number still matches is applied. Example:
    // queries 3 and 4 are pending and 3 answers last; 3 != 4, so its answer is ignored, though the
    // block is still refreshed and the signal still fires.
    const quint64 query = ++m_savedQuery;
    // Until the answer comes, no badge claims a key for an origin not yet asked about.
    m_hasSavedKey = false;
    refreshKeyBlock();
    if (!m_hooks.hasSavedKey || m_origin.isEmpty())
        return;
    // Counts every outstanding answer, stale or not, and is decremented as each one arrives.
    ++m_pendingQueries;
    // Keychain calls wait on the Secret Service (a locked collection, a slow bus): threads of their own
    // that outlive the section if need be, never Qt's global pool, which the window paints with.
    zunoThenWhileAlive(ZunoTaskGroup::application().run(
                           [hook = m_hooks.hasSavedKey, origin = m_origin] { return hook(origin); }),
        this, [this, query](bool saved) {
            --m_pendingQueries;
            if (query == m_savedQuery)
                m_hasSavedKey = saved;
            refreshKeyBlock();
            emit keyStateChanged();
        });
    // Emitted now so listeners see the query start; the completion emits again.
    emit keyStateChanged();
}

void ZunoAIProviderSection::saveKey()
{
    const QString sentText = m_keyField->text();
    // The trimmed key is stored, while the untrimmed text is kept to check later whether the user
    // has typed since.
    const QString key = sentText.trimmed();
    // Blank input, a save or clear already in flight, or no origin leaves everything unchanged.
    if (key.isEmpty() || m_keyCallRunning || m_origin.isEmpty())
        return;
    m_keyCallRunning = true;
    refreshKeyBlock();
    zunoThenWhileAlive(ZunoTaskGroup::application().run([hook = m_hooks.saveKey, origin = m_origin, key] {
        // A missing save hook counts as a failed save.
        return hook && hook(origin, key);
    }),
        this, [this, origin = m_origin, sentText](bool stored) {
            finishKeyCall(stored, origin, sentText, "API key saved.", "API anahtarı kaydedildi.",
                "API key could not be saved.", "API anahtarı kaydedilemedi.");
        });
    emit keyStateChanged();
}

// Needs a clear hook, an idle state and an origin. The field text at click time is captured so
// that text typed afterwards is kept.
void ZunoAIProviderSection::clearKey()
{
    if (!m_hooks.clearKey || m_keyCallRunning || m_origin.isEmpty())
        return;
    m_keyCallRunning = true;
    refreshKeyBlock();
    zunoThenWhileAlive(ZunoTaskGroup::application().run(
                           [hook = m_hooks.clearKey, origin = m_origin] { return hook(origin); }),
        this, [this, origin = m_origin, sentText = m_keyField->text()](bool removed) {
            finishKeyCall(removed, origin, sentText, "API key removed.", "API anahtarı silindi.",
                "API key could not be removed.", "API anahtarı silinemedi.");
        });
    emit keyStateChanged();
}

void ZunoAIProviderSection::finishKeyCall(bool done, const QString &origin, const QString &sentText,
    const char *doneEn, const char *doneTr, const char *failedEn, const char *failedTr)
{
    // Cleared first so the refreshes that follow see the block idle again.
    m_keyCallRunning = false;
    // The endpoint moved to another origin while the call ran: its outcome says nothing about the key
    // of the origin shown now, whose saved state is asked for again.
    if (origin != m_origin) {
        savedKeysChanged();
        return;
    }
    // The typed key leaves the card once it is handed over; a failure keeps it for another try. Text
    // typed while the call ran is left alone.
    if (done && m_keyField->text() == sentText)
        m_keyField->clear();
    // Resolved now, so that a later language change does not translate a confirmation already shown.
    setFeedback(done ? t(doneEn, doneTr) : t(failedEn, failedTr), !done);
    // After a save or clear, the badge is brought back in line with what the keyring now reports.
    savedKeysChanged();
}

// nullopt hides the label; any text, even empty, shows it. The colour follows failed and listeners
// are notified.
void ZunoAIProviderSection::setFeedback(std::optional<QString> text, bool failed)
{
    m_feedback = std::move(text);
    m_feedbackFailed = failed;
    m_feedbackLabel->setText(m_feedback.value_or(QString()));
    ZunoCreditsViewText::setColor(
        m_feedbackLabel, failed ? ZunoGlassTokens::danger() : ZunoGlassTokens::success());
    m_feedbackLabel->setVisible(m_feedback.has_value());
    emit keyStateChanged();
}

void ZunoAIProviderSection::refreshTexts()
{
    m_headerText->setText(t("Choose whether to use Quarnwell Credits, your own API key, or local Ollama.",
        "Quarnwell kredisi yerine kendi API anahtarınızı veya yerel Ollama motorunu seçebilirsiniz."));
    if (m_connect)
        m_connect->setText(t("Connect ZunoMind", "ZunoMind Bağla"));
    for (ZunoAIProviderTile *tile : m_tiles) {
        switch (tile->provider()) {
        case ZunoAIProvider::quarnwellCredits:
            tile->setTexts(t("Quarnwell Credits", "Quarnwell Kredisi"), ZunoCreditsViewText::portalHost());
            break;
        case ZunoAIProvider::openAI:
            tile->setTexts(t("Own API Key", "Kendi Anahtarım"), t("OpenAI / Compatible", "OpenAI / Uyumlu"));
            break;
        case ZunoAIProvider::ollamaLocal:
            tile->setTexts(t("Local Ollama", "Yerel Ollama"), t("Free · Offline", "Ücretsiz · Çevrimdışı"));
            break;
        }
        // A tile is marked selected when its provider matches the config's provider.
        tile->setSelected(tile->provider() == m_config.provider);
    }

    // The divider and key block show only for the own-key provider.
    const bool ownKey = m_config.provider == ZunoAIProvider::openAI;
    m_divider->setVisible(ownKey);
    m_keyBlock->setVisible(ownKey);
    m_keyLabel->setText(t("API Key (system keyring)", "API Anahtarı (sistem anahtarlığı)"));
    // Shows only the host part of the origin; an empty origin gives an empty label.
    m_hostLabel->setText(QUrl(m_origin).host());
    m_savedText->setText(t("Saved securely", "Güvenle kayıtlı"));
    m_save->setText(t("Save Key", "Kaydet"));
    m_clear->setText(t("Clear", "Temizle"));

    const bool credits = m_config.provider == ZunoAIProvider::quarnwellCredits;
    m_creditsHint->setVisible(credits);
    // With no store the hint always takes the signed-out icon, colour and wording.
    const bool signedIn = m_creditsStore && m_creditsStore->isSignedIn();
    m_hintIcon->setSymbol(signedIn ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("info.circle"));
    m_hintIcon->setColor(signedIn ? ZunoGlassTokens::success() : m_accent);
    m_hintText->setText(signedIn
            ? t("Connected automatically with your Quarnwell account.",
                "Quarnwell hesabınızla otomatik olarak çalışır.")
            : t("Sign in to Quarnwell above — no separate API key needed.",
                "Yukarıdan Quarnwell hesabınıza giriş yapın — ayrıca API anahtarı gerekmez."));
    // Run last so the placeholder and the button states pick up the new language too.
    refreshKeyBlock();
}

void ZunoAIProviderSection::refreshKeyBlock()
{
    m_savedBadge->setVisible(m_hasSavedKey);
    m_keyField->setPlaceholderText(m_hasSavedKey ? t("Saved in the keyring — enter a new key to replace…",
                                       "Anahtarlıkta kayıtlı — değiştirmek için yeni anahtar girin…")
                                                 : QStringLiteral("sk-…"));
    const bool idle = !m_keyCallRunning;
    // Save needs an idle state and non-blank text; for example, a field holding only spaces leaves
    // it disabled.
    m_save->setEnabled(idle && !m_keyField->text().trimmed().isEmpty());
    // Clear appears only when a key is saved and a clear hook exists, and it is disabled while a
    // call runs.
    m_clear->setVisible(m_hasSavedKey && bool(m_hooks.clearKey));
    m_clear->setEnabled(idle);
}

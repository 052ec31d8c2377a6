/*
 * Tests drive a ZunoAIProviderSection through its public accessors and real mouse clicks, with
 * FakeKeys supplying in-memory key hooks that record every origin looked up and every save
 * attempted. A typical test builds a section, calls resync with a config and a language, then
 * waits in settles until isKeyBusy turns false, because key lookups and saves run on the section's
 * workers and the badge, clear button and feedback only change once their answer arrives.
 * OwnKeySection bundles that setup for OpenAI's default endpoint, plus a save helper that types,
 * clicks and waits. The final test blocks the lookup hook on a semaphore to check which thread
 * pool runs it.
 */
#include "ZunoAIProviderSection.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include "CreditsViewsFixture.h"
#include "ZunoAIProviderTile.h"
#include "ZunoButton.h"
#include "ZunoCreditsViewText.h"
#include "ZunoGlassTokens.h"

#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

// Upper bound in milliseconds for every wait here, scaled by zunoTestMs; a section that never
// settles fails its expectation instead of hanging the run.
constexpr int kWaitMs = 20000;
// The origin (scheme and host, no path) the tests expect the section to derive from OpenAI's
// default endpoint; keys are saved and looked up under it.
const QString kOpenAIOrigin = QStringLiteral("https://api.openai.com");

// Keys in memory, called from the section's workers; records what it was asked.
struct FakeKeys {
    // Guards the four fields below, because the hooks lock it on the section's worker threads
    // while the test body reads and writes the same fields on the main thread.
    std::mutex mutex;
    std::map<QString, QString> keys;
    // Every origin passed to hasSavedKey, in call order; lastAsked returns the newest.
    std::vector<QString> asked;
    // Every save attempt as an (origin, key) pair, refused ones included, since the pair is
    // recorded before refuse is checked.
    std::vector<std::pair<QString, QString>> saved;
    // When true, saveKey and clearKey report failure and leave keys untouched; hasSavedKey still
    // answers from keys.
    bool refuse = false;

    // The lambdas capture this, so this FakeKeys must outlive every section built from the hooks.
    // Passing false leaves clearKey unset, which ClearOnlyWithItsHookAndASavedKey uses to hide the
    // clear button.
    ZunoAIKeyHooks hooks(bool withClear = true)
    {
        ZunoAIKeyHooks hooks;
        hooks.hasSavedKey = [this](const QString &origin) {
            std::lock_guard lock(mutex);
            asked.push_back(origin);
            return keys.count(origin) > 0;
        };
        hooks.saveKey = [this](const QString &origin, const QString &key) {
            std::lock_guard lock(mutex);
            saved.emplace_back(origin, key);
            if (refuse)
                return false;
            keys[origin] = key;
            return true;
        };
        if (withClear)
            hooks.clearKey = [this](const QString &origin) {
                std::lock_guard lock(mutex);
                if (refuse)
                    return false;
                keys.erase(origin);
                return true;
            };
        return hooks;
    }
    // Returns an empty QString before any lookup has happened.
    QString lastAsked()
    {
        std::lock_guard lock(mutex);
        return asked.empty() ? QString() : asked.back();
    }
};

// QTest::qWaitFor keeps processing events between checks, so results queued back from the workers
// are delivered; returns false on timeout.
bool settles(const ZunoAIProviderSection &section)
{
    return QTest::qWaitFor([&] { return !section.isKeyBusy(); }, zunoTestMs(kWaitMs));
}

// Linear search over the section's tiles; nullptr when no tile carries that provider, and the
// tests dereference the result directly.
ZunoAIProviderTile *tileOf(const ZunoAIProviderSection &section, ZunoAIProvider provider)
{
    for (ZunoAIProviderTile *tile : section.tiles())
        if (tile->provider() == provider)
            return tile;
    return nullptr;
}

// An own-key section on OpenAI's default endpoint, settled.
struct OwnKeySection {
    // The null third argument means no credits store. Resyncing to OpenAI's default config starts
    // a key lookup, and waiting here means every test begins with the saved state already known.
    explicit OwnKeySection(FakeKeys &keys, bool withClear = true)
        : section(keys.hooks(withClear), QColor(Qt::magenta), nullptr)
    {
        section.resync(ZunoAIConfig(ZunoAIProvider::openAI), ZunoLanguage::en);
        EXPECT_TRUE(settles(section));
    }
    // The save button is disabled for blank text, so the check after typing confirms the click
    // below will really start a save.
    void save(const QString &typed)
    {
        section.keyField()->setText(typed);
        EXPECT_TRUE(section.saveButton()->isEnabled());
        QTest::mouseClick(section.saveButton(), Qt::LeftButton);
        EXPECT_TRUE(settles(section));
    }
    ZunoAIProviderSection section;
};

// Clicking the tile that is already selected still emits exactly one configEdited and one
// providerSelected: the custom endpoint and model are replaced by the provider's defaults instead
// of the click being ignored.
TEST(ZunoAIProviderSection, SelectProviderWritesTheDefaultsAlsoForTheSelectedTile)
{
    for (const ZunoAIProvider provider : ZunoAIProviders::allCases()) {
        SCOPED_TRACE(rawValue(provider).toStdString());
        FakeKeys keys;
        ZunoAIProviderSection section(keys.hooks(), QColor(Qt::magenta), nullptr);
        const ZunoAIConfig typed(
            provider, QStringLiteral("https://custom.test/v1"), QStringLiteral("custom"));
        section.resync(typed, ZunoLanguage::en);
        ASSERT_TRUE(tileOf(section, provider)->isSelected());
        std::vector<ZunoAIConfig> edited;
        std::vector<ZunoAIProvider> selected;
        QObject::connect(&section, &ZunoAIProviderSection::configEdited,
            [&](const ZunoAIConfig &config) { edited.push_back(config); });
        QObject::connect(&section, &ZunoAIProviderSection::providerSelected,
            [&](ZunoAIProvider chosen) { selected.push_back(chosen); });

        QTest::mouseClick(tileOf(section, provider), Qt::LeftButton);
        ASSERT_EQ(edited.size(), 1u);
        EXPECT_EQ(edited[0].provider, provider);
        EXPECT_EQ(edited[0].endpointURL, defaultEndpoint(provider));
        EXPECT_EQ(edited[0].model, defaultModel(provider));
        EXPECT_EQ(selected, std::vector { provider });
        for (ZunoAIProviderTile *tile : section.tiles())
            EXPECT_EQ(tile->isSelected(), tile->provider() == provider);
        // Waits out any key lookup started for this provider before section and keys go out of
        // scope.
        ASSERT_TRUE(settles(section));
    }
}

// Checks tile labels, which of creditsHint and keyBlock each provider shows (credits: hint only;
// Ollama: neither; OpenAI: key block only), and that the connect button exists only with a
// connectZunoMind hook.
TEST(ZunoAIProviderSection, TilesAndWhatShowsBelowThem)
{
    FakeKeys keys;
    ZunoAIProviderSection section(keys.hooks(), QColor(Qt::magenta), nullptr);
    // No ZunoMind hook: the header is its text alone.
    EXPECT_EQ(section.connectButton(), nullptr);
    const auto tile = [&](ZunoAIProvider provider) { return tileOf(section, provider); };
    EXPECT_EQ(tile(ZunoAIProvider::quarnwellCredits)->subtitle(), QStringLiteral("quarnwell.com"));
    EXPECT_EQ(tile(ZunoAIProvider::openAI)->title(), QStringLiteral("Own API Key"));
    EXPECT_EQ(tile(ZunoAIProvider::ollamaLocal)->subtitle(), QStringLiteral("Free · Offline"));

    section.resync(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), ZunoLanguage::en);
    EXPECT_TRUE(section.creditsHint()->isVisibleTo(&section));
    EXPECT_FALSE(section.keyBlock()->isVisibleTo(&section));
    EXPECT_EQ(section.creditsHintText()->text(),
        QStringLiteral("Sign in to Quarnwell above — no separate API key needed."));

    // A resync in Turkish renames the tiles in place; both blocks stay hidden for the local
    // provider.
    section.resync(ZunoAIConfig(ZunoAIProvider::ollamaLocal), ZunoLanguage::tr);
    EXPECT_FALSE(section.creditsHint()->isVisibleTo(&section));
    EXPECT_FALSE(section.keyBlock()->isVisibleTo(&section));
    EXPECT_EQ(tile(ZunoAIProvider::ollamaLocal)->title(), QStringLiteral("Yerel Ollama"));

    section.resync(ZunoAIConfig(ZunoAIProvider::openAI), ZunoLanguage::en);
    EXPECT_TRUE(section.keyBlock()->isVisibleTo(&section));
    EXPECT_FALSE(section.creditsHint()->isVisibleTo(&section));
    // The OpenAI resync started a lookup whose hooks capture keys, so the test waits before
    // continuing.
    ASSERT_TRUE(settles(section));

    bool connected = false;
    ZunoAIKeyHooks withConnect = keys.hooks();
    withConnect.connectZunoMind = [&] { connected = true; };
    ZunoAIProviderSection withButton(withConnect, QColor(Qt::magenta), nullptr);
    ASSERT_NE(withButton.connectButton(), nullptr);
    EXPECT_EQ(withButton.connectButton()->text(), QStringLiteral("Connect ZunoMind"));
    EXPECT_EQ(withButton.connectButton()->symbol(), QStringLiteral("bolt.fill"));
    // click() invokes the hook synchronously, so connected is true right after.
    withButton.connectButton()->click();
    EXPECT_TRUE(connected);
    ASSERT_TRUE(settles(withButton));
}

// The fixture supplies the credits store and signIn used below.
class SignedInProviderSection : public CreditsViews::Fixture { };

TEST_F(SignedInProviderSection, CreditsHintFollowsTheAccount)
{
    FakeKeys keys;
    ZunoAIProviderSection section(keys.hooks(), QColor(Qt::magenta), store.get());
    section.resync(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), ZunoLanguage::en);
    // The hint text changes after signIn with no further resync, so the section follows the store
    // on its own.
    signIn();
    EXPECT_EQ(section.creditsHintText()->text(),
        QStringLiteral("Connected automatically with your Quarnwell account."));
    ASSERT_TRUE(settles(section));
}

// Covers trimming, the states after a successful save, and how the shown state follows the origin
// when the endpoint changes.
TEST(ZunoAIProviderSection, SavesTheTrimmedKeyForTheEndpointOrigin)
{
    FakeKeys keys;
    OwnKeySection own(keys);
    ZunoAIProviderSection &section = own.section;
    EXPECT_EQ(keys.lastAsked(), kOpenAIOrigin);
    EXPECT_EQ(section.hostLabel()->text(), QStringLiteral("api.openai.com"));
    EXPECT_EQ(section.keyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(section.keyField()->placeholderText(), QStringLiteral("sk-…"));
    EXPECT_FALSE(section.savedBadge()->isVisibleTo(&section));

    // Space and tab only: after trimming the text is empty, so saving stays disabled.
    section.keyField()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(section.saveButton()->isEnabled());

    // "  sk-abc \n" is trimmed to "sk-abc" and saved under kOpenAIOrigin; success clears the
    // field, shows the badge and clear button, and switches the placeholder.
    own.save(QStringLiteral("  sk-abc \n"));
    ASSERT_EQ(keys.saved.size(), 1u);
    EXPECT_EQ(keys.saved[0], std::pair(kOpenAIOrigin, QStringLiteral("sk-abc")));
    EXPECT_TRUE(section.keyField()->text().isEmpty());
    EXPECT_EQ(section.feedback(), QStringLiteral("API key saved."));
    EXPECT_FALSE(section.feedbackIsFailure());
    EXPECT_TRUE(section.savedBadge()->isVisibleTo(&section));
    EXPECT_TRUE(section.clearButton()->isVisibleTo(&section));
    EXPECT_EQ(section.keyField()->placeholderText(),
        QStringLiteral("Saved in the keyring — enter a new key to replace…"));

    // Another provider's model moves the endpoint: that service's key is asked for, and OpenAI's key is
    // neither shown as saved nor offered for clearing there, nor said to be saved.
    section.resync(ZunoAIConfig(ZunoAIProvider::openAI,
                       QStringLiteral("https://API.acme.test/v1/chat/completions"), QStringLiteral("acme-1")),
        ZunoLanguage::en);
    ASSERT_TRUE(settles(section));
    EXPECT_EQ(keys.lastAsked(), QStringLiteral("https://api.acme.test"));
    EXPECT_EQ(section.hostLabel()->text(), QStringLiteral("api.acme.test"));
    EXPECT_FALSE(section.savedBadge()->isVisibleTo(&section));
    EXPECT_FALSE(section.clearButton()->isVisibleTo(&section));
    EXPECT_EQ(section.keyField()->placeholderText(), QStringLiteral("sk-…"));
    EXPECT_EQ(section.feedback(), std::nullopt);
    EXPECT_FALSE(section.feedbackLabel()->isVisibleTo(&section));
    // Clicking the selected tile writes OpenAI's default endpoint back, so the origin returns to
    // kOpenAIOrigin where sk-abc is stored, and after settling the badge shows again while
    // feedback stays cleared.
    QTest::mouseClick(tileOf(section, ZunoAIProvider::openAI), Qt::LeftButton);
    EXPECT_EQ(section.feedback(), std::nullopt);
    EXPECT_FALSE(section.feedbackLabel()->isVisibleTo(&section));
    ASSERT_TRUE(settles(section));
    EXPECT_TRUE(section.savedBadge()->isVisibleTo(&section));
}

TEST(ZunoAIProviderSection, RefusedSaveAndClearSayTheyFailed)
{
    FakeKeys keys;
    keys.refuse = true;
    OwnKeySection own(keys);
    ZunoAIProviderSection &section = own.section;
    // A refused save keeps the typed key in the field and reports failure in the danger color.
    own.save(QStringLiteral("sk-abc"));
    EXPECT_EQ(section.feedback(), QStringLiteral("API key could not be saved."));
    EXPECT_TRUE(section.feedbackIsFailure());
    EXPECT_EQ(ZunoCreditsViewText::color(section.feedbackLabel()), ZunoGlassTokens::danger());
    EXPECT_EQ(section.keyField()->text(), QStringLiteral("sk-abc"));
    EXPECT_FALSE(section.savedBadge()->isVisibleTo(&section));

    // A key saved elsewhere that the keyring then refuses to remove.
    keys.keys[kOpenAIOrigin] = QStringLiteral("sk-old");
    // The key was written straight into the map, not through the section, so savedKeysChanged is
    // what makes the section ask the hooks again.
    section.savedKeysChanged();
    ASSERT_TRUE(settles(section));
    ASSERT_TRUE(section.clearButton()->isVisibleTo(&section));
    // With refuse still set, clearKey fails, the failure is reported and the badge stays.
    QTest::mouseClick(section.clearButton(), Qt::LeftButton);
    ASSERT_TRUE(settles(section));
    EXPECT_EQ(section.feedback(), QStringLiteral("API key could not be removed."));
    EXPECT_TRUE(section.savedBadge()->isVisibleTo(&section));

    // Now clearKey erases the entry, so the badge and clear button both disappear and the success
    // color is used.
    keys.refuse = false;
    QTest::mouseClick(section.clearButton(), Qt::LeftButton);
    ASSERT_TRUE(settles(section));
    EXPECT_EQ(section.feedback(), QStringLiteral("API key removed."));
    EXPECT_EQ(ZunoCreditsViewText::color(section.feedbackLabel()), ZunoGlassTokens::success());
    EXPECT_FALSE(section.savedBadge()->isVisibleTo(&section));
    EXPECT_FALSE(section.clearButton()->isVisibleTo(&section));
}

// The clear button needs both a clearKey hook and a saved key; each section here lacks one of the
// two.
TEST(ZunoAIProviderSection, ClearOnlyWithItsHookAndASavedKey)
{
    FakeKeys keys;
    keys.keys[kOpenAIOrigin] = QStringLiteral("sk-old");
    OwnKeySection withoutHook(keys, false);
    EXPECT_TRUE(withoutHook.section.savedBadge()->isVisibleTo(&withoutHook.section));
    EXPECT_FALSE(withoutHook.section.clearButton()->isVisibleTo(&withoutHook.section));

    FakeKeys none;
    OwnKeySection withoutKey(none, true);
    EXPECT_FALSE(withoutKey.section.clearButton()->isVisibleTo(&withoutKey.section));
}

TEST(ZunoAIProviderSection, TurkishTextsAndNoForeignKeychainWords)
{
    FakeKeys keys;
    keys.keys[kOpenAIOrigin] = QStringLiteral("sk-old");
    OwnKeySection own(keys);
    ZunoAIProviderSection &section = own.section;
    // Each pass resyncs the same section into a language and scans its labels, buttons and
    // placeholder; after the loop it is Turkish, and since sk-old is saved the placeholder is the
    // saved-key wording.
    for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr }) {
        section.resync(ZunoAIConfig(ZunoAIProvider::openAI), language);
        QStringList texts;
        for (const QLabel *label : section.findChildren<QLabel *>())
            texts << label->text();
        for (const ZunoButton *button : section.findChildren<ZunoButton *>())
            texts << button->text();
        texts << section.keyField()->placeholderText();
        for (const QString &text : texts) {
            EXPECT_FALSE(text.contains(QStringLiteral("macOS"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Keychain"), Qt::CaseInsensitive))
                << text.toStdString();
        }
    }
    EXPECT_EQ(section.keyLabel()->text(), QStringLiteral("API Anahtarı (sistem anahtarlığı)"));
    EXPECT_EQ(section.keyField()->placeholderText(),
        QStringLiteral("Anahtarlıkta kayıtlı — değiştirmek için yeni anahtar girin…"));
    EXPECT_EQ(section.saveButton()->text(), QStringLiteral("Kaydet"));
    // The save path reports its feedback in the section's current language too.
    own.save(QStringLiteral("sk-new"));
    EXPECT_EQ(section.feedback(), QStringLiteral("API anahtarı kaydedildi."));
}

} // namespace

// A keychain call waits on the Secret Service (a locked collection, a slow bus). With one CPU Qt's global
// pool has one thread, which Qt's raster engine needs for the window's large fills: the call must not
// take it.
TEST(ZunoAIProviderSection, AKeychainThatDoesNotAnswerLeavesQtsPoolFree)
{
    // Waits for the shared pool to drain so that activeThreadCount below counts only work started
    // by the section.
    QThreadPool *qtPool = QThreadPool::globalInstance();
    ASSERT_TRUE(qtPool->waitForDone(zunoTestMs(kWaitMs))) << "Qt's pool to be idle";
    // The global pool is shared by the whole test process, so its limit is saved here and restored
    // at the end.
    const int threads = qtPool->maxThreadCount();
    qtPool->setMaxThreadCount(1);
    std::atomic<bool> asked = false;
    QSemaphore answer;
    ZunoAIKeyHooks hooks;
    // The hook blocks on the semaphore, standing in for a keychain that does not answer.
    hooks.hasSavedKey = [&](const QString &) {
        asked = true;
        // Bounded, should the test end before it answers.
        answer.tryAcquire(1, zunoTestMs(60'000));
        return false;
    };
    {
        ZunoAIProviderSection section(hooks, QColor(Qt::magenta), nullptr);
        section.resync(ZunoAIConfig(ZunoAIProvider::openAI), ZunoLanguage::en);
        // Once asked is true the hook is running on some thread; an active count of zero shows
        // that thread is not from Qt's global pool.
        EXPECT_TRUE(waitUntil([&] { return asked.load(); }, kWaitMs, "the keychain to be asked"));
        EXPECT_EQ(qtPool->activeThreadCount(), 0) << "the keychain call holds Qt's pool";
        // Lets the blocked hook return false so the section can settle before it is destroyed at
        // the closing brace.
        answer.release();
        EXPECT_TRUE(settles(section));
    }
    EXPECT_TRUE(qtPool->waitForDone(zunoTestMs(kWaitMs))) << "Qt's pool to be idle again";
    qtPool->setMaxThreadCount(threads);
}

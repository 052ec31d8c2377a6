// The presenter and settings tabs on a view model with fake services.
#include "StudioTestFixture.h"
#include "ZunoWaitUntil.h"

#include "CamSettingsView.h"
#include "PresentationToolTile.h"
#include "PresentationToolsView.h"
#include "StudioSliderControl.h"
#include "TeleprompterStudioView.h"
#include "ZunoAtomicFile.h"
#include "ZunoButton.h"
#include "ZunoDefaults.h"
#include "ZunoGlassSwitch.h"
#include "ZunoGlassTokens.h"
#include "ZunoLanguagePicker.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestTime.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>

#include <atomic>

namespace {

// The accent handed to each view; the presenter test compares a selected tile's symbol colour
// against it exactly, so it must be the same value the view got.
const QColor kAccent(255, 111, 97);

// The system's preferred languages for one test.
class ScopedSystemLanguages : public ZunoScopedEnvironment {
public:
    // Only LANGUAGE names the preferred languages here: LC_ALL and LC_MESSAGES are emptied and
    // LANG is "C", so "de:fr" means German first, then French.
    explicit ScopedSystemLanguages(const QByteArray &languages)
    {
        set("LANGUAGE", languages);
        set("LC_ALL", QByteArray());
        set("LC_MESSAGES", QByteArray());
        set("LANG", "C");
    }
};

// Reads the language key from the standard settings store, where the picker writes "tr" for a
// chosen language or "system" for the system entry.
QString storedPreference()
{
    return ZunoDefaults::standard().string(ZunoLanguages::kDefaultsKey);
}

} // namespace

TEST_F(StudioTest, PresenterTabMarksOneToolAndFollowsTheOverlay)
{
    start();
    vm->setLanguage(ZunoLanguage::en);
    PresentationToolsView view(*vm, kAccent);
    view.resize(1000, 400);
    view.show();
    // The six tiles follow PresentationOverlayModes::allCases() in order, so a tile's index is
    // also its mode's index in the cases below.
    ASSERT_EQ(view.tiles().size(), 6u);
    for (std::size_t i = 0; i < view.tiles().size(); ++i)
        EXPECT_EQ(view.tiles()[i]->mode(), PresentationOverlayModes::allCases()[i]);

    struct Case {
        std::size_t tile;
        QString symbol;
        QString label;
    };
    // Tiles 4, 5 and then 0 are clicked; the overlay button's symbol follows whichever mode the
    // last click chose.
    const Case cases[] {
        { 4, QStringLiteral("1.circle.fill"), QStringLiteral("Step Stamp (1,2,3)") },
        { 5, QStringLiteral("flashlight.on.fill"), QStringLiteral("Cursor Spotlight") },
        { 0, QStringLiteral("wand.and.stars"), QStringLiteral("Fading Laser") },
    };
    for (const Case &c : cases) {
        QTest::mouseClick(view.tiles()[c.tile], Qt::LeftButton);
        EXPECT_EQ(vm->overlayMode(), PresentationOverlayModes::allCases()[c.tile]);
        EXPECT_EQ(view.overlayButton()->symbol(), c.symbol);
        EXPECT_EQ(view.tiles()[c.tile]->text(), c.label);
        // Exactly one tile may be selected after each click. The selected tile's symbol takes the
        // accent, and every other tile's symbol takes textSecondary.
        int selected = 0;
        for (PresentationToolTile *tile : view.tiles()) {
            selected += tile->isSelected() ? 1 : 0;
            EXPECT_EQ(tile->symbolColor(), tile->isSelected() ? kAccent : ZunoGlassTokens::textSecondary());
        }
        EXPECT_EQ(selected, 1);
        EXPECT_TRUE(view.tiles()[c.tile]->isSelected());
    }

    // While the overlay is hidden, the button's text carries the shortcut. Once the overlay shows,
    // the text changes to the dismiss label, and a language change relabels it at once with no
    // further click.
    EXPECT_EQ(view.overlayButton()->text(), QStringLiteral("Activate Overlay (Super+Alt+L)"));
    QTest::mouseClick(view.overlayButton(), Qt::LeftButton);
    ASSERT_TRUE(vm->isLaserOverlayVisible());
    EXPECT_EQ(view.overlayButton()->text(), QStringLiteral("Dismiss Overlay"));
    vm->setLanguage(ZunoLanguage::tr);
    EXPECT_EQ(view.overlayButton()->text(), QStringLiteral("Katmanı Kapat"));
    EXPECT_EQ(view.headerText(), QStringLiteral("Ekran Üstü Sunum Lazeri, Kalem ve Spot Işığı"));
    EXPECT_EQ(view.tiles()[1]->text(), QStringLiteral("Sunum Kalemi"));
    // A second click hides the overlay, and the idle text with its shortcut comes back in Turkish.
    QTest::mouseClick(view.overlayButton(), Qt::LeftButton);
    EXPECT_FALSE(vm->isLaserOverlayVisible());
    EXPECT_EQ(view.overlayButton()->text(), QStringLiteral("Katmanı Başlat (Super+Alt+L)"));
}

TEST_F(StudioTest, SettingsLoginSwitchShowsTheRealStateAfterARefusal)
{
    makeFakes();
    // The fake refuses launch-at-login writes before start(), so the first click has to fail.
    fakes.system->setLaunchAtLoginWritable(false);
    start();
    CamSettingsView view(*vm);
    view.show();
    EXPECT_FALSE(view.loginSwitch()->isChecked());
    EXPECT_EQ(view.loginSwitch()->text(), QStringLiteral("Launch at Login"));
    view.loginSwitch()->click();
    // The autostart entry is written on a worker; the refusal comes back with the state read back.
    ASSERT_TRUE(waitUntil([&] { return vm->toastMessage().has_value(); }, kWait, "the refusal"));
    // After the refusal, the view model and the switch both show the state read back (off), not
    // the on state the click asked for.
    EXPECT_FALSE(vm->launchAtLogin());
    EXPECT_FALSE(view.loginSwitch()->isChecked()) << "the refused change is not shown";
    EXPECT_TRUE(vm->toastIsError());

    fakes.system->setLaunchAtLoginWritable(true);
    view.loginSwitch()->click();
    // The entry is written off the calling thread, so the test waits for the fake to count two
    // writes before it reads the state.
    ASSERT_TRUE(
        waitUntil([&] { return fakes.system->launchAtLoginWrites() == 2; }, kWait, "the entry written"));
    EXPECT_TRUE(vm->launchAtLogin());
    EXPECT_TRUE(view.loginSwitch()->isChecked());
}

TEST_F(StudioTest, ChoosingALanguageRelabelsTheStudioAtOnceAndStoresIt)
{
    // System languages German then French, while the current language starts as English.
    const ScopedSystemLanguages system("de:fr");
    ZunoLanguages::setCurrent(ZunoLanguage::en);
    start();
    ASSERT_EQ(vm->language(), ZunoLanguage::en);
    TeleprompterStudioView teleprompter(*vm, kAccent);
    PresentationToolsView presenter(*vm, kAccent);
    CamSettingsView settings(*vm);
    flush();
    // Saves of the studio document are counted after flush(), so the test can show later that a
    // language choice adds none.
    const int saves = fakes.store->saves();
    QSignalSpy changes(vm.get(), &CamStudioViewModel::languageChanged);

    settings.languagePicker()->choose(ZunoLanguage::tr);
    EXPECT_EQ(vm->language(), ZunoLanguage::tr);
    // The picker and the view each announce the choice, but languageChanged fires only once
    // because the second announcement changes nothing.
    EXPECT_EQ(changes.count(), 1) << "the second announcement changes nothing";
    EXPECT_EQ(storedPreference(), QStringLiteral("tr"));
    EXPECT_EQ(settings.headingLabel()->text(), QStringLiteral("Genel Tercihler"));
    EXPECT_EQ(settings.loginSwitch()->text(), QStringLiteral("Oturum Açılışında Başlat"));
    EXPECT_EQ(settings.languageLabel()->text(), QStringLiteral("Arayüz Dili"));
    EXPECT_EQ(presenter.overlayButton()->text(), QStringLiteral("Katmanı Başlat (Super+Alt+L)"));
    EXPECT_EQ(teleprompter.paceSlider()->title(), QStringLiteral("Hız (Kelime/dk)"));
    QCoreApplication::processEvents();
    EXPECT_EQ(vm->language(), ZunoLanguage::tr);

    // The system entry keeps "system" stored and uses the first supported system language.
    settings.languagePicker()->chooseSystem();
    QCoreApplication::processEvents();
    EXPECT_EQ(storedPreference(), QStringLiteral("system"));
    // German is the first supported entry of "de:fr", so it becomes the language while "system"
    // stays stored.
    EXPECT_EQ(vm->language(), ZunoLanguage::de);
    EXPECT_EQ(settings.languagePicker()->language(), ZunoLanguage::de);
    flush();
    EXPECT_EQ(fakes.store->saves(), saves) << "the language is not part of the studio document";
    ZunoLanguages::setCurrent(ZunoLanguage::en);
}

// One choice in the picker is one write of the settings file, though the picker and the view each store
// and announce it.
TEST_F(StudioTest, ALanguageChoiceWritesTheSettingsOnce)
{
    ZunoLanguages::setCurrent(ZunoLanguage::en);
    start();
    CamSettingsView settings(*vm);
    // Writes left pending from start() are drained first, so only the write caused by the choice
    // is counted.
    ASSERT_TRUE(ZunoDefaults::standard().waitForPendingWrites(zunoTestTime(std::chrono::seconds(10))));
    const QString file = ZunoDefaults::standardFilePath();
    // Atomic because the observer may run on the store's own writing thread.
    std::atomic<int> writes { 0 };
    ZunoAtomicFile::setSyncObserverForTesting(
        [&writes, file](ZunoAtomicFile::SyncStep step, const QString &path) {
            // Only the file sync step counts, and only for paths that begin with the settings
            // file's path.
            if (step == ZunoAtomicFile::SyncStep::file && path.startsWith(file))
                ++writes;
        });
    settings.languagePicker()->choose(ZunoLanguage::tr);
    const bool written
        = ZunoDefaults::standard().waitForPendingWrites(zunoTestTime(std::chrono::seconds(10)));
    // The observer is removed before any assertion can return early; it captures the local counter
    // by reference.
    ZunoAtomicFile::setSyncObserverForTesting({});
    ASSERT_TRUE(written);
    EXPECT_EQ(writes.load(), 1);
    // A second store opened on the same file checks what actually reached the disk.
    EXPECT_EQ(ZunoDefaults(file).string(ZunoLanguages::kDefaultsKey), QStringLiteral("tr"));
    // Resets the current language so later tests start in English.
    ZunoLanguages::setCurrent(ZunoLanguage::en);
}

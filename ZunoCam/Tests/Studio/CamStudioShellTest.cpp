// The application shell: the platform preference, the tray's appearance, the commands, the window's
// close and reopen roads, and quitting from the popover during a recording.
#include "CamPlatformPreference.h"
#include "CamQtWords.h"
#include "CamStatusAppearance.h"
#include "CamStatusItem.h"
#include "CamStudioCommands.h"
#include "CamStudioQuitGuard.h"
#include "FakeStudioRecorder.h"
#include "MenuBarCamPopoverView.h"
#include "StudioTestFixture.h"
#include "ZunoAppActivationDelegate.h"
#include "ZunoButton.h"
#include "ZunoCamApp.h"
#include "ZunoCamStudioWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Each row pairs an environment with the platform list the preference should return, where nullopt
// means the preference must leave Qt's own choice alone.
struct PlatformCase {
    CamPlatformPreference::Environment environment;
    std::optional<QString> expected;
};

} // namespace

// The table expects the X11-first list only when no platform was set and a non-empty X display
// exists, and when Wayland shows up either in the session type (in any letter case) or in a
// non-empty Wayland display.
TEST(CamPlatformPreferenceTest, PrefersXWaylandOnlyOnWaylandWithADisplayAndNoChoiceOfTheUser)
{
    // In Qt's platform syntax, the semicolon-separated names are tried in order, so xcb is used
    // and wayland is the fallback.
    const std::optional<QString> xcb = QStringLiteral("xcb;wayland");
    const std::vector<PlatformCase> cases = {
        { { "", "wayland", "wayland-0", ":0" }, xcb },
        { { "", "wayland", "", ":1" }, xcb },
        { { "", "", "wayland-0", ":0" }, xcb }, // a session type the desktop did not set
        { { "", "Wayland", "wayland-0", ":0" }, xcb },
        { { "wayland", "wayland", "wayland-0", ":0" }, std::nullopt }, // the user's own choice wins
        { { "offscreen", "wayland", "wayland-0", ":0" }, std::nullopt },
        { { "", "wayland", "wayland-0", "" }, std::nullopt }, // no XWayland
        { { "", "x11", "", ":0" }, std::nullopt }, // plain X11 needs nothing
        { { "", "tty", "", "" }, std::nullopt },
    };
    // A failing row prints all four environment strings, so the row can be found in the table.
    for (const PlatformCase &c : cases) {
        EXPECT_EQ(CamPlatformPreference::preferredPlatform(c.environment), c.expected)
            << qPrintable(c.environment.qtPlatform) << " " << qPrintable(c.environment.sessionType) << " "
            << qPrintable(c.environment.waylandDisplay) << " " << qPrintable(c.environment.display);
    }
}

// The symbol depends only on the prompter flag; the dot is red whenever recording, pink for the
// laser alone, and absent when neither is on.
TEST(CamStatusAppearanceTest, SymbolFollowsThePrompterAndRecordingOutranksTheLaser)
{
    struct Case {
        bool prompter, recording, laser;
        const char *symbol;
        std::optional<QColor> dot;
    };
    // Red and pink here are the exact colours the appearance must report as its dot.
    const QColor red(0xFF, 0x3B, 0x30);
    const QColor pink(0xFF, 0x2D, 0x55);
    // The eight rows cover every combination of the three flags.
    const std::vector<Case> cases = {
        { false, false, false, "camera.aperture", std::nullopt },
        { false, false, true, "camera.aperture", pink },
        { false, true, false, "camera.aperture", red },
        { false, true, true, "camera.aperture", red },
        { true, false, false, "text.viewfinder", std::nullopt },
        { true, false, true, "text.viewfinder", pink },
        { true, true, false, "text.viewfinder", red },
        { true, true, true, "text.viewfinder", red },
    };
    for (const Case &c : cases) {
        const auto appearance = CamStatusAppearance::of(c.prompter, c.recording, c.laser);
        EXPECT_EQ(appearance.symbol, QString::fromLatin1(c.symbol)) << c.prompter << c.recording << c.laser;
        EXPECT_EQ(appearance.dot, c.dot) << c.prompter << c.recording << c.laser;
    }
}

// The icon is rendered at several tray sizes, and a single pixel at the badge's centre is sampled
// at each size.
TEST(CamStatusAppearanceTest, RenderedIconCarriesTheDotInTheLowerTrailingCorner)
{
    for (const int side : { 16, 22, 24, 32, 48 }) {
        // The badge's centre, about 3/16 of the side in from the lower right corner.
        const int at = side - qRound(side * CamStatusAppearance::kDotFraction / 2);
        // Recording and laser are both on, so the sampled pixel must be the recording red, not the
        // pink.
        const QImage recording = CamStatusAppearance::of(false, true, true).render(side);
        ASSERT_EQ(recording.size(), QSize(side, side));
        const QColor red = recording.pixelColor(at, at);
        // Bounds are used rather than exact colours: the red has green 0x3B (59), which is under
        // 90.
        EXPECT_GT(red.red(), 230) << side;
        EXPECT_LT(red.green(), 90) << side;
        const QColor pink = CamStatusAppearance::of(false, false, true).render(side).pixelColor(at, at);
        // The pink has green 0x2D (45), under 70, and blue 0x55 (85), over 60; the blue bound is
        // what tells it apart from the red.
        EXPECT_GT(pink.red(), 230) << side;
        EXPECT_LT(pink.green(), 70) << side;
        EXPECT_GT(pink.blue(), 60) << side;
        // Without a dot the corner is the symbol's or nothing: never red.
        const QColor none = CamStatusAppearance::of(false, false, false).render(side).pixelColor(at, at);
        // The sampled pixel may be transparent or part of the light symbol; it fails only if it is
        // opaque and reddish.
        EXPECT_FALSE(none.alpha() > 200 && none.red() > 200 && none.green() < 100) << side;
    }
    // The symbol itself is drawn, near-white.
    const QImage idle = CamStatusAppearance::of(false, false, false).render(48);
    // Counts opaque near-white pixels in the idle 48 px icon; more than 40 shows the symbol was
    // painted and not left empty.
    int light = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x)
            light += idle.pixelColor(x, y).lightness() > 220 && idle.pixelColor(x, y).alpha() > 200;
    }
    EXPECT_GT(light, 40);
}

// Each shell test calls start() first, before using vm or fakes.
class CamStudioShellTest : public StudioTest { };

TEST_F(CamStudioShellTest, CommandsCarryTitlesShortcutsAndTheirOperations)
{
    start();
    QWidget window;
    CamStudioCommands commands(*vm, &window);
    // The actions come in a fixed order of teleprompter, laser, then camera preview; the index
    // loops below depend on that order.
    ASSERT_EQ(commands.actions().size(), 3);
    const QStringList keys = { "Super+Alt+T", "Super+Alt+L", "Super+Alt+C" };
    const QStringList english
        = { "Toggle Notch Teleprompter", "Toggle Presentation Laser / Draw", "Toggle Live Camera Mirror" };
    const QStringList turkish = { "Çentik Altı Teleprompter Aç/Kapat", "Sunum Lazer / Çizim Katmanı Aç/Kapat",
        "Canlı Kamera Önizlemesini Aç/Kapat" };
    const Qt::Key letters[] = { Qt::Key_T, Qt::Key_L, Qt::Key_C };
    for (int i = 0; i < 3; ++i) {
        QAction *action = commands.actions()[i];
        // The ApplicationShortcut context lets the shortcut fire while any of the application's
        // windows is active, not only this widget.
        EXPECT_EQ(action->shortcut(), QKeySequence(Qt::META | Qt::ALT | letters[i]));
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
        EXPECT_TRUE(window.actions().contains(action));
        EXPECT_EQ(action->text(), english[i]);
    }
    // Changing the language retitles the existing actions in place, so the same pointers now carry
    // the Turkish text.
    vm->setLanguage(ZunoLanguage::tr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(commands.actions()[i]->text(), turkish[i]);
    // The words of the hot-key descriptor for T and L, never Qt's "Meta".
    EXPECT_EQ(CamStudioCommands::shortcutText(CamStudioCommands::teleprompter),
        ZunoHotkeyDescriptor(0x11, 0x900).shortcutText());
    EXPECT_EQ(CamStudioCommands::shortcutText(CamStudioCommands::laser),
        ZunoHotkeyDescriptor(0x25, 0x900).shortcutText());
    // What a widget menu writes beside each item, once the studio's words are installed.
    CamQtWords words;
    QCoreApplication::installTranslator(&words);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(commands.actions()[i]->shortcut().toString(QKeySequence::NativeText), keys[i]);
    // The translator lives on the stack, so it must be removed before it goes out of scope; this
    // also leaves later tests with Qt's default key names.
    QCoreApplication::removeTranslator(&words);

    // Each trigger flips its toggle, so two triggers bring the state back to off.
    commands.action(CamStudioCommands::teleprompter)->trigger();
    EXPECT_TRUE(vm->isTeleprompterVisible());
    commands.action(CamStudioCommands::teleprompter)->trigger();
    EXPECT_FALSE(vm->isTeleprompterVisible());
    commands.action(CamStudioCommands::laser)->trigger();
    EXPECT_TRUE(vm->isLaserOverlayVisible());
    commands.action(CamStudioCommands::laser)->trigger();
    EXPECT_FALSE(vm->isLaserOverlayVisible());
    // The camera's starting state is not fixed, so the test only checks that it flipped once
    // queued events have run.
    const bool running = vm->isCameraRunning();
    commands.action(CamStudioCommands::cameraPreview)->trigger();
    QCoreApplication::processEvents();
    EXPECT_NE(vm->isCameraRunning(), running);
}

// The menu's shortcuts reach the same toggles when the hot keys could not be grabbed: a held key's
// repeats are no new presses.
TEST_F(CamStudioShellTest, AHeldCommandShortcutTogglesOnce)
{
    start();
    QWidget window;
    CamStudioCommands commands(*vm, &window);
    window.show();
    window.activateWindow();
    // Simulated key events reach the shortcut only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const Qt::KeyboardModifiers superAlt = Qt::MetaModifier | Qt::AltModifier;
    // One hold is a press, an auto-repeated press, then a release; if the repeat counted, the
    // toggle would flip twice and end where it began.
    const auto hold = [&](Qt::Key key) {
        for (const bool repeat : { false, true })
            QTest::simulateEvent(&window, true, key, superAlt, QString(), repeat);
        QTest::simulateEvent(&window, false, key, superAlt, QString(), false);
    };
    hold(Qt::Key_L);
    EXPECT_TRUE(vm->isLaserOverlayVisible());
    hold(Qt::Key_T);
    EXPECT_TRUE(vm->isTeleprompterVisible());
    // A second hold of L is a new press, so the laser goes off again.
    hold(Qt::Key_L);
    EXPECT_FALSE(vm->isLaserOverlayVisible());
}

TEST_F(CamStudioShellTest, WithoutATrayClosingTheWindowQuitsThroughTheGuard)
{
    start();
    // Passing false builds the app without a tray, so there is no status item and the window is
    // the only road out.
    ZunoCamApp app(*vm, false);
    EXPECT_EQ(app.statusItem(), nullptr);
    EXPECT_EQ(app.window()->windowTitle(), QStringLiteral("ZunoCam — by Quarnwell"));
    EXPECT_EQ(app.window()->objectName(), QStringLiteral("studio"));
    app.window()->show();
    CamStudioQuitGuard guard(*vm, nullptr);
    // runQuitLoop runs the close and returns the event loop's exit code, which must be 0 once the
    // guard lets the quit through.
    EXPECT_EQ(runQuitLoop([&] { app.window()->close(); }), 0);
}

TEST_F(CamStudioShellTest, WithATrayClosingHidesAndReopenOrOpenStudioBringsItBack)
{
    start();
    // With a tray, closing the last window must not end the application, so quitOnLastWindowClosed
    // is turned off.
    ZunoCamApp app(*vm, true);
    ASSERT_NE(app.statusItem(), nullptr);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    ZunoCamStudioWindow *window = app.window();
    window->show();
    window->close();
    EXPECT_FALSE(window->isVisible());

    // A second start's reopen notification.
    ZunoNotificationCenter::shared().post(
        QString::fromLatin1(ZunoAppActivationDelegate::kReopenStudioWindowNotification));
    // Events are processed so that any queued delivery of the reopen notification runs before
    // visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());

    // A minimized window counts as visible, so the test also checks that Open Studio clears the
    // minimized state.
    window->showMinimized();
    QCoreApplication::processEvents();
    app.statusItem()->popover()->openStudioButton()->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    // The flag is global to the process, so it is restored for the tests that follow.
    QApplication::setQuitOnLastWindowClosed(true);
}

// Qt's own words follow the studio's language, also in a dialog already open when it changes: the
// snapshot's save dialog, its replace question and the standard buttons of a message box.
TEST_F(CamStudioShellTest, QtsOwnDialogsSpeakTheStudiosLanguage)
{
    start();
    ZunoCamApp app(*vm, false);
    QFileDialog dialog(app.window());
    // A non-native dialog builds Qt's own widgets, whose labels the test can read back.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const struct {
        ZunoLanguage language;
        const char *title, *lookIn, *fileName, *cancel, *replace, *yes;
    } rows[] = {
        { ZunoLanguage::tr, "Farklı Kaydet", "Arama konumu:", "Dosya a&dı:", "İptal",
            "%1 zaten var.\nDeğiştirmek istiyor musunuz?", "&Evet" },
        { ZunoLanguage::en, "Save As", "Look in:", "File &name:", "Cancel",
            "%1 already exists.\nDo you want to replace it?", "&Yes" },
    };
    for (const auto &row : rows) {
        vm->setLanguage(row.language);
        // The language change reaches the already-open dialog only after queued events run.
        QCoreApplication::processEvents();
        SCOPED_TRACE(rawValue(row.language).toStdString());
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(row.title));
        EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QString::fromUtf8(row.lookIn));
        EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QString::fromUtf8(row.fileName));
        EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QString::fromUtf8(row.cancel));
        // The replace question appears only when saving over a file, so it is looked up through
        // QFileDialog's translation context directly.
        EXPECT_EQ(QFileDialog::tr("%1 already exists.\nDo you want to replace it?"),
            QString::fromUtf8(row.replace));
        // A fresh message box per row takes its standard button texts from whichever translation
        // is current.
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8(row.yes));
    }
}

TEST_F(CamStudioShellTest, TrayItemFollowsTheStateAndItsMenuTheLanguage)
{
    start();
    ZunoCamApp app(*vm, true);
    CamStatusItem *item = app.statusItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->trayIcon()->toolTip(), QStringLiteral("ZunoCam"));
    EXPECT_EQ(item->appearance(), CamStatusAppearance::of(false, false, false));
    // The spy counts appearance changes: the laser, the recording and the prompter each change it
    // once, giving three.
    QSignalSpy changes(item, &CamStatusItem::appearanceChanged);
    vm->toggleLaserOverlay();
    EXPECT_EQ(item->appearance().dot, CamStatusAppearance::kLaserDot);
    vm->startVideoRecording();
    EXPECT_EQ(item->appearance().dot, CamStatusAppearance::kRecordingDot);
    vm->showTeleprompterOverlay();
    EXPECT_EQ(item->appearance().symbol, QStringLiteral("text.viewfinder"));
    EXPECT_EQ(changes.count(), 3);

    // Collects the menu's texts, with unnamed separators written as "-", so the whole layout
    // compares in one list.
    auto texts = [&] {
        QStringList result;
        for (QAction *action : item->menu()->actions())
            result.append(
                action->isSeparator() && action->text().isEmpty() ? QStringLiteral("-") : action->text());
        return result;
    };
    vm->setLanguage(ZunoLanguage::tr);
    EXPECT_EQ(texts(),
        (QStringList { "ZunoCam", "-", "Çentik Altı Teleprompter Aç/Kapat",
            "Sunum Lazer / Çizim Katmanı Aç/Kapat", "Canlı Kamera Önizlemesini Aç/Kapat",
            "Toplantı Öncesi Çentik Aynası (Super+Alt+M)", "-", "Stüdyoyu Aç", "Çıkış" }));
    EXPECT_FALSE(item->menu()->actions().front()->isEnabled()) << "the title is not an action";

    // A click opens the popover; another closes it.
    item->togglePopover();
    // The first toggle shows the popover and the second hides it, the same way a tray click does.
    EXPECT_TRUE(item->popover()->isVisible());
    item->togglePopover();
    EXPECT_FALSE(item->popover()->isVisible());
}

TEST_F(CamStudioShellTest, QuitFromThePopoverFinishesTheRecordingFirst)
{
    start();
    // Held stops leave the recording in its finalizing state until the test finishes it by hand.
    fakes.recorder->holdStops(true);
    vm->startVideoRecording();
    ASSERT_TRUE(vm->isRecordingVideo());
    CamStudioQuitGuard guard(*vm, nullptr);
    MenuBarCamPopoverView popover(
        *vm, [] {}, Qt::magenta);
    bool finishedBeforeQuit = false;
    // When the recording enters finalizing, the held stop is finished on a later event loop pass,
    // so the quit has to wait for it.
    QObject::connect(vm.get(), &CamStudioViewModel::recordingChanged, vm.get(), [&] {
        if (vm->isFinalizingVideo())
            QTimer::singleShot(0, vm.get(), [&] { fakes.recorder->finishHeldStop(); });
    });
    // At aboutToQuit the flag records whether both recording and finalizing had already ended.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, vm.get(),
        [&] { finishedBeforeQuit = !vm->isRecordingVideo() && !vm->isFinalizingVideo(); });
    EXPECT_EQ(runQuitLoop([&] { popover.quitButton()->click(); }), 0);
    EXPECT_TRUE(finishedBeforeQuit);
    // The toast names the file the fake recorder reports as saved, which shows the stop completed
    // before the quit.
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("Saved MP4: ZunoCam-20260101-120000.mp4"));
}

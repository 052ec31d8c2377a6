/*
 * Renders the studio window and its menu-bar popover into PNG files in one folder, in English and
 * Turkish, for checking by eye. Each scene builds a view model over fake services in a fresh
 * temporary directory. It drives that model into a state, either through the view model or through
 * synthetic key events. It then calls save, which lets the event loop run before grabbing the
 * widget. Results are folded into one flag with &=, so a failed file is reported while the
 * remaining scenes still run.
 */
#include "ShellScenes.h"

#include "CamStudioFakeServices.h"
#include "CamStudioRecorderFailureText.h"
#include "CamStudioTab.h"
#include "CamStudioViewModel.h"
#include "CameraRecordingResult.h"
#include "MainCamStudioView.h"
#include "MenuBarCamPopoverView.h"
#include "StudioSliderControl.h"
#include "TeleprompterStudioView.h"
#include "ZunoCamStudioWindow.h"
#include "ZunoProductPalette.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Lets layouts, animations (the toast's 0.2 s) and, under X11, the window manager settle.
void settle(int ms = 350)
{
    // A local event loop ended by a single-shot timer keeps delivering paint and timer events for
    // the whole wait, which a blocking sleep would not.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits the default 350 ms, then grabs the widget's current rendering; the written path goes to
// stdout and a failure to stderr, and the bool lets callers fold it into their flag.
bool save(QWidget &widget, const QString &path)
{
    settle();
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The temporary directory, and the fakes' storage inside it, lives only for this call, so each
// language starts over a fresh directory.
bool writeLanguage(const QString &folder, ZunoLanguage language)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    auto fakes = CamStudioFakeServices::make(dir.path());
    CamStudioViewModel viewModel(std::move(fakes.services));
    viewModel.setLanguage(language);
    // Only tr gets the tr suffix; every other language is written with en.
    const QString suffix = language == ZunoLanguage::tr ? QStringLiteral("tr") : QStringLiteral("en");
    const QColor accent = ZunoProductPalettes::accentColor(ZunoProductPalette::deepCoral);
    bool ok = true;

    ZunoCamStudioWindow window(viewModel, accent);
    window.show();
    for (const CamStudioTab tab : CamStudioTabs::allCases()) {
        viewModel.setSelectedTab(tab);
        ok &= save(
            window, QDir(folder).filePath(QStringLiteral("studio-%1-%2.png").arg(rawValue(tab), suffix)));
    }
    // The same at the smallest size the window allows.
    const QSize defaultSize = window.size();
    window.resize(window.minimumSize());
    for (const CamStudioTab tab : CamStudioTabs::allCases()) {
        viewModel.setSelectedTab(tab);
        ok &= save(window,
            QDir(folder).filePath(QStringLiteral("studio-%1-%2-minimum.png").arg(rawValue(tab), suffix)));
    }
    window.resize(defaultSize);
    viewModel.setSelectedTab(CamStudioTab::teleprompter);
    // The second argument is false for this toast and true for the error toast saved next; the
    // text is the only other difference between the two calls.
    viewModel.showToast(
        language == ZunoLanguage::tr ? QStringLiteral("Kayıt kaydedildi") : QStringLiteral("Recording saved"),
        false);
    ok &= save(window, QDir(folder).filePath(QStringLiteral("studio-toast-%1.png").arg(suffix)));
    viewModel.showToast(language == ZunoLanguage::tr ? QStringLiteral("Kamera bulunamadı")
                                                     : QStringLiteral("No camera found"),
        true);
    ok &= save(window, QDir(folder).filePath(QStringLiteral("studio-toast-error-%1.png").arg(suffix)));
    // The longest toast, a recording ended early for want of room, at the smallest window.
    window.resize(window.minimumSize());
    CameraRecordingResult stoppedEarly;
    stoppedEarly.url = QStringLiteral("/home/user/Videos/ZunoCam/ZunoCam-20261211-093015-2.mp4");
    stoppedEarly.ending = CameraRecordingResult::Ending::diskNearlyFull;
    // The message comes from CamStudioRecorderFailureText for a result whose ending is
    // diskNearlyFull, so the gallery shows that text in the current language.
    viewModel.showToast(CamStudioRecorderFailureText::recordingSaved(stoppedEarly, language), true);
    ok &= save(window, QDir(folder).filePath(QStringLiteral("studio-toast-disk-full-%1.png").arg(suffix)));
    // Record pressed again while the last take is saved, at the smallest window.
    viewModel.showToast(language == ZunoLanguage::tr
            ? QStringLiteral("Kayıt, son çekim kaydedilir kaydedilmez başlayacak.")
            : QStringLiteral("Recording starts as soon as the last take is saved."),
        false);
    ok &= save(window, QDir(folder).filePath(QStringLiteral("studio-toast-record-waits-%1.png").arg(suffix)));
    window.resize(defaultSize);
    viewModel.showTeleprompterOverlay();
    ok &= save(window, QDir(folder).filePath(QStringLiteral("studio-prompter-shown-%1.png").arg(suffix)));

    // The popover gets a callback that does nothing and the same accent; the overlay is hidden
    // first so the idle shot shows it inactive, and the active shot after it shows the overlay
    // with the laser toggled.
    MenuBarCamPopoverView popover(
        viewModel, [] {}, accent);
    viewModel.hideTeleprompterOverlay();
    popover.popUp(QRect(QPoint(200, 0), QSize(24, 24)));
    ok &= save(popover, QDir(folder).filePath(QStringLiteral("popover-idle-%1.png").arg(suffix)));
    viewModel.showTeleprompterOverlay();
    viewModel.toggleLaserOverlay();
    ok &= save(popover, QDir(folder).filePath(QStringLiteral("popover-active-%1.png").arg(suffix)));
    popover.hide();
    viewModel.hideTeleprompterOverlay();
    return ok;
}

// A start over an unreadable document: the notice that names where it was kept, at the default and the
// smallest size; then the keyboard's first Tab and the pace slider moved by keys, with their focus rings.
bool writeNotice(const QString &folder, ZunoLanguage language)
{
    QTemporaryDir dir;
    // The store file sits in a ZunoCam folder under the same temporary directory the fakes are
    // later made over.
    const QString documents = QDir(dir.path()).filePath(QStringLiteral("ZunoCam"));
    QFile damaged(QDir(documents).filePath(QStringLiteral("zunocam-store.json")));
    // The write must return exactly 10, the byte length of the text, and be flushed; any failed
    // step ends the scene with false before a view model exists.
    if (!dir.isValid() || !QDir().mkpath(documents) || !damaged.open(QIODevice::WriteOnly)
        || damaged.write("{ not json") != 10 || !damaged.flush()) {
        std::fprintf(stderr, "could not write a damaged document in %s\n", qPrintable(documents));
        return false;
    }
    damaged.close();
    auto fakes = CamStudioFakeServices::make(dir.path());
    CamStudioViewModel viewModel(std::move(fakes.services));
    viewModel.setLanguage(language);
    const QString suffix = language == ZunoLanguage::tr ? QStringLiteral("tr") : QStringLiteral("en");
    ZunoCamStudioWindow window(viewModel, ZunoProductPalettes::accentColor(ZunoProductPalette::deepCoral));
    window.show();
    // Activated so keyboard focus can land inside the window for the key presses below.
    window.activateWindow();
    bool ok = save(window, QDir(folder).filePath(QStringLiteral("studio-notice-%1.png").arg(suffix)));
    const QSize defaultSize = window.size();
    window.resize(window.minimumSize());
    ok &= save(window, QDir(folder).filePath(QStringLiteral("studio-notice-%1-minimum.png").arg(suffix)));
    window.resize(defaultSize);

    // Sends a press and a release per repeat to whichever widget holds focus at that moment,
    // falling back to the window; the target is looked up again each time because Tab moves focus.
    const auto press = [&window](Qt::Key key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(target, &down);
            QApplication::sendEvent(target, &up);
        }
    };
    press(Qt::Key_Tab);
    ok &= save(window, QDir(folder).filePath(QStringLiteral("studio-first-tab-%1.png").arg(suffix)));
    // Only when the shown tab view is a TeleprompterStudioView; otherwise the slider scene is
    // skipped without changing ok.
    if (auto *tab = qobject_cast<TeleprompterStudioView *>(window.studioView()->tabView())) {
        // Focus is given with the Tab reason, as keyboard navigation would give it, before eleven
        // Left presses and one PageUp move the pace slider.
        tab->paceSlider()->slider()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Left, 11);
        press(Qt::Key_PageUp);
        ok &= save(window, QDir(folder).filePath(QStringLiteral("studio-slider-keys-%1.png").arg(suffix)));
    }
    return ok;
}

} // namespace

// Each language call runs on its own; the notices use & rather than && so the Turkish notice is
// still written when the English one fails.
bool writeShellScenes(const QString &folder)
{
    const bool english = writeLanguage(folder, ZunoLanguage::en);
    const bool turkish = writeLanguage(folder, ZunoLanguage::tr);
    const bool notices = writeNotice(folder, ZunoLanguage::en) & writeNotice(folder, ZunoLanguage::tr);
    return english && turkish && notices;
}

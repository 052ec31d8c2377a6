// Studio operations of the view model: the camera and its permission, the camera list and
// adjustments, snapshots, the laser overlay and mirror, the global hot keys and launch at login.
#include "CamStudioViewModel.h"

#include "CameraDeviceDirectory.h"
#include "ZunoAppLogger.h"
#include "ZunoMainThread.h"
#include "ZunoTaskGroup.h"
#include "ZunoText.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPointer>

namespace {

// The modifier mask passed with every global hot key that registerHotkeys sets up; the three
// shortcuts share it and differ only by key code.
constexpr uint32_t kCommandOption = 0x900;

} // namespace

// Branches on the camera permission for the selected device. Granted starts the camera and reports
// any failure, undetermined asks the system first, and denied or restricted only warns and shows
// the platform's hint.
void CamStudioViewModel::startCameraWithPermission()
{
    switch (m_services.cameraDevices->authorizationStatus(m_selectedCameraID)) {
    case CameraAuthorizationStatus::authorized:
        beginCameraStart(true);
        return;
    case CameraAuthorizationStatus::notDetermined:
        // The system's answer is posted to the main thread before any state is touched, and the
        // QPointer guard drops it if the view model was destroyed while the prompt was open.
        m_services.system->requestCameraAccess([guard = QPointer<CamStudioViewModel>(this)](bool granted) {
            ZunoMainThread::post(nullptr, [guard, granted] {
                if (!guard)
                    return;
                if (granted) {
                    // The device list is read again before starting, then the start passes false,
                    // so a failed open right after the prompt shows no toast.
                    guard->refreshCameras();
                    guard->beginCameraStart(false);
                    return;
                }
                guard->m_services.logger->warn(
                    QStringLiteral("Camera permission denied by user."), kCameraCategory);
                guard->showToast(guard->text(QStringLiteral("Camera permission denied."),
                                     QStringLiteral("Kamera izni reddedildi.")),
                    true);
            });
        });
        return;
    case CameraAuthorizationStatus::denied:
    case CameraAuthorizationStatus::restricted:
        m_services.logger->warn(
            QStringLiteral("Camera preview blocked: no permission to open the camera device."),
            kCameraCategory);
        // The hint comes from the system service in the view model's language, the same text that
        // reportCameraStartFailure shows for an accessDenied start.
        showToast(m_services.system->cameraAccessHint(m_language), true);
        return;
    }
}

void CamStudioViewModel::beginCameraStart(bool reportsFailure)
{
    // A start in flight or a running camera makes this a no-op, so the permission answer and a
    // repeated toggle cannot open the device twice.
    if (m_isCameraStarting || m_isCameraRunning)
        return;
    setCameraStarting(true);
    // A device can take a second or more to wake up: it opens off the main thread, and the answer
    // comes back here.
    m_services.camera->start(m_selectedCameraID,
        [guard = QPointer<CamStudioViewModel>(this), reportsFailure](
            bool started, std::optional<CameraCaptureService::StartFailure> failure) {
            if (!guard)
                return;
            // A recording asked for while the camera was opening is taken and cleared in one step.
            // It is honoured at most once, after a successful start, and is silently dropped when
            // the start fails.
            const bool record = std::exchange(guard->m_recordsWhenCameraStarts, false);
            guard->setCameraStarting(false);
            if (!started) {
                // Right after the permission prompt a failed start stays quiet.
                if (reportsFailure)
                    guard->reportCameraStartFailure(failure);
                return;
            }
            // The running flag is set before the pending recording starts, so startVideoRecording
            // sees a running camera.
            guard->setCameraRunning(true);
            if (record)
                guard->startVideoRecording();
        });
}

void CamStudioViewModel::reportCameraStartFailure(
    const std::optional<CameraCaptureService::StartFailure> &failure)
{
    using Kind = CameraCaptureService::StartFailure::Kind;
    // Picks the message by failure kind. openFailed keeps the device's own message, and
    // accessDenied shows the permission hint. Any other kind, or no failure given at all, is told
    // as no camera detected.
    if (failure && failure->kind == Kind::openFailed) {
        // The camera is there but busy or broken: say so, not that it is missing.
        m_services.logger->warn(
            QStringLiteral("Camera preview start failed: %1").arg(failure->message), kCameraCategory);
        showToast(
            text(QStringLiteral("The camera could not be opened: %1"), QStringLiteral("Kamera açılamadı: %1"))
                .arg(failure->message),
            true);
        return;
    }
    if (failure && failure->kind == Kind::accessDenied) {
        m_services.logger->warn(
            QStringLiteral("Camera preview blocked: no permission to open the camera device."),
            kCameraCategory);
        showToast(m_services.system->cameraAccessHint(m_language), true);
        return;
    }
    m_services.logger->warn(
        QStringLiteral("Camera preview start failed: no camera device detected."), kCameraCategory);
    showToast(text(QStringLiteral("No available camera detected."),
                  QStringLiteral("Kullanılabilir kamera algılanamadı.")),
        true);
}

void CamStudioViewModel::toggleCameraPreview()
{
    if (m_isCameraStarting)
        return; // the camera is still opening: a second press does nothing
    if (!m_isCameraRunning) {
        startCameraWithPermission();
        return;
    }
    // Stopping the camera under a live recording would cut the file short. Instead the stop runs
    // in stopVideoRecording's completion, on the main thread, once the recording has finished.
    if (m_isRecordingVideo) {
        // The camera keeps running until the recording is finished.
        stopVideoRecording([guard = QPointer<CamStudioViewModel>(this)] {
            if (!guard)
                return;
            guard->m_services.camera->stop();
            guard->setCameraRunning(false);
        });
        return;
    }
    m_services.camera->stop();
    setCameraRunning(false);
}

void CamStudioViewModel::refreshCameras()
{
    const QList<CameraDeviceDescriptor> cameras = m_services.cameraDevices->devices();
    std::optional<QString> selected;
    // Keeps the selected ID while that device is still listed, else falls back to the first
    // device, else none. Example: with B selected and the list [A, C], A becomes selected; an
    // empty list clears the selection.
    if (m_selectedCameraID
        && std::any_of(cameras.begin(), cameras.end(),
            [this](const CameraDeviceDescriptor &camera) { return camera.id == *m_selectedCameraID; }))
        selected = m_selectedCameraID;
    else if (!cameras.isEmpty())
        selected = cameras.front().id;
    // The list and the selection are both compared before assigning, so camerasChanged fires once,
    // and only when either really changed.
    const bool listChanged = !(m_availableCameras == cameras);
    m_availableCameras = cameras;
    const bool selectionChanged = m_selectedCameraID != selected;
    m_selectedCameraID = selected;
    if (listChanged || selectionChanged)
        emit camerasChanged();
}

void CamStudioViewModel::applyCameraAdjustments()
{
    // The camera gets the new values first; persist() then saves without waiting, so the preview
    // never waits on the disk.
    m_services.camera->updateAdjustments(m_camera);
    persist();
}

void CamStudioViewModel::resetCameraAdjustments()
{
    // Default-constructed adjustments are published through setCamera, then applyCameraAdjustments
    // pushes them to the camera and saves them.
    setCamera(CameraAdjustments {});
    applyCameraAdjustments();
    m_services.logger->info(QStringLiteral("Camera studio adjustments reset to defaults."), kCameraCategory);
}

void CamStudioViewModel::saveSnapshotPNG()
{
    // A null frame means no frame has arrived yet. Because the last frame is kept when the camera
    // stops, a snapshot still works after stopping.
    if (m_latestCameraFrame.isNull()) {
        showToast(text(QStringLiteral("Start camera preview first to capture a snapshot."),
                      QStringLiteral("Fotoğraf çekmek için önce kamera önizlemesini başlatın.")),
            true);
        return;
    }
    // The frame of this moment, whatever arrives while the dialog is open.
    const QImage frame = m_latestCameraFrame;
    // The file dialog runs on the main thread. A cancelled dialog (none) or an empty path ends the
    // save silently, with no toast.
    const std::optional<QString> path
        = m_services.system->chooseSnapshotFile(QStringLiteral("ZunoCam-Snapshot.png"));
    if (!path || path->isEmpty())
        return;

    // Encoding takes tens of milliseconds and the write waits for the disk: both run on the disk queue,
    // in click order, so two saves of one file end with the later frame.
    m_diskQueue.async([this, frame, path = *path, files = m_services.files] {
        // The outcome starts as saved and only a failing step overwrites it. The write is skipped
        // entirely when encoding fails.
        SnapshotOutcome outcome;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The PNG is encoded into memory first, so the file is written in a single call through
        // the files service, which also fills in the reason a write failed.
        QImageWriter writer(&buffer, "png");
        if (!writer.write(frame))
            outcome.step = SnapshotOutcome::Step::encoding;
        else if (!files->write(path, bytes, &outcome.failure))
            outcome.step = SnapshotOutcome::Step::writing;
        // The path and outcome are copied into the posted call, so reportSnapshot logs and shows
        // its toast on the main thread.
        ZunoMainThread::post(this, [this, path, outcome] { reportSnapshot(path, outcome); });
    });
}

void CamStudioViewModel::reportSnapshot(const QString &path, const SnapshotOutcome &outcome)
{
    // Each failed step logs an error and shows an error toast. A write failure carries its reason
    // in English for the log and in the view model's language for the toast. Only a saved outcome
    // reaches the info line, which logs the file name rather than the full path.
    switch (outcome.step) {
    case SnapshotOutcome::Step::encoding:
        m_services.logger->error(QStringLiteral("Failed to encode snapshot PNG."), kCameraCategory);
        showToast(text(QStringLiteral("The snapshot could not be encoded as PNG."),
                      QStringLiteral("Fotoğraf PNG olarak kodlanamadı.")),
            true);
        return;
    case SnapshotOutcome::Step::writing:
        m_services.logger->error(
            QStringLiteral("Failed to save snapshot PNG: %1").arg(outcome.failure.english()),
            kCameraCategory);
        showToast(text(QStringLiteral("The snapshot could not be saved: %1"),
                      QStringLiteral("Fotoğraf kaydedilemedi: %1"))
                      .arg(zunoText(outcome.failure, m_language)),
            true);
        return;
    case SnapshotOutcome::Step::saved:
        break;
    }
    m_services.logger->info(
        QStringLiteral("Saved snapshot PNG: %1").arg(QFileInfo(path).fileName()), kCameraCategory);
    showToast(text(QStringLiteral("Saved graded snapshot PNG."),
                  QStringLiteral("Renk ayarlı fotoğraf kaydedildi.")),
        false);
}

void CamStudioViewModel::toggleLaserOverlay()
{
    // Hiding clears the visible flag even when no panel was ever made.
    if (m_isLaserOverlayVisible) {
        if (m_laserController)
            m_laserController->hide();
        setLaserOverlayVisible(false);
        m_services.logger->info(QStringLiteral("Presentation laser overlay dismissed."), kPresenterCategory);
        return;
    }
    // The panel is made on first show and kept afterwards. Its ESC callback clears the flag and
    // logs without calling hide, guarded against a destroyed view model.
    if (!m_laserController && m_services.panels.makeLaserOverlay) {
        m_laserController
            = m_services.panels.makeLaserOverlay(*this, [guard = QPointer<CamStudioViewModel>(this)] {
                  if (!guard)
                      return;
                  guard->setLaserOverlayVisible(false);
                  guard->m_services.logger->info(
                      QStringLiteral("Presentation laser overlay dismissed via ESC."), kPresenterCategory);
              });
    }
    // show() returns a two-language reason on failure and none on success. With no panel factory,
    // a fixed reason stands in for it, so the user still gets a toast.
    const std::optional<CamTextPair> failure = m_laserController
        ? m_laserController->show(m_overlayMode)
        : std::optional<CamTextPair>(CamTextPair { QStringLiteral("no overlay panel is available"),
            QStringLiteral("kullanılabilir bir sunum paneli yok") });
    if (failure) {
        // Only an overlay that really shows counts as visible.
        m_services.logger->warn(
            QStringLiteral("Presentation laser overlay could not be shown: %1").arg(failure->en),
            kPresenterCategory);
        showToast(text(QStringLiteral("The presentation overlay could not be opened: %1"),
                      QStringLiteral("Sunum katmanı açılamadı: %1"))
                      .arg(text(failure->en, failure->tr)),
            true);
        return;
    }
    setLaserOverlayVisible(true);
    m_services.logger->info(
        QStringLiteral("Presentation laser overlay activated (mode=%1).").arg(rawValue(m_overlayMode)),
        kPresenterCategory);
    showToast(text(QStringLiteral("Presentation overlay active — press ESC to exit."),
                  QStringLiteral("Sunum katmanı aktif — çıkmak için ESC’ye basın.")),
        false);
}

void CamStudioViewModel::setOverlayMode(PresentationOverlayMode mode)
{
    // The mode is saved and logged even when it did not change. A visible overlay switches to it
    // at once; a hidden one picks it up through show(m_overlayMode) on the next toggle.
    if (m_overlayMode != mode) {
        m_overlayMode = mode;
        emit overlayModeChanged();
    }
    persist();
    m_services.logger->info(
        QStringLiteral("Presentation overlay mode changed to %1.").arg(rawValue(mode)), kPresenterCategory);
    if (m_isLaserOverlayVisible && m_laserController)
        m_laserController->setMode(mode);
}

void CamStudioViewModel::toggleFloatingMirror()
{
    if (m_isFloatingMirrorVisible) {
        hideFloatingMirror();
        return;
    }
    // The mirror panel is created once, on first use. If the camera is off, toggleCameraPreview
    // starts it, which may first go through the permission prompt.
    if (!m_mirrorController && m_services.panels.makeMirrorPanel)
        m_mirrorController = m_services.panels.makeMirrorPanel(*this);
    if (!m_isCameraRunning)
        toggleCameraPreview();
    // Shown even while the camera start waits for permission or has failed.
    if (m_mirrorController)
        m_mirrorController->show();
    setFloatingMirrorVisible(true);
}

void CamStudioViewModel::hideFloatingMirror()
{
    // orderOut hides the panel but keeps it for the next toggle; the camera is left running.
    if (m_mirrorController)
        m_mirrorController->orderOut();
    setFloatingMirrorVisible(false);
}

void CamStudioViewModel::toggleTeleprompterOverlay()
{
    if (m_isTeleprompterVisible)
        hideTeleprompterOverlay();
    else
        showTeleprompterOverlay();
}

void CamStudioViewModel::registerHotkeys()
{
    struct Hotkey {
        uint32_t keyCode;
        void (CamStudioViewModel::*action)();
    };
    // Each entry pairs a key code with a member-function pointer. The callback calls it through
    // the guard, so a press after the view model is gone does nothing.
    const Hotkey hotkeys[] { { 0x11, &CamStudioViewModel::toggleTeleprompterOverlay },
        { 0x25, &CamStudioViewModel::toggleLaserOverlay },
        { 0x2E, &CamStudioViewModel::toggleFloatingMirror } };
    for (const Hotkey &hotkey : hotkeys) {
        const ZunoHotkeyDescriptor descriptor(hotkey.keyCode, kCommandOption);
        const auto registered = m_services.hotkeys->registerHotkey(
            descriptor, [guard = QPointer<CamStudioViewModel>(this), action = hotkey.action] {
                if (guard)
                    (guard.data()->*action)();
            });
        // A refused combination stays unusable; the log says which, so a dead shortcut can be explained.
        if (!registered)
            m_services.logger->warn(
                QStringLiteral("Global hot key %1 could not be registered; another application may hold it.")
                    .arg(descriptor.shortcutText()),
                kLifecycleCategory);
    }
}

void CamStudioViewModel::toggleLaunchAtLogin(bool wanted)
{
    // The autostart entry is a synced file in the home folder, which may be on a disk that stalls.
    setLaunchAtLoginShown(wanted);
    // Each request takes a new serial before the worker runs. Example: asking true and then false
    // gives serials 1 and 2; when the answer for 1 arrives, the counter is already 2, so the
    // switch keeps showing false.
    const quint64 serial = ++m_loginChanges;
    m_diskQueue.async([this, system = m_services.system.get(), wanted, serial] {
        LoginChange change;
        change.done = system->setLaunchAtLoginEnabled(wanted);
        // The state is read back even when the write failed, so the switch ends up showing what
        // the system really has.
        change.enabled = system->isLaunchAtLoginEnabled();
        ZunoMainThread::post(this, [this, serial, change] { applyLoginChange(serial, change); });
    });
}

void CamStudioViewModel::applyLoginChange(quint64 serial, const LoginChange &change)
{
    // An older change's state would flip the switch back and forth: the newest one's read-back rules.
    if (serial == m_loginChanges)
        setLaunchAtLoginShown(change.enabled);
    // A refused write is told for every request, not only the newest one, while the switch follows
    // only the newest.
    if (!change.done)
        showToast(
            text(QStringLiteral(
                     "Launch at Login could not be changed: the autostart entry could not be written."),
                QStringLiteral("Açılışta Başlat değiştirilemedi: otomatik başlatma girdisi yazılamadı.")),
            true);
}

void CamStudioViewModel::setLaunchAtLoginShown(bool enabled)
{
    // Like the other setters below, this emits only on a real change, so re-syncs caused by
    // repeated writes of one value cost nothing.
    if (m_launchAtLogin != enabled) {
        m_launchAtLogin = enabled;
        emit launchAtLoginChanged();
    }
}

void CamStudioViewModel::setCameraStarting(bool starting)
{
    // Starting and running share cameraRunningChanged, so a view watching either flag re-syncs on
    // both.
    if (m_isCameraStarting != starting) {
        m_isCameraStarting = starting;
        emit cameraRunningChanged();
    }
}

void CamStudioViewModel::setCameraRunning(bool running)
{
    if (m_isCameraRunning != running) {
        m_isCameraRunning = running;
        emit cameraRunningChanged();
    }
}

void CamStudioViewModel::setLaserOverlayVisible(bool visible)
{
    // The laser and mirror flags share presentationChanged.
    if (m_isLaserOverlayVisible != visible) {
        m_isLaserOverlayVisible = visible;
        emit presentationChanged();
    }
}

void CamStudioViewModel::setFloatingMirrorVisible(bool visible)
{
    if (m_isFloatingMirrorVisible != visible) {
        m_isFloatingMirrorVisible = visible;
        emit presentationChanged();
    }
}

/*
 * Wraps the concrete services (script store, video recorder, capture service, remote server,
 * permission and launch-at-login helpers, atomic file writes, global hot keys) in private adapters
 * that implement the studio's abstract interfaces by passing each call straight through. Each
 * adapter owns its concrete object, so destroying the adapter destroys the service. The recorder
 * is handed out as a shared pointer because the capture adapter is also given it as its frame
 * recorder. standard() fills every member of the bundle except the panel factory.
 */
#include "CamStudioServices.h"

#include "CameraCaptureService.h"
#include "CameraDeviceDirectory.h"
#include "CameraSystemDevices.h"
#include "CameraVideoRecorder.h"
#include "TeleprompterRemoteServer.h"
#include "VoiceActivityMonitorService.h"
#include "ZunoAppLogger.h"
#include "ZunoAtomicFile.h"
#include "ZunoGlobalHotkeyManager.h"
#include "ZunoLaunchAtLogin.h"
#include "ZunoMainThread.h"
#include "ZunoPaths.h"
#include "ZunoPermissionCenter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <filesystem>

namespace {

// Every call dereferences the owned store, so it must be given a non-null store.
class ScriptStoreAdapter : public CamStudioDocumentStore {
public:
    explicit ScriptStoreAdapter(std::unique_ptr<CamScriptStore> store)
        : m_store(std::move(store))
    {
    }
    CamPersistedPayload load() override { return m_store->load(); }
    std::optional<QString> rescuedFileURL() const override { return m_store->rescuedFileURL(); }
    CamScriptStore::Scripts storedScripts() const override { return m_store->storedScripts(); }
    CamScriptStore::SaveResult save(const CamPersistedPayload &payload, const CamScriptStore::Scripts &base,
        const CamScriptStore::SaveStop &stop) override
    {
        return m_store->save(payload, base, stop);
    }
    void setMessageHandler(CamScriptStore::MessageHandler handler) override
    {
        m_store->setMessageHandler(std::move(handler));
    }
    bool fileReplaced() const override { return m_store->fileReplaced(); }

private:
    std::unique_ptr<CamScriptStore> m_store;
};

// The recorder is held by value, so this adapter's lifetime is the recorder's lifetime.
class RecorderAdapter : public CamStudioRecorder {
public:
    RecorderAdapter(std::shared_ptr<ZunoAppLogger> logger, CameraVideoRecorder::Seams seams)
        : m_recorder(std::move(logger), std::move(seams))
    {
    }
    bool isRecording() const override { return m_recorder.isRecording(); }
    bool takesFrames() const override { return m_recorder.takesFrames(); }
    bool append(const CameraRecorderFrame &frame) override { return m_recorder.append(frame); }
    void prepareForFrames(int width, int height) override { m_recorder.prepareForFrames(width, height); }
    void releasePreparedFrames() override { m_recorder.releasePreparedFrames(); }
    void setOnStatusChange(StatusCallback callback) override
    {
        m_recorder.setOnStatusChange(std::move(callback));
    }
    QString startRecording(const std::optional<QString> &directory, const QDateTime &date) override
    {
        return m_recorder.startRecording(directory, date);
    }
    QFuture<CameraRecordingResult> stopRecording() override { return m_recorder.stopRecording(); }
    void cancelRecording() override { m_recorder.cancelRecording(); }
    CameraRecordingSnapshot currentSnapshot() const override { return m_recorder.currentSnapshot(); }
    // This asks the class's static function, not this recorder, so every adapter gives the same
    // answer.
    QString defaultOutputDirectory() const override { return CameraVideoRecorder::defaultOutputDirectory(); }

private:
    CameraVideoRecorder m_recorder;
};

class CaptureAdapter : public CamStudioCamera {
public:
    // The service gets the default dependencies with only the device list replaced, so it opens
    // devices from the same list the bundle keeps in cameraDevices.
    CaptureAdapter(std::shared_ptr<ZunoAppLogger> logger, std::shared_ptr<CameraDeviceDirectory> devices)
        : m_service(std::move(logger), dependencies(std::move(devices)))
    {
    }
    // onFrame is a public member of the service, so the callback is assigned directly instead of
    // through a setter.
    void setOnFrame(FrameCallback callback) override { m_service.onFrame = std::move(callback); }
    void updateAdjustments(const CameraAdjustments &adjustments) override
    {
        m_service.updateAdjustments(adjustments);
    }
    void attachRecorder(std::shared_ptr<CamStudioRecorder> recorder) override
    {
        // The recorder goes in as a shared pointer, so the service can keep it alongside the
        // bundle's own copy.
        m_service.attachFrameRecorder(std::move(recorder));
    }
    void start(const std::optional<QString> &deviceID, StartCompletion done) override
    {
        // The device opens on the service's session thread; the answer hops back to the main thread.
        m_service.startAsync(deviceID,
            [done = std::move(done)](
                bool started, std::optional<CameraCaptureService::StartFailure> failure) {
                // done, started and failure are copied into the posted task, so done still runs on
                // the main thread after the session thread's callback has returned.
                ZunoMainThread::post(nullptr, [done, started, failure] { done(started, failure); });
            });
    }
    // This only asks the service to stop and does not wait for it.
    void stop() override { m_service.stopAsync(); }

private:
    static CameraCaptureService::Dependencies dependencies(std::shared_ptr<CameraDeviceDirectory> devices)
    {
        CameraCaptureService::Dependencies result = CameraCaptureService::defaultDependencies();
        result.devices = std::move(devices);
        return result;
    }

    CameraCaptureService m_service;
};

class RemoteAdapter : public CamStudioRemote {
public:
    RemoteAdapter(std::shared_ptr<ZunoAppLogger> logger, TeleprompterRemoteServer::Options options)
        : m_server(std::move(logger), options)
    {
    }
    QString start(quint16 port) override { return m_server.start(port); }
    void stop(bool silent) override { m_server.stop(silent); }
    bool isRunning() const override { return m_server.isRunning(); }
    QString addressFor(quint16 port) const override { return m_server.addressFor(port); }
    void setStateProvider(TeleprompterRemoteServer::StateProvider provider) override
    {
        m_server.setStateProvider(std::move(provider));
    }
    void setCommandHandler(TeleprompterRemoteServer::CommandHandler handler) override
    {
        m_server.setCommandHandler(std::move(handler));
    }
    void setOnEvent(TeleprompterRemoteServer::EventHandler handler) override
    {
        m_server.setOnEvent(std::move(handler));
    }
    void publishState(const TeleprompterRemoteState &state) override { m_server.publishState(state); }

private:
    TeleprompterRemoteServer m_server;
};

// Permission requests never prompt. Each request reads the current status and calls completion at
// once, on the caller's thread and before the method returns. It passes true only for authorized,
// so a status that has not been decided yet counts as refused.
class DesktopSystem : public CamStudioSystem {
public:
    ZunoMediaAuthorizationStatus microphoneAuthorizationStatus() override
    {
        return ZunoPermissionCenter::microphoneAuthorizationStatus();
    }
    void requestMicrophoneAccess(std::function<void(bool)> completion) override
    {
        completion(ZunoPermissionCenter::microphoneAuthorizationStatus()
            == ZunoMediaAuthorizationStatus::authorized);
    }
    void requestCameraAccess(std::function<void(bool)> completion) override
    {
        // The camera status is read fresh from cameraAccess() on each request and is never cached.
        completion(ZunoPermissionCenter::cameraAccess().status == ZunoMediaAuthorizationStatus::authorized);
    }
    QString cameraAccessHint(ZunoLanguage language) override
    {
        // The hint is built from a new cameraAccess() result each time, so it matches the status
        // at the moment it is asked for.
        return ZunoPermissionCenter::cameraAccessHint(ZunoPermissionCenter::cameraAccess(), language);
    }
    std::optional<QString> chooseSnapshotFile(const QString &proposedName) override
    {
        // QApplication::activeWindow() is null when no studio window has focus, and then the
        // dialog has no parent.
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("PNG (*.png)"));
        dialog.setDefaultSuffix(QStringLiteral("png"));
        dialog.setWindowModality(Qt::WindowModal);
        const QString pictures = ZunoPaths::pictures();
        dialog.setDirectory(pictures);
        // The dialog starts in the pictures folder with the proposed name filled in. For example,
        // "shot.png" is preselected as that file inside the pictures folder.
        dialog.selectFile(QDir(pictures).filePath(proposedName));
        // A cancelled dialog, or one that returns no selection, gives nullopt.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().constFirst();
        // An empty first path also becomes nullopt, so callers never receive an empty string as a
        // chosen file.
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    }
    bool isLaunchAtLoginEnabled() override { return ZunoLaunchAtLogin::isEnabled(); }
    bool setLaunchAtLoginEnabled(bool enabled) override { return ZunoLaunchAtLogin::setEnabled(enabled); }
};

class DiskFiles : public CamStudioFiles {
public:
    bool write(const QString &path, const QByteArray &bytes, ZunoWords *failure) override
    {
        return ZunoAtomicFile::write(path, bytes, failure);
    }
    std::error_code makeFolder(const QString &folder) override
    {
        std::error_code error;
        // The name is encoded the way Qt encodes file names for the local file system before
        // std::filesystem sees it. create_directories reports no error when the folder already
        // exists, so an existing folder yields an empty error_code.
        std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
        return error;
    }
    // This is true for a folder as well as for a file.
    bool exists(const QString &path) override { return QFileInfo::exists(path); }
};

class HotkeyManagerAdapter : public CamStudioHotkeys {
public:
    explicit HotkeyManagerAdapter(std::shared_ptr<ZunoAppLogger> logger)
        : m_manager(std::move(logger))
    {
    }

    std::optional<uint32_t> registerHotkey(
        const ZunoHotkeyDescriptor &descriptor, std::function<void()> action) override
    {
        // The optional id from the manager is returned unchanged. The action is moved into the
        // manager, which keeps it for the hot key.
        return m_manager.registerHotkey(descriptor, std::move(action));
    }

private:
    ZunoGlobalHotkeyManager m_manager;
};

} // namespace

// These are defaulted here, where VoiceActivityMonitorService and the adapters are complete types,
// because the header only forward-declares some of the owned types.
CamStudioServices::CamStudioServices() = default;
CamStudioServices::CamStudioServices(CamStudioServices &&) noexcept = default;
CamStudioServices &CamStudioServices::operator=(CamStudioServices &&) noexcept = default;
CamStudioServices::~CamStudioServices()
{
    // The camera first, so no frame reaches a recording being finished; the recorder then finishes a
    // recording still running.
    camera.reset();
    // Resetting the bundle's pointer destroys the recorder only if no other holder still keeps a
    // copy of it.
    recorder.reset();
    remote.reset();
    voiceMonitor.reset();
    // The members not reset here, such as the logger, the store, the files and the clock, are
    // destroyed afterwards in reverse declaration order.
    hotkeys.reset();
}

CamStudioServices CamStudioServices::standard()
{
    CamStudioServices services;
    // The logger is fetched once, and the same shared logger is passed to every service that logs.
    services.logger = ZunoAppLogger::shared(QStringLiteral("ZunoCam"));
    services.store = documentStore(std::make_unique<CamScriptStore>());
    // The device list is made before the camera because the capture camera is built over it and
    // shares it with the bundle.
    services.cameraDevices = std::make_shared<CameraSystemDevices>();
    services.camera = captureCamera(services.logger, services.cameraDevices);
    // The recorder uses default seams, so it writes to the real disk and uses real waits.
    services.recorder = videoRecorder(services.logger);
    // The remote server uses default options, so it is not restricted to loopback.
    services.remote = remoteServer(services.logger);
    services.voiceMonitor = std::make_unique<VoiceActivityMonitorService>();
    services.hotkeys = globalHotkeys(services.logger);
    services.system = desktopSystem();
    services.files = diskFiles();
    // panels is left empty here; the bundle is returned without it.
    services.clock = CamStudioClock::system();
    return services;
}

std::unique_ptr<CamStudioDocumentStore> CamStudioServices::documentStore(
    std::unique_ptr<CamScriptStore> store)
{
    // This takes ownership of the store.
    return std::make_unique<ScriptStoreAdapter>(std::move(store));
}

std::unique_ptr<CamStudioSystem> CamStudioServices::desktopSystem()
{
    return std::make_unique<DesktopSystem>();
}

std::shared_ptr<CamStudioFiles> CamStudioServices::diskFiles()
{
    return std::make_shared<DiskFiles>();
}

std::unique_ptr<CamStudioCamera> CamStudioServices::captureCamera(
    std::shared_ptr<ZunoAppLogger> logger, std::shared_ptr<CameraDeviceDirectory> devices)
{
    return std::make_unique<CaptureAdapter>(std::move(logger), std::move(devices));
}

std::shared_ptr<CamStudioRecorder> CamStudioServices::videoRecorder(
    std::shared_ptr<ZunoAppLogger> logger, CameraVideoRecorder::Seams seams)
{
    // The seams are moved into the recorder. The result is shared so the caller can attach it to a
    // camera as well as keep it.
    return std::make_shared<RecorderAdapter>(std::move(logger), std::move(seams));
}

std::unique_ptr<CamStudioHotkeys> CamStudioServices::globalHotkeys(std::shared_ptr<ZunoAppLogger> logger)
{
    return std::make_unique<HotkeyManagerAdapter>(std::move(logger));
}

std::unique_ptr<CamStudioRemote> CamStudioServices::remoteServer(
    std::shared_ptr<ZunoAppLogger> logger, TeleprompterRemoteServer::Options options)
{
    // The options are passed by value, so the server receives its own copy.
    return std::make_unique<RemoteAdapter>(std::move(logger), options);
}

/*
 * Builds a CamStudioServices bundle entirely from fakes rooted in a caller's folder, and keeps a
 * handle to each fake so a test can drive and inspect it after the bundle is handed to a view
 * model. The fakes that are given a log share the same call log, so a test can count calls such as
 * camera starts across services. Services held by unique_ptr are moved into the bundle after their
 * raw pointer is taken, while shared ones are held by both sides. Panels are not built here;
 * factories record each panel they make into a shared slot that the test reads later.
 */
#include "CamStudioFakeServices.h"

#include "CamStudioVirtualClock.h"
#include "CountingDocumentStore.h"
#include "FakeMicrophone.h"
#include "FakeNotchPanel.h"
#include "FakeStudioCamera.h"
#include "FakeStudioFiles.h"
#include "FakeStudioHotkeys.h"
#include "FakeStudioPanels.h"
#include "FakeStudioRecorder.h"
#include "FakeStudioRemote.h"
#include "FakeStudioSystem.h"
#include "VoiceActivityMonitorService.h"
#include "ZunoAppLogger.h"

#include <QDir>

CamStudioFakeServices CamStudioFakeServices::make(const QString &directory, int cameras)
{
    CamStudioFakeServices fakes;
    // A single log, shared by every fake that is given it, so counts cover all of those services.
    fakes.log = std::make_shared<CamStudioCallLog>();
    fakes.logger = std::make_shared<ZunoAppLogger>(
        QStringLiteral("ZunoCam"), QDir(directory).filePath(QStringLiteral("logs")));
    CamStudioServices &services = fakes.services;
    services.logger = fakes.logger;

    // Each raw pointer is taken before the move, because the unique_ptr is empty afterwards and
    // the bundle then owns the object.
    auto store = std::make_unique<CountingDocumentStore>(
        QDir(directory).filePath(QStringLiteral("ZunoCam")), fakes.log);
    fakes.store = store.get();
    services.store = std::move(store);

    auto devices = std::make_shared<FakeCameraDirectory>(fakes.log);
    QList<CameraDeviceDescriptor> list;
    // With cameras = 2 the list holds cam-1 "Camera 1" and cam-2 "Camera 2"; zero or a negative
    // count leaves it empty.
    for (int index = 1; index <= cameras; ++index)
        list.append({ QStringLiteral("cam-%1").arg(index), QStringLiteral("Camera %1").arg(index) });
    devices->setDevices(list);
    fakes.cameraDevices = devices.get();
    services.cameraDevices = devices;

    auto camera = std::make_unique<FakeStudioCamera>(fakes.log);
    fakes.camera = camera.get();
    services.camera = std::move(camera);

    auto recorder = std::make_shared<FakeStudioRecorder>(fakes.log);
    fakes.recorder = recorder.get();
    services.recorder = recorder;

    auto remote = std::make_unique<FakeStudioRemote>(fakes.log);
    fakes.remote = remote.get();
    services.remote = std::move(remote);

    fakes.microphone = std::make_shared<FakeMicrophone>(fakes.log);
    // The voice monitor is the real service, fed through the fake microphone's input factory.
    services.voiceMonitor = std::make_unique<VoiceActivityMonitorService>(fakes.microphone->inputFactory());
    fakes.voiceMonitor = services.voiceMonitor.get();
    // Wraps the real global hot key manager rather than replacing it.
    auto hotkeys = std::make_unique<FakeStudioHotkeys>(CamStudioServices::globalHotkeys());
    fakes.hotkeys = hotkeys.get();
    services.hotkeys = std::move(hotkeys);

    auto system = std::make_unique<FakeStudioSystem>();
    fakes.system = system.get();
    services.system = std::move(system);

    auto files = std::make_shared<FakeStudioFiles>();
    fakes.files = files.get();
    services.files = files;

    auto clock = std::make_unique<CamStudioVirtualClock>();
    fakes.clock = clock.get();
    services.clock = std::move(clock);

    // Each slot starts null and is overwritten every time the view model calls the factory, so it
    // points at the newest panel made; each lambda holds its own share of the slot and of the log.
    fakes.notchPanel = std::make_shared<FakeNotchPanel *>(nullptr);
    services.panels.makeNotchPanel = [log = fakes.log, made = fakes.notchPanel](CamStudioViewModel &) {
        auto panel = std::make_unique<FakeNotchPanel>(log);
        *made = panel.get();
        return std::unique_ptr<CamNotchPanel>(std::move(panel));
    };
    fakes.laserOverlay = std::make_shared<FakeLaserOverlay *>(nullptr);
    services.panels.makeLaserOverlay = [log = fakes.log, made = fakes.laserOverlay](
                                           CamStudioViewModel &, std::function<void()> onDismiss) {
        auto overlay = std::make_unique<FakeLaserOverlay>(log, std::move(onDismiss));
        *made = overlay.get();
        return std::unique_ptr<CamLaserOverlay>(std::move(overlay));
    };
    fakes.mirrorPanel = std::make_shared<FakeMirrorPanel *>(nullptr);
    services.panels.makeMirrorPanel = [log = fakes.log, made = fakes.mirrorPanel](CamStudioViewModel &) {
        auto panel = std::make_unique<FakeMirrorPanel>(log);
        *made = panel.get();
        return std::unique_ptr<CamMirrorPanel>(std::move(panel));
    };
    return fakes;
}

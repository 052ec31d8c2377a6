// Recording control of the view model: start, stop, the recording clock, the recorder's status and
// the recordings folder.
#include "CamStudioViewModel.h"

#include "CamStudioRecorderFailureText.h"
#include "CameraRecorderError.h"
#include "ZunoAppLogger.h"
#include "ZunoDesktopServices.h"
#include "ZunoMainThread.h"
#include "ZunoTaskGroup.h"
#include "ZunoWhileAlive.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QUrl>

#include <filesystem>
#include <utility>

namespace {

// The recordings folder that could not be made, in the studio's words: the library's text is English
// and names the path in brackets.
QString folderFailure(
    const std::filesystem::filesystem_error &error, const QString &defaultFolder, ZunoLanguage language)
{
    QString folder = QFile::decodeName(QByteArray::fromStdString(error.path1().native()));
    if (folder.isEmpty())
        folder = defaultFolder;
    return CamStudioRecorderFailureText::folderNotCreated(folder, error.code(), language);
}

} // namespace

void CamStudioViewModel::startVideoRecording()
{
    if (m_isFinalizingVideo) {
        // The last take is still being saved: the new one starts as soon as it is (finishStop).
        if (!std::exchange(m_recordsWhenStopFinishes, true))
            showToast(text(QStringLiteral("Recording starts as soon as the last take is saved."),
                          QStringLiteral("Kayıt, son çekim kaydedilir kaydedilmez başlayacak.")),
                false);
        return;
    }
    if (m_isRecordingVideo)
        return;
    if (!m_isCameraRunning) {
        startCameraWithPermission();
        if (!m_isCameraRunning) {
            // The camera opens off the main thread: the recording starts once it runs.
            m_recordsWhenCameraStarts = m_isCameraStarting;
            return;
        }
    }
    // The recorder makes the folder and the file on its own queue: a folder that cannot be made there
    // ends the recording by itself, and the stop that follows says why (stopVideoRecording).
    QString failure;
    QString logged;
    try {
        m_services.recorder->startRecording(std::nullopt, QDateTime::currentDateTime());
    } catch (const CameraRecorderError &error) {
        failure = CamStudioRecorderFailureText::recordingFailed(error, m_language);
        logged = error.localizedDescription();
    } catch (const std::filesystem::filesystem_error &error) {
        failure = folderFailure(error, m_services.recorder->defaultOutputDirectory(), m_language);
        logged = folderFailure(error, m_services.recorder->defaultOutputDirectory(), ZunoLanguage::en);
    }
    if (!failure.isNull()) {
        m_services.logger->error(
            QStringLiteral("Failed to start MP4 recording: %1").arg(logged), kRecorderCategory);
        showToast(failure, true);
        return;
    }
    setRecordingFlags(true, false);
    setRecordingProgress(0, 0);
    startRecordingClockTimer();
    showToast(
        text(QStringLiteral("Recording MP4 started."), QStringLiteral("MP4 video kaydı başladı.")), false);
}

void CamStudioViewModel::startRecordingClockTimer()
{
    m_recordingTimer = m_services.clock->repeating(kRecordingClockSeconds, [this] {
        if (!m_isRecordingVideo)
            return;
        const CameraRecordingSnapshot snapshot = m_services.recorder->currentSnapshot();
        setRecordingProgress(snapshot.elapsedSeconds, snapshot.frameCount);
    });
}

void CamStudioViewModel::handleRecorderStatus(const CameraRecordingSnapshot &snapshot)
{
    setRecordingProgress(
        snapshot.isRecording ? snapshot.elapsedSeconds : m_recordingDurationSeconds, snapshot.frameCount);
    // A recorder that ended the recording by itself (its encoder could not start, the disk failed)
    // reports idle while the studio still shows a recording: end it now through the normal stop,
    // which shows the recorder's kept failure. A stale idle report of an earlier recording is told
    // apart by the recorder still recording.
    if (!snapshot.isRecording && m_isRecordingVideo && !m_isFinalizingVideo
        && !m_services.recorder->isRecording())
        stopVideoRecording();
}

void CamStudioViewModel::stopVideoRecording(std::function<void()> onFinished)
{
    // A take asked for while the last one is saved is not started after all (a second press, the
    // camera's stop, the quit).
    m_recordsWhenStopFinishes = false;
    if (!m_isRecordingVideo || m_isFinalizingVideo) {
        if (onFinished)
            onFinished();
        return;
    }
    m_recordingTimer.reset();
    setRecordingFlags(true, true);
    QFuture<CameraRecordingResult> stopping = m_services.recorder->stopRecording();
    zunoThenWhileAlive(
        stopping, this, [this, onFinished = std::move(onFinished)](QFuture<CameraRecordingResult> finished) {
            QString failure;
            bool recorderLogged = false;
            std::optional<CameraRecordingResult> result;
            try {
                result = finished.result();
            } catch (const CameraRecorderError &error) {
                failure = CamStudioRecorderFailureText::recordingFailed(error, m_language);
                // The recorder writes its own line for a writer that failed and for a stop that came
                // before a frame reached the file: one event, one line.
                recorderLogged = error.errorCase() == CameraRecorderError::Case::writerFailed
                    || error.errorCase() == CameraRecorderError::Case::writerSetupFailed
                    || error.errorCase() == CameraRecorderError::Case::noFramesCaptured;
            } catch (const std::filesystem::filesystem_error &error) {
                // The recordings folder could not be made: the start's failure, told at its stop.
                failure = folderFailure(error, m_services.recorder->defaultOutputDirectory(), m_language);
                m_services.logger->error(
                    QStringLiteral("Failed to start MP4 recording: %1")
                        .arg(folderFailure(
                            error, m_services.recorder->defaultOutputDirectory(), ZunoLanguage::en)),
                    kRecorderCategory);
                recorderLogged = true;
            } catch (const std::exception &error) {
                failure = QString::fromLocal8Bit(error.what());
            }
            finishStop(result, failure, recorderLogged, onFinished);
        });
}

void CamStudioViewModel::finishStop(const std::optional<CameraRecordingResult> &result,
    const QString &failure, bool recorderLogged, const std::function<void()> &onFinished)
{
    m_lastRecordingResult = result;
    if (result) {
        m_lastRecordedVideoURL = result->url;
        setRecordingProgress(result->durationSeconds, result->frameCount);
        // A recording the recorder stopped for want of room is saved, but not what the user asked for.
        showToast(CamStudioRecorderFailureText::recordingSaved(*result, m_language),
            result->ending != CameraRecordingResult::Ending::requested);
        if (m_camera.revealRecordingInFinder)
            ZunoDesktopServices::shared()->revealFile(result->url);
    } else {
        if (!recorderLogged)
            m_services.logger->error(
                QStringLiteral("Failed to stop MP4 recording: %1").arg(failure), kRecorderCategory);
        showToast(failure, true);
    }
    setRecordingFlags(false, false);
    if (onFinished)
        onFinished();
    if (std::exchange(m_recordsWhenStopFinishes, false) && m_isCameraRunning)
        startVideoRecording();
}

void CamStudioViewModel::openRecordingsFolder()
{
    const QString folder = m_services.recorder->defaultOutputDirectory();
    const std::optional<QString> recording = m_lastRecordedVideoURL;
    // The folder may be on a disk that stalls: made and looked at on the disk queue.
    m_diskQueue.async([this, folder, recording, files = m_services.files] {
        FolderCheck check;
        check.folderError = files->makeFolder(folder);
        check.recordingExists = !check.folderError && recording && files->exists(*recording);
        ZunoMainThread::post(
            this, [this, folder, recording, check] { showRecordingsFolder(folder, recording, check); });
    });
}

void CamStudioViewModel::showRecordingsFolder(
    const QString &folder, const std::optional<QString> &recording, const FolderCheck &check)
{
    if (check.folderError) {
        m_services.logger->error(QStringLiteral("Failed to open ZunoCam recordings directory: %1")
                                     .arg(CamStudioRecorderFailureText::folderNotCreated(
                                         folder, check.folderError, ZunoLanguage::en)),
            kRecorderCategory);
        showToast(
            CamStudioRecorderFailureText::folderNotCreated(folder, check.folderError, m_language), true);
        return;
    }
    if (check.recordingExists)
        ZunoDesktopServices::shared()->revealFile(*recording);
    else
        ZunoDesktopServices::shared()->openUrl(QUrl::fromLocalFile(folder));
    m_services.logger->info(
        QStringLiteral("Opened ZunoCam recordings directory: %1").arg(QFileInfo(folder).fileName()),
        kRecorderCategory);
}

void CamStudioViewModel::requestQuit()
{
    QCoreApplication::quit();
}

void CamStudioViewModel::setRecordingProgress(double seconds, qint64 frames)
{
    const bool changed = m_recordingDurationSeconds != seconds || m_recordedFrameCount != frames;
    m_recordingDurationSeconds = seconds;
    m_recordedFrameCount = frames;
    if (changed)
        emit recordingChanged();
}

void CamStudioViewModel::setRecordingFlags(bool recording, bool finalizing)
{
    // Both change in one step, recording first, so (not recording, finalizing) is never seen.
    if (m_isRecordingVideo == recording && m_isFinalizingVideo == finalizing)
        return;
    m_isRecordingVideo = recording;
    m_isFinalizingVideo = finalizing;
    emit recordingChanged();
}

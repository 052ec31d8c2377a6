/*
 * Implements the recorder interface with no output, keeping all state under one mutex so the
 * studio's threads and the test can call it together. A start checks its one-shot failures first,
 * then refuses while recording or while a held stop is pending. A stop first returns any outcome
 * kept by endBySelf. Otherwise it returns the set result at once or, with stops held, a pending
 * future that finishHeldStop or failHeldStop settles. Status callbacks and held promises are run
 * after the lock is released.
 */
#include "FakeStudioRecorder.h"

#include <QFile>

#include <filesystem>

namespace {

// As the real recorder's: the library's English text, naming the folder.
std::filesystem::filesystem_error folderError(const QString &folder)
{
    // The path goes through QFile::encodeName, so the folder is named as the file system sees it.
    // The error code is always read-only file system.
    return std::filesystem::filesystem_error("Could not create the recordings folder",
        std::filesystem::path(QFile::encodeName(folder).toStdString()),
        std::make_error_code(std::errc::read_only_file_system));
}

} // namespace

bool FakeStudioRecorder::isRecording() const
{
    std::lock_guard lock(m_lock);
    return m_recording;
}

// Frames are accepted only while recording and are otherwise refused; none is stored either way.
bool FakeStudioRecorder::append(const CameraRecorderFrame &)
{
    return isRecording();
}

void FakeStudioRecorder::setOnStatusChange(StatusCallback callback)
{
    m_log->add(QStringLiteral("recorder.setOnStatusChange"));
    std::lock_guard lock(m_lock);
    m_onStatusChange = std::move(callback);
}

QString FakeStudioRecorder::startRecording(const std::optional<QString> &, const QDateTime &)
{
    m_log->add(QStringLiteral("recorder.start"));
    std::lock_guard lock(m_lock);
    // The folder failure is checked before a queued start failure. Each is cleared as it is
    // thrown, so only one start fails per request.
    if (m_folderFailure) {
        m_folderFailure = false;
        throw folderError(m_outputDirectory);
    }
    if (m_startFailure)
        throw *std::exchange(m_startFailure, std::nullopt);
    // A held stop that is still pending counts as recording, so a new start cannot overlap an
    // unfinished stop.
    if (m_recording || m_heldStop)
        throw CameraRecorderError::alreadyRecording();
    m_recording = true;
    return m_result.url;
}

QFuture<CameraRecordingResult> FakeStudioRecorder::stopRecording()
{
    m_log->add(QStringLiteral("recorder.stop"));
    std::lock_guard lock(m_lock);
    // Outcomes kept by endBySelf come first and are consumed, although recording was already
    // cleared. A kept failure is returned before a kept result, and a stop with neither and no
    // recording gets notRecording.
    if (m_keptFailure)
        return QtFuture::makeExceptionalFuture<CameraRecordingResult>(std::exchange(m_keptFailure, nullptr));
    if (m_keptResult)
        return QtFuture::makeReadyFuture(*std::exchange(m_keptResult, std::nullopt));
    if (!m_recording)
        return QtFuture::makeExceptionalFuture<CameraRecordingResult>(CameraRecorderError::notRecording());
    m_recording = false;
    if (!m_holdStops)
        return QtFuture::makeReadyFuture(m_result);
    // start() puts the promise in its running state, so the returned future stays unfinished until
    // finishHeldStop or failHeldStop.
    m_heldStop = std::make_shared<QPromise<CameraRecordingResult>>();
    m_heldStop->start();
    return m_heldStop->future();
}

void FakeStudioRecorder::cancelRecording()
{
    m_log->add(QStringLiteral("recorder.cancel"));
    std::lock_guard lock(m_lock);
    // Cancelling only clears the flag: a pending held stop and any kept outcome stay in place.
    m_recording = false;
}

CameraRecordingSnapshot FakeStudioRecorder::currentSnapshot() const
{
    std::lock_guard lock(m_lock);
    return m_snapshot;
}

QString FakeStudioRecorder::defaultOutputDirectory() const
{
    std::lock_guard lock(m_lock);
    return m_outputDirectory;
}

void FakeStudioRecorder::failNextStart(const CameraRecorderError &error)
{
    std::lock_guard lock(m_lock);
    m_startFailure = error;
}

void FakeStudioRecorder::failNextStartWithFolderError()
{
    std::lock_guard lock(m_lock);
    m_folderFailure = true;
}

void FakeStudioRecorder::setResult(const CameraRecordingResult &result)
{
    std::lock_guard lock(m_lock);
    m_result = result;
}

void FakeStudioRecorder::setSnapshot(const CameraRecordingSnapshot &snapshot)
{
    std::lock_guard lock(m_lock);
    m_snapshot = snapshot;
}

void FakeStudioRecorder::setOutputDirectory(const QString &directory)
{
    std::lock_guard lock(m_lock);
    m_outputDirectory = directory;
}

void FakeStudioRecorder::holdStops(bool hold)
{
    std::lock_guard lock(m_lock);
    m_holdStops = hold;
}

void FakeStudioRecorder::finishHeldStop()
{
    std::shared_ptr<QPromise<CameraRecordingResult>> promise;
    CameraRecordingResult result;
    {
        std::lock_guard lock(m_lock);
        // The promise is taken out under the lock but settled outside it, so code that runs when
        // the future finishes can call back into the recorder without meeting the held mutex. The
        // result is read now, so a setResult between the stop and this call decides what is
        // delivered.
        promise = std::exchange(m_heldStop, nullptr);
        result = m_result;
    }
    // Without a pending held stop this does nothing, so a second finish or fail is harmless.
    if (!promise)
        return;
    promise->addResult(result);
    promise->finish();
}

void FakeStudioRecorder::failHeldStop(const CameraRecorderError &error)
{
    std::shared_ptr<QPromise<CameraRecordingResult>> promise;
    {
        std::lock_guard lock(m_lock);
        promise = std::exchange(m_heldStop, nullptr);
    }
    if (!promise)
        return;
    promise->setException(error);
    promise->finish();
}

bool FakeStudioRecorder::hasHeldStop() const
{
    std::lock_guard lock(m_lock);
    return m_heldStop != nullptr;
}

void FakeStudioRecorder::endBySelf(const CameraRecorderError &failure)
{
    {
        std::lock_guard lock(m_lock);
        m_recording = false;
        // Only the latest failure is kept; an earlier kept failure not yet taken by a stop is
        // replaced.
        m_keptFailure = std::make_exception_ptr(failure);
    }
    report(CameraRecordingSnapshot::idle());
}

void FakeStudioRecorder::endBySelfWithFolderError()
{
    {
        std::lock_guard lock(m_lock);
        m_recording = false;
        m_keptFailure = std::make_exception_ptr(folderError(m_outputDirectory));
    }
    report(CameraRecordingSnapshot::idle());
}

void FakeStudioRecorder::endBySelf(const CameraRecordingResult &saved)
{
    {
        std::lock_guard lock(m_lock);
        m_recording = false;
        m_keptResult = saved;
    }
    report(CameraRecordingSnapshot::idle());
}

void FakeStudioRecorder::report(const CameraRecordingSnapshot &snapshot)
{
    StatusCallback callback;
    {
        std::lock_guard lock(m_lock);
        // Copied under the lock and called outside it, so the callback may call isRecording or
        // other members without deadlocking.
        callback = m_onStatusChange;
    }
    if (callback)
        callback(snapshot);
}

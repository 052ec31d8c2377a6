#pragma once

#include "CameraCaptureService.h"
#include "CameraRecordingResult.h"
#include "CameraRecordingSnapshot.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

// What the studio asks of the MP4 recorder. The real one is CameraVideoRecorder; tests give a fake.
// As a frame recorder it is attached to the camera, which feeds it on the video queue.
class CamStudioRecorder : public CameraCaptureService::FrameRecorder {
public:
    using StatusCallback = std::function<void(const CameraRecordingSnapshot &)>;

    // True while recording (false while finishing, though the camera still hands over the frames
    // captured before the stop: takesFrames).
    virtual bool isRecording() const = 0;
    // Set before recording; called on the recorder's threads.
    virtual void setOnStatusChange(StatusCallback callback) = 0;
    // Returns the planned path; throws CameraRecorderError or std::filesystem::filesystem_error (a
    // recorder that makes its folder later reports that failure through the stop instead).
    virtual QString startRecording(const std::optional<QString> &directory, const QDateTime &date) = 0;
    // Finishes the file; the future fails with CameraRecorderError.
    virtual QFuture<CameraRecordingResult> stopRecording() = 0;
    virtual void cancelRecording() = 0;
    virtual CameraRecordingSnapshot currentSnapshot() const = 0;
    // Where recordings go when no folder is given.
    virtual QString defaultOutputDirectory() const = 0;
};

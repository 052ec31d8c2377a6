// End to end with the real services: on the pattern camera the camera tab starts the camera, shows the
// live picture and records an MP4 into the videos folder; on a camera the test feeds, the studio's
// camera and recorder keep the frames captured before a stop.
#include "CamStudioServices.h"
#include "CamStudioViewModel.h"
#include "CameraDeviceDirectory.h"
#include "CameraFrameSample.h"
#include "CameraPreviewBox.h"
#include "CameraPushSource.h"
#include "CameraRecordingActionButtons.h"
#include "CameraStudioView.h"
#include "CameraVideoRecorder.h"
#include "RecorderTestSupport.h"
#include "ZunoAppLogger.h"
#include "ZunoAwait.h"
#include "ZunoButton.h"
#include "ZunoTestTime.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// One camera the test feeds frame by frame.
class PushDirectory : public CameraDeviceDirectory {
public:
    QList<CameraDeviceDescriptor> devices() override { return { source->descriptor() }; }
    CameraAuthorizationStatus authorizationStatus(const std::optional<QString> &) override
    {
        return CameraAuthorizationStatus::authorized;
    }
    std::shared_ptr<CameraFrameSource> makeSource(const CameraDeviceDescriptor &) override { return source; }

    const std::shared_ptr<CameraPushSource> source = std::make_shared<CameraPushSource>(
        CameraDeviceDescriptor { QStringLiteral("push"), QStringLiteral("Push Camera") });
};

} // namespace

TEST(CameraTabEndToEndTest, PatternCameraShowsLiveAndRecordsAnMP4)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // This process only: the studio's document, logs and videos go to the temporary home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    qputenv("ZUNOCAM_VIRTUAL_CAMERA", "pattern");
    const QString videos = CameraVideoRecorder::defaultOutputDirectory();
    ASSERT_TRUE(videos.startsWith(home.path())) << videos.toStdString();
    ASSERT_EQ(QDir(videos).dirName(), QStringLiteral("ZunoCam"));

    {
        CamStudioViewModel viewModel(CamStudioServices::standard());
        CameraStudioView view(viewModel, QColor(255, 111, 97));
        view.resize(1100, 760);
        view.show();
        view.cameraButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.previewBox()->isLive(); }, zunoTestMs(30000)));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return view.previewBox()->paintedFrames() > 0; }, zunoTestMs(30000)));

        QAbstractButton *record = view.recordingButtons()->recordButton();
        record->click();
        ASSERT_TRUE(viewModel.isRecordingVideo());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return viewModel.recordingDurationSeconds() >= 3.0; }, zunoTestMs(60000)));
        record->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel.isRecordingVideo(); }, zunoTestMs(60000)));
        view.cameraButton()->click();
    }

    const QStringList files = QDir(videos).entryList({ QStringLiteral("ZunoCam-*.mp4") }, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const RecorderProbe probe = probeRecording(QDir(videos).filePath(files.first()), 0, 0);
    ASSERT_TRUE(probe.opened);
    EXPECT_GE(probe.durationSeconds, 2.5);
}

// The studio's own camera and recorder (not the capture service's adapter of the recorder): a frame
// captured before the stop that the frame road hands over after it (the video queue was still busy
// with the frame before) is in the file; the first frame captured after the stop is not, and ends the
// stop's wait.
TEST(CameraTabEndToEndTest, TheStudiosRecorderKeepsAFrameCapturedBeforeTheStopAndProcessedAfterIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto logger
        = std::make_shared<ZunoAppLogger>(QStringLiteral("ZunoCam"), dir.filePath(QStringLiteral("logs")));
    auto directory = std::make_shared<PushDirectory>();
    directory->source->setFrameSize(QSize(64, 48));
    CameraVideoRecorder::Seams seams;
    // Longer than any pause of the test: the frame captured after the stop ends the wait.
    seams.waitForStoppedFrames = zunoTestTime(std::chrono::milliseconds(60'000));
    std::shared_ptr<CamStudioRecorder> recorder = CamStudioServices::videoRecorder(logger, seams);
    std::unique_ptr<CamStudioCamera> camera = CamStudioServices::captureCamera(logger, directory);

    std::mutex lock;
    std::condition_variable changed;
    int processed = 0;
    camera->setOnFrame([&](const QImage &) {
        std::lock_guard guard(lock);
        ++processed;
        changed.notify_all();
    });
    const auto pushAndWait = [&](double time) {
        std::unique_lock guard(lock);
        const int before = processed;
        guard.unlock();
        CameraPixelBuffer image(64, 48);
        std::memset(image.bits(), 0x80, std::size_t(image.bytesPerRow()) * std::size_t(image.height()));
        EXPECT_TRUE(directory->source->push(CameraFrameSample { image, time }));
        guard.lock();
        EXPECT_TRUE(changed.wait_for(
            guard, zunoTestTime(std::chrono::seconds(10)), [&] { return processed > before; }));
    };
    camera->attachRecorder(recorder);
    camera->start(QStringLiteral("push"), [](bool, std::optional<CameraCaptureService::StartFailure>) {});
    ASSERT_TRUE(directory->source->waitUntilRunning(zunoTestTime(std::chrono::milliseconds(20'000))));

    recorder->startRecording(dir.path(), QDateTime::currentDateTimeUtc());
    const double captured = CameraFrameSample::captureClock() - 1;
    pushAndWait(captured);
    QFuture<CameraRecordingResult> stopping = recorder->stopRecording();
    pushAndWait(captured + 1 / 30.0);
    pushAndWait(CameraFrameSample::captureClock() + 1);
    ASSERT_TRUE(zunoAwait(stopping, 20'000, "the take to stop"));
    EXPECT_EQ(stopping.result().frameCount, 2) << "the frame captured before the stop is missing";
    camera->stop();
}

// A take starts with the first frame after the start, however long its file takes to be made: the
// encoder does not wait for the disk, its video waits in memory (within a bound) until the recorder's
// queue has created the file. Each frame carries its index in its picture, so the file read back
// tells which frames it holds.
#include "CameraFrameSample.h"
#include "CameraVideoRecorder.h"
#include "RecorderTestSupport.h"
#include "ZunoAppLogger.h"
#include "ZunoAwait.h"
#include "ZunoSanitizedBuild.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <numeric>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

#include <sys/resource.h>


namespace {

const QDateTime kStart(QDate(2025, 3, 14), QTime(9, 30, 5), Qt::UTC);
constexpr double kFrame = 1 / 30.0;

// Offers frames `from` to `to` (exclusive), 1/30 s apart from time 10, each until it is taken, as the
// video queue of a camera would while the encoder has room; stops at the first frame not taken within
// a scaled 5 s (or once the recording ended). The number taken.
int offerFrames(CameraVideoRecorder &recorder, MarkedFrames &frames, int from, int to)
{
    int taken = 0;
    for (int i = from; i < to; ++i) {
        const QDeadlineTimer deadline(zunoTestTime(std::chrono::milliseconds(5000)));
        bool accepted = false;
        while (!(accepted = recorder.append(frames.frame(i, 10 + i * kFrame))) && recorder.isRecording()
            && !deadline.hasExpired())
            QThread::usleep(200);
        if (!accepted)
            break;
        ++taken;
    }
    return taken;
}

// The file holds frames 0 to `count` - 1, in order, each lasting one frame interval (never two).
void expectFramesFromTheFirst(const QString &path, int count)
{
    std::vector<int> expected(static_cast<std::size_t>(count));
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(decodedFrameMarks(path), expected) << "the frames in the file, by the index painted in each";
    const RecorderProbe probe = probeRecording(path, 0, 0);
    ASSERT_EQ(probe.packetDurations.size(), std::size_t(count));
    for (std::size_t i = 0; i < probe.packetDurations.size(); ++i)
        EXPECT_LT(probe.packetDurations[i], 2 * kFrame)
            << "frame " << i << " lasts " << probe.packetDurations[i];
    EXPECT_NEAR(probe.durationSeconds, count * kFrame, 1e-3);
}

// Pages this process has mapped by touching them so far.
long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

class CameraVideoRecorderTakeStartTest : public RecorderLoggedTest { };

} // namespace

// The file's creation or the encoder's opening is held (a slow or network disk, a loaded machine, for
// as long as the test holds it): the frames offered meanwhile are all taken, on the caller's thread
// without waiting, and are all in the file, from the first one on, with their own times. A short
// take stopped while the file is still being made keeps its frames once the file exists.
TEST_F(CameraVideoRecorderTakeStartTest, FramesTakenWhileTheFileIsMadeAreInIt)
{
    enum class Held { creation, opening };
    const struct {
        const char *name;
        Held held;
        int whileHeld; // frames offered while it is held
        int after; // frames offered once it is let go; none: stopped while it is held
    } rows[] { { "a take that goes on", Held::creation, 45, 15 },
        { "a 0.3 s take stopped while its file is made", Held::creation, 9, 0 },
        { "a take whose encoder opens for a second", Held::opening, 30, 15 } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HeldCreation creation(zunoTestTime(std::chrono::milliseconds(60'000)));
        RecorderTestHold opening(zunoTestTime(std::chrono::milliseconds(60'000)));
        CameraVideoRecorder::Seams seams;
        if (row.held == Held::creation)
            seams.createFile = creation.creator();
        else
            seams.openingEncoder = [&opening] { opening.enter(); };
        opening.arm();
        CameraVideoRecorder recorder(m_logs, seams);
        MarkedFrames frames;
        QTemporaryDir dir;
        const QString url = recorder.startRecording(dir.path(), kStart);
        const int takenWhileHeld = offerFrames(recorder, frames, 0, row.whileHeld);
        const bool heldEntered
            = waitUntil([&] { return row.held == Held::creation ? creation.entered() : opening.entered(); },
                20'000, "the held step");
        std::optional<QFuture<CameraRecordingResult>> stopping;
        if (row.after == 0)
            stopping = recorder.stopRecording();
        const bool stopWaitedForTheFile = stopping && !stopping->isFinished();
        const bool heldAllAlong
            = row.held == Held::creation ? creation.releasedByTheTest() : opening.heldByTheTest();
        creation.release();
        opening.release();
        EXPECT_TRUE(heldEntered);
        EXPECT_TRUE(heldAllAlong) << "the frames waited for the held step";
        EXPECT_EQ(takenWhileHeld, row.whileHeld) << "frames were refused while it was held";
        if (row.held == Held::creation) {
            EXPECT_NE(creation.thread(), std::this_thread::get_id())
                << "the file was made on the video queue";
        }
        const int takenAfter = offerFrames(recorder, frames, row.whileHeld, row.whileHeld + row.after);
        EXPECT_EQ(takenAfter, row.after);
        if (!stopping) {
            stopping = recorder.stopRecording();
        } else {
            EXPECT_TRUE(stopWaitedForTheFile) << "a stop finished a file that was not made yet";
        }
        ASSERT_TRUE(zunoAwait(*stopping, 20'000, "the recording to stop"));
        const CameraRecordingResult result = stopping->result();
        EXPECT_EQ(result.url, url);
        EXPECT_EQ(result.ending, CameraRecordingResult::Ending::requested);
        // Every frame offered, from the first: those of the file's creation too.
        const int offered = row.whileHeld + row.after;
        EXPECT_EQ(result.frameCount, offered);
        EXPECT_NEAR(result.durationSeconds, offered * kFrame, 1e-6);
        expectFramesFromTheFirst(url, offered);
    }
}

// Past the memory kept for a file that is not made yet, the recording ends by itself (the idle
// snapshot, as for a full disk) and keeps what it holds, within the bound: once the file exists, it
// holds the frames taken from the first on, up to the one whose video would have passed the bound,
// and the stop says why it ended early.
TEST_F(CameraVideoRecorderTakeStartTest, PastTheMemoryBoundTheTakeEndsAndKeepsWhatItHeld)
{
    HeldCreation creation(zunoTestTime(std::chrono::milliseconds(60'000)));
    CameraVideoRecorder::Seams seams;
    seams.createFile = creation.creator();
    // A few frames of the pictures below, as 20 s of 720p video are at the studio's bit rate.
    seams.heldVideoBytes = 256 * 1024;
    CameraVideoRecorder recorder(m_logs, seams);
    std::mutex reportsLock;
    std::vector<CameraRecordingSnapshot> reports;
    recorder.setOnStatusChange([&](const CameraRecordingSnapshot &snapshot) {
        std::lock_guard lock(reportsLock);
        reports.push_back(snapshot);
    });
    MarkedFrames frames;
    const QString url = recorder.startRecording(m_dir.path(), kStart);
    constexpr int kMost = 900;
    const int taken = offerFrames(recorder, frames, 0, kMost);
    const bool endedWhileHeld = !recorder.isRecording() && creation.releasedByTheTest();
    creation.release();
    EXPECT_TRUE(endedWhileHeld) << "the take did not end while its file was still being made";
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, kMost) << "the video held in memory had no bound";
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard lock(reportsLock);
            return !reports.empty() && reports.back() == CameraRecordingSnapshot::idle();
        },
        20'000, "the idle snapshot"));

    QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
    ASSERT_TRUE(zunoAwait(stopping, 20'000, "the recording to stop"));
    const CameraRecordingResult result = stopping.result();
    EXPECT_EQ(result.ending, CameraRecordingResult::Ending::fileNotReady);
    EXPECT_EQ(result.url, url);
    EXPECT_GT(result.frameCount, 0);
    EXPECT_LE(result.frameCount, taken);
    expectFramesFromTheFirst(url, int(result.frameCount));
    // In the file each packet's start code became a length, a byte longer at most.
    const RecorderProbe probe = probeRecording(url, 0, 0);
    EXPECT_LE(probe.mediaBytes, seams.heldVideoBytes + probe.packets) << "the video held passed its bound";
    EXPECT_TRUE(recorderLines().contains("warn|MP4 recording stopped early: its file was still being made "
                                         "when the video kept in memory for it was full"))
        << recorderLines().join('\n').toStdString();
}

// A stop (or a cancel) that comes while the take's first frame is making the writer on the video
// queue (held here, as a loaded machine holds it): a stop waits for that frame and yields a file that
// holds it, as any stop holds every frame taken before it; a cancel keeps nothing and leaves no file.
TEST_F(CameraVideoRecorderTakeStartTest, AStopWhileTheWriterIsSetUpKeepsTheFramesBeforeIt)
{
    enum class Ending { stop, cancel };
    const struct {
        const char *name;
        Ending ending;
        bool fileHeld; // the file's creation is held too, until after the stop
    } rows[] { { "stopped while the first frame makes the writer", Ending::stop, false },
        { "stopped while the writer is made and then its file", Ending::stop, true },
        { "cancelled while the first frame makes the writer", Ending::cancel, false } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        RecorderTestHold settingUp(zunoTestTime(std::chrono::milliseconds(60'000)));
        HeldCreation creation(zunoTestTime(std::chrono::milliseconds(60'000)));
        CameraVideoRecorder::Seams seams;
        seams.settingUpWriter = [&settingUp] { settingUp.enter(); };
        if (row.fileHeld)
            seams.createFile = creation.creator();
        else
            creation.release();
        settingUp.arm();
        CameraVideoRecorder recorder(m_logs, seams);
        MarkedFrames frames;
        QTemporaryDir dir;
        const QString url = recorder.startRecording(dir.path(), kStart);
        bool taken = false;
        std::thread videoQueue([&] { taken = recorder.append(frames.frame(0, 10)); });
        const bool entered = waitUntil([&] { return settingUp.entered(); }, 20'000, "the writer's set-up");
        std::optional<QFuture<CameraRecordingResult>> stopping;
        if (row.ending == Ending::stop)
            stopping = recorder.stopRecording();
        else
            recorder.cancelRecording();
        const bool stopWaited = !stopping || !stopping->isFinished();
        const bool heldAllAlong = settingUp.heldByTheTest();
        settingUp.release();
        videoQueue.join();
        EXPECT_TRUE(entered);
        EXPECT_TRUE(heldAllAlong) << "the stop waited for the writer's set-up";
        EXPECT_FALSE(recorder.isRecording());
        if (row.ending == Ending::cancel) {
            EXPECT_FALSE(taken);
            const QString line = "warn|MP4 recording cancelled: " + QFileInfo(url).fileName();
            ASSERT_TRUE(
                waitUntil([&] { return recorderLines().contains(line); }, 20'000, "the cancel's line"))
                << recorderLines().join('\n').toStdString();
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "a cancelled take left a file";
            continue;
        }
        EXPECT_TRUE(taken) << "the frame that made the writer was refused";
        EXPECT_TRUE(stopWaited) << "the stop was answered before the frame reached the writer";
        if (row.fileHeld) {
            EXPECT_TRUE(waitUntil([&] { return creation.entered(); }, 20'000, "the file's creation"));
            EXPECT_FALSE(stopping->isFinished()) << "a stop finished a file that was not made yet";
            creation.release();
        }
        ASSERT_TRUE(zunoAwait(*stopping, 20'000, "the recording to stop"));
        const CameraRecordingResult result = stopping->result();
        EXPECT_EQ(result.url, url);
        EXPECT_EQ(result.frameCount, 1);
        EXPECT_EQ(result.ending, CameraRecordingResult::Ending::requested);
        expectFramesFromTheFirst(url, 1);
        // The recorder takes the next take at once.
        EXPECT_NO_THROW(recorder.startRecording(dir.path(), kStart));
        recorder.cancelRecording();
    }
}

// A frame captured before the stop may still be on its way (in the frame road's mailbox, being
// processed, or behind the first frame's set-up of the writer) when the stop comes: it is in the file
// all the same. The first frame captured after the stop is refused and lets the file be finished.
TEST_F(CameraVideoRecorderTakeStartTest, AStopKeepsTheFramesCapturedBeforeItThatAreStillOnTheirWay)
{
    const struct {
        const char *name;
        bool duringSetUp; // the stop comes while the first frame makes the writer
    } rows[] { { "stopped while recording", false },
        { "stopped while the first frame makes the writer", true } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        RecorderTestHold settingUp(zunoTestTime(std::chrono::milliseconds(60'000)));
        CameraVideoRecorder::Seams seams;
        seams.settingUpWriter = [&settingUp] { settingUp.enter(); };
        // Longer than any test's pause: the frame captured after the stop ends the wait.
        seams.waitForStoppedFrames = zunoTestTime(std::chrono::milliseconds(60'000));
        if (row.duringSetUp)
            settingUp.arm();
        CameraVideoRecorder recorder(m_logs, seams);
        MarkedFrames frames;
        QTemporaryDir dir;
        // Captured a second ago, one interval apart: all before the stop.
        const double captured = CameraFrameSample::captureClock() - 1;
        const auto offer = [&](int index, double time) {
            const QDeadlineTimer deadline(zunoTestTime(std::chrono::milliseconds(5000)));
            bool accepted = false;
            while (!(accepted = recorder.append(frames.frame(index, time))) && !deadline.hasExpired())
                QThread::usleep(200);
            return accepted;
        };
        const QString url = recorder.startRecording(dir.path(), kStart);
        std::optional<QFuture<CameraRecordingResult>> stopping;
        int onTheirWay = 1;
        if (row.duringSetUp) {
            bool taken = false;
            std::thread videoQueue([&] { taken = recorder.append(frames.frame(0, captured)); });
            EXPECT_TRUE(waitUntil([&] { return settingUp.entered(); }, 20'000, "the writer's set-up"));
            stopping = recorder.stopRecording();
            settingUp.release();
            videoQueue.join();
            EXPECT_TRUE(taken);
        } else {
            ASSERT_TRUE(offer(0, captured));
            ASSERT_TRUE(offer(1, captured + kFrame));
            stopping = recorder.stopRecording();
            onTheirWay = 2;
        }
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_TRUE(offer(onTheirWay, captured + onTheirWay * kFrame))
            << "a frame captured before the stop was refused after it";
        EXPECT_FALSE(recorder.append(frames.frame(onTheirWay + 1, CameraFrameSample::captureClock() + 1)))
            << "a frame captured after the stop was taken";
        ASSERT_TRUE(zunoAwait(*stopping, 20'000, "the recording to stop"));
        const CameraRecordingResult result = stopping->result();
        EXPECT_EQ(result.url, url);
        EXPECT_EQ(result.frameCount, onTheirWay + 1);
        expectFramesFromTheFirst(url, onTheirWay + 1);
        EXPECT_FALSE(recorder.append(frames.frame(onTheirWay + 2, captured + 3 * kFrame)))
            << "a frame reached a finished take";
    }
}

// What a take needs is made before its first frame (prepareForFrames, as the camera starts): its
// hand-off buffers, mapped once, and its writer with the encoder opening. Every take takes them and
// the writer for the next take is made again after it, with the same buffers, so no take maps its own
// or makes its writer at its first frame; frames of another size get a writer and buffers of their own.
TEST_F(CameraVideoRecorderTakeStartTest, ATakesBuffersAndWriterAreMadeBeforeItAndReused)
{
    CameraVideoRecorder recorder(m_logs);
    recorder.prepareForFrames(MarkedFrames::kWidth, MarkedFrames::kHeight);
    const CameraRecorderBuffers &buffers = recorder.preparedBuffers();
    EXPECT_EQ(buffers.mappedAhead(), 4u);
    EXPECT_TRUE(recorder.hasWriterReady());
    EXPECT_EQ(buffers.ready(), 0) << "the writer made ahead did not take the buffers mapped ahead";
    MarkedFrames frames;
    for (int take = 0; take < 3; ++take) {
        SCOPED_TRACE(take);
        QTemporaryDir dir;
        const QString url = recorder.startRecording(dir.path(), kStart);
        ASSERT_EQ(offerFrames(recorder, frames, 0, 10), 10);
        EXPECT_FALSE(recorder.hasWriterReady());
        QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
        ASSERT_TRUE(zunoAwait(stopping, 20'000, "the recording to stop"));
        EXPECT_EQ(stopping.result().frameCount, 10);
        expectFramesFromTheFirst(url, 10);
        ASSERT_TRUE(waitUntil([&] { return recorder.hasWriterReady(); }, 20'000, "the next take's writer"));
        EXPECT_EQ(recorder.writersMadeByFrames(), 0u) << "a take's first frame made its writer";
        EXPECT_EQ(buffers.mappedAhead(), 4u);
        EXPECT_EQ(buffers.missed(), 0u) << "a writer mapped hand-off buffers of its own";
    }
    // Frames of another size than prepared for: the take makes its writer and maps its buffers.
    SyntheticFrames other(160, 120);
    QTemporaryDir dir;
    recorder.startRecording(dir.path(), kStart);
    ASSERT_TRUE(recorder.append(other.frame(0, 1.0)));
    QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
    ASSERT_TRUE(zunoAwait(stopping, 20'000, "the recording to stop"));
    EXPECT_EQ(stopping.result().frameCount, 1);
    EXPECT_EQ(recorder.writersMadeByFrames(), 1u);
    EXPECT_EQ(buffers.missed(), 4u);
    // What was prepared goes with the camera's stop.
    recorder.releasePreparedFrames();
    EXPECT_FALSE(recorder.hasWriterReady());
    EXPECT_EQ(buffers.ready(), 0);
}

// The encoder of the writer made ahead has encoded a few frames of its own before the take: the
// pictures x264 maps over its first frames (about 30 MB at 720p for the first take of a process, 2,000
// pages and more for a later one, a tenth of a second or more on a loaded machine) are mapped then, not
// by the take's first frames on the encoder's threads. Counted in the pages the whole process maps
// during the second take of 8 frames at 720p (the first paid what a process pays once: its libraries
// and locale data); the frames wait in the pictures mapped ahead (the held video's bound leaves no room
// for more), and no writer is made for a next take meanwhile. The bound is measured in this process,
// so that it holds where a sanitizer's allocator maps many times more pages: a third of what x264 maps
// here for the first frames of a writer of that size (its opening and warm-up, its hand-off buffers
// mapped before); in a build without a sanitizer, also half of x264's usual 2,400 pages.
TEST_F(CameraVideoRecorderTakeStartTest, ATakesFirstFramesMapNoEncoderMemory)
{
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    CameraVideoRecorder::Seams seams;
    seams.heldVideoBytes = 4 * kWidth * kHeight * 3 / 2;
    SyntheticFrames frames(kWidth, kHeight);
    long pages = 0;
    {
        CameraVideoRecorder recorder(m_logs, seams);
        recorder.prepareForFrames(kWidth, kHeight);
        const auto take = [&](bool last) {
            const auto offer = [&](int index) {
                const QDeadlineTimer deadline(zunoTestTime(std::chrono::milliseconds(5000)));
                bool accepted = false;
                while (!(accepted = recorder.append(frames.frame(index, 10 + index * kFrame)))
                    && !deadline.hasExpired())
                    QThread::usleep(200);
                return accepted;
            };
            QTemporaryDir dir;
            recorder.startRecording(dir.path(), kStart);
            ASSERT_TRUE(offer(0));
            if (last)
                recorder.releasePreparedFrames();
            for (int i = 1; i < 8; ++i)
                ASSERT_TRUE(offer(i)) << "frame " << i;
            QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
            ASSERT_TRUE(zunoAwait(stopping, 20'000, "the recording to stop"));
            EXPECT_EQ(stopping.result().frameCount, 8);
        };
        take(false);
        ASSERT_TRUE(waitUntil([&] { return recorder.hasWriterReady(); }, 20'000, "the next take's writer"));
        const long before = minorFaults();
        take(true);
        pages = minorFaults() - before;
        EXPECT_EQ(recorder.writersMadeByFrames(), 0u);
    }
    // What x264 maps for its first frames in this process: a writer of that size, opened and warmed up.
    auto buffers = std::make_shared<CameraRecorderBuffers>();
    ASSERT_TRUE(buffers->prepare(std::size_t(kWidth) * kHeight * 4, CameraMP4Writer::kPoolSize));
    CameraMP4Writer::Settings settings { kWidth, kHeight,
        CameraVideoRecorder::recommendedBitrate(kWidth, kHeight) };
    settings.buffers = buffers;
    settings.warmUpFrames = 6;
    const long before = minorFaults();
    {
        CameraMP4Writer writer(settings);
        ASSERT_TRUE(writer.waitForEncoder());
    }
    const long encoderPages = minorFaults() - before;
    EXPECT_LT(pages * 3, encoderPages)
        << "pages mapped during the take: " << pages << "; by an encoder's first frames: " << encoderPages;
#if !ZUNO_SANITIZED_BUILD
    EXPECT_LT(pages, 1200) << "pages mapped during the take";
#endif
}

// The encoder made ahead encodes its warm-up frames at times of their own before the take's: x264 is
// never handed a time out of order, so neither the warm-up nor the take makes it warn (it would at
// every camera start), and the file's times are those of the take's frames.
TEST_F(CameraVideoRecorderTakeStartTest, TheEncodersWarmUpMakesItWarnOfNothing)
{
    static std::mutex mutex;
    static std::vector<std::string> warnings;
    av_log_set_callback([](void *object, int level, const char *format, va_list arguments) {
        if (level > AV_LOG_WARNING)
            return;
        char line[1024];
        int prefix = 1;
        av_log_format_line(object, level, format, arguments, line, sizeof(line), &prefix);
        std::lock_guard lock(mutex);
        warnings.emplace_back(line);
    });
    {
        CameraVideoRecorder recorder(m_logs);
        recorder.prepareForFrames(MarkedFrames::kWidth, MarkedFrames::kHeight);
        ASSERT_TRUE(waitUntil([&] { return recorder.hasWriterReady(); }, 20'000, "the writer made ahead"));
        MarkedFrames frames;
        QTemporaryDir dir;
        recorder.startRecording(dir.path(), kStart);
        ASSERT_EQ(offerFrames(recorder, frames, 0, 4), 4);
        QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
        ASSERT_TRUE(zunoAwait(stopping, 20'000, "the recording to stop"));
        EXPECT_EQ(stopping.result().frameCount, 4);
        expectFramesFromTheFirst(stopping.result().url, 4);
    }
    av_log_set_callback(av_log_default_callback);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// A take started as soon as the last one's stop completes (a retake at once), ten in a row, or while
// the next writer's encoder still opens (held here, as a loaded machine holds it at 1080p): each takes
// the writer made for it before the recorder was idle, so no take makes a second one beside it (which
// would share the machine with it and cost the take its first frames), and each file holds every frame
// offered, from the first, the first take after the start and the tenth alike.
TEST_F(CameraVideoRecorderTakeStartTest, ATakeStartedAsTheLastOneStopsTakesTheWriterMadeForIt)
{
    const struct {
        const char *name;
        int takes;
        bool openingHeld; // the encoder of the writer made after the first take opens while the test holds it
    } rows[] { { "ten takes in a row, each at the last one's stop", 10, false },
        { "a take while the next writer's encoder opens", 2, true } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        RecorderTestHold opening(zunoTestTime(std::chrono::milliseconds(60'000)));
        CameraVideoRecorder::Seams seams;
        seams.openingEncoder = [&opening] { opening.enter(); };
        CameraVideoRecorder recorder(m_logs, seams);
        recorder.prepareForFrames(MarkedFrames::kWidth, MarkedFrames::kHeight);
        MarkedFrames frames;
        constexpr int kFrames = 15;
        for (int take = 0; take < row.takes; ++take) {
            SCOPED_TRACE(take);
            QTemporaryDir dir;
            const QString url = recorder.startRecording(dir.path(), kStart);
            const int taken = offerFrames(recorder, frames, 0, kFrames);
            if (row.openingHeld && take == 1) {
                EXPECT_TRUE(opening.entered()) << "no writer was opening for the take";
                EXPECT_TRUE(opening.heldByTheTest()) << "the frames waited for the held opening";
                opening.release();
            }
            EXPECT_EQ(taken, kFrames);
            if (row.openingHeld && take == 0)
                opening.arm(); // the next writer's opening
            QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
            ASSERT_TRUE(zunoAwait(stopping, 20'000, "the take to stop"));
            EXPECT_EQ(stopping.result().frameCount, kFrames);
            expectFramesFromTheFirst(url, kFrames);
        }
        opening.release();
        EXPECT_EQ(recorder.writersMadeByFrames(), 0u)
            << "a take made a second writer beside the one made for it";
    }
}

// The take's first frame is a key frame that decodes by itself, at time 0, whatever the writer's
// encoder saw before it: after its warm-up of black frames (a dark room's take looks like them, and
// x264 sees no scene cut to start afresh at), or with the take's frames coming while the encoder
// still opens.
TEST_F(CameraVideoRecorderTakeStartTest, ATakesFirstFrameIsAKeyFrameThatDecodesAtTimeZero)
{
    // Frames as dark as the warm-up's: a dark room (a covered lens).
    std::vector<std::uint8_t> dark(std::size_t(MarkedFrames::kWidth) * MarkedFrames::kHeight * 4);
    for (std::size_t i = 0; i < dark.size(); ++i)
        dark[i] = (i % 4 == 3) ? 0xff : 0;
    MarkedFrames marked;
    const struct {
        const char *name;
        bool darkFrames;
        bool openingHeld;
    } rows[] { { "a dark take after the warm-up", true, false },
        { "a marked take after the warm-up", false, false },
        { "a dark take while the encoder opens", true, true } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        RecorderTestHold opening(zunoTestTime(std::chrono::milliseconds(60'000)));
        CameraVideoRecorder::Seams seams;
        seams.openingEncoder = [&opening] { opening.enter(); };
        CameraVideoRecorder recorder(m_logs, seams);
        std::thread preparing;
        if (row.openingHeld) {
            opening.arm();
            preparing = std::thread(
                [&] { recorder.prepareForFrames(MarkedFrames::kWidth, MarkedFrames::kHeight); });
            EXPECT_TRUE(waitUntil([&] { return opening.entered(); }, 20'000, "the encoder's opening"));
        } else {
            recorder.prepareForFrames(MarkedFrames::kWidth, MarkedFrames::kHeight);
            ASSERT_TRUE(recorder.hasWriterReady());
        }
        QTemporaryDir dir;
        const QString url = recorder.startRecording(dir.path(), kStart);
        constexpr int kFrames = 10;
        int taken = 0;
        for (int i = 0; i < kFrames; ++i) {
            const double time = 10 + i * kFrame;
            const CameraRecorderFrame frame = row.darkFrames ? CameraRecorderFrame { dark.data(),
                MarkedFrames::kWidth, MarkedFrames::kHeight, std::ptrdiff_t(MarkedFrames::kWidth) * 4, time }
                                                             : marked.frame(i, time);
            const QDeadlineTimer deadline(zunoTestTime(std::chrono::milliseconds(5000)));
            bool accepted = false;
            while (!(accepted = recorder.append(frame)) && !deadline.hasExpired())
                QThread::usleep(200);
            taken += accepted ? 1 : 0;
        }
        EXPECT_EQ(taken, kFrames);
        opening.release();
        if (preparing.joinable())
            preparing.join();
        QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
        ASSERT_TRUE(zunoAwait(stopping, 20'000, "the take to stop"));
        EXPECT_EQ(stopping.result().frameCount, kFrames);
        EXPECT_EQ(recorder.writersMadeByFrames(), 0u);
        const RecorderFirstPacket first = firstPacketOf(url);
        ASSERT_TRUE(first.found);
        EXPECT_TRUE(first.keyFrame) << "the file does not start with a key frame";
        EXPECT_EQ(first.seconds, 0.0);
        EXPECT_TRUE(first.decodesAlone) << "the first frame needs frames the file does not hold";
        int errors = -1;
        EXPECT_EQ(decodedPictureTimes(url, &errors).size(), std::size_t(kFrames));
        EXPECT_EQ(errors, 0);
    }
}

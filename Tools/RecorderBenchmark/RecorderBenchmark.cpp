// Feeds 1280x720 BGRA frames to CameraVideoRecorder the way the video queue does and reports:
//   throughput  - frames offered back to back (a refused frame is offered again): frames per second
//                 and CPU time per frame (whole process: video-queue copy, conversion, encoding, muxing);
//   real time   - frames offered at 30 fps for 300 frames: dropped frames, CPU per frame, cores used,
//                 the time one append holds the video queue, and the first frame's set-up time.
// Runs twice, unpinned and pinned to two CPUs (--cores N to change, 0 for the unpinned run alone), and
// prints both side by side. --keep FILE keeps the real-time recording for inspection (ffprobe).
//
// --record-start instead measures what a record start costs the owner's main thread: frames arrive
// from a video-queue thread at 30 fps while the main thread starts a recording and asks for its
// progress every 2 ms (the studio's clock asks every 0.25 s) until a second after the first frame was
// taken, then stops it; the longest any of those calls took. Run as is, and again with the file's
// creation held 3 s (--hold-create-ms) by a preloaded library, as a slow or network disk would hold it.
// With --hold-folder-ms MS the library holds each mkdir, access and stat of the recordings folder and
// of the names tried in it instead (a stalled network folder).
//
// --takes N instead makes N takes of 0.4 s beside --load K busy threads, each a new recording whose
// first frame opens its encoder, with 12 frames offered at 30 fps, and prints what each file keeps: its
// seconds, the first frame in it, the longest frame of its first half second, and the frames refused.
// The recorder's take buffers are mapped before the takes, as the camera's start maps them. With
// --stop-in-setup MS each take's first frame instead sets up its writer MS ms longer (held on the
// video-queue thread, as a loaded machine holds it), frames keep coming at 30 fps, and the stop comes
// from the main thread halfway through that set-up: how many takes kept a file, and their frames.
//
// --held instead records a hard picture (fresh noise in every frame) at 30 fps, 720p and 1080p, with
// the file's creation held until the recording has ended by itself, and prints the bound of the video
// held in memory beside what the file then holds: its video bytes, frames and seconds.
//
// --stops N instead measures the owner's waits at N stops made 0.2 to 1.5 s into recordings while
// 720p frames arrive at 30 fps and --load K busy threads (2 by default; each ends by itself after the
// run or 10 minutes) load the machine: the longest stop, progress question and start, with how many
// stops waited over 20 ms.
#include "CameraVideoRecorder.h"
#include "ZunoAppLogger.h"
#include "ZunoBenchmarkRuns.h"
#include "ZunoToolCommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 300;
constexpr int kRuns = 3;
constexpr int kCanvasWidth = 1600;
constexpr int kCanvasHeight = 960;
constexpr int kNoiseFields = 8;

double cpuSeconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double wallSeconds()
{
    return cpuSeconds(CLOCK_MONOTONIC);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(p * values.size()))];
}

// A textured scene larger than the frame, with a few fields of sensor-like noise: each frame is a
// window that pans across it (so rows are wider than the frame) over a changing noise field.
class Scene {
public:
    Scene()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-6, 6);
        m_fields.resize(kNoiseFields);
        for (int f = 0; f < kNoiseFields; ++f) {
            std::vector<std::uint8_t> &pixels = m_fields[f];
            pixels.resize(std::size_t(kCanvasWidth) * kCanvasHeight * 4);
            for (int y = 0; y < kCanvasHeight; ++y) {
                for (int x = 0; x < kCanvasWidth; ++x) {
                    std::uint8_t *p = &pixels[(std::size_t(y) * kCanvasWidth + x) * 4];
                    const int band = ((x / 80) + (y / 60)) % 5;
                    const int base[3] = { 60 + band * 30 + (x * 60) / kCanvasWidth,
                        90 + (y * 100) / kCanvasHeight, 140 - band * 15 + ((x ^ y) & 31) };
                    for (int c = 0; c < 3; ++c)
                        p[c] = std::uint8_t(std::clamp(base[c] + noise(random), 0, 255));
                    p[3] = 255;
                }
            }
        }
    }

    CameraRecorderFrame frame(int index, double time) const
    {
        const int dx = (index * 3) % (kCanvasWidth - kWidth);
        const int dy = (index * 2) % (kCanvasHeight - kHeight);
        const std::vector<std::uint8_t> &pixels = m_fields[index % kNoiseFields];
        return CameraRecorderFrame { &pixels[(std::size_t(dy) * kCanvasWidth + dx) * 4], kWidth, kHeight,
            std::ptrdiff_t(kCanvasWidth) * 4, time };
    }

private:
    std::vector<std::vector<std::uint8_t>> m_fields;
};

struct RunResult {
    double wall = 0;
    double cpu = 0;
    int written = 0;
    int dropped = 0;
    std::vector<double> appendSeconds;
    QString file;
};

RunResult record(CameraVideoRecorder &recorder, const Scene &scene, const QString &folder, bool realTime)
{
    RunResult result;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    recorder.startRecording(folder, now);
    const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wallStart = wallSeconds();
    const auto clockStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        const double time = i / 30.0;
        if (realTime)
            std::this_thread::sleep_until(clockStart + std::chrono::microseconds(std::int64_t(time * 1e6)));
        for (;;) {
            const double before = wallSeconds();
            const bool taken = recorder.append(scene.frame(i, 100.0 + time));
            result.appendSeconds.push_back(wallSeconds() - before);
            if (taken) {
                ++result.written;
                break;
            }
            if (realTime) {
                ++result.dropped; // the video queue moves on; the frame is lost
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    const CameraRecordingResult finished = recorder.stopRecording().result();
    result.wall = wallSeconds() - wallStart;
    result.cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    result.file = finished.url;
    return result;
}

// What one record start cost the owner's main thread: its longest call into the recorder, in seconds,
// of each kind (the start, the progress clock's questions, the stop).
struct StartWaits {
    double start = 0;
    double progress = 0;
    double stop = 0;
    double longest() const { return std::max({ start, progress, stop }); }
};

// The main thread's waits at each of `starts` record starts, frames arriving from a video-queue
// thread meanwhile.
std::vector<StartWaits> mainThreadWaitsAtStarts(const Scene &scene, const QString &folder, int starts)
{
    auto logger = std::make_shared<ZunoAppLogger>(QStringLiteral("ZunoRecorderBenchmark"), folder + "/logs");
    CameraVideoRecorder recorder(logger);
    std::atomic<bool> ending = false;
    std::atomic<int> taken = 0;
    std::thread videoQueue([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; !ending; ++i) {
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(std::int64_t(i) * 1'000'000 / 30));
            if (recorder.append(scene.frame(i, 100.0 + i / 30.0)))
                ++taken;
        }
    });
    std::vector<StartWaits> waits;
    for (int run = 0; run < starts; ++run) {
        StartWaits worst;
        const auto timed = [](double &into, const auto &call) {
            const double before = wallSeconds();
            call();
            into = std::max(into, wallSeconds() - before);
        };
        taken = 0;
        timed(worst.start,
            [&] { recorder.startRecording(folder, QDateTime::currentDateTimeUtc().addSecs(run)); });
        const double started = wallSeconds();
        double firstTaken = 0;
        // Bounded: a file whose creation never ends is not waited for past 30 s.
        while (wallSeconds() - started < 30 && (firstTaken == 0 || wallSeconds() - firstTaken < 1.0)) {
            timed(worst.progress, [&] { recorder.currentSnapshot(); });
            timed(worst.progress, [&] { recorder.isRecording(); });
            if (firstTaken == 0 && taken > 0)
                firstTaken = wallSeconds();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        QFuture<CameraRecordingResult> stopping;
        timed(worst.stop, [&] { stopping = recorder.stopRecording(); });
        // The studio takes the result in a continuation; waiting for it here is not the main thread's.
        try {
            QFile::remove(stopping.result().url);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "record start %d: %s\n", run + 1, error.what());
        }
        waits.push_back(worst);
    }
    ending = true;
    videoQueue.join();
    return waits;
}

// The calling thread's voluntary context switches so far: it went to sleep (a lock, I/O, a wait), as
// opposed to being preempted by the load.
long voluntarySwitches()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// The benchmark's logger, writing below `folder`.
std::shared_ptr<ZunoAppLogger> benchmarkLogger(const QTemporaryDir &folder)
{
    return std::make_shared<ZunoAppLogger>(QStringLiteral("ZunoRecorderBenchmark"), folder.filePath("logs"));
}

// `count` threads that keep a core busy each, until they go or after 10 minutes.
class BusyThreads {
public:
    explicit BusyThreads(int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, deadline] {
                volatile std::uint64_t spin = 0;
                while (!m_ending && std::chrono::steady_clock::now() < deadline)
                    for (int k = 0; k < 100'000; ++k)
                        spin = spin + k;
            });
    }
    ~BusyThreads()
    {
        m_ending = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_ending = false;
    std::vector<std::thread> m_threads;
};

// The owner's waits at `count` stops made 0.2 to 1.5 s into recordings under `load` busy threads.
int stopsUnderLoad(int count, int load)
{
    const Scene scene;
    QTemporaryDir folder;
    const auto logger = benchmarkLogger(folder);
    CameraVideoRecorder recorder(logger);
    std::atomic<bool> ending = false;
    const BusyThreads busy(load);
    std::thread videoQueue([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; !ending; ++i) {
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(std::int64_t(i) * 1'000'000 / 30));
            // As the capture service: frames go to the recorder only while it records.
            if (recorder.isRecording())
                recorder.append(scene.frame(i, 100.0 + i / 30.0));
        }
    });
    std::mt19937 random(11);
    std::uniform_real_distribution<double> into(0.2, 1.5);
    std::vector<double> stops, progress, starts;
    // The longest call of each kind in which the thread went to sleep (blocked), not only preempted.
    double blockedStop = 0, blockedProgress = 0, blockedStart = 0;
    const auto timed = [](double &blockedWorst, const auto &call) {
        const long switches = voluntarySwitches();
        const double before = wallSeconds();
        call();
        const double took = wallSeconds() - before;
        if (voluntarySwitches() != switches)
            blockedWorst = std::max(blockedWorst, took);
        return took;
    };
    int failed = 0;
    for (int run = 0; run < count; ++run) {
        starts.push_back(timed(blockedStart,
            [&] { recorder.startRecording(folder.path(), QDateTime::currentDateTimeUtc().addSecs(run)); }));
        const double started = wallSeconds();
        const double at = into(random);
        double worstProgress = 0;
        while (wallSeconds() - started < at) {
            worstProgress = std::max(worstProgress, timed(blockedProgress, [&] {
                recorder.currentSnapshot();
                recorder.isRecording();
            }));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        progress.push_back(worstProgress);
        QFuture<CameraRecordingResult> stopping;
        stops.push_back(timed(blockedStop, [&] { stopping = recorder.stopRecording(); }));
        try {
            QFile::remove(stopping.result().url);
        } catch (const std::exception &) {
            ++failed; // a stop before a frame reached the file: nothing to remove
        }
    }
    ending = true;
    videoQueue.join();
    const auto over = std::count_if(stops.begin(), stops.end(), [](double s) { return s > 0.020; });
    std::printf(
        "stops under load (%d busy threads, %d stops 0.2-1.5 s in, %d without a frame in the file):\n", load,
        count, failed);
    std::printf("  stop      median %8.3f ms, p95 %8.3f ms, worst %8.3f ms, over 20 ms: %lld\n",
        median(stops) * 1000, percentile(stops, 0.95) * 1000,
        *std::max_element(stops.begin(), stops.end()) * 1000, static_cast<long long>(over));
    std::printf("  progress  median %8.3f ms, p95 %8.3f ms, worst %8.3f ms (worst of each recording)\n",
        median(progress) * 1000, percentile(progress, 0.95) * 1000,
        *std::max_element(progress.begin(), progress.end()) * 1000);
    std::printf("  start     median %8.3f ms, p95 %8.3f ms, worst %8.3f ms\n", median(starts) * 1000,
        percentile(starts, 0.95) * 1000, *std::max_element(starts.begin(), starts.end()) * 1000);
    std::printf("  longest call in which the thread blocked (slept, not only preempted): stop %.3f ms, "
                "progress %.3f ms, start %.3f ms\n",
        blockedStop * 1000, blockedProgress * 1000, blockedStart * 1000);
    return 0;
}

// Noise in every channel, a new field for every frame of a cycle longer than the encoder looks back:
// the hardest picture to encode.
class NoiseFrames {
public:
    NoiseFrames(int width, int height)
        : m_width(width)
        , m_height(height)
    {
        std::mt19937 random(13);
        m_fields.resize(kNoiseFields);
        for (std::vector<std::uint8_t> &field : m_fields) {
            field.resize(std::size_t(width) * height * 4);
            for (std::size_t i = 0; i < field.size(); i += 4) {
                const std::uint32_t value = random();
                std::memcpy(&field[i], &value, 3);
                field[i + 3] = 255;
            }
        }
    }
    CameraRecorderFrame frame(int index, double time) const
    {
        return CameraRecorderFrame { m_fields[std::size_t(index) % m_fields.size()].data(), m_width, m_height,
            std::ptrdiff_t(m_width) * 4, time };
    }

private:
    int m_width;
    int m_height;
    std::vector<std::vector<std::uint8_t>> m_fields;
};

// The video packets of an MP4 file: their bytes, and each one's time and duration in seconds, in
// file order; none when it cannot be read.
struct FileVideo {
    std::int64_t bytes = 0;
    std::vector<std::pair<double, double>> packets;
};

std::optional<FileVideo> readVideo(const QString &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    FileVideo video;
    AVPacket *packet = av_packet_alloc();
    while (packet && av_read_frame(format, packet) >= 0) {
        const double timeBase = av_q2d(format->streams[packet->stream_index]->time_base);
        video.bytes += packet->size;
        video.packets.emplace_back(packet->pts * timeBase, packet->duration * timeBase);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return video;
}

// The video held while the file's creation waits, at `width` x `height`: the recording runs at 30 fps
// until it ends by itself (at most 60 s), then the creation goes on. Returns the exit code.
int heldVideo(int width, int height)
{
    const NoiseFrames noise(width, height);
    QTemporaryDir folder;
    const auto logger = benchmarkLogger(folder);
    std::atomic<bool> ended = false;
    CameraVideoRecorder::Seams seams;
    seams.createFile = [&ended](const QByteArray &fileName, int *error) {
        while (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return CameraRecordingFile::create(fileName, error);
    };
    CameraVideoRecorder recorder(logger, seams);
    recorder.startRecording(folder.path(), QDateTime::currentDateTimeUtc());
    const auto start = std::chrono::steady_clock::now();
    int offered = 0;
    for (; offered < 60 * 30 && recorder.isRecording(); ++offered) {
        std::this_thread::sleep_until(
            start + std::chrono::microseconds(std::int64_t(offered) * 1'000'000 / 30));
        recorder.append(noise.frame(offered, 100.0 + offered / 30.0));
    }
    ended = true;
    const std::int64_t bound = std::int64_t(CameraVideoRecorder::recommendedBitrate(width, height)) / 8 * 20;
    try {
        const CameraRecordingResult result = recorder.stopRecording().result();
        QFile file(result.url);
        std::printf("%dx%d: bound %.2f MB; the file: %.2f MB (%.2f MB of video), %lld frames, %.2f s; "
                    "%d frames offered, ended %s\n",
            width, height, bound / 1e6, file.size() / 1e6,
            readVideo(result.url).value_or(FileVideo {}).bytes / 1e6,
            static_cast<long long>(result.frameCount), result.durationSeconds, offered,
            result.ending == CameraRecordingResult::Ending::fileNotReady ? "for want of its file"
                                                                         : "otherwise");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%dx%d: %s\n", width, height, error.what());
        return 1;
    }
    return 0;
}

// `count` takes of 0.4 s beside `load` busy threads: each a new recording whose first frame opens its
// encoder, 12 frames from a video-queue thread at 30 fps; what each file keeps. Returns the exit code.
int takesUnderLoad(int count, int load)
{
    const Scene scene;
    QTemporaryDir folder;
    const auto logger = benchmarkLogger(folder);
    CameraVideoRecorder recorder(logger);
    recorder.prepareForFrames(kWidth, kHeight);
    const BusyThreads busy(load);
    constexpr int kTakeFrames = 12;
    double leastKept = 1e9;
    double longestFrame = 0;
    int refusedInAll = 0;
    std::printf(
        "0.4 s takes beside %d busy threads (frames at 30 fps; a new encoder for each take):\n", load);
    for (int run = 0; run < count; ++run) {
        recorder.startRecording(folder.path(), QDateTime::currentDateTimeUtc().addSecs(run));
        const auto start = std::chrono::steady_clock::now();
        int firstTaken = -1;
        int refused = 0;
        int late = 0;
        for (int i = 0; i < kTakeFrames; ++i) {
            const auto tick = start + std::chrono::microseconds(std::int64_t(i) * 1'000'000 / 30);
            std::this_thread::sleep_until(tick);
            // As the camera's road: a frame a whole interval late is skipped, not sent in a burst.
            if (std::chrono::steady_clock::now() - tick > std::chrono::microseconds(1'000'000 / 30)) {
                ++late;
                continue;
            }
            if (recorder.append(scene.frame(i, 100.0 + run * 10 + i / 30.0)))
                firstTaken = firstTaken < 0 ? i : firstTaken;
            else
                ++refused;
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(400));
        try {
            const CameraRecordingResult result = recorder.stopRecording().result();
            const FileVideo video = readVideo(result.url).value_or(FileVideo {});
            double longest = 0;
            for (const auto &[time, duration] : video.packets)
                if (time - video.packets.front().first < 0.5)
                    longest = std::max(longest, duration);
            std::printf(
                "  take %2d: kept %.3f s, first frame %d, longest frame in the first 0.5 s %.0f ms; of %d "
                "frames %d refused, %d skipped late\n",
                run + 1, result.durationSeconds, firstTaken, longest * 1000, kTakeFrames, refused, late);
            leastKept = std::min(leastKept, result.durationSeconds);
            longestFrame = std::max(longestFrame, longest);
            refusedInAll += refused;
            QFile::remove(result.url);
        } catch (const std::exception &error) {
            std::printf("  take %2d: %s\n", run + 1, error.what());
            leastKept = 0;
        }
    }
    std::printf("least kept %.3f s, longest frame %.0f ms, %d frames refused in all\n", leastKept,
        longestFrame * 1000, refusedInAll);
    return 0;
}

// `count` takes stopped while their first frame sets up the writer, held `setupMs` more, beside `load`
// busy threads: frames come at 30 fps from a video-queue thread, the stop from this thread halfway
// through the set-up. How many kept a file, and its frames. Returns the exit code.
int takesStoppedInSetUp(int count, int load, int setupMs)
{
    const Scene scene;
    QTemporaryDir folder;
    const auto logger = benchmarkLogger(folder);
    CameraVideoRecorder::Seams seams;
    std::atomic<bool> settingUp = false;
    seams.settingUpWriter = [&settingUp, setupMs] {
        settingUp = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(setupMs));
    };
    CameraVideoRecorder recorder(logger, seams);
    recorder.prepareForFrames(kWidth, kHeight);
    const BusyThreads busy(load);
    int kept = 0;
    std::printf("takes stopped %d ms into a writer set-up held %d ms, beside %d busy threads:\n", setupMs / 2,
        setupMs, load);
    for (int run = 0; run < count; ++run) {
        settingUp = false;
        recorder.startRecording(folder.path(), QDateTime::currentDateTimeUtc().addSecs(run));
        std::atomic<int> before = 0; // frames handed over before the stop was asked
        std::atomic<bool> stopped = false;
        std::thread videoQueue([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 30; ++i) {
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds(std::int64_t(i) * 1'000'000 / 30));
                if (!stopped)
                    ++before;
                recorder.append(scene.frame(i, 100.0 + run * 10 + i / 30.0));
            }
        });
        while (!settingUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(setupMs / 2));
        stopped = true;
        QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
        videoQueue.join();
        try {
            const CameraRecordingResult result = stopping.result();
            std::printf("  take %2d: kept %lld frames (%.3f s) of %d handed over before the stop\n", run + 1,
                static_cast<long long>(result.frameCount), result.durationSeconds, before.load());
            kept += result.frameCount >= before ? 1 : 0;
            QFile::remove(result.url);
        } catch (const std::exception &error) {
            std::printf("  take %2d: no file, of %d frames handed over before the stop: %s\n", run + 1,
                before.load(), error.what());
        }
    }
    std::printf("%d of %d takes kept every frame handed over before their stop\n", kept, count);
    return 0;
}

// Prints the record-start figures: as is, and with the file's creation held `holdMs` in a child run
// of this tool with the holding library preloaded. Returns the exit code.
int recordStart(int starts, int holdMs, int holdFolderMs)
{
    const Scene scene;
    if (qEnvironmentVariableIsSet("ZUNO_HOLD_RECORDING_CREATE_MS")
        || qEnvironmentVariableIsSet("ZUNO_HOLD_FOLDER")) {
        QTemporaryDir folder;
        for (const StartWaits &waits : mainThreadWaitsAtStarts(scene, folder.path(), starts))
            std::printf(
                "waits %.3f %.3f %.3f\n", waits.start * 1000, waits.progress * 1000, waits.stop * 1000);
        return 0;
    }
    QTemporaryDir folder;
    const std::vector<StartWaits> normal = mainThreadWaitsAtStarts(scene, folder.path(), starts);

    QProcess held;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/ZunoHoldRecordingCreate.so");
    if (holdFolderMs > 0) {
        // Every access, mkdir and stat of the recordings folder (the child's temporary folder) and of
        // the names tried in it.
        environment.insert("ZUNO_HOLD_FOLDER", QDir::tempPath());
        environment.insert("ZUNO_HOLD_FOLDER_MS", QString::number(holdFolderMs));
    } else {
        environment.insert("ZUNO_HOLD_RECORDING_CREATE_MS", QString::number(holdMs));
    }
    held.setProcessEnvironment(environment);
    held.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    held.start(
        QCoreApplication::applicationFilePath(), { "--record-start", "--starts", QString::number(starts) });
    if (!held.waitForFinished(starts * (std::max(holdMs, 4 * holdFolderMs) + 31'000))
        || held.exitCode() != 0) {
        std::fprintf(stderr, "the run with the creation held failed\n");
        return 1;
    }
    std::vector<StartWaits> heldWaits;
    for (const QByteArray &line : held.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 4 && fields[0] == "waits")
            heldWaits.push_back(StartWaits {
                fields[1].toDouble() / 1000, fields[2].toDouble() / 1000, fields[3].toDouble() / 1000 });
    }
    if (int(heldWaits.size()) != starts) {
        std::fprintf(stderr, "the run with the creation held gave %zu figures\n", heldWaits.size());
        return 1;
    }
    const auto show = [](const QString &name, const std::vector<StartWaits> &waits) {
        const auto figure = [&waits](double StartWaits::*kind) {
            std::vector<double> values;
            for (const StartWaits &w : waits)
                values.push_back(w.*kind * 1000);
            return QStringLiteral("%1/%2")
                .arg(median(values), 0, 'f', 2)
                .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 2);
        };
        std::vector<double> longest;
        for (const StartWaits &w : waits)
            longest.push_back(w.longest() * 1000);
        std::printf("%-24s longest wait median %8.2f ms, worst %8.2f ms (start %s, progress %s, stop %s)\n",
            qPrintable(name), median(longest), *std::max_element(longest.begin(), longest.end()),
            qPrintable(figure(&StartWaits::start)), qPrintable(figure(&StartWaits::progress)),
            qPrintable(figure(&StartWaits::stop)));
    };
    std::printf(
        "record start: the main thread's waits in the recorder, in ms, median/worst of %d starts\n", starts);
    show(QStringLiteral("as is"), normal);
    show(holdFolderMs > 0 ? QStringLiteral("folder held %1 ms").arg(holdFolderMs)
                          : QStringLiteral("creation held %1 ms").arg(holdMs),
        heldWaits);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *usage
        = "usage: ZunoRecorderBenchmark [--cores N] [--keep FILE]\n"
          "       ZunoRecorderBenchmark --record-start [--starts N] [--hold-create-ms MS | --hold-folder-ms "
          "MS]\n"
          "       ZunoRecorderBenchmark --stops N [--load K]\n"
          "       ZunoRecorderBenchmark --takes N [--load K] [--stop-in-setup MS]\n"
          "       ZunoRecorderBenchmark --held\n"
          "  H.264 recording of 1280x720 frames: throughput and real time at 30 fps, run\n"
          "  unpinned and pinned to N CPUs (2; 0: the unpinned run alone).\n"
          "  --record-start: the main thread's longest wait in the recorder at N record starts (5),\n"
          "  as is and with the file's creation held MS ms (3000), as a slow disk holds it, or with each\n"
          "  mkdir, access and stat of the recordings folder held MS ms, as a stalled network folder does\n"
          "  --stops: the owner's waits at N stops 0.2-1.5 s into recordings, frames at 30 fps, K busy\n"
          "  threads (2) beside\n"
          "  --takes: N takes of 0.4 s at 30 fps, each opening its encoder at its first frame, beside K\n"
          "  busy threads (2): what each file keeps (seconds, first frame, longest frame early on);\n"
          "  --stop-in-setup: each take's writer set-up held MS ms more and the take stopped halfway\n"
          "  through it: the takes that kept every frame handed over before their stop\n"
          "  --held: the video held in memory while the file's creation waits, against its bound, for a\n"
          "  hard picture at 720p and 1080p\n";
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage,
            { "--cores=", "--keep=", "--record-start", "--starts=", "--hold-create-ms=", "--hold-folder-ms=",
                "--stops=", "--load=", "--held", "--takes=", "--stop-in-setup=" }))
        return *exitCode;
    int cores = 2;
    QString keep;
    bool recordStarts = false;
    int starts = 5;
    int holdMs = 3000;
    int holdFolderMs = 0;
    int stops = 0;
    int load = 2;
    bool held = false;
    int takes = 0;
    int stopInSetUpMs = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--cores" && i + 1 < args.size())
            cores = args[++i].toInt();
        else if (args[i] == "--keep" && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == "--record-start")
            recordStarts = true;
        else if (args[i] == "--starts" && i + 1 < args.size())
            starts = std::clamp(args[++i].toInt(), 1, 100);
        else if (args[i] == "--hold-create-ms" && i + 1 < args.size())
            holdMs = std::clamp(args[++i].toInt(), 1, 60'000);
        else if (args[i] == "--hold-folder-ms" && i + 1 < args.size())
            holdFolderMs = std::clamp(args[++i].toInt(), 1, 60'000);
        else if (args[i] == "--stops" && i + 1 < args.size())
            stops = std::clamp(args[++i].toInt(), 1, 1000);
        else if (args[i] == "--load" && i + 1 < args.size())
            load = std::clamp(args[++i].toInt(), 0, 64);
        else if (args[i] == "--held")
            held = true;
        else if (args[i] == "--takes" && i + 1 < args.size())
            takes = std::clamp(args[++i].toInt(), 1, 1000);
        else if (args[i] == "--stop-in-setup" && i + 1 < args.size())
            stopInSetUpMs = std::clamp(args[++i].toInt(), 2, 10'000);
    }
    if (takes > 0 && stopInSetUpMs > 0)
        return takesStoppedInSetUp(takes, load, stopInSetUpMs);
    if (takes > 0)
        return takesUnderLoad(takes, load);
    if (held)
        return heldVideo(1280, 720) | heldVideo(1920, 1080);
    if (stops > 0)
        return stopsUnderLoad(stops, load);
    if (recordStarts)
        return recordStart(starts, holdMs, holdFolderMs);
    if (cores > 0 && !ZunoBenchmarkRuns::isRun())
        return ZunoBenchmarkRuns::bothWays(args.mid(1), cores);

    QTemporaryDir folder;
    const auto logger = benchmarkLogger(folder);
    CameraVideoRecorder recorder(logger);
    const Scene scene;

    std::printf("recorder benchmark: %d frames of %dx%d BGRA, %d Mbit/s H.264 High\n", kFrames, kWidth,
        kHeight, CameraVideoRecorder::recommendedBitrate(kWidth, kHeight) / 1'000'000);

    std::vector<double> fps, cpuPerFrame;
    for (int run = 0; run < kRuns; ++run) {
        const RunResult r = record(recorder, scene, folder.path(), false);
        fps.push_back(r.written / r.wall);
        cpuPerFrame.push_back(r.cpu / r.written * 1000);
        QFile::remove(r.file);
        std::printf("  throughput run %d: %.1f frames/s, %.2f ms CPU/frame\n", run + 1, fps.back(),
            cpuPerFrame.back());
    }
    std::printf("throughput (median of %d): %.1f frames/s, %.2f ms CPU per frame\n", kRuns, median(fps),
        median(cpuPerFrame));

    const RunResult live = record(recorder, scene, folder.path(), true);
    std::printf("real time at 30 fps: %d written, %d dropped, %.2f ms CPU per frame, %.2f cores used\n",
        live.written, live.dropped, live.cpu / live.written * 1000, live.cpu / live.wall);
    std::printf("append on the video queue: median %.3f ms, 95th percentile %.3f ms\n",
        median(live.appendSeconds) * 1000, percentile(live.appendSeconds, 0.95) * 1000);
    std::printf("first frame (opens the file and the encoder): %.1f ms\n", live.appendSeconds.front() * 1000);
    ZunoBenchmarkRuns::figure("throughput, CPU per frame", median(cpuPerFrame),
        *std::max_element(cpuPerFrame.begin(), cpuPerFrame.end()));
    ZunoBenchmarkRuns::figure(
        "throughput, wall per frame", 1000 / median(fps), 1000 / *std::min_element(fps.begin(), fps.end()));
    ZunoBenchmarkRuns::figure("append on the video queue", median(live.appendSeconds) * 1000,
        percentile(live.appendSeconds, 0.95) * 1000);
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        if (QFile::rename(live.file, keep) || QFile::copy(live.file, keep))
            std::printf("kept %s\n", qPrintable(keep));
    }
    return 0;
}

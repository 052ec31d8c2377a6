// Times what the user waits for around the camera and the recorder:
//
//   CameraStartBench start  [--source pattern|FILE] [--runs 5]
//       per run a new capture service with the studio's recorder attached: Start Camera to the first
//       picture, then (after a second of preview and a stop) the second start to its first picture.
//   CameraStartBench takes  [--source ...] [--pairs 20] [--seconds 0.4] [--folder DIR]
//       pairs of takes, the second started as soon as the first one's stop completes: per take its
//       frames, the length its file keeps, and the longest gap between frames in its first 0.5 s.
//   CameraStartBench memory [--source ...] [--cycles 10] [--preview 3]
//       the resident memory idle, previewing and stopped, through start/stop cycles.
//
// Uses only the capture service's and the recorder's public calls (as the studio does), so the same
// source built against another build's libraries measures that build (scripts/bench-camera.sh).
#include "CameraCaptureService.h"
#include "CameraPushSource.h"
#include "CameraSystemDevices.h"
#include "CameraVideoRecorder.h"
#include "ZunoAppLogger.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds on the steady clock from `start` to now, with the fraction kept.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads VmRSS from /proc/self/status, a figure in kB, and divides by 1024; for example "VmRSS:
// 204800 kB" is cut to "204800" and gives 200.0 MB. The result is -1 when the file cannot be
// opened or has no such line.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &entry : status.readAll().split('\n')) {
        if (entry.startsWith("VmRSS:"))
            return entry.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// A camera of any size: a moving gradient pushed at 30 frames per second while it runs, stamped on
// the capture clock as a device's frames are. (The system's own cameras and the pattern are 720p.)
class SizedCamera : public CameraDeviceDirectory {
public:
    // The source and m_ending are declared before m_feeder, so both exist when the feeding thread
    // starts in the initialiser list; the thread pushes nothing until the source runs.
    explicit SizedCamera(QSize size)
        : m_source(std::make_shared<CameraPushSource>(
            CameraDeviceDescriptor { QStringLiteral("sized"), QStringLiteral("Sized pattern") }))
        , m_feeder([this, size] { feed(size); })
    {
        m_source->setFrameSize(size);
    }
    // feed checks m_ending on every pass, so join returns after at most one frame period or one 1
    // ms poll.
    ~SizedCamera() override
    {
        m_ending = true;
        m_feeder.join();
    }
    // One device, and makeSource returns the same shared source for any descriptor, so every start
    // uses the source the feeder pushes into.
    QList<CameraDeviceDescriptor> devices() override { return { m_source->descriptor() }; }
    CameraAuthorizationStatus authorizationStatus(const std::optional<QString> &) override
    {
        return CameraAuthorizationStatus::authorized;
    }
    std::shared_ptr<CameraFrameSource> makeSource(const CameraDeviceDescriptor &) override
    {
        return m_source;
    }

private:
    // While the source is stopped it polls every millisecond and resets `next`, so a restart does
    // not push a burst of frames to catch up with the time it was stopped.
    void feed(QSize size)
    {
        std::int64_t index = 0;
        auto next = Clock::now();
        while (!m_ending) {
            if (!m_source->isRunning()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                next = Clock::now();
                continue;
            }
            // Red is (x + 8·index) & 0xff and green y & 0xff on an opaque pixel, so the gradient
            // shifts 8 columns per frame; for example x = 10 in frame 3 gives red 34.
            CameraPixelBuffer image(size.width(), size.height());
            for (int y = 0; y < size.height(); ++y) {
                auto *row = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
                for (int x = 0; x < size.width(); ++x)
                    row[x] = 0xff000000u | std::uint32_t((x + index * 8) & 0xff) << 16
                        | std::uint32_t(y & 0xff) << 8;
            }
            m_source->push(CameraFrameSample { std::move(image), CameraFrameSample::captureClock() });
            ++index;
            // Frames are paced on absolute deadlines 33,333 µs apart, about 30 per second, so
            // drawing time does not slow the rate; a late frame's deadline is already past and the
            // next frame follows at once.
            next += std::chrono::microseconds(33'333);
            std::this_thread::sleep_until(next);
        }
    }

    std::shared_ptr<CameraPushSource> m_source;
    std::atomic<bool> m_ending { false };
    std::thread m_feeder;
};

// Without a size the default devices are kept, which main points at the pattern or a file through
// the virtual camera variable.
CameraCaptureService::Dependencies dependenciesFor(std::optional<QSize> size)
{
    CameraCaptureService::Dependencies dependencies = CameraCaptureService::defaultDependencies();
    if (size)
        dependencies.devices = std::make_shared<SizedCamera>(*size);
    return dependencies;
}

// A capture service with the studio's recorder, counting the pictures it hands out.
class Camera {
public:
    // The recorder field is declared before the service, so it exists when it is attached;
    // withoutRecorder must be set before any Camera is built, as main does.
    Camera(const std::shared_ptr<ZunoAppLogger> &logger, std::optional<QSize> size)
        : recorder(std::make_shared<CameraVideoRecorder>(logger))
        , service(logger, dependenciesFor(size))
    {
        if (!withoutRecorder)
            service.attachVideoRecorder(recorder);
        // Each picture bumps the count under the lock and wakes every waiter in startAndTime.
        service.onFrame = [this](const QImage &) {
            std::lock_guard lock(m_lock);
            ++m_frames;
            m_arrived.notify_all();
        };
    }
    // Starts the camera; the time to its first picture in ms, none when none came within 20 s.
    std::optional<double> startAndTime()
    {
        // Only pictures after this start count, and the clock starts before service.start, so its
        // own time is part of the result. The predicate form of wait_for covers a picture that
        // arrived before the wait began and spurious wake-ups; none comes back when start fails or
        // 20 s pass.
        const std::int64_t before = frames();
        const auto start = Clock::now();
        if (!service.start(std::nullopt))
            return std::nullopt;
        std::unique_lock lock(m_lock);
        if (!m_arrived.wait_for(lock, std::chrono::seconds(20), [&] { return m_frames > before; }))
            return std::nullopt;
        return millisecondsSince(start);
    }
    std::int64_t frames()
    {
        std::lock_guard lock(m_lock);
        return m_frames;
    }

    // start: the camera alone, no recorder attached (what the first picture costs without one).
    static inline bool withoutRecorder = false;
    std::shared_ptr<CameraVideoRecorder> recorder;
    CameraCaptureService service;

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::int64_t m_frames = 0;
};

// The defaults describe a file that could not be opened.
struct TakeFile {
    bool opened = false;
    int frames = 0;
    double kept = 0; // seconds from the first frame to the end of the last
    double earlyGap = 0; // ms, the longest between two frames starting in the first 0.5 s
};

// All packets are read, each pts scaled by the first stream's time base, and sorted, because
// packets come in decode order rather than by pts. `kept` runs from the earliest pts to the latest
// pts + duration; for example a last packet at 0.4 s lasting 0.033 s after a first at 0 gives
// 0.433 s.
TakeFile readTake(const QString &path)
{
    TakeFile take;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return take;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0) {
        take.opened = true;
        const double base = av_q2d(format->streams[0]->time_base);
        std::vector<double> times;
        double end = 0;
        AVPacket *packet = av_packet_alloc();
        while (packet && av_read_frame(format, packet) >= 0) {
            times.push_back(double(packet->pts) * base);
            end = std::max(end, double(packet->pts + packet->duration) * base);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        std::sort(times.begin(), times.end());
        take.frames = int(times.size());
        take.kept = times.empty() ? 0 : end - times.front();
        // Only gaps that start within 0.5 s of the first frame count: times 0, 0.1, 0.45 and 0.7 s
        // give gaps of 100, 350 and 250 ms, the last because it starts at 0.45 s, so earlyGap is
        // 350.
        for (std::size_t i = 1; i < times.size() && times[i - 1] - times.front() < 0.5; ++i)
            take.earlyGap = std::max(take.earlyGap, (times[i] - times[i - 1]) * 1000);
    }
    // Also reached when stream info fails, so a file that opened is closed on every path; a failed
    // open returns before this with nothing to close.
    avformat_close_input(&format);
    return take;
}

// Records `seconds` and stops; the file, or an empty string with the reason printed.
QString record(CameraVideoRecorder &recorder, const QString &folder, double seconds)
{
    // The take runs for `seconds` of sleep on the calling thread, and the stop is waited for here,
    // so a caller can start the next take as soon as this returns. A failed take surfaces as an
    // exception from result(), and both failures print their reason and give an empty path.
    try {
        recorder.startRecording(folder, QDateTime::currentDateTime());
    } catch (const std::exception &error) {
        std::printf("  the take did not start: %s\n", error.what());
        return {};
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
    stopping.waitForFinished();
    try {
        return stopping.result().url;
    } catch (const std::exception &error) {
        std::printf("  the take failed: %s\n", error.what());
        return {};
    }
}

// Each run builds a new Camera, so the first start includes setting up a fresh service; then 1.5 s
// of preview, a stop, 0.5 s, the second start, 0.5 s and a stop. A start with no picture prints
// "(no picture)", and the mode returns 0 whatever the runs gave.
int runStarts(const std::shared_ptr<ZunoAppLogger> &logger, std::optional<QSize> size, int runs)
{
    for (int run = 1; run <= runs; ++run) {
        Camera camera(logger, size);
        const std::optional<double> first = camera.startAndTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        camera.service.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::optional<double> second = camera.startAndTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        camera.service.stop();
        std::printf("run %d: first start %s ms, second start %s ms\n", run,
            first ? qPrintable(QString::number(*first, 'f', 1)) : "(no picture)",
            second ? qPrintable(QString::number(*second, 'f', 1)) : "(no picture)");
        std::fflush(stdout);
    }
    return 0;
}

// One camera keeps previewing through every take; without a first picture the mode ends with 1
// before recording anything.
int runTakes(const std::shared_ptr<ZunoAppLogger> &logger, std::optional<QSize> size, int pairs,
    double seconds, const QString &folder)
{
    Camera camera(logger, size);
    if (!camera.startAndTime()) {
        std::fprintf(stderr, "CameraStartBench: no picture from the camera\n");
        return 1;
    }
    // The preview runs a while before the first click, as a user's does.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    int failed = 0;
    for (int pair = 1; pair <= pairs; ++pair) {
        const QString first = record(*camera.recorder, folder, seconds);
        // The second take starts as soon as the first's stop has completed, since record waits for
        // it.
        const QString second = record(*camera.recorder, folder, seconds); // pressed as the stop completes
        for (const auto &[which, path] : { std::pair { "first", first }, std::pair { "second", second } }) {
            // An empty path counts as a failed take and prints zeros, as does a file that cannot
            // be opened; any failed take makes the mode return 1.
            const TakeFile take = path.isEmpty() ? TakeFile {} : readTake(path);
            failed += take.opened ? 0 : 1;
            std::printf("pair %d %s: frames %d, kept %.3f s, early gap %.0f ms\n", pair, which, take.frames,
                take.kept, take.earlyGap);
        }
        std::fflush(stdout);
        // One second between pairs, so each pair starts from a preview that has run a while.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    camera.service.stop();
    return failed > 0 ? 1 : 0;
}

int runMemory(
    const std::shared_ptr<ZunoAppLogger> &logger, std::optional<QSize> size, int cycles, double preview)
{
    // The idle figure is taken after the Camera is built but before its first start.
    Camera camera(logger, size);
    std::printf("idle: %.1f MB\n", residentMegabytes());
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (!camera.startAndTime()) {
            std::fprintf(stderr, "CameraStartBench: no picture from the camera\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(preview));
        const double previewing = residentMegabytes();
        camera.service.stop();
        // The stopped figure is taken 2 s after the stop.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::printf(
            "cycle %d: previewing %.1f MB, stopped %.1f MB\n", cycle, previewing, residentMegabytes());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the camera's start to its first picture (start), back-to-back takes started as the last "
        "one's stop completes (takes), and the resident memory through start/stop cycles (memory)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("start, takes or memory"));
    const QCommandLineOption source(QStringLiteral("source"),
        QStringLiteral(
            "pattern (the studio's test camera, 1280x720), a video file, or WxH (a pattern of that "
            "size pushed at 30 fps; default: pattern)."),
        QStringLiteral("source"), QStringLiteral("pattern"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("start: runs (default 5)."),
        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption pairs(QStringLiteral("pairs"), QStringLiteral("takes: pairs (default 20)."),
        QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
        QStringLiteral("takes: length of each take (default 0.4)."), QStringLiteral("s"),
        QStringLiteral("0.4"));
    const QCommandLineOption folder(QStringLiteral("folder"),
        QStringLiteral("takes: where the files go (default: a temporary folder)."), QStringLiteral("dir"));
    const QCommandLineOption cycles(QStringLiteral("cycles"),
        QStringLiteral("memory: start/stop cycles (default 10)."), QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption preview(QStringLiteral("preview"),
        QStringLiteral("memory: seconds of preview per cycle (default 3)."), QStringLiteral("s"),
        QStringLiteral("3"));
    const QCommandLineOption alone(QStringLiteral("no-recorder"),
        QStringLiteral("start: the camera without the studio's recorder attached."));
    parser.addOptions({ source, runs, pairs, seconds, folder, cycles, preview, alone });
    parser.process(app);
    const QStringList modes = parser.positionalArguments();
    if (modes.size() != 1
        || !QStringList { QStringLiteral("start"), QStringLiteral("takes"), QStringLiteral("memory") }
                .contains(modes.first())) {
        std::fprintf(stderr, "CameraStartBench: give one mode: start, takes or memory (see --help)\n");
        return 2;
    }
    const QString camera = parser.value(source);
    std::optional<QSize> size;
    // Any value with exactly one 'x' is read as WxH before the file check: "640x480" gives that
    // size, while "641x480" or a side below 2 is refused with exit code 2.
    if (const QStringList sides = camera.split(QLatin1Char('x')); sides.size() == 2) {
        size = QSize(sides[0].toInt(), sides[1].toInt());
        if (size->width() < 2 || size->height() < 2 || size->width() % 2 || size->height() % 2) {
            std::fprintf(
                stderr, "CameraStartBench: a size is two even numbers, WxH: %s\n", qPrintable(camera));
            return 2;
        }
    } else if (camera != QLatin1String("pattern") && !QFileInfo::exists(camera)) {
        std::fprintf(stderr, "CameraStartBench: no such video file: %s\n", qPrintable(camera));
        return 2;
    } else {
        // Only the pattern and a file reach the default devices, through this variable; a WxH
        // source uses SizedCamera and leaves it unset.
        qputenv(CameraSystemDevices::kVirtualCameraVariable, camera.toUtf8());
    }

    // The scratch folder holds the logs and, without --folder, the takes; it lives until main
    // returns.
    QTemporaryDir scratch;
    auto logger = std::make_shared<ZunoAppLogger>(
        QStringLiteral("ZunoCam"), scratch.filePath(QStringLiteral("logs")));
    const QString mode = modes.first();
    // --no-recorder counts only in start mode, and it is set before any Camera is built.
    Camera::withoutRecorder = parser.isSet(alone) && mode == QLatin1String("start");
    // Counts below 1 become 1, so --runs 0 or a value that is not a number gives one run.
    if (mode == QLatin1String("start"))
        return runStarts(logger, size, std::max(1, parser.value(runs).toInt()));
    if (mode == QLatin1String("takes")) {
        const QString into
            = parser.isSet(folder) ? parser.value(folder) : scratch.filePath(QStringLiteral("takes"));
        // mkpath creates the take folder, with any missing parents, before the first take.
        QDir().mkpath(into);
        return runTakes(
            logger, size, std::max(1, parser.value(pairs).toInt()), parser.value(seconds).toDouble(), into);
    }
    return runMemory(
        logger, size, std::max(1, parser.value(cycles).toInt()), parser.value(preview).toDouble());
}

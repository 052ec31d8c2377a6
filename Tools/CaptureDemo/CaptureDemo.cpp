// Runs the camera capture service end to end (source, face detection, portrait, framing, colour,
// recorder, frame callback) and reports frames per second, dropped frames and per-stage times.
//
//   CaptureDemo --list
//   CaptureDemo --make-clip clip.mp4 [--clip-seconds 12]
//   CaptureDemo [--source pattern|<video file>|<camera id>] [--seconds 10] [--cores 2]
//               [--background off|softBlur|strongBlur|studioDim] [--look natural|deepSeaCinema|...]
//               [--framing on|off] [--mirror on|off] [--zoom 1.0] [--exposure 0] [--warmth 0]
//               [--record <folder>] [--snapshot frame.png]
//
// A file or "pattern" is opened through ZUNOCAM_VIRTUAL_CAMERA, as the studio would on a machine
// without a camera. With --cores N the run is made twice, unpinned and pinned to N cores (both with
// N kernel threads), and the stage times of both are printed side by side.
#include "CameraCaptureService.h"
#include "CameraImageKernels.h"
#include "CameraLookPreset.h"
#include "CameraSystemDevices.h"
#include "CameraVideoRecorder.h"
#include "ZunoAppLogger.h"
#include "ZunoBenchmarkRuns.h"
#include "ZunoSourcePaths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The portrait fixture on a dark letter-boxed stage, drifting sideways and up and down, so that face
// framing has something to follow; H.264 at 1280x720 and 30 fps.
bool makeClip(const QString &path, int seconds)
{
    // The still portrait fixture, looped by ffmpeg into a 30 fps input, is the only picture in the
    // clip; the stage and bars come from the filter graph.
    const QString portrait = zunoTestData(QStringLiteral("/imaging/astronaut.png"));
    // The stage lasts `seconds`. The 840x840 portrait moves between x 20 and 420 over 8 s, so its
    // right edge stays between 860 and 1260, inside the 1280 frame. It moves between y 0 and 50
    // over 5 s, and the black 90 px bars at top and bottom cover its edges.
    const QString graph = QStringLiteral(
        "color=c=0x20262e:s=1280x720:r=30:d=%1[stage];"
        "[0:v]scale=840:840,setsar=1[person];"
        "[stage][person]overlay=x='220+200*sin(2*PI*t/8)':y='25+25*sin(2*PI*t/5)':shortest=1,"
        "drawbox=x=0:y=0:w=1280:h=90:color=black:t=fill,"
        "drawbox=x=0:y=630:w=1280:h=90:color=black:t=fill,format=yuv420p[out]")
                              .arg(seconds);
    QProcess ffmpeg;
    // Only ffmpeg's error channel reaches this process's stderr, and with "-loglevel error" only
    // its errors show there.
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "-loop 1" makes the image an endless input, so "-t" alone sets the clip length; "-y"
    // overwrites an existing file at `path`.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-y", "-loglevel", "error", "-loop", "1", "-framerate", "30", "-i", portrait, "-filter_complex",
            graph, "-map", "[out]", "-t", QString::number(seconds), "-c:v", "libx264", "-preset", "medium",
            "-crf", "20", "-r", "30", path });
    // Waits up to 300 000 ms (5 minutes). A program that does not start, a timeout, a crash or a
    // nonzero exit code all give false.
    return ffmpeg.waitForFinished(300'000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

// Milliseconds per stage, as passed to ZunoBenchmarkRuns::figure.
struct Summary {
    double median = 0;
    double p95 = 0;
};

// Takes the values by copy, so the sort leaves the caller's vector alone. An empty input gives
// zeros.
Summary summarise(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // The index is floor(q·n), capped at n−1. For n = 10 the median is element 5, the upper of the
    // middle pair, and the 95th percentile is element 9. For n = 1 both are element 0.
    const auto at
        = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * values.size()))]; };
    return { at(0.5), at(0.95) };
}

// Exact, case-sensitive match. "On" or "yes" gives nullopt, which main turns into exit status 2.
std::optional<bool> onOff(const QString &value)
{
    if (value == QLatin1String("on"))
        return true;
    if (value == QLatin1String("off"))
        return false;
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the camera capture service and reports its figures."));
    parser.addHelpOption();
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the cameras and exit."));
    const QCommandLineOption clip(
        QStringLiteral("make-clip"), QStringLiteral("Make the portrait clip."), QStringLiteral("path"));
    const QCommandLineOption clipSeconds(QStringLiteral("clip-seconds"), QStringLiteral("Clip length."),
        QStringLiteral("s"), QStringLiteral("12"));
    const QCommandLineOption source(QStringLiteral("source"),
        QStringLiteral("pattern, a video file or a camera id (default camera)."), QStringLiteral("source"));
    const QCommandLineOption seconds(
        QStringLiteral("seconds"), QStringLiteral("Run time."), QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption cores(QStringLiteral("cores"), QStringLiteral("Run on this many cores."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption background(QStringLiteral("background"), QStringLiteral("Portrait background."),
        QStringLiteral("mode"), QStringLiteral("off"));
    const QCommandLineOption look(QStringLiteral("look"), QStringLiteral("Look preset."),
        QStringLiteral("look"), QStringLiteral("natural"));
    const QCommandLineOption framing(QStringLiteral("framing"), QStringLiteral("Face framing on|off."),
        QStringLiteral("on|off"), QStringLiteral("on"));
    const QCommandLineOption mirror(QStringLiteral("mirror"), QStringLiteral("Mirror on|off."),
        QStringLiteral("on|off"), QStringLiteral("on"));
    const QCommandLineOption zoom(
        QStringLiteral("zoom"), QStringLiteral("Digital zoom."), QStringLiteral("z"), QStringLiteral("1"));
    const QCommandLineOption exposure(QStringLiteral("exposure"), QStringLiteral("Exposure EV."),
        QStringLiteral("ev"), QStringLiteral("0"));
    const QCommandLineOption warmth(
        QStringLiteral("warmth"), QStringLiteral("Warmth shift."), QStringLiteral("w"), QStringLiteral("0"));
    const QCommandLineOption record(QStringLiteral("record"),
        QStringLiteral("Record an MP4 into this folder."), QStringLiteral("folder"));
    const QCommandLineOption snapshot(
        QStringLiteral("snapshot"), QStringLiteral("Save the last frame as PNG."), QStringLiteral("path"));
    parser.addOptions({ list, clip, clipSeconds, source, seconds, cores, background, look, framing, mirror,
        zoom, exposure, warmth, record, snapshot });
    parser.process(app);

    // Once the clip is written the program ends, unless --source or --seconds was given on the
    // command line; their defaults do not count, so the new clip can be run at once.
    if (parser.isSet(clip)) {
        if (!makeClip(parser.value(clip), parser.value(clipSeconds).toInt())) {
            std::fprintf(stderr, "could not make the clip\n");
            return 1;
        }
        std::printf("clip: %s\n", qPrintable(parser.value(clip)));
        if (!parser.isSet(source) && !parser.isSet(seconds))
            return 0;
    }

    std::optional<QString> deviceID;
    if (parser.isSet(source)) {
        const QString value = parser.value(source);
        // "pattern" or any existing path goes to the virtual camera variable and leaves deviceID
        // empty. Any other text is passed to start as a camera id.
        if (value == QLatin1String("pattern") || QFileInfo::exists(value))
            qputenv(CameraSystemDevices::kVirtualCameraVariable, value.toUtf8());
        else
            deviceID = value;
    }
    // Checked after --source, so a listing made together with a file or "pattern" shows the
    // virtual camera.
    if (parser.isSet(list)) {
        for (const auto &camera : CameraCaptureService::availableCameras())
            std::printf("%s\t%s\n", qPrintable(camera.id), qPrintable(camera.name));
        return 0;
    }

    CameraAdjustments adjustments;
    const auto mode = PortraitBackgroundModes::fromRawValue(parser.value(background));
    const auto preset = CameraLookPresets::fromRawValue(parser.value(look));
    const auto framingOn = onOff(parser.value(framing));
    const auto mirrorOn = onOff(parser.value(mirror));
    // Bad enumerated values end with status 2, apart from status 1 for run failures.
    if (!mode || !preset || !framingOn || !mirrorOn) {
        std::fprintf(stderr, "unknown background, look, framing or mirror value\n");
        return 2;
    }
    adjustments.portraitBackgroundMode = *mode;
    adjustments.lookPreset = *preset;
    adjustments.autoFaceFraming = *framingOn;
    adjustments.isMirrored = *mirrorOn;
    adjustments.digitalZoom = parser.value(zoom).toDouble();
    adjustments.exposureEV = parser.value(exposure).toDouble();
    adjustments.warmthShift = parser.value(warmth).toDouble();

    // A failure printed below also fails the exit status, for scripts that read it.
    int status = 0;
    // The default 0 gives a single run with the kernel thread count left as it is.
    const int coreCount = parser.value(cores).toInt();
    if (coreCount > 0) {
        // Pinned or not is the parent's choice, made before this process started any thread.
        if (!ZunoBenchmarkRuns::isRun())
            return ZunoBenchmarkRuns::bothWays(app.arguments().mid(1), coreCount);
        CameraImageKernels::setThreadCount(coreCount);
    }

    // The logger writes into a temporary folder that is removed when main returns; the recorder
    // and service share this logger.
    QTemporaryDir logFolder;
    auto logger = std::make_shared<ZunoAppLogger>(QStringLiteral("ZunoCam"), logFolder.path());
    auto recorder = std::make_shared<CameraVideoRecorder>(logger);

    // These four values are written by the service's callbacks and read by main, always under
    // `lock`.
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<CameraCaptureService::FrameTimings> timings;
    std::int64_t frames = 0;
    QImage lastFrame;
    {
        CameraCaptureService service(logger);
        // Adjustments, recorder and observers are all set before start, so the first frame already
        // uses them.
        service.updateAdjustments(adjustments);
        service.attachVideoRecorder(recorder);
        service.setFrameTimingObserver([&](const CameraCaptureService::FrameTimings &t) {
            std::lock_guard guard(lock);
            timings.push_back(t);
        });
        service.onFrame = [&](const QImage &frame) {
            std::lock_guard guard(lock);
            ++frames;
            lastFrame = frame;
            arrived.notify_all();
        };
        if (!service.start(deviceID)) {
            std::fprintf(stderr, "the camera did not start (see the log lines below)\n");
            status = 1;
        } else {
            // Figures are taken from the first frame on, so opening the source does not count.
            {
                std::unique_lock guard(lock);
                // Waits up to 20 s for the first frame. On a timeout main returns 1 at once,
                // before the snapshot and the log lines.
                if (!arrived.wait_for(guard, std::chrono::seconds(20), [&] { return frames > 0; })) {
                    std::fprintf(stderr, "no frame arrived\n");
                    return 1;
                }
                // Drops the first frame's timings and count.
                timings.clear();
                frames = 0;
            }
            std::optional<QString> recording;
            if (parser.isSet(record)) {
                // The recorder's own queue creates the file and opens the encoder on the first frame it
                // gets, while the video queue goes on: its longest append meanwhile is shown apart, and
                // the window below starts once the first frames are in the file.
                const std::uint64_t droppedAtStart = service.droppedFrames();
                recording = recorder->startRecording(parser.value(record), QDateTime::currentDateTime());
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                // Polls every 5 ms until the recorder reports a written frame or 20 s pass. The
                // extra 100 ms lets the appends that follow the file's opening come in before the
                // figures are read.
                while (
                    recorder->currentSnapshot().frameCount < 1 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::lock_guard guard(lock);
                double opening = 0;
                // The longest recorder append over every frame since the last clear, which covers
                // the whole file set-up.
                for (const auto &t : timings)
                    opening = std::max(opening, t.recording);
                std::printf("recording start: longest append while the file is set up %.1f ms, %llu frames "
                            "dropped meanwhile\n",
                    opening, static_cast<unsigned long long>(service.droppedFrames() - droppedAtStart));
                timings.clear();
                frames = 0;
            }
            const std::uint64_t droppedBefore = service.droppedFrames();
            const auto began = std::chrono::steady_clock::now();
            // The run time is read as a double, so "--seconds 0.5" gives a half-second window.
            std::this_thread::sleep_for(std::chrono::duration<double>(parser.value(seconds).toDouble()));
            // The measured time is used, not the requested one. For example, 290 frames in 10.02 s
            // print 28.94 fps.
            const double elapsed
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            std::int64_t delivered;
            std::vector<CameraCaptureService::FrameTimings> taken;
            {
                // Copied under the lock so the callbacks can go on appending while the figures are
                // worked out.
                std::lock_guard guard(lock);
                delivered = frames;
                taken = timings;
            }
            // Read before stop, so frames dropped while the service shuts down are not counted.
            const std::uint64_t dropped = service.droppedFrames() - droppedBefore;
            service.stop();

            std::printf("frames: %lld in %.2f s = %.2f fps; dropped before processing: %llu\n",
                static_cast<long long>(delivered), elapsed, delivered / elapsed,
                static_cast<unsigned long long>(dropped));
            // `member` picks one field from each frame's timings; median and 95th percentile are
            // taken over every frame in the window.
            const auto stage = [&](const char *name, auto member) {
                std::vector<double> values;
                for (const auto &t : taken)
                    values.push_back(member(t));
                const Summary s = summarise(values);
                ZunoBenchmarkRuns::figure(name, s.median, s.p95);
            };
            // Only frames where detection ran are counted, so its figures describe the detection
            // runs alone.
            std::vector<double> detectionOnly;
            for (const auto &t : taken) {
                if (t.faceDetectionRan)
                    detectionOnly.push_back(t.faceDetection);
            }
            const Summary detection = summarise(detectionOnly);
            std::printf("face detection ran %zu times (every 6th frame)\n", detectionOnly.size());
            ZunoBenchmarkRuns::figure("face detection (when it runs)", detection.median, detection.p95);
            stage("portrait", [](const auto &t) { return t.portrait; });
            stage("framing", [](const auto &t) { return t.framing; });
            stage("colour", [](const auto &t) { return t.colour; });
            stage("recorder append", [](const auto &t) { return t.recording; });
            stage("delivery", [](const auto &t) { return t.delivery; });
            stage("whole frame", [](const auto &t) { return t.total; });

            if (recording) {
                try {
                    // result() waits for the recorder to finish the file. A recorder failure comes
                    // out here as CameraRecorderError and fails the exit status.
                    const CameraRecordingResult result = recorder->stopRecording().result();
                    std::printf("recording: %s, %.2f s, %lld frames written\n", qPrintable(result.url),
                        result.durationSeconds, static_cast<long long>(result.frameCount));
                } catch (const CameraRecorderError &error) {
                    std::printf("recording failed: %s\n", qPrintable(error.localizedDescription()));
                    status = 1;
                }
            }
        }
    }
    // No frame means no save and no error. QImage chooses the image format from the file's suffix.
    if (parser.isSet(snapshot) && !lastFrame.isNull() && !lastFrame.save(parser.value(snapshot))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(snapshot)));
        status = 1;
    }

    std::printf("log:\n");
    // Up to 50 entries at debug level and above, printed in the reverse of the order recentEntries
    // returns them.
    const auto entries = logger->recentEntries(50, ZunoLogLevel::debug);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        std::printf("  [%s] [%s] %s\n", qPrintable(rawValue(it->level)), qPrintable(it->category),
            qPrintable(it->message));
    // 0, or 1 after any failure printed above; status 2 is returned earlier, for bad option
    // values.
    return status;
}

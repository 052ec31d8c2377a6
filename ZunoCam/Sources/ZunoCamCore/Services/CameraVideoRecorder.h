#pragma once

#include "CameraMP4Writer.h"
#include "CameraRecorderBuffers.h"
#include "CameraRecorderError.h"
#include "CameraRecorderFrame.h"
#include "CameraRecordingFile.h"
#include "CameraRecordingResult.h"
#include "CameraRecordingSnapshot.h"
#include "ZunoTaskGroup.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ZunoAppLogger;
class ZunoSerialQueue;

// Records the processed camera frames into H.264 MP4 files (no audio), one recording at a time:
// idle -> recording -> finishing -> idle. The file's encoder is made by the first frame, which it takes,
// so its size follows the frames and the file starts with that frame. Logs with the category
// "recorder".
//
// What was recorded is never deleted: a recording stops by itself while its file can still be
// finished when the disk is nearly full or the file nears the largest size allowed, and a file whose
// writing failed anyway is left where it is. Only a file the recorder created and that holds no frame
// is removed; a file it did not create is never written, removed or opened for writing (the sweep of
// earlier recordings, below, reads a file named like a recording to prove it one of its own first).
//
// Threading: one mutex guards the state; it covers no frame copy, encoding, file I/O, sync or other
// wait, and is never held while a callback runs or the logger writes, so the owner's thread never waits
// on the disk or the encoder through it. `currentSnapshot` and `isRecording` read what that mutex last
// published, under a lock of their own held only to copy it. The recorder's own serial queue makes the
// folder, picks the name, creates the file (and syncs its folder), and removes a file that holds no
// frame; the log lines of starts, stops and cancels are written there too. `append` runs on the
// capture service's video queue and never waits for the disk or the encoder: it copies a frame into one
// of the writer's buffers outside the state's mutex (a busy encoder drops the frame), from the first
// frame on; while the encoder opens or is busy, the frames wait for it as pictures, and while the
// queue makes the file, the encoder's output waits, in memory within one bound (20 s at the
// recording's average bit rate: 20 MB at 720p, 30 MB at 1080p; an encoded packet that would pass it
// without a file ends the recording before it, keeping what was held).
// `startRecording`, `stopRecording`, `cancelRecording`, `currentSnapshot` and `isRecording` run on the
// caller's thread and return at once; a stop finishes the file on a worker thread, once it is made.
class CameraVideoRecorder {
public:
    using StatusCallback = std::function<void(const CameraRecordingSnapshot &)>;
    // Free bytes on the file system holding a path; none when unknown. Called on the encoder thread.
    using FreeSpaceReader = std::function<std::optional<std::uint64_t>(const QString &path)>;

    // Creates a recording's file as CameraRecordingFile::create does. Called on the recorder's queue.
    using FileCreator
        = std::function<std::unique_ptr<CameraRecordingFile>(const QByteArray &fileName, int *error)>;
    // Makes the folder and picks the file's name in it, as preparePath does. Called on the recorder's queue.
    using PathPreparer = std::function<QString(const QString &folder, const QDateTime &date)>;

    // Where the recorder meets the disk, and a pause in its frame hand-off, for tests; empty: the real one.
    struct Seams {
        FreeSpaceReader freeSpace; // replaces statvfs
        FileCreator createFile; // replaces CameraRecordingFile::create
        PathPreparer preparePath; // replaces preparePath
        // Runs on the video queue while a frame's hand-off holds the state's mutex, as a thread preempted
        // there would.
        std::function<void()> duringHandOff;
        // The bound of the video held in memory (pictures waiting for the encoder, and encoded video
        // while a recording's file is being made); 0: the recorder's own, 20 s at the recording's
        // bit rate.
        std::int64_t heldVideoBytes = 0;
        // Runs on the thread that opens a recording's encoder, before it does, as a loaded machine
        // holds it.
        std::function<void()> openingEncoder;
        // Runs on the thread that finishes a recording, before it does, as a stalled disk holds it.
        std::function<void()> finishing;
        // Runs on the video queue as the first frame of a take makes its writer, before it does, as
        // a loaded machine holds it.
        std::function<void()> settingUpWriter;
        // How long a stop waits for the frames captured before it; 0: the recorder's own, 200 ms.
        std::chrono::milliseconds waitForStoppedFrames { 0 };
    };

    // `logger` receives the recorder's lines (category "recorder"); the studio passes the one of "ZunoCam".
    // `freeSpace` replaces the file system's own reading (statvfs), `createFile` the file's creation
    // (CameraRecordingFile::create), for tests.
    explicit CameraVideoRecorder(
        std::shared_ptr<ZunoAppLogger> logger, FreeSpaceReader freeSpace = {}, FileCreator createFile = {});
    CameraVideoRecorder(std::shared_ptr<ZunoAppLogger> logger, Seams seams);
    // Waits for a stop in progress. A recording still running is finished, so its file stays playable
    // (or removed when it holds no frame); no callback is called.
    ~CameraVideoRecorder();
    CameraVideoRecorder(const CameraVideoRecorder &) = delete;
    CameraVideoRecorder &operator=(const CameraVideoRecorder &) = delete;

    // True while recording (false while finishing).
    bool isRecording() const;
    // True while append may take a frame: while recording, and while a stop waits for the frames
    // captured before it that the frame road has not handed over yet.
    bool takesFrames() const;

    // Progress for the owner (what is in the file, as currentSnapshot gives it): on the video queue
    // at the first frames in the file and at each new whole second there, and with the idle snapshot
    // as soon as the recording ends by itself (the folder could not be made, the encoder could not be
    // set up, writing failed, or the room ran out: the next stop reports how it ended; on the
    // recorder's queue or the video queue); on the caller's thread at start, cancel and a stop without
    // frames; on a worker thread when a stop finishes a file. Set it before recording.
    void setOnStatusChange(StatusCallback callback);

    // Starts recording into the folder (default: defaultOutputDirectory()) without touching the disk,
    // and returns the planned path: the folder plus makeRecordingFilename of `date` in the system time
    // zone. Throws CameraRecorderError alreadyRecording unless idle. The recorder's queue then creates
    // the folder, picks a free name (makeRecordingURL), logs the start and gives back the room earlier
    // recordings in that folder still hold (see giveBackRoomOfEarlierRecordings); when the folder
    // cannot be made the recording ends by itself and the next stop throws the
    // std::filesystem::filesystem_error. No file exists until the first frame, which has the queue
    // create it exclusively (the encoder meanwhile holds its video in memory): when another (a second
    // studio sharing the folder) made a file of that name meanwhile, the recording takes the next free
    // name (nextRecordingURL), never the other's file. The file's folder is synced once after the
    // create, so its name survives a power cut before its first fragment is counted. The snapshots
    // once it is made, the log and the result name the file created.
    QString startRecording(const std::optional<QString> &directory, const QDateTime &date);

    // Writes one frame; true only when it was taken. The first usable frame of a recording makes its
    // encoder and is the first frame of the file, however long the file's creation takes. Frames while
    // not recording, without a usable time, not after the last one, or while the encoder is busy are
    // dropped. Each frame takes a slot of 1/30 s from the first frame, the one nearest its time or else the
    // next free one; a frame that would sit 1.5 slots or more ahead of its time is dropped and counted
    // (logged at stop). So the file's times rise strictly, also at the frame rate players assume. When the
    // encoder has stopped taking frames because the room ran out, the file was still not made when the video
    // held for it filled its bound, or writing failed, the recording ends here: the idle snapshot, the file
    // finished as far as it can be and kept; later frames are dropped silently.
    bool append(const CameraRecorderFrame &frame);

    // Makes ready what takes of frames of this size need, so that no take pays for it as it starts:
    // the hand-off buffers, mapped and touched (4 frames: 14.7 MB at 720p), and the next take's writer
    // with its encoder open and run over a few frames of its own, so that the pictures x264 works in are
    // mapped too, and four pictures for frames that wait for it (about 45 MB more). Kept and
    // reused by every take (the writer made again as each take ends, before the recorder is idle)
    // until frames of another size are prepared for, releasePreparedFrames or the recorder's end. The
    // writer is the next take's as soon as it is made: a take started while its encoder still opens
    // (or warms up) takes it, and its frames wait for the encoder within the held video's bound.
    // Blocks while it maps and the encoder opens: call it off the video queue (the capture service
    // does, beside the camera's first frames).
    void prepareForFrames(int width, int height);
    // Lets what prepareForFrames made go (the camera stopped), the writer's encoder closed; a take
    // keeps what it holds until it ends. Blocks while a writer made ahead ends its opening: call it
    // off the owner's thread (the capture service does, after the camera's stop).
    void releasePreparedFrames();
    // The buffers kept for takes (tests and tools count what a take had to map itself).
    const CameraRecorderBuffers &preparedBuffers() const { return *m_buffers; }
    // Whether the next take's writer is ready, its encoder open; the writers the first frame of a take had to
    // make itself, for want of one made ahead (tests and tools).
    bool hasWriterReady() const;
    std::uint64_t writersMadeByFrames() const { return m_writersMadeByFrames; }

    // Ends the recording. The future fails with CameraRecorderError: notRecording unless recording;
    // noFramesCaptured when append took no frame, telling whether the first frame was still making
    // the encoder; writerSetupFailed when the file or the encoder
    // could not be set up for this recording; writerFailed when writing failed during the recording
    // or the file could not be finished, with the errno behind it, the kept file and whether it got
    // its index. Otherwise it yields the file, its media duration (first to last frame plus one
    // frame), the frame count in the file and whether the recorder stopped early (for want of room,
    // or of a file). A stop while the file is still being made yields once it is made and holds the
    // frames taken. A stop while the first frame is making the writer yields once that frame is in
    // the file, as any other stop. A stop keeps the frames captured before it (their capture time
    // before the stop's) that are still on their way: the file is finished once a frame captured after
    // it arrives, or 200 ms after the stop (after the writer's set-up, when it came during it).
    // A recording that ended by itself is reported by the one stop that follows it. Chain with
    // `.then(context, ...)` to continue on the main thread.
    QFuture<CameraRecordingResult> stopRecording();

    // Abandons a running recording; its file is deleted on the recorder's queue. Does nothing unless
    // recording.
    void cancelRecording();

    // Live progress: while recording, the frames in the file (its whole fragments: not those still in
    // the encoder) and the media time they cover, the same clock as the result's duration, so the
    // shown time never goes back at stop and nothing is shown of a recording that keeps nothing. The
    // same counts reach `setOnStatusChange`: at the first frames in the file and at each new whole
    // second there. Never waits on the disk or the encoder.
    CameraRecordingSnapshot currentSnapshot() const;

    // Gives back, on a thread of the application's task group (whose end waits for it; main thread
    // only), the room that earlier recordings in `directory` (default:
    // defaultOutputDirectory()) still hold beyond their ends: files whose process was killed while
    // recording. Each file of the recorder's names is opened read-only first and opened for writing
    // only once proven a recording of its own (see CameraRecordingSweep); only what lies beyond its
    // end is given back. Logs what it gave back to `logger`. startRecording does it for its
    // folder (and the recorder's end waits for that sweep); the studio at start.
    static QFuture<void> giveBackRoomOfEarlierRecordings(
        const std::optional<QString> &directory, std::shared_ptr<ZunoAppLogger> logger);

    // The XDG videos folder plus "ZunoCam".
    static QString defaultOutputDirectory();
    // "ZunoCam-yyyyMMdd-HHmmss.mp4" for `date` in `timeZone`.
    static QString makeRecordingFilename(const QDateTime &date, const QTimeZone &timeZone);
    // A path in `directory` (default: defaultOutputDirectory()) that does not exist yet: the file name,
    // else with "-2" ... "-999" before ".mp4", else with six characters of a random UUID.
    static QString makeRecordingURL(
        const std::optional<QString> &directory, const QDateTime &date, const QTimeZone &timeZone);
    // The name after `taken` (one makeRecordingURL gives) in that order, in the same folder; empty for
    // a name it does not give.
    static QString nextRecordingURL(const QString &taken);
    // Creates `folder` with its parents (throws std::filesystem::filesystem_error when it cannot) and
    // returns makeRecordingURL in it for `date` in the system time zone. Touches the disk: the
    // recorder calls it on its own queue.
    static QString preparePath(const QString &folder, const QDateTime &date);
    // Average H.264 bit rate in bits per second for a frame size.
    static int recommendedBitrate(std::int64_t width, std::int64_t height);
    // The encodable size: each side rounded down to an even whole number; none unless both are
    // finite and at least 2.
    static std::optional<QSize> evenDimensions(const QSizeF &size);
    // "mm:ss" below an hour, "h:mm:ss" from an hour; whole seconds rounded down, negatives as 0.
    static QString formatDuration(double seconds);

private:
    enum class LifecycleState { idle, recording, finishing };
    struct ActiveSession;
    // The writer the first usable frame of a recording asks for.
    struct WriterPlan {
        std::uint64_t serial = 0;
        QSize size;
    };

    // A recording stopped while its first frame was making its writer: that frame's hand-off finishes
    // it (finishStoppedInSetUp) and fulfils the stop's promise.
    struct StoppedInSetUp {
        std::shared_ptr<ActiveSession> session;
        std::shared_ptr<QPromise<CameraRecordingResult>> promise;
        StatusCallback callback;
        double stoppedAt = 0; // on the capture clock
    };

    // A stopped recording that still takes the frames captured before its stop (at `stoppedAt` on the
    // capture clock) until one captured after it arrives (`done`) or `deadline` passes.
    struct Draining {
        std::shared_ptr<ActiveSession> session;
        double stoppedAt = 0;
        std::chrono::steady_clock::time_point deadline;
        bool done = false;
    };

    // The settings of a take's writer for frames of `size`.
    CameraMP4Writer::Settings writerSettings(const QSize &size) const;
    // Off the video queue: the next take's writer for the size prepared for, its encoder opening on
    // its own threads, when none is ready (and, `whileIdle`, no take runs); not installed.
    std::shared_ptr<CameraMP4Writer> newWriterAhead(bool whileIdle);
    // newWriterAhead installed as the next take's writer at once (a take finds it while its encoder
    // opens); `waitForEncoder`: returns once the encoder has opened.
    void makeWriterAhead(bool waitForEncoder);

    // Under the lock: the new state, and the progress published for it.
    void setStateLocked(LifecycleState state);
    // Under the lock: what currentSnapshot and isRecording give from now on.
    void publishLocked(const CameraRecordingSnapshot &snapshot);
    // On the queue: makes the folder and picks the name of recording `serial`, then logs its start; a
    // folder that cannot be made ends the recording.
    void prepareFolder(std::uint64_t serial, const QString &folder, const QDateTime &date);
    // On the video queue, for the first usable frame: makes the writer of `plan` without the lock (no
    // disk work, no wait for the encoder) and installs it when its recording still runs, then has the
    // queue make its file: none then, `frame` goes to it as append's. When the recording was stopped
    // meanwhile, `frame` goes to the writer and the file is finished (finishStoppedInSetUp): whether
    // it was taken. False when the frame cannot go to it (cancelled meanwhile, or no writer could be
    // made: the recording ends by itself). `handOff` (append's) is released unless none is returned.
    std::optional<bool> startWriter(
        const WriterPlan &plan, const CameraRecorderFrame &frame, std::unique_lock<std::mutex> &handOff);
    // The frame of a recording stopped while it made the writer goes to that writer, the queue makes
    // its file, and a worker finishes it and fulfils the stop's promise. Releases `handOff`.
    bool finishStoppedInSetUp(
        StoppedInSetUp stopped, const CameraRecorderFrame &frame, std::unique_lock<std::mutex> &handOff);
    // On the queue: creates the file of recording `serial`'s writer, in the folder prepareFolder made.
    // A file that cannot be made ends the recording (when it still runs); a finishing one reports it.
    void makeFile(std::uint64_t serial, const std::shared_ptr<CameraMP4Writer> &writer);
    // On the queue: removes the file of a recording stopped or cancelled without a frame, then logs
    // `line` (one that ends in a space, with the name of its file).
    void discardLater(std::shared_ptr<ActiveSession> session, QString line);

    // Stops the session's writer and removes the file it created; nothing when it created none.
    static void discardFile(ActiveSession &session);
    // Finishes the session's file on the calling thread and logs how it went: its result, or the
    // writer's failure thrown. Leaves the state alone.
    CameraRecordingResult finishFile(ActiveSession &session) const;
    // Under the lock: `session`, stopped at `stoppedAt`, takes the frames captured before that.
    void drainLocked(std::shared_ptr<ActiveSession> session, double stoppedAt);
    // On a worker: waits until the draining session has its frames, then finishAndSettle.
    CameraRecordingResult drainAndSettle(
        const std::shared_ptr<ActiveSession> &session, const StatusCallback &callback);
    // finishFile, then the writer goes, the state returns to idle and `callback` gets the idle snapshot,
    // however it went.
    CameraRecordingResult finishAndSettle(
        const std::shared_ptr<ActiveSession> &session, const StatusCallback &callback);
    // Under the lock: the running recording ends by itself and its file is finished on a thread of
    // `m_finishes`, which
    // then gives `callback` the idle snapshot; the next stop returns how it went.
    void endByItselfLocked(StatusCallback callback);

    mutable std::mutex m_lock;
    // Held by `append` from its first look at the state to the end of its frame's hand-off (the copy
    // into the writer's buffer), on the video queue only; a finish or a discard takes it once its
    // session left the state, to wait for a hand-off to that session's writer. The owner's thread
    // never takes it.
    std::mutex m_handOffLock;
    // The progress and whether it records, as last published under m_lock: held only to copy them,
    // so the owner's questions never wait for a frame being handed to the encoder.
    mutable std::mutex m_publishedLock;
    CameraRecordingSnapshot m_published = CameraRecordingSnapshot::idle();
    const std::shared_ptr<ZunoAppLogger> m_logger;
    const Seams m_seams;
    std::uint64_t m_sessions = 0;
    LifecycleState m_state = LifecycleState::idle;
    std::unique_ptr<ActiveSession> m_activeSession;
    // A recording that ended by itself (no encoder, writing failed, no room left); the next stop
    // returns it.
    std::optional<QFuture<CameraRecordingResult>> m_endedByItself;
    StatusCallback m_onStatusChange;
    // The recording whose start is being reported to the owner (0: none), and whether it ended
    // meanwhile: its idle snapshot is then told after the start's, by startRecording.
    std::uint64_t m_reportingStart = 0;
    bool m_idleOwed = false;
    QFuture<CameraRecordingResult> m_finishing;
    // The finishes (the encoder drained, the index written, the file synced): threads of their own, as
    // a stalled disk holds them for seconds and Qt's global pool paints the window.
    ZunoTaskGroup m_finishes;
    // The sweeps startRecording starts: none touches a file after the recorder is gone.
    ZunoTaskGroup m_sweeps;
    std::optional<StoppedInSetUp> m_stoppedInSetUp;
    // Under m_lock; m_draining's change is told through m_drained, its presence through m_takesBeforeStop.
    std::optional<Draining> m_draining;
    std::condition_variable m_drained;
    std::atomic<bool> m_takesBeforeStop { false };
    // The hand-off buffers of takes, mapped by prepareForFrames and reused by every take's writer.
    const std::shared_ptr<CameraRecorderBuffers> m_buffers = std::make_shared<CameraRecorderBuffers>();
    // Under m_lock: the frame size prepared for, and the next take's writer made ahead for it.
    std::optional<QSize> m_preparedSize;
    std::shared_ptr<CameraMP4Writer> m_writerAhead;
    // Held while a writer is made ahead (makeWriterAhead); never with m_lock held around it.
    std::mutex m_makingAhead;
    std::atomic<std::uint64_t> m_writersMadeByFrames { 0 };
    // What prepareFolder made of the latest recording: its name, or why its folder failed. The queue's
    // own: read by makeFile, which runs after it.
    struct Prepared {
        std::uint64_t serial = 0;
        QString url;
        std::exception_ptr failure;
    };
    Prepared m_prepared;
    // The recorder's own queue: folders, names, file creation, discards.
    std::unique_ptr<ZunoSerialQueue> m_queue;
};

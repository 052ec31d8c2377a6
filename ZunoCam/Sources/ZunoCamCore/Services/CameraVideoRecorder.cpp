#include "CameraVideoRecorder.h"

#include "CameraFrameSample.h"
#include "CameraMP4Writer.h"
#include "CameraRecordingName.h"
#include "CameraRecordingSweep.h"
#include "ZunoAppLogger.h"
#include "ZunoPaths.h"
#include "ZunoSerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPromise>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

namespace {

const QString kCategory = QStringLiteral("recorder");
constexpr int kExpectedFrameRate = 30;
constexpr int kLastSuffix = 999;
// Names makeRecordingURL looks at (the numbered ones, then a few random ones) before it settles.
constexpr int kMostNamesLookedAt = kLastSuffix + 10;
// A frame whose time falls on a frame slot already taken moves to the next free one, unless that
// puts it this many slots or more ahead of its own time: then it is dropped.
constexpr double kMostSlotsAhead = 1.5;
// The video held in memory (pictures waiting for the encoder, and encoded video while the file is
// being made): 20 s at the recording's average bit rate, 20 MB at 720p and 30 MB at 1080p. A folder
// slower than that ends the recording there.
constexpr std::int64_t kHeldSeconds = 20;
// How long a stop waits for the frames captured before it that the frame road still holds (the one
// in its mailbox, the one being processed): a stalled road never holds a stop longer.
constexpr std::chrono::milliseconds kLongestWaitForStoppedFrames { 200 };
// Frames a writer made ahead encodes as its encoder opens: x264 maps the pictures of its pipeline over
// its first six frames at the recorder's settings, which a take's first frames would otherwise pay for.
constexpr int kWarmUpFrames = 6;

QFuture<CameraRecordingResult> failedFuture(const CameraRecorderError &error)
{
    QPromise<CameraRecordingResult> promise;
    QFuture<CameraRecordingResult> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The words for a write that met a full disk or the file-size limit, whichever write it was (the
// file's creation or start, the room kept before a frame, a frame, the index): one cause, the same
// words, also in the studio's (CamStudioRecorderFailureText reads the errno). None for other errors.
std::optional<QString> noRoomWords(int systemError)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    case EFBIG:
        return QStringLiteral("the file reached the largest size allowed");
    default:
        return std::nullopt;
    }
}

// The log line of a recording that ended without a frame in its file; `removed`: the file it had
// created and removed, empty when none was created.
QString nothingRecordedLine(const QString &failed, const QString &removed)
{
    return failed
        + (removed.isEmpty()
                ? QStringLiteral(". Nothing was recorded.")
                : QStringLiteral(". Nothing was recorded; the file is removed: ") + fileName(removed));
}

// The lines a locked section wants written, logged after the lock is released.
struct PendingLog {
    ZunoLogLevel level = ZunoLogLevel::info;
    QString message;
};

// How a writer that could not be set up (its file not made, its encoder or its file's header refused)
// is reported: the error for the stop and the one line of the log. `removed`: the file it had made
// and removed, empty when none.
std::pair<CameraRecorderError, PendingLog> setUpFailure(
    const CameraMP4Writer::SetupError &failure, const QString &removed)
{
    QString reason = failure.message();
    if (failure.stage() == CameraMP4Writer::SetupStage::input)
        reason = QStringLiteral("MP4 writer rejected H.264 video input (%1).").arg(reason);
    else if (failure.stage() == CameraMP4Writer::SetupStage::start && reason.isEmpty())
        reason = QStringLiteral("Unable to start writing.");
    if (const std::optional<QString> words = noRoomWords(failure.systemError())) {
        // The same account as when the room kept before the first frame ran out.
        return { CameraRecorderError::writerFailed(*words, failure.systemError()),
            PendingLog { ZunoLogLevel::error,
                nothingRecordedLine(QStringLiteral("MP4 recording failed: ") + *words, removed) } };
    }
    const CameraRecorderError error = CameraRecorderError::writerSetupFailed(reason, failure.systemError());
    // A file that cannot be opened keeps the platform's own text.
    const QString description
        = failure.stage() == CameraMP4Writer::SetupStage::file ? reason : error.localizedDescription();
    return { error,
        PendingLog {
            ZunoLogLevel::error, QStringLiteral("MP4 writer configuration failed: ") + description } };
}

} // namespace

struct CameraVideoRecorder::ActiveSession {
    // Tells this recording from a later one, for queued work that ends after its recording did.
    std::uint64_t serial = 0;
    // The planned name until the queue has picked a free one, then that one until the writer has
    // created the file; then the file it created (the next free name when another took the picked
    // one meanwhile). Only a created file is ever removed.
    QString outputURL;
    // Made by the first usable frame, which it takes; it holds the encoded video in memory until the
    // queue has made its file. Shared with a frame's hand-off in progress, which never outlives the
    // session's end (see m_handOffLock), and with the queue's creation of its file.
    std::shared_ptr<CameraMP4Writer> writer;
    // The first usable frame is making the writer (on the video queue, for a moment).
    bool settingUp = false;
    std::optional<QSize> videoSize;
    // Time of the first frame in the file: the first usable one.
    std::optional<double> firstPTS;
    std::optional<double> lastPTS;
    // Frames sit on slots of 1/kExpectedFrameRate s from the first one, one frame per slot, so the
    // file's times rise strictly even at the rate a player assumes.
    std::int64_t lastSlot = -1;
    std::int64_t framesOnTakenSlots = 0; // dropped: no free slot near their time
    std::int64_t frameCount = 0; // frames handed to the writer
    // A frame is being copied into the writer (a stop finishes the file with it).
    bool frameInHand = false;
    // The progress reported: what is in the file, not what was handed to the encoder.
    std::int64_t reportedFrames = 0;
    std::int64_t lastReportedSecond = -1;

    CameraRecordingSnapshot snapshot() const
    {
        const CameraMP4Writer::InFile inFile = writer ? writer->inFile() : CameraMP4Writer::InFile {};
        // The file made, from when it is made: before any of its frames is counted.
        const QString made = writer ? writer->path() : QString();
        return CameraRecordingSnapshot { true, inFile.seconds, inFile.frames,
            made.isEmpty() ? outputURL : made };
    }

    // The slot for a frame at `time` in a file whose first frame is at `first`; none when the frame
    // must be dropped.
    std::optional<std::int64_t> slotFor(double time, double first) const
    {
        const double exact = (time - first) * kExpectedFrameRate;
        if (!std::isfinite(exact) || exact < -0.5)
            return std::nullopt;
        const auto nearest = std::int64_t(std::llround(exact));
        if (nearest > lastSlot)
            return nearest;
        if (double(lastSlot + 1) - exact < kMostSlotsAhead)
            return lastSlot + 1;
        return std::nullopt;
    }
};

CameraVideoRecorder::CameraVideoRecorder(
    std::shared_ptr<ZunoAppLogger> logger, FreeSpaceReader freeSpace, FileCreator createFile)
    : CameraVideoRecorder(
        std::move(logger), Seams { std::move(freeSpace), std::move(createFile), {}, {}, 0, {}, {}, {} })
{
}

CameraVideoRecorder::CameraVideoRecorder(std::shared_ptr<ZunoAppLogger> logger, Seams seams)
    : m_logger(std::move(logger))
    , m_seams(std::move(seams))
    , m_queue(std::make_unique<ZunoSerialQueue>(QStringLiteral("com.quarnwell.zunocam.recorder")))
{
}

CameraVideoRecorder::~CameraVideoRecorder()
{
    QFuture<CameraRecordingResult> finishing;
    std::unique_ptr<ActiveSession> session;
    std::shared_ptr<CameraMP4Writer> ahead;
    {
        std::lock_guard lock(m_lock);
        finishing = m_finishing;
        session = std::move(m_activeSession);
        setStateLocked(LifecycleState::idle);
        // No writer is made ahead from now on.
        m_preparedSize.reset();
        ahead = std::move(m_writerAhead);
    }
    ahead.reset();
    {
        // A frame being handed over has queued what it started (its writer's file) before the queue
        // stops, and is in its writer before the writer finishes; none starts after, the state is idle.
        std::lock_guard handOff(m_handOffLock);
    }
    // Queued work runs: folders, the files of writers (a finish waits for its file), discards.
    m_queue->stop();
    try {
        finishing.waitForFinished();
    } catch (...) {
        // A failed stop was already reported to whoever asked for it.
    }
    if (!session || !session->writer)
        return;
    if (session->frameCount > 0) {
        try {
            finishFile(*session);
        } catch (const CameraRecorderError &) {
            // Logged; the file stays for the user.
        }
        return;
    }
    discardFile(*session);
}

void CameraVideoRecorder::discardFile(ActiveSession &session)
{
    if (!session.writer)
        return; // nothing was created: a file of that name is another's
    session.writer->cancel();
    session.writer->removeFile();
    session.writer.reset();
}

void CameraVideoRecorder::discardLater(std::shared_ptr<ActiveSession> session, QString line)
{
    // After the queue made the writer's file, if it was to: a line ending in a space is followed by the
    // name of the file.
    m_queue->async([this, session = std::move(session), line = std::move(line)] {
        {
            // A hand-off to its writer ends first; none starts after, the session left the state.
            std::lock_guard handOff(m_handOffLock);
        }
        const QString made = session->writer ? session->writer->path() : QString();
        discardFile(*session);
        m_logger->log(ZunoLogLevel::warn, kCategory,
            line.endsWith(QLatin1Char(' ')) ? line + fileName(made.isEmpty() ? session->outputURL : made)
                                            : line);
        makeWriterAhead(false);
    });
}

bool CameraVideoRecorder::isRecording() const
{
    std::lock_guard lock(m_publishedLock);
    return m_published.isRecording;
}

bool CameraVideoRecorder::takesFrames() const
{
    return m_takesBeforeStop || isRecording();
}

void CameraVideoRecorder::setStateLocked(LifecycleState state)
{
    m_state = state;
    publishLocked(state == LifecycleState::recording && m_activeSession ? m_activeSession->snapshot()
                                                                        : CameraRecordingSnapshot::idle());
}

void CameraVideoRecorder::publishLocked(const CameraRecordingSnapshot &snapshot)
{
    // Only a change is published (a whole second, a fragment, a state), so the owner's questions seldom
    // meet a writer, nor one preempted while it holds the copy's lock. Read here under m_lock: every
    // write holds it too.
    if (snapshot == m_published)
        return;
    std::lock_guard lock(m_publishedLock);
    m_published = snapshot;
}

void CameraVideoRecorder::setOnStatusChange(StatusCallback callback)
{
    std::lock_guard lock(m_lock);
    m_onStatusChange = std::move(callback);
}

QString CameraVideoRecorder::preparePath(const QString &folder, const QDateTime &date)
{
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        throw std::filesystem::filesystem_error("Could not create the recordings folder", path, error);
    return makeRecordingURL(folder, date, QTimeZone::systemTimeZone());
}

QString CameraVideoRecorder::startRecording(const std::optional<QString> &directory, const QDateTime &date)
{
    // Nothing here touches the disk: a stalled folder (a network share) never holds the caller.
    const QString folder = directory.value_or(defaultOutputDirectory());
    const QString planned = QDir(folder).filePath(makeRecordingFilename(date, QTimeZone::systemTimeZone()));

    StatusCallback callback;
    std::uint64_t serial = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_state != LifecycleState::idle)
            throw CameraRecorderError::alreadyRecording();
        m_activeSession = std::make_unique<ActiveSession>();
        serial = m_activeSession->serial = ++m_sessions;
        m_activeSession->outputURL = planned;
        setStateLocked(LifecycleState::recording);
        m_endedByItself.reset();
        m_reportingStart = serial;
        callback = m_onStatusChange;
    }
    // Queued before the owner is told, so the folder is made before the file of any frame that comes
    // meanwhile; a failure is told after the start's report all the same, so the owner never ends on
    // "recording".
    m_queue->async([this, serial, folder, date] { prepareFolder(serial, folder, date); });
    if (callback)
        callback(CameraRecordingSnapshot { true, 0, 0, planned });
    bool owed = false;
    {
        std::lock_guard lock(m_lock);
        m_reportingStart = 0;
        owed = std::exchange(m_idleOwed, false);
        callback = m_onStatusChange;
    }
    if (owed && callback)
        callback(CameraRecordingSnapshot::idle());
    return planned;
}

void CameraVideoRecorder::prepareFolder(std::uint64_t serial, const QString &folder, const QDateTime &date)
{
    QString url;
    std::exception_ptr failure;
    try {
        url = m_seams.preparePath ? m_seams.preparePath(folder, date) : preparePath(folder, date);
    } catch (...) {
        failure = std::current_exception();
    }

    // The file of this recording's writer is made after this, on this queue.
    m_prepared = Prepared { serial, url, failure };

    bool ended = false;
    StatusCallback callback;
    std::unique_ptr<ActiveSession> dropped;
    {
        std::lock_guard lock(m_lock);
        const bool current
            = m_state == LifecycleState::recording && m_activeSession && m_activeSession->serial == serial;
        if (current && failure) {
            // The recording is over, but not silently: the next stop throws why.
            QPromise<CameraRecordingResult> promise;
            m_endedByItself = promise.future();
            promise.start();
            promise.setException(failure);
            promise.finish();
            dropped = std::move(m_activeSession);
            setStateLocked(LifecycleState::idle);
            ended = true;
            callback = m_onStatusChange;
            if (m_reportingStart == serial) {
                m_idleOwed = true; // told by startRecording, after the start
                callback = {};
            }
        } else if (current) {
            m_activeSession->outputURL = url;
            publishLocked(m_activeSession->snapshot());
        }
    }
    if (dropped && dropped->writer) {
        // Frames it took have nowhere to go: its encoder stops once no hand-off uses it.
        {
            std::lock_guard handOff(m_handOffLock);
        }
        dropped->writer->cancel();
    }
    if (!failure) {
        m_logger->log(
            ZunoLogLevel::info, kCategory, QStringLiteral("MP4 recording started: ") + fileName(url));
        m_sweeps.run([folder, logger = m_logger] { CameraRecordingSweep::giveBackRoomIn(folder, *logger); });
    }
    if (ended && callback)
        callback(CameraRecordingSnapshot::idle());
}

bool CameraVideoRecorder::append(const CameraRecorderFrame &frame)
{
    if (!std::isfinite(frame.timestampSeconds))
        return false;
    const double time = frame.timestampSeconds;

    // Under the state's mutex only pointers and numbers move: the frame is copied after it, into the
    // writer's own buffer, while this lock keeps a finish or a discard of that writer waiting.
    std::unique_lock handOff(m_handOffLock);
    std::shared_ptr<CameraMP4Writer> writer;
    std::uint64_t serial = 0;
    double first = time;
    std::optional<std::int64_t> slot;
    bool ready = false;
    std::optional<CameraRecordingSnapshot> report;
    StatusCallback callback;
    // A stopped recording taking a frame captured before its stop.
    std::shared_ptr<ActiveSession> stopped;
    for (;;) {
        std::optional<WriterPlan> plan;
        bool unusableSize = false;
        {
            std::lock_guard lock(m_lock);
            if (m_seams.duringHandOff)
                m_seams.duringHandOff();
            if (m_draining && !m_draining->done) {
                const std::shared_ptr<ActiveSession> &drained = m_draining->session;
                if (time < m_draining->stoppedAt && drained->writer
                    && drained->writer->status() != CameraMP4Writer::Status::failed
                    && drained->writer->limitReached() == CameraMP4Writer::Limit::none) {
                    stopped = drained;
                } else {
                    // A frame captured after the stop: every frame before it was handed over.
                    m_draining->done = true;
                    m_drained.notify_all();
                    return false;
                }
            } else if (m_state != LifecycleState::recording || !m_activeSession
                || m_activeSession->settingUp) {
                return false;
            }
            ActiveSession &session = stopped ? *stopped : *m_activeSession;
            if (!session.writer) {
                // The first usable frame makes the writer, which takes it: the file starts with it.
                const std::optional<QSize> size = evenDimensions(QSizeF(frame.width, frame.height));
                unusableSize = !size;
                if (size) {
                    session.settingUp = true;
                    plan = WriterPlan { session.serial, *size };
                }
            } else if (session.writer->status() == CameraMP4Writer::Status::failed
                || session.writer->limitReached() != CameraMP4Writer::Limit::none) {
                // Writing failed (a removed drive, a disk filled by someone else, a file that could not
                // be made) or the room ran out: the recording ends now, not at stop. A writer that was
                // never set up has nothing to finish: the idle snapshot follows its failure's line, as
                // when the queue finds it (makeFile).
                if (session.writer->setupError()) {
                    endByItselfLocked(m_onStatusChange);
                } else {
                    endByItselfLocked({});
                    report = CameraRecordingSnapshot::idle();
                    callback = m_onStatusChange;
                }
            } else {
                writer = session.writer;
                serial = session.serial;
                ready = writer->status() == CameraMP4Writer::Status::writing
                    && writer->isReadyForMoreMediaData();
                first = session.firstPTS.value_or(time);
                const bool later = !session.lastPTS || time > *session.lastPTS;
                slot = later ? session.slotFor(time, first) : std::nullopt;
                if (later && !slot)
                    ++session.framesOnTakenSlots;
                session.frameInHand = ready && slot;
            }
        }
        if (unusableSize) {
            handOff.unlock();
            // The recording waits for a frame it can use.
            m_logger->log(ZunoLogLevel::error, kCategory,
                QStringLiteral("Invalid frame dimensions for MP4 recording: (%1, %2)")
                    .arg(frame.width)
                    .arg(frame.height));
            return false;
        }
        if (!plan)
            break;
        if (const std::optional<bool> handed = startWriter(*plan, frame, handOff))
            return *handed;
        // The writer is in place: this frame is its first.
    }
    if (!writer) {
        handOff.unlock(); // no frame to hand over: nothing below waits for this one
        if (report && callback)
            callback(*report);
        return false;
    }

    // The copy: outside the state's mutex, so the owner's stop and questions never wait for it.
    CameraRecorderFrame placed = frame;
    if (slot)
        placed.timestampSeconds = first + double(*slot) / kExpectedFrameRate;
    const bool written = ready && slot && writer->append(placed);

    {
        std::lock_guard lock(m_lock);
        ActiveSession *target = stopped.get();
        if (!target && m_state == LifecycleState::recording && m_activeSession
            && m_activeSession->serial == serial)
            target = m_activeSession.get();
        if (target) {
            ActiveSession &session = *target;
            session.frameInHand = false;
            if (written) {
                if (!session.firstPTS)
                    session.firstPTS = first;
                ++session.frameCount;
                session.lastPTS = time;
                session.lastSlot = *slot;
            }
        }
        // Progress follows the file: its first frames, then each new whole second in it. A stopped
        // recording reports none: the owner has its idle snapshot.
        if (target && !stopped) {
            ActiveSession &session = *target;
            const CameraRecordingSnapshot now = session.snapshot();
            publishLocked(now);
            const auto whole = std::int64_t(now.elapsedSeconds);
            if (now.frameCount > session.reportedFrames
                && (session.reportedFrames == 0 || whole != session.lastReportedSecond)) {
                session.reportedFrames = now.frameCount;
                session.lastReportedSecond = whole;
                report = now;
                callback = m_onStatusChange;
            }
        }
    }
    stopped.reset();
    // Let go before the hand-off ends: a discard or a finish waiting for it then holds the writer's
    // last reference, so the writer's end (its encoder, its file's close) never runs on the video queue.
    writer.reset();
    handOff.unlock();
    if (report && callback)
        callback(*report);
    return written;
}

std::optional<bool> CameraVideoRecorder::startWriter(
    const WriterPlan &plan, const CameraRecorderFrame &frame, std::unique_lock<std::mutex> &handOff)
{
    // On the video queue, but nothing here waits: the encoder sets itself up on its own thread and
    // holds its video in memory until the queue has made the file (makeFile); its buffers were mapped
    // before the take (prepareForFrames).
    if (m_seams.settingUpWriter)
        m_seams.settingUpWriter();
    std::shared_ptr<CameraMP4Writer> writer;
    {
        // The one made ahead, its encoder open, unless it failed.
        std::lock_guard lock(m_lock);
        if (m_writerAhead && m_preparedSize == plan.size
            && m_writerAhead->status() == CameraMP4Writer::Status::writing)
            writer = std::move(m_writerAhead);
    }
    QString failure;
    if (!writer) {
        ++m_writersMadeByFrames;
        try {
            writer = std::make_shared<CameraMP4Writer>(writerSettings(plan.size));
        } catch (const CameraMP4Writer::SetupError &error) {
            failure = error.message();
        } catch (const std::exception &error) {
            // No memory for its buffers, or no thread for it.
            failure = QString::fromLocal8Bit(error.what());
        }
    }

    bool installed = false;
    bool ended = false;
    std::optional<StoppedInSetUp> stopped;
    StatusCallback callback;
    {
        std::lock_guard lock(m_lock);
        const bool current = m_state == LifecycleState::recording && m_activeSession
            && m_activeSession->serial == plan.serial;
        if (current) {
            m_activeSession->settingUp = false;
            if (writer) {
                m_activeSession->writer = writer;
                m_activeSession->videoSize = plan.size;
                installed = true;
            } else {
                // The recording is over, but not silently: the next stop reports the failure.
                m_endedByItself = failedFuture(CameraRecorderError::writerSetupFailed(failure));
                setStateLocked(LifecycleState::idle);
                m_activeSession.reset();
                ended = true;
                callback = m_onStatusChange;
            }
        } else if (m_stoppedInSetUp && m_stoppedInSetUp->session->serial == plan.serial) {
            // Stopped meanwhile: the stop waits for this frame.
            stopped = std::move(m_stoppedInSetUp);
            m_stoppedInSetUp.reset();
            stopped->session->settingUp = false;
            if (writer) {
                stopped->session->writer = writer;
                stopped->session->videoSize = plan.size;
            } else {
                setStateLocked(LifecycleState::idle);
            }
        }
    }
    if (installed) {
        m_queue->async([this, serial = plan.serial, writer] { makeFile(serial, writer); });
        return std::nullopt;
    }
    if (stopped && writer)
        return finishStoppedInSetUp(std::move(*stopped), frame, handOff);
    if (writer) {
        // Cancelled meanwhile, and reported without a frame: its encoder ends on the queue.
        m_queue->async([writer = std::move(writer)]() mutable { writer.reset(); });
    }
    handOff.unlock(); // no frame to hand over: the log and the callback wait for nothing
    if (ended || stopped) {
        const CameraRecorderError error = CameraRecorderError::writerSetupFailed(failure);
        m_logger->log(ZunoLogLevel::error, kCategory,
            QStringLiteral("MP4 writer configuration failed: ") + error.localizedDescription());
        if (stopped) {
            stopped->promise->setException(error);
            stopped->promise->finish();
            callback = stopped->callback;
        }
        if (callback)
            callback(CameraRecordingSnapshot::idle());
    }
    return false;
}

bool CameraVideoRecorder::finishStoppedInSetUp(
    StoppedInSetUp stopped, const CameraRecorderFrame &frame, std::unique_lock<std::mutex> &handOff)
{
    ActiveSession &session = *stopped.session;
    m_queue->async([this, serial = session.serial, writer = session.writer] { makeFile(serial, writer); });
    // The file's first frame, at its own time; nothing else reaches this session, which left the state,
    // until it takes the frames captured before the stop (drainLocked, below).
    const bool written = session.writer->append(frame);
    if (written) {
        session.firstPTS = session.lastPTS = frame.timestampSeconds;
        session.lastSlot = 0;
        session.frameCount = 1;
    }
    {
        // The frames captured after this one and before the stop are still on their way.
        std::lock_guard lock(m_lock);
        drainLocked(stopped.session, stopped.stoppedAt);
    }
    handOff.unlock();
    // The stop's promise tells when it is done; the recorder's end waits for it (m_finishing).
    // On the finishes' own threads, as every finish: a stalled disk holds it.
    const std::shared_ptr<QPromise<CameraRecordingResult>> promise = stopped.promise;
    const QFuture<void> finishing = m_finishes.run([this, stopped = std::move(stopped)] {
        try {
            stopped.promise->addResult(drainAndSettle(stopped.session, stopped.callback));
        } catch (...) {
            stopped.promise->setException(std::current_exception());
        }
        stopped.promise->finish();
    });
    // Refused only while the recorder goes away: whoever waits on the stop is not left waiting.
    if (finishing.isCanceled())
        promise->finish();
    return written;
}

void CameraVideoRecorder::makeFile(std::uint64_t serial, const std::shared_ptr<CameraMP4Writer> &writer)
{
    // Creating the file, syncing its folder and writing its start may wait on a slow disk: no lock is
    // held meanwhile, the video queue goes on and the encoder keeps its video in memory. A stop that
    // came meanwhile finishes the file once it is made.
    std::optional<CameraMP4Writer::SetupError> failure;
    QString picked;
    if (m_prepared.serial != serial || m_prepared.failure) {
        // The folder could not be made (the recording ended by itself, unless it was stopped first).
        QString why = QStringLiteral("the recordings folder could not be made");
        int systemError = 0;
        try {
            if (m_prepared.serial == serial)
                std::rethrow_exception(m_prepared.failure);
        } catch (const std::filesystem::filesystem_error &error) {
            why = QString::fromLocal8Bit(error.what());
            systemError = error.code().category() == std::generic_category()
                    || error.code().category() == std::system_category()
                ? error.code().value()
                : 0;
        } catch (...) {
        }
        writer->fileNotMade(why, systemError);
    } else {
        picked = m_prepared.url;
        try {
            writer->createFile(picked);
        } catch (const CameraMP4Writer::SetupError &error) {
            failure = error;
        }
    }

    std::optional<PendingLog> line;
    {
        std::lock_guard lock(m_lock);
        const bool current = m_state == LifecycleState::recording && m_activeSession
            && m_activeSession->serial == serial && m_activeSession->writer == writer;
        if (current && failure) {
            // The recording is over: finished on a worker, which reports the failure, then the idle
            // snapshot.
            endByItselfLocked(m_onStatusChange);
        } else if (current && !picked.isEmpty() && !writer->path().isEmpty()) {
            m_activeSession->outputURL = writer->path();
            publishLocked(m_activeSession->snapshot());
        }
    }
    if (!failure && !picked.isEmpty() && !writer->path().isEmpty() && writer->path() != picked)
        m_logger->log(ZunoLogLevel::info, kCategory,
            QStringLiteral("MP4 recording file %1 was made by another meanwhile; recording to %2")
                .arg(fileName(picked), fileName(writer->path())));
}

void CameraVideoRecorder::prepareForFrames(int width, int height)
{
    const std::optional<QSize> size = evenDimensions(QSizeF(width, height));
    if (!size)
        return;
    std::shared_ptr<CameraMP4Writer> other;
    {
        std::lock_guard lock(m_lock);
        if (m_preparedSize != size)
            other = std::move(m_writerAhead); // of another size: it goes, its buffers with it
        m_preparedSize = size;
    }
    other.reset();
    const auto bytes = std::size_t(size->width()) * std::size_t(size->height()) * 4;
    if (!m_buffers->prepare(bytes, CameraMP4Writer::kPoolSize))
        m_logger->log(ZunoLogLevel::warn, kCategory,
            QStringLiteral("No memory to map the recording's frame buffers ahead: a take maps its own"));
    makeWriterAhead(true);
}

void CameraVideoRecorder::releasePreparedFrames()
{
    std::shared_ptr<CameraMP4Writer> writer;
    {
        std::lock_guard lock(m_lock);
        m_preparedSize.reset();
        writer = std::move(m_writerAhead);
    }
    // Its encoder closes here; its buffers go back, then all go.
    writer.reset();
    m_buffers->release();
}

bool CameraVideoRecorder::hasWriterReady() const
{
    std::lock_guard lock(m_lock);
    return m_writerAhead && m_writerAhead->encoderOpened();
}

CameraMP4Writer::Settings CameraVideoRecorder::writerSettings(const QSize &size) const
{
    const std::int64_t bitRate = recommendedBitrate(size.width(), size.height());
    return CameraMP4Writer::Settings { size.width(), size.height(), bitRate, kExpectedFrameRate,
        std::numeric_limits<double>::quiet_NaN(), m_seams.freeSpace, &CameraVideoRecorder::nextRecordingURL,
        m_seams.createFile, m_seams.heldVideoBytes > 0 ? m_seams.heldVideoBytes : bitRate / 8 * kHeldSeconds,
        m_seams.openingEncoder, m_buffers };
}

std::shared_ptr<CameraMP4Writer> CameraVideoRecorder::newWriterAhead(bool whileIdle)
{
    // One at a time (a camera's start, a take's end, the recorder's queue after a take): a second would
    // map buffers of its own. Held only while one is made, not while its encoder opens.
    std::lock_guard making(m_makingAhead);
    std::optional<QSize> size;
    {
        std::lock_guard lock(m_lock);
        // During a take its writer holds the buffers: the next one is made after it.
        if (m_writerAhead || !m_preparedSize || (whileIdle && m_state != LifecycleState::idle))
            return {};
        size = m_preparedSize;
    }
    try {
        CameraMP4Writer::Settings settings = writerSettings(*size);
        settings.warmUpFrames = kWarmUpFrames;
        return std::make_shared<CameraMP4Writer>(settings);
    } catch (const std::exception &) {
        return {}; // the take makes its own, and says why it cannot
    }
}

void CameraVideoRecorder::makeWriterAhead(bool waitForEncoder)
{
    std::shared_ptr<CameraMP4Writer> writer = newWriterAhead(true);
    if (!writer)
        return;
    {
        std::lock_guard lock(m_lock);
        const QSize size(writer->settings().width, writer->settings().height);
        if (m_writerAhead || m_preparedSize != size || m_state != LifecycleState::idle)
            writer.reset(); // a take started meanwhile and made its own
        else
            m_writerAhead = writer;
    }
    // Ready from now on: a take that comes while its encoder opens takes it, and its frames wait for
    // the encoder. A caller may wait for the opening, so the first take does not share the machine
    // with it.
    if (writer && waitForEncoder)
        writer->waitForEncoder();
}

QFuture<CameraRecordingResult> CameraVideoRecorder::stopRecording()
{
    // Frames captured before this moment are kept, wherever they are on their way.
    const double stoppedAt = CameraFrameSample::captureClock();
    std::shared_ptr<ActiveSession> session;
    StatusCallback callback;
    {
        std::lock_guard lock(m_lock);
        if (m_state != LifecycleState::recording || !m_activeSession) {
            if (m_endedByItself) {
                const QFuture<CameraRecordingResult> ended = *m_endedByItself;
                m_endedByItself.reset();
                return ended;
            }
            return failedFuture(CameraRecorderError::notRecording());
        }
        session = std::move(m_activeSession);
        if (!session->writer && session->settingUp) {
            // Its first frame is making the writer on the video queue: that frame's hand-off puts it
            // in the file and finishes the file (finishStoppedInSetUp).
            setStateLocked(LifecycleState::finishing);
            auto promise = std::make_shared<QPromise<CameraRecordingResult>>();
            promise->start();
            m_finishing = promise->future();
            m_stoppedInSetUp = StoppedInSetUp { std::move(session), promise, m_onStatusChange, stoppedAt };
            return m_finishing;
        }
        if (!session->writer || (session->frameCount < 1 && !session->frameInHand)) {
            // Nothing to finish: idle at once, the file (if any) goes on the queue.
            setStateLocked(LifecycleState::idle);
        } else {
            setStateLocked(LifecycleState::finishing);
            drainLocked(session, stoppedAt);
        }
        callback = m_onStatusChange;
    }

    if (!session->writer || (session->frameCount < 1 && !session->frameInHand)) {
        // Frames did arrive while the file was being set up: say so, not that none came.
        const bool settingUp = session->settingUp || (session->writer && session->frameCount < 1);
        if (callback)
            callback(CameraRecordingSnapshot::idle());
        discardLater(session,
            settingUp
                ? QStringLiteral("MP4 recording stopped while its file was still being set up. Nothing was "
                                 "recorded.")
                : QStringLiteral("MP4 recording stopped before any video frames were captured."));
        return failedFuture(CameraRecorderError::noFramesCaptured(settingUp));
    }

    // Draining the encoder and writing the index take a moment: do it off the caller's thread.
    QFuture<CameraRecordingResult> future
        = m_finishes.run([this, session, callback] { return drainAndSettle(session, callback); });
    {
        std::lock_guard lock(m_lock);
        m_finishing = future;
    }
    return future;
}

void CameraVideoRecorder::endByItselfLocked(StatusCallback callback)
{
    std::shared_ptr<ActiveSession> session = std::move(m_activeSession);
    setStateLocked(LifecycleState::finishing);
    m_finishing = m_finishes.run(
        [this, session, callback = std::move(callback)] { return finishAndSettle(session, callback); });
    m_endedByItself = m_finishing;
}

void CameraVideoRecorder::drainLocked(std::shared_ptr<ActiveSession> session, double stoppedAt)
{
    m_draining = Draining { std::move(session), stoppedAt,
        std::chrono::steady_clock::now()
            + (m_seams.waitForStoppedFrames.count() > 0 ? m_seams.waitForStoppedFrames
                                                        : kLongestWaitForStoppedFrames),
        false };
    m_takesBeforeStop = true;
}

CameraRecordingResult CameraVideoRecorder::drainAndSettle(
    const std::shared_ptr<ActiveSession> &session, const StatusCallback &callback)
{
    {
        std::unique_lock lock(m_lock);
        if (m_draining && m_draining->session == session) {
            m_drained.wait_until(lock, m_draining->deadline, [&] { return m_draining->done; });
            m_draining.reset();
            m_takesBeforeStop = false;
        }
    }
    return finishAndSettle(session, callback);
}

CameraRecordingResult CameraVideoRecorder::finishAndSettle(
    const std::shared_ptr<ActiveSession> &session, const StatusCallback &callback)
{
    {
        // A frame being handed to this writer is queued before the writer finishes.
        std::lock_guard handOff(m_handOffLock);
    }
    if (m_seams.finishing)
        m_seams.finishing();
    const auto settle = [&] {
        // Its buffers go back first, for the next take's writer, made before the state is idle: a take
        // started as soon as this one is over finds it (its encoder may still be opening) and makes no
        // second one beside it.
        session->writer.reset();
        std::shared_ptr<CameraMP4Writer> next = newWriterAhead(false);
        {
            std::lock_guard lock(m_lock);
            if (next && !m_writerAhead
                && m_preparedSize == QSize(next->settings().width, next->settings().height))
                m_writerAhead = std::move(next);
            setStateLocked(LifecycleState::idle);
        }
        next.reset(); // prepared for another size meanwhile
        if (callback)
            callback(CameraRecordingSnapshot::idle());
    };
    try {
        const CameraRecordingResult result = finishFile(*session);
        settle();
        return result;
    } catch (...) {
        settle();
        throw;
    }
}

CameraRecordingResult CameraVideoRecorder::finishFile(ActiveSession &session) const
{
    CameraMP4Writer &writer = *session.writer;
    const bool failedWhileRecording = writer.status() == CameraMP4Writer::Status::failed;
    // After a failure the index is still attempted, so that what was recorded stays playable. Waits
    // for the file when the queue is still making it.
    const CameraMP4Writer::Status status = writer.finish();
    const CameraMP4Writer::Limit limit = writer.limitReached();
    const std::int64_t frames = writer.framesWritten();
    const double duration = writer.writtenSeconds();
    const QString url = writer.path().isEmpty() ? session.outputURL : writer.path();
    const QString name = fileName(url);
    const auto log
        = [this](ZunoLogLevel level, const QString &message) { m_logger->log(level, kCategory, message); };

    if (const std::optional<CameraMP4Writer::SetupError> setUp = writer.setupError()) {
        // Its file, its encoder or its file's header could not be made: nothing reached a file.
        QString removed = setUp->removedFile();
        if (writer.removeFile())
            removed = writer.path();
        const auto [error, line] = setUpFailure(*setUp, removed);
        log(line.level, line.message);
        throw error;
    }

    if (session.framesOnTakenSlots > 0)
        log(ZunoLogLevel::info,
            QStringLiteral("MP4 recording dropped %1 frames that came too close after the one before")
                .arg(session.framesOnTakenSlots));
    // A file without a frame is removed below: nothing of it is kept, and nothing stopped early.
    if (frames > 0 && limit == CameraMP4Writer::Limit::diskSpace)
        log(ZunoLogLevel::warn,
            QStringLiteral("MP4 recording stopped early: the disk is nearly full, the rest is kept for the "
                           "file's index"));
    else if (frames > 0 && limit == CameraMP4Writer::Limit::fileSize)
        log(ZunoLogLevel::warn,
            QStringLiteral("MP4 recording stopped early: the file is near the largest size allowed"));
    else if (frames > 0 && limit == CameraMP4Writer::Limit::fileNotReady)
        log(ZunoLogLevel::warn,
            QStringLiteral("MP4 recording stopped early: its file was still being made when the video "
                           "kept in memory for it was full"));

    if (status == CameraMP4Writer::Status::completed && frames > 0) {
        log(ZunoLogLevel::info,
            QStringLiteral("MP4 recording saved: %1 (%2, %3 frames)")
                .arg(name, formatDuration(duration))
                .arg(frames));
        using Ending = CameraRecordingResult::Ending;
        const Ending ending = limit == CameraMP4Writer::Limit::diskSpace ? Ending::diskNearlyFull
            : limit == CameraMP4Writer::Limit::fileSize                  ? Ending::fileSizeLimit
            : limit == CameraMP4Writer::Limit::fileNotReady              ? Ending::fileNotReady
                                                                         : Ending::requested;
        return CameraRecordingResult { url, duration, frames, ending };
    }

    if (status == CameraMP4Writer::Status::completed && frames == 0
        && limit == CameraMP4Writer::Limit::none) {
        // The one frame in hand at the stop was refused after all.
        const bool removed = writer.removeFile();
        log(ZunoLogLevel::warn,
            QStringLiteral("MP4 recording stopped before any video frames were captured.")
                + (removed ? QStringLiteral(" The file is removed: ") + name : QString()));
        throw CameraRecorderError::noFramesCaptured();
    }
    int systemError = writer.systemError();
    // Not one frame had room.
    if (status == CameraMP4Writer::Status::completed)
        systemError = limit == CameraMP4Writer::Limit::fileSize ? EFBIG : ENOSPC;
    QString message = writer.errorMessage().isEmpty()
        ? QStringLiteral("Unknown MP4 writer error (status=%1)").arg(int(status))
        : writer.errorMessage();
    if (const std::optional<QString> words = noRoomWords(systemError))
        message = *words;
    const QString failed = failedWhileRecording || status == CameraMP4Writer::Status::completed
        ? QStringLiteral("MP4 recording failed: ")
        : QStringLiteral("MP4 recording failed to finalize: ");
    if (frames == 0) {
        // Not one frame reached the file: there is nothing to keep.
        log(ZunoLogLevel::error,
            nothingRecordedLine(failed + message, writer.removeFile() ? url : QString()));
        throw CameraRecorderError::writerFailed(message, systemError);
    }
    log(ZunoLogLevel::error, failed + message);
    const bool playable = writer.playable();
    log(ZunoLogLevel::warn,
        playable ? QStringLiteral("MP4 recording kept up to the failure: %1 (%2, %3 frames)")
                       .arg(name, formatDuration(duration))
                       .arg(frames)
                 : QStringLiteral("MP4 recording kept without its index, it may not play: ") + name);
    throw CameraRecorderError::writerFailed(message, systemError, url, playable);
}

void CameraVideoRecorder::cancelRecording()
{
    std::shared_ptr<ActiveSession> session;
    StatusCallback callback;
    {
        std::lock_guard lock(m_lock);
        if (m_state != LifecycleState::recording)
            return;
        session = std::move(m_activeSession);
        setStateLocked(LifecycleState::idle);
        callback = m_onStatusChange;
    }
    if (!session)
        return;
    if (callback)
        callback(CameraRecordingSnapshot::idle());
    discardLater(session, QStringLiteral("MP4 recording cancelled: "));
}

CameraRecordingSnapshot CameraVideoRecorder::currentSnapshot() const
{
    std::lock_guard lock(m_publishedLock);
    return m_published;
}

QFuture<void> CameraVideoRecorder::giveBackRoomOfEarlierRecordings(
    const std::optional<QString> &directory, std::shared_ptr<ZunoAppLogger> logger)
{
    return ZunoTaskGroup::application().run(
        [folder = directory.value_or(defaultOutputDirectory()), logger = std::move(logger)] {
            CameraRecordingSweep::giveBackRoomIn(folder, *logger);
        });
}

QString CameraVideoRecorder::defaultOutputDirectory()
{
    return QDir(ZunoPaths::movies()).filePath(QStringLiteral("ZunoCam"));
}

QString CameraVideoRecorder::makeRecordingFilename(const QDateTime &date, const QTimeZone &timeZone)
{
    return QStringLiteral("ZunoCam-")
        + QLocale::c().toString(date.toTimeZone(timeZone), QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".mp4");
}

QString CameraVideoRecorder::makeRecordingURL(
    const std::optional<QString> &directory, const QDateTime &date, const QTimeZone &timeZone)
{
    const QDir folder(directory.value_or(defaultOutputDirectory()));
    QString url = folder.filePath(makeRecordingFilename(date, timeZone));
    for (int looked = 1; looked < kMostNamesLookedAt && QFileInfo::exists(url); ++looked)
        url = nextRecordingURL(url);
    return url;
}

QString CameraVideoRecorder::nextRecordingURL(const QString &taken)
{
    const QFileInfo info(taken);
    QRegularExpressionMatch match = CameraRecordingName::numbered().match(info.fileName());
    const int number = match.hasMatch() ? (match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()) : 0;
    if (!match.hasMatch())
        match = CameraRecordingName::random().match(info.fileName());
    if (!match.hasMatch())
        return {};
    const QString base = match.captured(1);
    const QString suffix = number >= 1 && number < kLastSuffix
        ? QString::number(number + 1)
        : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6);
    return info.dir().filePath(QStringLiteral("%1-%2.mp4").arg(base, suffix));
}

int CameraVideoRecorder::recommendedBitrate(std::int64_t width, std::int64_t height)
{
    const std::int64_t pixels = width * height;
    if (pixels < 921'600)
        return 4'500'000;
    if (pixels < 2'073'600)
        return 8'000'000;
    return 12'000'000;
}

std::optional<QSize> CameraVideoRecorder::evenDimensions(const QSizeF &size)
{
    const double width = size.width();
    const double height = size.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width < 2 || height < 2)
        return std::nullopt;
    // Beyond int the frame cannot be encoded anyway.
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return std::nullopt;
    const auto evenWidth = std::int64_t(std::floor(width)) & ~std::int64_t(1);
    const auto evenHeight = std::int64_t(std::floor(height)) & ~std::int64_t(1);
    return QSize(int(evenWidth), int(evenHeight));
}

QString CameraVideoRecorder::formatDuration(double seconds)
{
    std::int64_t total = 0;
    if (std::isfinite(seconds) && seconds > 0)
        total = seconds >= 9.0e18 ? std::numeric_limits<std::int64_t>::max()
                                  : std::int64_t(std::floor(seconds));
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = (total % 3600) / 60;
    const std::int64_t secs = total % 60;
    if (total < 3600)
        return QString::asprintf(
            "%02lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(secs));
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(hours),
        static_cast<long long>(minutes), static_cast<long long>(secs));
}

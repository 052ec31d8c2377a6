// What the recorder's owner (the studio's main thread) and its video queue wait for: never a frame's
// copy, the disk or the encoder. Each wait is held by the test, as load or a stalled disk would hold
// it, and released only after the owner's calls were made, so a call that waits for it shows.
#include "CameraVideoRecorder.h"
#include "RecorderTestSupport.h"
#include "ZunoAppLogger.h"
#include "ZunoAwait.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

const QDateTime kStart(QDate(2025, 3, 14), QTime(9, 30, 5), Qt::UTC);

// A frame whose pixels cannot be read until the test lets them: the first read of its first page
// faults, and the fault handler waits (for the release, or at most `most`) before it lets the read go
// on. So a frame's copy takes as long as the test wants, as a 3.7 MB copy does on a loaded machine.
// With `crawl`, every page then takes that long to read too, so the rest of the copy outlasts what
// the owner's calls start meanwhile (a writer's finish or cancel).
class SlowPixels {
public:
    SlowPixels(int width, int height, std::chrono::milliseconds most,
        std::chrono::microseconds crawl = std::chrono::microseconds(0))
        : m_width(width)
        , m_height(height)
        , m_bytes(std::size_t(width) * height * 4)
    {
        s_mostNs = std::chrono::nanoseconds(most).count();
        s_crawlNs = std::chrono::nanoseconds(crawl).count();
        s_page = std::size_t(::sysconf(_SC_PAGESIZE));
        m_pixels = static_cast<std::uint8_t *>(
            ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_pixels == MAP_FAILED) {
            m_pixels = nullptr;
            return;
        }
        std::memset(m_pixels, 0x80, m_bytes);
        s_start = m_pixels;
        s_length = m_bytes;
        s_entered = false;
        s_released = false;
        s_ranOut = false;
        struct sigaction action { };
        action.sa_sigaction = &SlowPixels::onFault;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGSEGV, &action, &m_previous);
        ::mprotect(m_pixels, s_crawlNs > 0 ? m_bytes : s_page, PROT_NONE);
    }
    ~SlowPixels()
    {
        release();
        ::sigaction(SIGSEGV, &m_previous, nullptr);
        if (m_pixels)
            ::munmap(m_pixels, m_bytes);
        s_start = nullptr;
    }
    bool ready() const { return m_pixels != nullptr; }
    CameraRecorderFrame frame(double time) const
    {
        return CameraRecorderFrame { m_pixels, m_width, m_height, std::ptrdiff_t(m_width) * 4, time };
    }
    bool copyStarted() const { return s_entered; }
    void release() { s_released = true; }
    // The copy is still held by the test: nobody ran out of time waiting for it.
    bool heldByTheTest() const { return s_entered && !s_ranOut; }

private:
    static void onFault(int, siginfo_t *info, void *)
    {
        auto *address = static_cast<std::uint8_t *>(info->si_addr);
        if (!s_start || address < s_start || address >= s_start + s_length) {
            // Not ours: the default action.
            ::signal(SIGSEGV, SIG_DFL);
            return;
        }
        if (s_released && s_crawlNs > 0) {
            const timespec crawl { 0, long(s_crawlNs) };
            ::nanosleep(&crawl, nullptr);
            std::uint8_t *page = s_start + (std::size_t(address - s_start) / s_page) * s_page;
            ::mprotect(page, s_page, PROT_READ | PROT_WRITE);
            return;
        }
        s_entered = true;
        timespec start {};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            if (s_released)
                break;
            timespec now {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            if ((now.tv_sec - start.tv_sec) * 1'000'000'000LL + (now.tv_nsec - start.tv_nsec) > s_mostNs) {
                s_ranOut = true;
                break;
            }
            const timespec rest { 0, 1'000'000 };
            ::nanosleep(&rest, nullptr);
        }
        if (s_crawlNs > 0 && !s_ranOut)
            ::mprotect(s_start, s_page, PROT_READ | PROT_WRITE); // the others crawl
        else
            ::mprotect(s_start, s_length, PROT_READ | PROT_WRITE);
    }

    static inline std::uint8_t *s_start = nullptr;
    static inline std::size_t s_length = 0;
    static inline long long s_mostNs = 0;
    static inline long long s_crawlNs = 0;
    static inline std::size_t s_page = 4096;
    static inline volatile sig_atomic_t s_entered = false;
    static inline volatile sig_atomic_t s_released = false;
    static inline volatile sig_atomic_t s_ranOut = false;

    int m_width;
    int m_height;
    std::size_t m_bytes;
    std::uint8_t *m_pixels = nullptr;
    struct sigaction m_previous { };
};

// The recorder drops a frame while its file is set up or its encoder is busy; a test that needs a
// frame offers it again.
bool appendEventually(CameraVideoRecorder &recorder, const CameraRecorderFrame &frame)
{
    for (int attempt = 0; attempt < 50'000; ++attempt) {
        if (recorder.append(frame))
            return true;
        if (!recorder.isRecording())
            return false;
        QThread::usleep(200);
    }
    return false;
}

class CameraVideoRecorderHandOffTest : public RecorderLoggedTest { };

// Each page of a crawling frame takes this long to read once let go: its copy (75 pages at 320 x 240)
// then outlasts a writer's finish or cancel by far.
constexpr auto kCrawl = std::chrono::microseconds(2000);

} // namespace

// The owner's calls while the video queue copies a frame into the writer (slow under load): a stop, a
// cancel and the progress return at once; the frame being handed over still reaches the file of a stop.
TEST_F(CameraVideoRecorderHandOffTest, TheOwnersCallsNeverWaitForAFramesCopy)
{
    enum class Call { stop, cancel, progress };
    const struct {
        const char *name;
        Call call;
    } rows[] { { "a stop", Call::stop }, { "a cancel", Call::cancel }, { "the progress", Call::progress } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CameraVideoRecorder recorder(m_logs);
        SyntheticFrames frames(320, 240);
        QTemporaryDir dir;
        recorder.startRecording(dir.path(), kStart);
        ASSERT_TRUE(appendEventually(recorder, frames.frame(0, 1.0)));

        SlowPixels slow(320, 240, zunoTestTime(std::chrono::milliseconds(3000)));
        ASSERT_TRUE(slow.ready());
        QFuture<bool> handOff
            = QtConcurrent::run([&] { return recorder.append(slow.frame(1.0 + 1 / 30.0)); });
        ASSERT_TRUE(waitUntil([&] { return slow.copyStarted(); }, 10'000, "the frame's copy"));

        QFuture<CameraRecordingResult> stopping;
        CameraRecordingSnapshot live;
        if (row.call == Call::stop)
            stopping = recorder.stopRecording();
        if (row.call == Call::cancel)
            recorder.cancelRecording();
        live = recorder.currentSnapshot();
        const bool recording = recorder.isRecording();
        const bool answeredWhileCopying = slow.heldByTheTest();
        slow.release();
        ASSERT_TRUE(zunoAwait(handOff, 20'000, "the frame's hand-off"));
        EXPECT_TRUE(answeredWhileCopying) << row.name << " waited for a frame being copied into the writer";
        EXPECT_EQ(recording, row.call == Call::progress);
        EXPECT_EQ(live.isRecording, row.call == Call::progress);

        if (row.call == Call::stop) {
            ASSERT_TRUE(zunoAwait(stopping, 20'000, "the recording to stop"));
            EXPECT_EQ(stopping.result().frameCount, 2) << "the frame handed over at the stop is in the file";
        } else if (row.call == Call::cancel) {
            EXPECT_TRUE(waitUntil([&] { return QDir(dir.path()).entryList(QDir::Files).isEmpty(); }, 20'000,
                "the cancelled file to go"));
        } else {
            EXPECT_TRUE(handOff.result());
            QFuture<CameraRecordingResult> stopped = recorder.stopRecording();
            ASSERT_TRUE(zunoAwait(stopped, 20'000, "the recording to stop"));
            EXPECT_EQ(stopped.result().frameCount, 2);
        }
    }
}

// The recorder's end while the video queue copies a frame into the writer: the end waits for that
// hand-off, so the frame is in the finished file (and the hand-off never outlives the recorder).
TEST_F(CameraVideoRecorderHandOffTest, TheRecordersEndKeepsTheFrameBeingHandedOver)
{
    QTemporaryDir dir;
    auto recorder = std::make_unique<CameraVideoRecorder>(m_logs);
    SyntheticFrames frames(320, 240);
    recorder->startRecording(dir.path(), kStart);
    ASSERT_TRUE(appendEventually(*recorder, frames.frame(0, 1.0)));

    SlowPixels slow(320, 240, zunoTestTime(std::chrono::milliseconds(3000)), kCrawl);
    ASSERT_TRUE(slow.ready());
    CameraVideoRecorder *ending = recorder.get();
    QFuture<bool> handOff = QtConcurrent::run([&] { return ending->append(slow.frame(1.0 + 1 / 30.0)); });
    ASSERT_TRUE(waitUntil([&] { return slow.copyStarted(); }, 10'000, "the frame's copy"));
    QFuture<void> end = QtConcurrent::run([&] { recorder.reset(); });
    // The end has begun (the recorder is idle); only then does the copy go on.
    const bool began = waitUntil([&] { return !ending->isRecording(); }, 10'000, "the recorder's end");
    const bool heldAllAlong = slow.heldByTheTest();
    slow.release();
    ASSERT_TRUE(zunoAwait(handOff, 20'000, "the frame's hand-off"));
    ASSERT_TRUE(zunoAwait(end, 20'000, "the recorder's end"));
    EXPECT_TRUE(began);
    EXPECT_TRUE(heldAllAlong);
    const QStringList files = QDir(dir.path()).entryList({ "*.mp4" }, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(probeRecording(QDir(dir.path()).filePath(files.first()), 0, 0).packets, 2)
        << "the frame handed over as the recorder ended is not in its file";
}

// The owner's questions read the published progress under a lock of their own: a frame hand-off that
// holds the state's lock for a moment (its thread preempted there under load) never holds them.
TEST_F(CameraVideoRecorderHandOffTest, ProgressNeverWaitsForTheStatesLock)
{
    RecorderTestHold hold(zunoTestTime(std::chrono::milliseconds(3000)));
    CameraVideoRecorder::Seams seams;
    seams.duringHandOff = [&hold] { hold.enter(); };
    CameraVideoRecorder recorder(m_logs, seams);
    SyntheticFrames frames(320, 240);
    recorder.startRecording(m_dir.path(), kStart);
    ASSERT_TRUE(appendEventually(recorder, frames.frame(0, 1.0)));

    hold.arm();
    QFuture<bool> handOff
        = QtConcurrent::run([&] { return recorder.append(frames.frame(1, 1.0 + 1 / 30.0)); });
    ASSERT_TRUE(waitUntil([&] { return hold.entered(); }, 10'000, "the frame's hand-off"));
    const bool recording = recorder.isRecording();
    const bool recordingAnswered = hold.heldByTheTest();
    const CameraRecordingSnapshot live = recorder.currentSnapshot();
    const bool snapshotAnswered = hold.heldByTheTest();
    hold.release();
    ASSERT_TRUE(zunoAwait(handOff, 20'000, "the frame's hand-off"));
    EXPECT_TRUE(snapshotAnswered)
        << "currentSnapshot() waited for the state's lock held by a frame hand-off: "
           "it must read the published copy under its own lock";
    EXPECT_TRUE(recordingAnswered) << "isRecording() waited for the state's lock held by a frame hand-off";
    EXPECT_TRUE(live.isRecording);
    EXPECT_TRUE(recording);
    QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
    ASSERT_TRUE(zunoAwait(stopping, 20'000, "the recording to stop"));
}

// A stalled recordings folder (a network share that holds mkdir or access): the start returns at
// once, the progress and a stop too; the folder and the name are made on the recorder's queue.
TEST_F(CameraVideoRecorderHandOffTest, AStalledFolderNeverHoldsTheOwner)
{
    const struct {
        const char *name;
        bool stopsWhileHeld;
    } rows[] { { "recording on", false }, { "stopped while the folder is made", true } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        RecorderTestHold hold(zunoTestTime(std::chrono::milliseconds(3000)));
        hold.arm();
        CameraVideoRecorder::Seams seams;
        seams.preparePath = [&hold](const QString &folder, const QDateTime &date) {
            hold.enter();
            return CameraVideoRecorder::preparePath(folder, date);
        };
        CameraVideoRecorder recorder(m_logs, seams);
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).filePath("a/b");
        const qsizetype linesBefore = recorderLines().size();
        const QString planned = recorder.startRecording(folder, kStart);
        ASSERT_TRUE(waitUntil([&] { return hold.entered(); }, 10'000, "the folder's creation"));
        const CameraRecordingSnapshot live = recorder.currentSnapshot();
        std::optional<QFuture<CameraRecordingResult>> stopping;
        if (row.stopsWhileHeld)
            stopping = recorder.stopRecording();
        const bool answered = hold.heldByTheTest();
        const bool folderMadeMeanwhile = QFileInfo::exists(folder);
        hold.release();
        EXPECT_TRUE(answered) << "the owner waited for the folder";
        EXPECT_FALSE(folderMadeMeanwhile);
        EXPECT_EQ(live, (CameraRecordingSnapshot { true, 0, 0, planned }));
        EXPECT_EQ(planned, QDir(folder).filePath("ZunoCam-20250314-093005.mp4"));
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(folder).isDir(); }, 20'000, "the folder"));
        if (stopping) {
            ASSERT_TRUE(zunoAwait(*stopping, 20'000, "the stop"));
            try {
                stopping->result();
                ADD_FAILURE() << "a recording without frames was saved";
            } catch (const CameraRecorderError &error) {
                EXPECT_EQ(error.errorCase(), CameraRecorderError::Case::noFramesCaptured);
                EXPECT_FALSE(error.stoppedWhileSettingUp()) << "no frame came";
            }
            EXPECT_TRUE(waitUntil(
                [&] {
                    return recorderLines()
                        .mid(linesBefore)
                        .contains("warn|MP4 recording stopped before any video frames were captured.");
                },
                20'000, "the stop's line"));
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
            continue;
        }
        SyntheticFrames frames(320, 240);
        ASSERT_TRUE(appendEventually(recorder, frames.frame(0, 1.0)));
        QFuture<CameraRecordingResult> stopped = recorder.stopRecording();
        ASSERT_TRUE(zunoAwait(stopped, 20'000, "the recording to stop"));
        EXPECT_EQ(stopped.result().url, planned);
        EXPECT_EQ(recorderLines().mid(linesBefore).first(),
            "info|MP4 recording started: ZunoCam-20250314-093005.mp4");
    }
}

namespace {

// The syncs of a recording's file, in order: "name" (its folder), "data" (its content); and the thread
// that closed it.
class SyncJournal {
public:
    CameraVideoRecorder::FileCreator creator()
    {
        return [this](const QByteArray &fileName, int *error) -> std::unique_ptr<CameraRecordingFile> {
            std::unique_ptr<CameraRecordingFile> file = CameraRecordingFile::create(fileName, error);
            if (!file)
                return nullptr;
            return std::make_unique<Journalled>(std::move(file), *this);
        };
    }
    QStringList events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // A default id until the file is closed.
    std::thread::id closedOn()
    {
        std::lock_guard lock(m_mutex);
        return m_closedOn;
    }

private:
    void note(const QString &event)
    {
        std::lock_guard lock(m_mutex);
        m_events << event;
    }

    class Journalled final : public CameraRecordingFile {
    public:
        Journalled(std::unique_ptr<CameraRecordingFile> file, SyncJournal &journal)
            : m_file(std::move(file))
            , m_journal(journal)
        {
        }
        int write(const std::uint8_t *data, std::size_t size, std::uint64_t offset) override
        {
            if (!m_wrote)
                m_journal.note(QStringLiteral("first write"));
            m_wrote = true;
            return m_file->write(data, size, offset);
        }
        int syncData() override
        {
            m_journal.note(QStringLiteral("data"));
            return m_file->syncData();
        }
        int syncName() override
        {
            m_journal.note(QStringLiteral("name"));
            return m_file->syncName();
        }
        void startWriteback(std::uint64_t offset, std::uint64_t size) override
        {
            m_file->startWriteback(offset, size);
        }
        int resize(std::uint64_t size) override { return m_file->resize(size); }
        int allocate(std::uint64_t offset, std::uint64_t size) override
        {
            return m_file->allocate(offset, size);
        }
        void releaseBeyond(std::uint64_t size) override { m_file->releaseBeyond(size); }
        int close() override
        {
            {
                std::lock_guard lock(m_journal.m_mutex);
                m_journal.m_closedOn = std::this_thread::get_id();
            }
            return m_file->close();
        }

    private:
        std::unique_ptr<CameraRecordingFile> m_file;
        SyncJournal &m_journal;
        bool m_wrote = false;
    };

    std::mutex m_mutex;
    QStringList m_events;
    std::thread::id m_closedOn;
};

} // namespace

// A power cut must not lose the whole file: its name is made durable (the folder synced once, right
// after the create) before anything is written to it, so before any fragment of it is synced or
// counted as recorded.
TEST_F(CameraVideoRecorderHandOffTest, TheFilesNameIsSyncedBeforeItsContent)
{
    SyncJournal journal;
    CameraVideoRecorder recorder(m_logs, {}, journal.creator());
    SyntheticFrames frames(320, 240);
    recorder.startRecording(m_dir.path(), kStart);
    // Frames until a whole fragment is in the file (the progress follows the frames given).
    int given = 0;
    for (; given < 900 && recorder.currentSnapshot().frameCount == 0; ++given)
        ASSERT_TRUE(appendEventually(recorder, frames.frame(given, 1.0 + given / 30.0)));
    ASSERT_GT(recorder.currentSnapshot().frameCount, 0) << "no whole fragment in the file";
    QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
    ASSERT_TRUE(zunoAwait(stopping, 20'000, "the recording to stop"));
    EXPECT_EQ(stopping.result().frameCount, given);

    const QStringList events = journal.events();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.filter("name").size(), 1) << events.join(' ').toStdString();
    EXPECT_EQ(events.first(), "name") << "the folder is synced first: " << events.join(' ').toStdString();
    EXPECT_GE(events.filter("data").size(), 2) << events.join(' ').toStdString();
}

// A cancel while the video queue copies a frame into the writer: the writer ends (its encoder, its
// file's close, which a network disk can hold) on the recorder's queue once the hand-off is over,
// never on the video queue, and its file goes.
TEST_F(CameraVideoRecorderHandOffTest, ACancelledWriterNeverEndsOnTheVideoQueue)
{
    SyncJournal journal;
    CameraVideoRecorder recorder(m_logs, {}, journal.creator());
    SyntheticFrames frames(320, 240);
    recorder.startRecording(m_dir.path(), kStart);
    ASSERT_TRUE(appendEventually(recorder, frames.frame(0, 1.0)));
    ASSERT_TRUE(waitUntil([&] { return !journal.events().isEmpty(); }, 20'000, "the file"));

    SlowPixels slow(320, 240, zunoTestTime(std::chrono::milliseconds(3000)), kCrawl);
    ASSERT_TRUE(slow.ready());
    std::thread::id videoQueue;
    QFuture<bool> handOff = QtConcurrent::run([&] {
        videoQueue = std::this_thread::get_id();
        return recorder.append(slow.frame(1.0 + 1 / 30.0));
    });
    ASSERT_TRUE(waitUntil([&] { return slow.copyStarted(); }, 10'000, "the frame's copy"));
    recorder.cancelRecording();
    slow.release();
    ASSERT_TRUE(zunoAwait(handOff, 20'000, "the frame's hand-off"));
    ASSERT_TRUE(
        waitUntil([&] { return journal.closedOn() != std::thread::id(); }, 20'000, "the file's close"));
    EXPECT_NE(journal.closedOn(), videoQueue) << "the cancelled writer ended on the video queue";
    EXPECT_TRUE(waitUntil([&] { return QDir(m_dir.path()).entryList(QDir::Files).isEmpty(); }, 20'000,
        "the cancelled file to go"));
}

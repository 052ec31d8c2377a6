// Recordings that end without their finish: the process killed, or another program filling the disk.
#include "CameraMP4IndexBuilder.h"
#include "CameraStorageRoom.h"
#include "CameraSyntheticSource.h"
#include "CameraVideoRecorder.h"
#include "RecorderTestSupport.h"
#include "ZunoAppLogger.h"
#include "ZunoAwait.h"
#include "ZunoFileSizeLimit.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace {

constexpr int kFramesPerSecond = CameraSyntheticSource::kFramesPerSecond;

// Records the pattern camera's pictures, at its pace, until `keepGoing` says no or the recorder
// stops by itself; prints the frames the recorder took every few frames ("frames N"). `afterEach`, when
// set, runs after every frame offered.
void recordThePattern(CameraVideoRecorder &recorder, const std::function<bool(int)> &keepGoing,
    const std::function<void()> &afterEach = {})
{
    CameraPixelBuffer image(1280, 720);
    const auto start = std::chrono::steady_clock::now();
    long long taken = 0;
    for (int i = 0; keepGoing(i) && recorder.isRecording(); ++i) {
        std::this_thread::sleep_until(
            start + std::chrono::microseconds(std::int64_t(i) * 1'000'000 / kFramesPerSecond));
        CameraSyntheticSource::render(i, image);
        taken += recorder.append(CameraRecorderFrame { image.constBits(), image.width(), image.height(),
                     image.bytesPerRow(), double(i) / kFramesPerSecond })
            ? 1
            : 0;
        if (afterEach)
            afterEach();
        if (i % 5 == 0) {
            std::printf("frames %lld\n", taken);
            std::fflush(stdout);
        }
    }
}

QString childFolder()
{
    return qEnvironmentVariable("ZUNO_RECORDER_CHILD_FOLDER");
}

// Decodes the whole file without an error: the pictures start at zero and each takes a later frame
// slot (frames the recorder dropped while busy leave gaps); their count.
std::size_t expectDecodesOnRisingFrameSlots(const QString &path)
{
    int errors = -1;
    const std::vector<double> times = decodedPictureTimes(path, &errors);
    EXPECT_EQ(errors, 0);
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double slot = times[i] * kFramesPerSecond;
        EXPECT_NEAR(slot, std::round(slot), 1e-3) << "picture " << i;
        if (i == 0)
            EXPECT_EQ(times[i], 0);
        else
            EXPECT_GT(times[i], times[i - 1]) << "picture " << i;
    }
    return times.size();
}

} // namespace

// Run as a child process by KilledRecordingPlaysAllButItsLastSeconds: records until it is killed.
TEST(CameraRecordingChildRole, RecordsUntilKilled)
{
    if (childFolder().isEmpty())
        GTEST_SKIP() << "runs only as a child of KilledRecordingPlaysAllButItsLastSeconds";
    QTemporaryDir logs;
    CameraVideoRecorder recorder(makeTestLogger(logs.path()));
    const QString url = recorder.startRecording(childFolder(), QDateTime::currentDateTimeUtc());
    std::printf("file %s\n", qPrintable(url));
    // Bounded, should the parent never kill it.
    recordThePattern(recorder, [](int i) { return i < 60 * kFramesPerSecond; });
    EXPECT_TRUE(zunoAwait(recorder.stopRecording(), 20'000, "the recording to stop"));
}

namespace {

// A recording made by a child process, killed with SIGKILL once `framesBefore` frames are written.
struct KilledRecording {
    QString file;
    long long frames = 0; // written when it was killed
    QByteArray output;
};

void recordAndKill(const QString &folder, long long framesBefore, KilledRecording *killed)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZUNO_RECORDER_CHILD_FOLDER", folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=CameraRecordingChildRole.RecordsUntilKilled" });
    ASSERT_TRUE(child.waitForStarted(zunoTestMs(30000)));

    const auto deadline = std::chrono::steady_clock::now() + zunoTestTime(std::chrono::seconds(60));
    const auto readLines = [&] {
        killed->output += child.readAllStandardOutput();
        for (const QByteArray &line : killed->output.split('\n')) {
            if (line.startsWith("file "))
                killed->file = QString::fromLocal8Bit(line.mid(5));
            else if (line.startsWith("frames "))
                killed->frames = line.mid(7).toLongLong();
        }
    };
    while (killed->frames < framesBefore && std::chrono::steady_clock::now() < deadline
        && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        readLines();
    }
    ASSERT_EQ(child.state(), QProcess::Running) << killed->output.constData();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(zunoTestMs(10'000)));
    readLines();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_FALSE(killed->file.isEmpty()) << killed->output.constData();
    ASSERT_GE(killed->frames, framesBefore);
}

} // namespace

// A recording whose process is killed keeps every frame but those of its last second or two.
TEST(CameraRecordingSurvival, KilledRecordingPlaysAllButItsLastSeconds)
{
    QTemporaryDir dir;
    KilledRecording killed;
    recordAndKill(dir.path(), 3 * kFramesPerSecond, &killed);
    if (HasFatalFailure())
        return;
    const QString file = killed.file;
    const long long frames = killed.frames;

    // Still fragmented, as it was left: no index at the end, but each fragment's own.
    const QStringList boxes = topLevelBoxes(file);
    ASSERT_GE(boxes.size(), 3) << boxes.join(' ').toStdString();
    EXPECT_EQ(boxes.mid(0, 3).join(' ').toStdString(), "ftyp free moov");
    EXPECT_GE(boxes.count("moof"), 1);
    const RecorderProbe probe = probeRecording(file, 0, 0);
    ASSERT_TRUE(probe.opened);
    expectHighProfileBt709(probe, 1280, 720, probe.packets, probe.durationSeconds, 0);
    SCOPED_TRACE(
        "killed after " + std::to_string(frames) + " frames; boxes: " + boxes.join(' ').toStdString());
    const std::size_t pictures = expectDecodesOnRisingFrameSlots(file);
    EXPECT_EQ(std::int64_t(pictures), probe.packets);
    EXPECT_GE(std::int64_t(pictures), frames - 2 * kFramesPerSecond) << "lost more than two seconds";
    EXPECT_LE(std::int64_t(pictures), frames + kFramesPerSecond / 2);
}

// Run as a child process by DiskFilledByAnotherProgramKeepsAPlayableFile, on a small disk of its own:
// records while another writer fills the disk, then copies the file out to ZUNO_RECORDER_CHILD_COPY.
TEST(CameraRecordingChildRole, RecordsWhileTheDiskFills)
{
    if (childFolder().isEmpty())
        GTEST_SKIP() << "runs only as a child of DiskFilledByAnotherProgramKeepsAPlayableFile";
    QTemporaryDir logs;
    CameraVideoRecorder recorder(makeTestLogger(logs.path()));
    const QString url = recorder.startRecording(childFolder(), QDateTime::currentDateTimeUtc());

    // As soon as the file has its first bytes, a writer takes every free block, as fast as it can:
    // only the room held when the file was created is left for it.
    std::atomic<bool> filled = false;
    std::thread filler([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (QFileInfo(url).size() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("filler starts at %lld bytes\n", static_cast<long long>(QFileInfo(url).size()));
        const int fd
            = ::open(QFile::encodeName(childFolder() + "/filler").constData(), O_WRONLY | O_CREAT, 0644);
        std::vector<char> block(64 * 1024, 0);
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) { }
        std::printf("filler stopped: %s\n", std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        filled = true;
    });
    recordThePattern(recorder, [&](int i) { return i < 30 * kFramesPerSecond; });
    filler.join();
    ASSERT_TRUE(filled);

    CameraRecordingResult result;
    QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
    ASSERT_TRUE(zunoAwait(stopping, 20'000, "the recording to stop"));
    try {
        result = stopping.result();
    } catch (const CameraRecorderError &error) {
        FAIL() << error.localizedDescription().toStdString();
    }
    EXPECT_EQ(result.ending, CameraRecordingResult::Ending::diskNearlyFull);
    std::printf("recorded %lld frames\n", static_cast<long long>(result.frameCount));
    const QString copy = qEnvironmentVariable("ZUNO_RECORDER_CHILD_COPY") + "/recording.mp4";
    ASSERT_TRUE(QFile::copy(url, copy));
}

namespace {

// Why a child cannot run on a small disk of its own; empty when it can.
QString whyNoSmallDisk()
{
    if (::geteuid() != 0)
        return "a small disk of its own (tmpfs in a mount namespace) needs root";
    if (QStandardPaths::findExecutable("unshare").isEmpty())
        return "no unshare to make a mount namespace";
    return {};
}

// Runs the child role `role` with ZUNO_RECORDER_CHILD_FOLDER on a tmpfs of `size` ("64m") mounted
// there in a mount namespace of its own (gone with the child), plus `variables`; its output. Sets
// `*skipped` when no mount namespace can be made here.
QByteArray runOnASmallDisk(const QString &role, const QString &size,
    const QList<std::pair<QString, QString>> &variables, bool *skipped)
{
    QTemporaryDir disk;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZUNO_RECORDER_CHILD_FOLDER", disk.path());
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStandardPaths::findExecutable("unshare"),
        { "--mount", "--propagation", "private", "sh", "-c",
            "mount -t tmpfs -o size=" + size + " tmpfs \"$1\" || exit 77; exec \"$2\" --gtest_filter=" + role,
            "sh", disk.path(), QCoreApplication::applicationFilePath() });
    EXPECT_TRUE(child.waitForFinished(zunoTestMs(120'000)));
    const QByteArray output = child.readAll();
    *skipped = child.exitCode() == 77 || (child.exitCode() == 1 && output.contains("unshare failed"));
    if (!*skipped) {
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    }
    return output;
}

} // namespace

// Another program fills the disk during a recording: the room kept for the index is held, not just
// counted, so the recording stops early with its index written, and the file decodes whole.
TEST(CameraRecordingSurvival, DiskFilledByAnotherProgramKeepsAPlayableFile)
{
    if (const QString why = whyNoSmallDisk(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir copies;
    bool skipped = false;
    const QByteArray output = runOnASmallDisk("CameraRecordingChildRole.RecordsWhileTheDiskFills", "64m",
        { { "ZUNO_RECORDER_CHILD_COPY", copies.path() } }, &skipped);
    if (skipped)
        GTEST_SKIP() << "no mount namespace here: " << output.constData();
    ASSERT_FALSE(HasFailure());

    const QString file = copies.filePath("recording.mp4");
    EXPECT_EQ(topLevelBoxes(file).join(' ').toStdString(), "ftyp free mdat moov");
    const RecorderProbe probe = probeRecording(file, 0, 0);
    ASSERT_TRUE(probe.opened) << output.constData();
    EXPECT_GE(probe.packets, kFramesPerSecond / 2) << output.constData();
    EXPECT_EQ(probe.headerFrames, probe.packets);
    EXPECT_EQ(std::int64_t(expectDecodesOnRisingFrameSlots(file)), probe.packets);
}

namespace {

// How a recording without room from its start (in `folder`) ended, in words a test compares: the
// stop's error, the files it left and the recorder's warnings and errors, its file named <file>.
QString noRoomOutcome(const QString &folder)
{
    QTemporaryDir logs;
    const std::shared_ptr<ZunoAppLogger> logger = makeTestLogger(logs.path());
    const QStringList before = QDir(folder).entryList(QDir::Files);
    QStringList outcome;
    {
        CameraVideoRecorder recorder(logger);
        // The most the progress ever showed, through its reports and the owner's clock.
        std::mutex shownLock;
        CameraRecordingSnapshot shown;
        const auto show = [&](const CameraRecordingSnapshot &snapshot) {
            std::lock_guard lock(shownLock);
            shown.frameCount = std::max(shown.frameCount, snapshot.frameCount);
            shown.elapsedSeconds = std::max(shown.elapsedSeconds, snapshot.elapsedSeconds);
        };
        recorder.setOnStatusChange(show);
        const QString url = recorder.startRecording(folder, QDateTime::currentDateTimeUtc());
        recordThePattern(
            recorder, [](int i) { return i < 5 * kFramesPerSecond; },
            [&] { show(recorder.currentSnapshot()); });
        {
            std::lock_guard lock(shownLock);
            outcome
                << QStringLiteral("shown: %1 frames, %2 s").arg(shown.frameCount).arg(shown.elapsedSeconds);
        }
        QFuture<CameraRecordingResult> stopping = recorder.stopRecording();
        if (const ::testing::AssertionResult stopped = zunoAwait(stopping, 20'000, "the recording to stop");
            !stopped) {
            ADD_FAILURE() << stopped.message();
            return QString::fromStdString(stopped.message());
        }
        try {
            outcome << QStringLiteral("saved %1 frames").arg(stopping.result().frameCount);
        } catch (const CameraRecorderError &error) {
            outcome << QStringLiteral("case %1, errno %2: %3; kept '%4'")
                           .arg(int(error.errorCase()))
                           .arg(error.systemError())
                           .arg(error.message(), error.keptFile());
        }
        QStringList left = QDir(folder).entryList(QDir::Files);
        for (const QString &name : before)
            left.removeOne(name);
        outcome << "left: " + left.join(' ');
        for (const QString &line :
            loggedLines(*logger, "recorder").filter(QRegularExpression("^(warn|error)\\|")))
            outcome << QString(line).replace(QFileInfo(url).fileName(), "<file>");
    }
    return outcome.join('\n');
}

QString noRoomExpected(int systemError, const QString &words)
{
    return QStringList { "shown: 0 frames, 0 s",
        QStringLiteral("case %1, errno %2: %3; kept ''")
            .arg(int(CameraRecorderError::Case::writerFailed))
            .arg(systemError)
            .arg(words),
        "left: ",
        "error|MP4 recording failed: " + words + ". Nothing was recorded; the file is removed: <file>" }
        .join('\n');
}

} // namespace

// Run as a child process by NoRoomAtTheStartIsOneCauseOnAFullDisk, on a small disk of its own: fills
// it but for ZUNO_RECORDER_CHILD_FREE bytes, records, and prints how the recording ended.
TEST(CameraRecordingChildRole, RecordsOnAFullDisk)
{
    if (childFolder().isEmpty() || qEnvironmentVariableIsEmpty("ZUNO_RECORDER_CHILD_FREE"))
        GTEST_SKIP() << "runs only as a child of NoRoomAtTheStartIsOneCauseOnAFullDisk";
    const off_t free = qEnvironmentVariable("ZUNO_RECORDER_CHILD_FREE").toLongLong();
    const int fd = ::open(QFile::encodeName(childFolder() + "/filler").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    std::vector<char> block(4096, 0);
    off_t filled = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
        filled += n;
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd, filled - free), 0);
    ::close(fd);
    ASSERT_EQ(CameraStorageRoom::freeBytes(childFolder()), std::uint64_t(free));
    std::printf("outcome {\n%s\n}\n", qPrintable(noRoomOutcome(childFolder())));
}

// No room from a recording's start is one cause in the same words, whichever write meets it first:
// the file's start (nothing free), or the room kept before the first frame (a few KB free); and the
// progress never showed a frame or a second of a recording that keeps nothing. Near a megabyte free,
// the first fragment may fit or not: the progress never showed more than the file kept.
TEST(CameraRecordingSurvival, NoRoomAtTheStartIsOneCauseOnAFullDisk)
{
    if (const QString why = whyNoSmallDisk(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const int free : { 0, 8 * 1024, 100 * 1024, 1000 * 1024 }) {
        SCOPED_TRACE("bytes free: " + std::to_string(free));
        bool skipped = false;
        const QByteArray output = runOnASmallDisk("CameraRecordingChildRole.RecordsOnAFullDisk", "4m",
            { { "ZUNO_RECORDER_CHILD_FREE", QString::number(free) } }, &skipped);
        if (skipped)
            GTEST_SKIP() << "no mount namespace here: " << output.constData();
        const qsizetype start = output.indexOf("outcome {\n");
        const qsizetype end = output.indexOf("\n}\n", start);
        ASSERT_TRUE(start >= 0 && end > start) << output.constData();
        const QString outcome = QString::fromUtf8(output.mid(start + 10, end - start - 10));
        const QRegularExpression shownAndSaved("^shown: (\\d+) frames, [0-9.]+ s\nsaved (\\d+) frames\n");
        if (const QRegularExpressionMatch kept = shownAndSaved.match(outcome);
            free >= 1000 * 1024 && kept.hasMatch()) {
            EXPECT_LE(kept.captured(1).toInt(), kept.captured(2).toInt()) << outcome.toStdString();
            continue;
        }
        EXPECT_EQ(outcome.toStdString(), noRoomExpected(ENOSPC, "the disk is full").toStdString());
    }
}

// The same under a file-size limit (ulimit -f), met by the file's start or by the room check. The
// log's own file is under the limit too: the log is not compared.
TEST(CameraRecordingSurvival, NoRoomAtTheStartIsOneCauseUnderAFileSizeLimit)
{
    const auto withoutLog
        = [](const QString &outcome) { return outcome.split('\n').mid(0, 3).join('\n').toStdString(); };
    for (const off_t limit : { 0, 8 * 1024 }) {
        SCOPED_TRACE("file-size limit: " + std::to_string(limit));
        QTemporaryDir dir;
        QString outcome;
        {
            ZunoFileSizeLimit sizeLimit(limit);
            ASSERT_TRUE(sizeLimit.isActive());
            outcome = noRoomOutcome(dir.path());
        }
        EXPECT_EQ(withoutLog(outcome),
            withoutLog(noRoomExpected(EFBIG, "the file reached the largest size allowed")));
    }
}

// A killed recording keeps the room it held beyond its end (`du` more than its size) until the next
// recording into its folder gives it back; nothing else there is touched: not the file's size,
// content or time, not a file of another name or shape, not a recording being written.
TEST(CameraRecordingSurvival, RoomHeldPastTheEndOfAKilledRecordingIsGivenBack)
{
    QTemporaryDir dir;
    KilledRecording killed;
    recordAndKill(dir.path(), kFramesPerSecond, &killed);
    if (HasFatalFailure())
        return;

    struct Seen {
        std::int64_t size = -1;
        std::int64_t allocated = -1;
        timespec modified {};
        QByteArray content;
        bool operator==(const Seen &other) const
        {
            return size == other.size && allocated == other.allocated
                && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
                && content == other.content;
        }
    };
    const auto see = [](const QString &path) {
        Seen seen;
        struct stat info { };
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return seen;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            seen.content = file.readAll();
        return Seen { std::int64_t(info.st_size), std::int64_t(info.st_blocks) * 512, info.st_mtim,
            seen.content };
    };
    const auto heldBeyondEnd
        = [](const Seen &seen) { return seen.allocated - (seen.size + 4095) / 4096 * 4096; };
    // The same bytes, with a megabyte held beyond the end, under other names; one is being written.
    const Seen before = see(killed.file);
    ASSERT_GE(heldBeyondEnd(before), 256 * 1024) << "the killed recording holds room beyond its end";
    const auto copyHolding = [&](const QString &name, const QByteArray &content) {
        const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDWR | O_CREAT, 0644);
        EXPECT_EQ(::write(fd, content.constData(), std::size_t(content.size())), content.size());
        EXPECT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, content.size(), 1024 * 1024), 0);
        return fd;
    };
    const QStringList others { "Copy of a recording.mp4", "ZunoCam-20250314-093005.mp4",
        "ZunoCam-20250314-093006.mp4", "ZunoCam-20250314-093007.mp4" };
    ::close(copyHolding(others[0], before.content));
    ::close(copyHolding(others[1], "not a recording"));
    // Empty, with room another program allocated for it (fallocate -n): nothing proves it a recording.
    ::close(copyHolding(others[3], {}));
    const int writing = copyHolding(others[2], before.content);
    ASSERT_EQ(::flock(writing, LOCK_EX), 0);
    std::vector<Seen> othersBefore;
    for (const QString &name : others)
        othersBefore.push_back(see(dir.filePath(name)));

    QTemporaryDir logs;
    const std::shared_ptr<ZunoAppLogger> logger = makeTestLogger(logs.path());
    const QRegularExpression givenBack("^info\\|Gave back \\d+ KB held beyond the end of an unfinished "
                                       "recording: (.*)$");
    {
        CameraVideoRecorder recorder(logger);
        recorder.startRecording(dir.path(), QDateTime::currentDateTimeUtc());
        // Compared once the sweep is over, not at its first effect: giving the room back changes the
        // file's times, which the sweep then puts back.
        EXPECT_TRUE(waitUntil([&] { return !loggedLines(*logger, "recorder").filter(givenBack).isEmpty(); },
            20'000, "the sweep"));
        recorder.cancelRecording();
    } // the recorder's end waits for the sweep it started
    ::close(writing);

    const Seen after = see(killed.file);
    EXPECT_LT(heldBeyondEnd(after), 64 * 1024) << "the room given back";
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.content, before.content);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
    for (qsizetype i = 0; i < others.size(); ++i)
        EXPECT_TRUE(see(dir.filePath(others[i])) == othersBefore[std::size_t(i)]) << others[i].toStdString();
    const QStringList lines = loggedLines(*logger, "recorder").filter(givenBack);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(givenBack.match(lines[0]).captured(1), QFileInfo(killed.file).fileName());
}

namespace {

// The bytes a killed recording left, to copy under other names.
bool readWhole(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

} // namespace

TEST(CameraRecordingSurvival, TheRecordersEndWaitsForItsSweepOfEarlierRecordings)
{
    QTemporaryDir dir;
    KilledRecording killed;
    recordAndKill(dir.path(), kFramesPerSecond, &killed);
    if (HasFatalFailure())
        return;
    QByteArray content;
    ASSERT_TRUE(readWhole(killed.file, &content));
    QFile::remove(killed.file);

    // Many killed recordings, so a sweep still going when the recorder ends cannot be missed.
    const auto heldBeyondEnd = [](const QString &path) {
        struct stat info { };
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return std::int64_t(-1);
        return std::int64_t(info.st_blocks) * 512 - (std::int64_t(info.st_size) + 4095) / 4096 * 4096;
    };
    QStringList killedFiles;
    for (int i = 0; i < 200; ++i) {
        const QString path
            = dir.filePath(QStringLiteral("ZunoCam-20250314-09%1.mp4").arg(i, 4, 10, QChar('0')));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.constData(), std::size_t(content.size())), content.size());
        ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, content.size(), 256 * 1024), 0);
        ::close(fd);
        killedFiles << path;
    }

    QTemporaryDir logs;
    {
        CameraVideoRecorder recorder(makeTestLogger(logs.path()));
        recorder.startRecording(dir.path(), QDateTime::currentDateTimeUtc());
        recorder.cancelRecording();
    }
    // Its end waited for the sweep it started: every file is done, and nothing is touched later.
    QStringList stillHolding;
    for (const QString &path : killedFiles) {
        if (heldBeyondEnd(path) >= 64 * 1024)
            stillHolding << QFileInfo(path).fileName();
    }
    EXPECT_EQ(stillHolding.size(), 0) << stillHolding.join(' ').toStdString();
}

// The sweep of earlier recordings reads a file before it writes: a file named like a recording that
// it cannot prove its own (another program's random bytes, an empty file, the recorder's start with
// something else after it, another user's copy of a recording), each holding room beyond its end as a
// killed recording does, is never opened for writing; the killed recording itself is.
TEST(CameraRecordingSurvival, TheSweepOpensForWritingOnlyWhatItProvedItsOwn)
{
    QTemporaryDir dir;
    KilledRecording killed;
    recordAndKill(dir.path(), kFramesPerSecond, &killed);
    if (HasFatalFailure())
        return;
    QByteArray recording;
    ASSERT_TRUE(readWhole(killed.file, &recording));

    std::mt19937 random(92);
    QByteArray noise(64 * 1024, '\0');
    for (char &byte : noise)
        byte = char(random());
    const std::vector<std::uint8_t> start = CameraMP4IndexBuilder::headerWhileWriting();
    const QByteArray recordersStart(reinterpret_cast<const char *>(start.data()), qsizetype(start.size()));
    const struct {
        const char *name;
        QByteArray content;
        bool anotherUser;
    } others[] {
        { "ZunoCam-20250314-093010.mp4", noise, false },
        { "ZunoCam-20250314-093011.mp4", {}, false },
        { "ZunoCam-20250314-093012.mp4", recordersStart + noise, false },
        { "ZunoCam-20250314-093013.mp4", recording, true },
    };
    for (const auto &other : others) {
        const int fd = ::open(
            QFile::encodeName(dir.filePath(other.name)).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(
            ::write(fd, other.content.constData(), std::size_t(other.content.size())), other.content.size());
        ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, other.content.size(), 1024 * 1024), 0);
        if (other.anotherUser && ::geteuid() == 0) {
            ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
        }
        ::close(fd);
    }

    // Every file opened for writing in the folder is seen when it is closed, written to or not.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(
        ::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CLOSE_WRITE | IN_MODIFY), 0);
    QTemporaryDir logs;
    ASSERT_TRUE(zunoAwait(
        CameraVideoRecorder::giveBackRoomOfEarlierRecordings(dir.path(), makeTestLogger(logs.path())), 20'000,
        "the room of earlier recordings to be given back"));
    QStringList openedForWriting;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            if (event->len > 0 && !openedForWriting.contains(QString::fromUtf8(event->name)))
                openedForWriting << QString::fromUtf8(event->name);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    if (::geteuid() != 0)
        openedForWriting.removeOne(others[3].name); // not another user's without root
    EXPECT_EQ(openedForWriting.join(' ').toStdString(), QFileInfo(killed.file).fileName().toStdString());
}

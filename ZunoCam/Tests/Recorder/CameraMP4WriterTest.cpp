#include "CameraMP4Writer.h"
#include "RecorderTestSupport.h"
#include "ZunoWaitUntil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

CameraMP4Writer::Settings settings720(double start)
{
    return CameraMP4Writer::Settings { 1280, 720, 8'000'000, 30, start };
}

// Appends one frame, retrying while the pool is full (the writer refuses rather than waits).
bool appendWhenReady(CameraMP4Writer &writer, const CameraRecorderFrame &frame)
{
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (writer.isReadyForMoreMediaData())
            return writer.append(frame);
        QThread::usleep(500);
    }
    return false;
}

} // namespace

TEST(CameraMP4Writer, WritesPlayableHighProfileBt709)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.mp4");
    const double start = 1000.25; // the capture clock does not start at zero
    SyntheticFrames frames(1280, 720);
    {
        CameraMP4Writer writer(path, settings720(start));
        for (int i = 0; i < 90; ++i)
            ASSERT_TRUE(appendWhenReady(writer, frames.frame(i, start + i / 30.0))) << i;
        EXPECT_EQ(writer.finish(), CameraMP4Writer::Status::completed) << writer.errorMessage().toStdString();
        EXPECT_EQ(writer.framesWritten(), 90);
    }

    const RecorderProbe probe = probeRecording(path, 100, 360);
    ASSERT_TRUE(probe.opened);
    expectHighProfileBt709(probe, 1280, 720, 90, 3.0, 0.001);
    EXPECT_EQ(probe.colorRange, "tv");
    for (double duration : probe.packetDurations)
        EXPECT_NEAR(duration, 1 / 30.0, 1e-4);
    // Pure red through the BT.709 limited-range matrix is (63, 102, 240); BT.601 would give (81, 90, 240).
    EXPECT_NEAR(probe.firstY, 63, 3);
    EXPECT_NEAR(probe.firstCb, 102, 3);
    EXPECT_NEAR(probe.firstCr, 240, 3);
}

TEST(CameraMP4Writer, KeepsVariableFrameTimes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vfr.mp4");
    const double gaps[] = { 1 / 30.0, 1 / 15.0, 1 / 60.0, 0.1, 1 / 30.0, 0.05 };
    SyntheticFrames frames(320, 240, 0);
    std::vector<double> expected;
    {
        CameraMP4Writer writer(path, CameraMP4Writer::Settings { 320, 240, 4'500'000, 30, 5.0 });
        double t = 5.0;
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(appendWhenReady(writer, frames.frame(i, t)));
            const double gap = gaps[i % 6];
            expected.push_back(i == 39 ? 1 / 30.0 : gap);
            t += gap;
        }
        ASSERT_EQ(writer.finish(), CameraMP4Writer::Status::completed);
    }
    const RecorderProbe probe = probeRecording(path, 0, 0);
    ASSERT_EQ(probe.packetDurations.size(), expected.size());
    double total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(probe.packetDurations[i], expected[i], 2.0 / 90000) << i;
        total += expected[i];
    }
    EXPECT_NEAR(probe.durationSeconds, total, 0.001);
}

TEST(CameraMP4Writer, RefusesFramesItCannotPlaceInTime)
{
    QTemporaryDir dir;
    SyntheticFrames frames(320, 240);
    CameraMP4Writer writer(
        dir.filePath("times.mp4"), CameraMP4Writer::Settings { 320, 240, 4'500'000, 30, 10.0 });
    EXPECT_FALSE(writer.append(frames.frame(0, 9.5))) << "before the start";
    EXPECT_FALSE(writer.append(frames.frame(0, std::nan("")))) << "no time";
    EXPECT_FALSE(writer.append(frames.frame(0, INFINITY))) << "infinite time";
    ASSERT_TRUE(appendWhenReady(writer, frames.frame(0, 10.0)));
    EXPECT_FALSE(appendWhenReady(writer, frames.frame(1, 10.0))) << "same time";
    EXPECT_FALSE(appendWhenReady(writer, frames.frame(1, 9.99))) << "earlier time";
    CameraRecorderFrame noPixels = frames.frame(1, 11.0);
    noPixels.data = nullptr;
    EXPECT_FALSE(writer.append(noPixels));
    CameraRecorderFrame shortRows = frames.frame(1, 11.0);
    shortRows.bytesPerRow = 320 * 4 - 1;
    EXPECT_FALSE(writer.append(shortRows));
    ASSERT_TRUE(appendWhenReady(writer, frames.frame(1, 10.04)));
    EXPECT_EQ(writer.finish(), CameraMP4Writer::Status::completed);
    EXPECT_EQ(writer.framesWritten(), 2);
    EXPECT_FALSE(writer.append(frames.frame(2, 12.0))) << "after finishing";
}

TEST(CameraMP4Writer, DropsInsteadOfBlockingWhenThePoolIsFull)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("burst.mp4");
    SyntheticFrames frames(1280, 720);
    int accepted = 0;
    {
        CameraMP4Writer writer(path, settings720(0));
        // A burst far faster than any encoder: the writer takes what its pool holds and refuses the rest.
        for (int i = 0; i < 100; ++i)
            accepted += writer.append(frames.frame(i, i / 1000.0)) ? 1 : 0;
        ASSERT_EQ(writer.finish(), CameraMP4Writer::Status::completed);
    }
    EXPECT_GE(accepted, CameraMP4Writer::kPoolSize);
    EXPECT_LT(accepted, 100);
    EXPECT_EQ(probeRecording(path, 0, 0).packets, accepted);
}

// Room for the first fragment and its index is the file's from its creation, before the encoder gives
// a packet: a disk filled by another program from then on still leaves a first fragment that plays.
TEST(CameraMP4Writer, HoldsRoomForTheFirstFragmentWhenTheFileIsCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("held.mp4");
    const CameraMP4Writer::Settings settings = settings720(0);
    CameraMP4Writer writer(path, settings);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    const std::int64_t held = std::int64_t(info.st_blocks) * 512 - std::int64_t(info.st_size);
    // A key-frame interval (two seconds) at the average bit rate, and a little for the index.
    EXPECT_GE(held, settings.averageBitRate / 8 * 2 + 256 * 1024) << "bytes held: " << held;
    writer.cancel();
}

TEST(CameraMP4Writer, CancelStopsWithoutFinishing)
{
    QTemporaryDir dir;
    SyntheticFrames frames(320, 240);
    CameraMP4Writer writer(
        dir.filePath("cancel.mp4"), CameraMP4Writer::Settings { 320, 240, 4'500'000, 30, 0 });
    ASSERT_TRUE(appendWhenReady(writer, frames.frame(0, 0)));
    writer.cancel();
    EXPECT_EQ(writer.status(), CameraMP4Writer::Status::cancelled);
    EXPECT_FALSE(writer.isReadyForMoreMediaData());
    EXPECT_FALSE(writer.append(frames.frame(1, 1)));
    EXPECT_EQ(writer.finish(), CameraMP4Writer::Status::cancelled);
}

TEST(CameraMP4Writer, ReportsWhereSetUpFailed)
{
    QTemporaryDir dir;
    try {
        CameraMP4Writer writer(dir.filePath("missing/folder/clip.mp4"), settings720(0));
        FAIL() << "a file in a missing folder was opened";
    } catch (const CameraMP4Writer::SetupError &error) {
        EXPECT_EQ(error.stage(), CameraMP4Writer::SetupStage::file);
        EXPECT_FALSE(error.message().isEmpty());
    }
    try {
        CameraMP4Writer writer(
            dir.filePath("odd.mp4"), CameraMP4Writer::Settings { 1281, 720, 8'000'000, 30, 0 });
        FAIL() << "an odd width was accepted";
    } catch (const CameraMP4Writer::SetupError &error) {
        EXPECT_EQ(error.stage(), CameraMP4Writer::SetupStage::input);
    }
}

TEST(CameraMP4Writer, FramesOfAnotherSizeAreCutOrPaddedToTheFileSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sizes.mp4");
    SyntheticFrames small(160, 120);
    SyntheticFrames large(640, 480);
    {
        CameraMP4Writer writer(path, CameraMP4Writer::Settings { 320, 240, 4'500'000, 30, 0 });
        ASSERT_TRUE(appendWhenReady(writer, small.frame(0, 0)));
        ASSERT_TRUE(appendWhenReady(writer, large.frame(1, 0.04)));
        ASSERT_EQ(writer.finish(), CameraMP4Writer::Status::completed);
    }
    // The small frame's left quarter is red and the padding black: the first picture is red at the
    // left and black beyond the small frame.
    EXPECT_NEAR(probeRecording(path, 8, 8).firstY, 63, 3);
    EXPECT_NEAR(probeRecording(path, 300, 200).firstY, 16, 3);
    const RecorderProbe probe = probeRecording(path, 0, 0);
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.packets, 2);
}

// Stopped normally, the file is an ordinary MP4: one media data box and one index after it, with the
// frame count in its header; the fragments it was written as are hidden inside the media data.
TEST(CameraMP4Writer, FinishedFileIsAnOrdinaryMP4)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ordinary.mp4");
    SyntheticFrames frames(320, 240);
    {
        CameraMP4Writer writer(path, CameraMP4Writer::Settings { 320, 240, 4'500'000, 30, 7.0 });
        for (int i = 0; i < 100; ++i) // several fragments of a second
            ASSERT_TRUE(appendWhenReady(writer, frames.frame(i, 7.0 + i / 30.0))) << i;
        ASSERT_EQ(writer.finish(), CameraMP4Writer::Status::completed) << writer.errorMessage().toStdString();
        EXPECT_TRUE(writer.indexWritten());
        EXPECT_TRUE(writer.playable());
        EXPECT_EQ(writer.framesWritten(), 100);
        EXPECT_NEAR(writer.writtenSeconds(), 100 / 30.0, 1e-4);
    }

    EXPECT_EQ(topLevelBoxes(path).join(' ').toStdString(), "ftyp free mdat moov");
    // The room held for finishing is given back: the file takes its size, up to the last block.
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_LE(std::int64_t(info.st_blocks) * 512, std::int64_t(info.st_size) + 64 * 1024);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(32).mid(8), QByteArray("isom\0\0\x02\0isomiso2avc1mp41", 24))
        << "file type and brands";
    const RecorderProbe probe = probeRecording(path, 0, 0);
    ASSERT_TRUE(probe.opened);
    expectHighProfileBt709(probe, 320, 240, 100, 100 / 30.0, 0.001);
    EXPECT_EQ(probe.headerFrames, 100);
    EXPECT_EQ(probe.colorRange, "tv");
    int errors = -1;
    const std::vector<double> times = decodedPictureTimes(path, &errors);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(times.size(), 100u);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], i / 30.0, 1e-3) << i;
}

// Until it is finished the file is fragmented, every fragment with its own index: a writer that
// never finishes (cancelled here, as a crash would leave it) leaves every whole fragment playable.
TEST(CameraMP4Writer, UnfinishedFilePlaysUpToItsLastWholeFragment)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("unfinished.mp4");
    SyntheticFrames frames(320, 240);
    {
        CameraMP4Writer writer(path, CameraMP4Writer::Settings { 320, 240, 4'500'000, 30, 0 });
        for (int i = 0; i < 75; ++i)
            ASSERT_TRUE(appendWhenReady(writer, frames.frame(i, i / 30.0))) << i;
        // The fragment that ends at two seconds is written once a frame past it has been encoded.
        ASSERT_TRUE(waitUntil(
            [&] { return topLevelBoxes(path).count("moof") >= 2; }, 20'000, "two fragments in the file"));
        writer.cancel();
        EXPECT_FALSE(writer.indexWritten());
    }

    const QStringList boxes = topLevelBoxes(path);
    ASSERT_GE(boxes.size(), 5) << boxes.join(' ').toStdString();
    EXPECT_EQ(boxes.mid(0, 5).join(' ').toStdString(), "ftyp free moov moof mdat");
    EXPECT_EQ(boxes.count("moov"), 1);
    EXPECT_GE(boxes.count("moof"), 2);
    int errors = -1;
    const std::vector<double> times = decodedPictureTimes(path, &errors);
    EXPECT_EQ(errors, 0);
    EXPECT_GE(times.size(), 60u) << "two whole fragments";
    EXPECT_LT(times.size(), 75u);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], i / 30.0, 1e-3) << i;
}

// The muxer writes a fragment into its output buffer when the packet after it arrives; the writer
// sends it on to the file at once (it alone flushes the sink's stream), not once the buffer fills:
// what the file holds, and the progress shown from it, follows each packet, and the muxer's start is
// there from the set-up on. Fragments far smaller than the buffer show it.
TEST(CameraMP4Writer, EachFragmentReachesTheFileWithThePacketAfterIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("small.mp4");
    SyntheticFrames frames(64, 64);
    CameraMP4Writer writer(path, CameraMP4Writer::Settings { 64, 64, 64'000, 30, 0 });
    // The muxer's start is in the file before the first frame.
    EXPECT_EQ(topLevelBoxes(path).join(' ').toStdString(), "ftyp free moov") << "after the set-up";
    for (int i = 0; i < 90; ++i)
        ASSERT_TRUE(appendWhenReady(writer, frames.frame(i, i / 30.0))) << i;
    // Past the frame at two seconds: the fragments of the first two seconds have left the muxer.
    ASSERT_TRUE(waitUntil([&] { return writer.framesWritten() >= 75; }, 20'000, "75 packets written"));
    const QStringList boxes = topLevelBoxes(path);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_GE(boxes.count("mdat"), 2)
        << "fragments in the file after " << writer.framesWritten()
        << " packets (the muxer's buffer was not flushed after each): " << boxes.join(' ').toStdString()
        << ", " << info.st_size << " bytes";
    EXPECT_GE(writer.inFile().frames, 60);
    writer.cancel();
}

// A first frame later than the file's start: the index shows nothing for the gap (an empty edit), so
// every picture keeps its time on the capture clock, in the finished file as in the fragments.
TEST(CameraMP4Writer, FirstFrameAfterTheStartKeepsItsTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("late.mp4");
    SyntheticFrames frames(320, 240);
    {
        CameraMP4Writer writer(path, CameraMP4Writer::Settings { 320, 240, 4'500'000, 30, 5.0 });
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(appendWhenReady(writer, frames.frame(i, 5.5 + i / 30.0))) << i;
        ASSERT_EQ(writer.finish(), CameraMP4Writer::Status::completed);
        EXPECT_NEAR(writer.writtenSeconds(), 0.5 + 40 / 30.0, 1e-4);
    }
    EXPECT_EQ(topLevelBoxes(path).join(' ').toStdString(), "ftyp free mdat moov");
    EXPECT_EQ(probeRecording(path, 0, 0).headerFrames, 40);
    int errors = -1;
    const std::vector<double> times = decodedPictureTimes(path, &errors);
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(times.size(), 40u);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 0.5 + i / 30.0, 1e-3) << i;
}

namespace {

// The system's file, but a write, or the room asked for beyond the end, fails with `error`.
class FailingFile final : public ForwardingRecordingFile {
public:
    enum class Fails { write, allocate };
    FailingFile(std::unique_ptr<CameraRecordingFile> file, Fails fails, int error)
        : ForwardingRecordingFile(std::move(file))
        , m_fails(fails)
        , m_error(error)
    {
    }
    int write(const std::uint8_t *data, std::size_t size, std::uint64_t offset) override
    {
        return m_fails == Fails::write ? m_error : file().write(data, size, offset);
    }
    int allocate(std::uint64_t offset, std::uint64_t size) override
    {
        return m_fails == Fails::allocate ? m_error : file().allocate(offset, size);
    }

private:
    Fails m_fails;
    int m_error;
};

} // namespace

// The room for the next packet is refused for want of space, by a full disk or by the user's quota:
// either way the file ends early, rather than going on as if its room were held.
TEST(CameraMP4Writer, RoomRefusedByAFullDiskOrAQuotaEndsTheFileEarly)
{
    for (const int errorNumber : { ENOSPC, EDQUOT }) {
        SCOPED_TRACE(std::strerror(errorNumber));
        QTemporaryDir dir;
        CameraMP4Writer::Settings settings = settings720(0);
        settings.freeSpace = [](const QString &) { return std::optional<std::uint64_t>(1ULL << 40); };
        settings.createFile
            = [errorNumber](const QByteArray &name, int *error) -> std::unique_ptr<CameraRecordingFile> {
            std::unique_ptr<CameraRecordingFile> file = CameraRecordingFile::create(name, error);
            return file
                ? std::make_unique<FailingFile>(std::move(file), FailingFile::Fails::allocate, errorNumber)
                : nullptr;
        };
        const QString path = dir.filePath("clip.mp4");
        CameraMP4Writer writer(path, settings);
        SyntheticFrames frames(1280, 720);
        for (int i = 0; i < 10 && writer.limitReached() == CameraMP4Writer::Limit::none; ++i)
            appendWhenReady(writer, frames.frame(i, i / 30.0));
        EXPECT_TRUE(waitUntil([&] { return writer.limitReached() != CameraMP4Writer::Limit::none; }, 20'000,
            "the file to end early"));
        EXPECT_EQ(writer.limitReached(), CameraMP4Writer::Limit::diskSpace);
        EXPECT_EQ(writer.finish(), CameraMP4Writer::Status::completed);
        EXPECT_EQ(writer.framesWritten(), 0);
    }
}

// A set-up that fails removes the file it created, and never one it did not: another's file at the
// name it was given (with no other name to take), or at a name whose creation failed.
TEST(CameraMP4Writer, SetUpFailureRemovesOnlyTheFileItCreated)
{
    const struct {
        const char *name;
        bool anothersFile; // a file of another program lies at the path
        int creationError; // the creation fails with it; 0: it is made as usual
        bool writeFails; // the file's start cannot be written
        int expectedError;
    } rows[] {
        { "another's file at the name", true, 0, false, EEXIST },
        { "another's file, the creation refused", true, EACCES, false, EACCES },
        { "its own file, its start not written", false, 0, true, EIO },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.mp4");
        if (row.anothersFile) {
            QFile other(path);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            ASSERT_EQ(other.write("another program's file"), 22);
            other.close();
        }
        CameraMP4Writer::Settings settings = settings720(0);
        settings.createFile
            = [&row](const QByteArray &name, int *error) -> std::unique_ptr<CameraRecordingFile> {
            if (row.creationError) {
                *error = row.creationError;
                return nullptr;
            }
            std::unique_ptr<CameraRecordingFile> file = CameraRecordingFile::create(name, error);
            if (file && row.writeFails)
                return std::make_unique<FailingFile>(std::move(file), FailingFile::Fails::write, EIO);
            return file;
        };
        try {
            CameraMP4Writer writer(path, settings);
            ADD_FAILURE() << "the set-up succeeded";
        } catch (const CameraMP4Writer::SetupError &error) {
            EXPECT_EQ(error.stage(), CameraMP4Writer::SetupStage::file);
            EXPECT_EQ(error.systemError(), row.expectedError);
            EXPECT_EQ(error.removedFile().toStdString(), (row.anothersFile ? QString() : path).toStdString());
        }
        if (row.anothersFile) {
            QFile other(path);
            ASSERT_TRUE(other.open(QIODevice::ReadOnly)) << "another's file was removed";
            EXPECT_EQ(other.readAll(), "another program's file");
        } else {
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}

// A recording that keeps no frame removes its file, but only the file the writer made: one that
// another program renamed over the name meanwhile (a sync tool's copy, say) stays as it is.
TEST(CameraMP4Writer, RemovingItsFileLeavesAFileRenamedOverTheName)
{
    for (const bool renamedOver : { false, true }) {
        SCOPED_TRACE(renamedOver ? "another file renamed over the name" : "its own file");
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.mp4");
        CameraMP4Writer writer(path, CameraMP4Writer::Settings { 64, 64, 64'000, 30, 0 });
        writer.cancel();
        if (renamedOver) {
            const QString other = dir.filePath("other.mp4");
            QFile file(other);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write("another program's file"), 22);
            file.close();
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        }
        EXPECT_EQ(writer.removeFile(), !renamedOver);
        if (renamedOver) {
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the file renamed over the name was removed";
            EXPECT_EQ(kept.readAll(), QByteArray("another program's file"));
        } else {
            EXPECT_FALSE(QFile::exists(path)) << "the writer's own file stayed";
        }
    }
}

// What the sweep of earlier recordings takes as a killed recording of its own, and what it leaves.
#include "CameraRecordingSweep.h"
#include "CameraMP4BoxReader.h"
#include "CameraMP4FragmentScanner.h"
#include "CameraMP4IndexBuilder.h"
#include "CameraMP4Writer.h"
#include "CameraVideoRecorder.h"
#include "RecorderTestSupport.h"
#include "ZunoWaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <random>

namespace {

using Reader = CameraMP4BoxReader;

QByteArray bytesOf(const std::vector<std::uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray noise(qsizetype size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(random());
    return bytes;
}

QByteArray u32(std::uint32_t value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    return QByteArray(bytes, 4);
}

// A box with a 64-bit size field of `size`, whatever its real length.
QByteArray largeBox(const char *type, std::uint64_t size, const QByteArray &body = {})
{
    return u32(1) + QByteArray(type, 4) + u32(std::uint32_t(size >> 32)) + u32(std::uint32_t(size)) + body;
}

QByteArray box(const char *type, const QByteArray &body)
{
    return u32(std::uint32_t(8 + body.size())) + QByteArray(type, 4) + body;
}

// What the writer leaves of a recording: unfinished (cancelled, as a killed process leaves it but
// for the fragment still being built) or finished. Small frames, so that it takes a moment.
struct Recordings {
    QByteArray unfinished;
    QByteArray finished;
};

const Recordings &recordings()
{
    static const Recordings made = [] {
        QTemporaryDir dir;
        Recordings out;
        for (const bool finish : { false, true }) {
            const QString path = dir.filePath(finish ? "finished.mp4" : "unfinished.mp4");
            SyntheticFrames frames(160, 120);
            CameraMP4Writer writer(path, CameraMP4Writer::Settings { 160, 120, 500'000, 30, 0 });
            for (int i = 0; i < 75; ++i) {
                EXPECT_TRUE(
                    waitUntil([&] { return writer.isReadyForMoreMediaData(); }, 20'000, "a free buffer"));
                EXPECT_TRUE(writer.append(frames.frame(i, i / 30.0)));
            }
            if (finish) {
                EXPECT_EQ(writer.finish(), CameraMP4Writer::Status::completed);
            } else {
                EXPECT_TRUE(waitUntil([&] { return topLevelBoxes(path).count("moof") >= 2; }, 20'000,
                    "two whole fragments in the file"));
                writer.cancel();
            }
            (finish ? out.finished : out.unfinished) = readAll(path);
        }
        return out;
    }();
    return made;
}

// The top-level boxes of `bytes` from `from` on: offset and size.
std::vector<Reader::Box> boxesOf(const QByteArray &bytes, std::size_t from)
{
    const Reader reader(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    return reader.children(from, std::size_t(bytes.size())).value_or(std::vector<Reader::Box> {});
}

// The unfinished recording with its last fragment box typed `free` (not yet shown), as the sink
// leaves a fragment whose sync had not ended.
QByteArray lastFragmentHidden()
{
    QByteArray bytes = recordings().unfinished;
    const std::vector<Reader::Box> boxes = boxesOf(bytes, CameraMP4IndexBuilder::kHeaderBytes);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (it->type == Reader::code("moof")) {
            bytes.replace(qsizetype(it->offset + 4), 4, "free");
            break;
        }
    }
    return bytes;
}

// The unfinished recording cut `into` bytes into its last box of `type`. The fragment that is cut
// keeps its box typed `free`, as the sink leaves it until the fragment is whole, unless `shown`.
QByteArray cutInLast(const char *type, std::size_t into, bool shown = false)
{
    QByteArray bytes = recordings().unfinished;
    const std::vector<Reader::Box> boxes = boxesOf(bytes, CameraMP4IndexBuilder::kHeaderBytes);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (it->type != Reader::code(type))
            continue;
        const auto fragment = it->type == Reader::code("moof") ? it : std::next(it);
        if (!shown && fragment != boxes.rend() && fragment->type == Reader::code("moof"))
            bytes.replace(qsizetype(fragment->offset + 4), 4, "free");
        return bytes.left(qsizetype(it->offset + into));
    }
    return {};
}

// The last whole box of `type` in the unfinished recording.
QByteArray lastOf(const char *type)
{
    const QByteArray bytes = recordings().unfinished;
    const std::vector<Reader::Box> boxes = boxesOf(bytes, CameraMP4IndexBuilder::kHeaderBytes);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (it->type == Reader::code(type))
            return bytes.mid(qsizetype(it->offset), qsizetype(it->size));
    }
    return {};
}

QByteArray recordersStart()
{
    return bytesOf(CameraMP4IndexBuilder::headerWhileWriting());
}

// What the system shows of a file: everything the sweep could change by writing to it.
struct Seen {
    QByteArray content;
    std::int64_t size = -1;
    std::int64_t allocated = -1;
    std::int64_t links = -1;
    timespec modified {};
    timespec changed {};

    std::int64_t heldBeyondEnd() const { return allocated - (size + 4095) / 4096 * 4096; }
};

Seen see(const QString &path)
{
    Seen seen;
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return seen;
    seen.content = readAll(path);
    seen.size = info.st_size;
    seen.allocated = std::int64_t(info.st_blocks) * 512;
    seen.links = std::int64_t(info.st_nlink);
    seen.modified = info.st_mtim;
    seen.changed = info.st_ctim;
    return seen;
}

void expectUntouched(const Seen &after, const Seen &before, const std::string &what)
{
    EXPECT_EQ(after.content, before.content) << what << ": content";
    EXPECT_EQ(after.size, before.size) << what << ": size";
    EXPECT_EQ(after.allocated, before.allocated) << what << ": room held beyond its end given back";
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec) << what << ": modification time";
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec) << what << ": modification time";
    EXPECT_EQ(after.changed.tv_sec, before.changed.tv_sec) << what << ": written to (change time)";
    EXPECT_EQ(after.changed.tv_nsec, before.changed.tv_nsec) << what << ": written to (change time)";
}

struct SweepCase {
    const char *name;
    std::function<QByteArray()> content;
    bool linkedElsewhere;
    bool taken; // the sweep gives its room back
    bool anotherUsers = false;
    bool lockedByItsWriter = false; // a recording being written holds its lock
};

std::ostream &operator<<(std::ostream &out, const SweepCase &row)
{
    return out << row.name;
}

class CameraRecordingSweepTakes : public ::testing::TestWithParam<SweepCase> { };

} // namespace

// A file is taken as a killed recording only when it is laid out exactly as the writer leaves one,
// in every state a kill can leave; a box size below its own header, another program's bytes under
// the recorder's start, a file that has another name too (a hard link the user keeps elsewhere) or
// another user's file is left as it is, room and all.
TEST_P(CameraRecordingSweepTakes, OnlyWhatTheWriterLeaves)
{
    const SweepCase &row = GetParam();
    const QByteArray content = row.content();
    ASSERT_FALSE(content.isEmpty() && row.taken) << "the recording to copy was made";
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
    ASSERT_TRUE(makeHolding(path, content));
    if (row.anotherUsers) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can give a file to another user";
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    if (row.linkedElsewhere) {
        ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                      QFile::encodeName(elsewhere.filePath("kept.mp4")).constData()),
            0);
    }
    const Seen before = see(path);
    ASSERT_GE(before.heldBeyondEnd(), kHeldByTest / 2) << "this file system holds room beyond a file's end";
    const int writer
        = row.lockedByItsWriter ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC) : -1;
    if (row.lockedByItsWriter) {
        ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    }

    const std::uint64_t given = CameraRecordingSweep::giveBackHeldRoom(QFile::encodeName(path));
    if (writer >= 0)
        ::close(writer);
    const Seen after = see(path);
    if (row.taken) {
        EXPECT_GE(given, std::uint64_t(kHeldByTest / 2)) << "the room given back";
        EXPECT_LT(after.heldBeyondEnd(), 64 * 1024);
        EXPECT_EQ(after.content, before.content);
        EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
    } else {
        EXPECT_EQ(given, 0u);
        expectUntouched(after, before, row.name);
    }
}

INSTANTIATE_TEST_SUITE_P(CameraRecordingSweep, CameraRecordingSweepTakes,
    ::testing::Values(
        // What the writer leaves.
        SweepCase { "KilledRecording", [] { return recordings().unfinished; }, false, true },
        SweepCase { "KilledBeforeTheEncoderStarted", recordersStart, false, true },
        SweepCase { "KilledWithItsLastFragmentHidden", lastFragmentHidden, false, true },
        SweepCase { "KilledInTheMiddleOfMediaData", [] { return cutInLast("mdat", 1000); }, false, true },
        SweepCase { "KilledInAFragmentBox", [] { return cutInLast("moof", 40); }, false, true },
        SweepCase { "KilledInAFragmentBoxHeader", [] { return cutInLast("moof", 5); }, false, true },
        SweepCase { "KilledAfterItsIndexBeforeItsRoomWasGivenBack", [] { return recordings().finished; },
            false, true },
        // A fragment box typed `moof` before its fragment is whole.
        SweepCase { "CutInAFragmentBoxTypedMoof", [] { return cutInLast("moof", 40, true); }, false, false },
        SweepCase { "CutInTheMediaDataOfAFragmentTypedMoof", [] { return cutInLast("mdat", 1000, true); },
            false, false },
        // A 64-bit box size below the 16 bytes of its own header.
        SweepCase {
            "SixtyFourBitSize8", [] { return recordersStart() + largeBox("moov", 8); }, false, false },
        SweepCase {
            "SixtyFourBitSize12", [] { return recordersStart() + largeBox("moov", 12); }, false, false },
        SweepCase {
            "SixtyFourBitSize15", [] { return recordersStart() + largeBox("free", 15); }, false, false },
        SweepCase { "SixtyFourBitSize12AfterAWholeFragment",
            [] { return recordings().unfinished + largeBox("moof", 12); }, false, false },
        SweepCase { "SixtyFourBitSize15InMediaData",
            [] { return recordings().unfinished + lastOf("moof") + largeBox("mdat", 15); }, false, false },
        // The recorder's start over bytes it never wrote.
        SweepCase { "OneFreeBoxOverRandomBytes",
            [] { return recordersStart() + box("free", noise(64 * 1024, 7)); }, false, false },
        SweepCase { "OneFreeBoxCutOverRandomBytes",
            [] { return recordersStart() + box("free", noise(64 * 1024, 8)).left(32 * 1024); }, false,
            false },
        SweepCase { "AMovieBoxOverRandomBytes", [] { return recordersStart() + box("moov", noise(4096, 9)); },
            false, false },
        SweepCase { "AFragmentOverRandomBytesAfterARecording",
            [] {
                return recordings().unfinished + box("free", noise(512, 10)) + box("mdat", noise(4096, 11));
            },
            false, false },
        SweepCase { "MediaDataWhereTheMovieBoxGoes",
            [] { return recordersStart() + box("mdat", noise(4096, 12)); }, false, false },
        SweepCase { "ABoxToTheEndOfTheFile",
            [] { return recordersStart() + u32(0) + QByteArray("free") + noise(4096, 13); }, false, false },
        // A recording that is also kept under another name.
        SweepCase { "KilledRecordingLinkedElsewhere", [] { return recordings().unfinished; }, true, false },
        SweepCase { "FinishedRecordingLinkedElsewhere", [] { return recordings().finished; }, true, false },
        SweepCase {
            "ARecordingBeingWritten", [] { return recordings().unfinished; }, false, false, false, true },
        // Another user's recording, in a folder this user may write to.
        SweepCase {
            "AnotherUsersKilledRecording", [] { return recordings().unfinished; }, false, false, true }),
    [](const ::testing::TestParamInfo<SweepCase> &info) { return std::string(info.param.name); });

// Less than 64 KB beyond a recording's end is the file system's own (its blocks, its rounding): the
// sweep leaves it, and tells of nothing.
TEST(CameraRecordingSweep, LeavesTheFileSystemsOwnRoomBeyondAnEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(recordings().unfinished), recordings().unfinished.size());
    file.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const int held = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, recordings().unfinished.size(), 16 * 1024);
    ::close(fd);
    ASSERT_EQ(held, 0);
    const Seen before = see(path);
    ASSERT_GT(before.heldBeyondEnd(), 0);
    const CameraRecordingSweep::Outcome outcome = CameraRecordingSweep::sweep(QFile::encodeName(path));
    EXPECT_EQ(outcome.givenBack, 0u);
    EXPECT_FALSE(outcome.refused);
    expectUntouched(see(path), before, "the file");
}

namespace {

struct Interloper {
    const char *name;
    // Runs between the proof and the reopening; the file left at the recording's name afterwards.
    std::function<void(const QString &recording, const QString &elsewhere)> act;
};

std::ostream &operator<<(std::ostream &out, const Interloper &row)
{
    return out << row.name;
}

class CameraRecordingSweepReopens : public ::testing::TestWithParam<Interloper> { };

} // namespace

// The sweep proves a file its own through a read-only descriptor, then opens it again by name for
// writing: whatever reaches that name in between (another program's file renamed over it) or links
// the proven file elsewhere is left byte for byte, its room held.
TEST_P(CameraRecordingSweepReopens, OnlyTheFileItProved)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
    ASSERT_TRUE(makeHolding(path, recordings().unfinished));
    const QString otherProgramsFile = elsewhere.filePath("database");
    ASSERT_TRUE(makeHolding(otherProgramsFile, noise(256 * 1024, 21)));

    // What is at the name once the interloper is done, as it was then.
    std::optional<Seen> atTheName;
    const std::uint64_t given = CameraRecordingSweep::giveBackHeldRoom(QFile::encodeName(path), [&] {
        GetParam().act(path, otherProgramsFile);
        atTheName = see(path);
    });
    ASSERT_TRUE(atTheName) << "the killed recording was proven the sweep's own";
    ASSERT_GE(atTheName->heldBeyondEnd(), kHeldByTest / 2);
    EXPECT_EQ(given, 0u) << "bytes given back";
    expectUntouched(see(path), *atTheName, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(CameraRecordingSweep, CameraRecordingSweepReopens,
    ::testing::Values(Interloper { "AnotherFileRenamedOverIt",
                          [](const QString &recording, const QString &other) {
                              ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                                            QFile::encodeName(recording).constData()),
                                  0);
                          } },
        Interloper { "LinkedElsewhere",
            [](const QString &recording, const QString &other) {
                ASSERT_EQ(::unlink(QFile::encodeName(other).constData()), 0);
                ASSERT_EQ(
                    ::link(QFile::encodeName(recording).constData(), QFile::encodeName(other).constData()),
                    0);
            } }),
    [](const ::testing::TestParamInfo<Interloper> &info) { return std::string(info.param.name); });

// The sweep looks at the names the recorder gives, every one of them, and at no other.
TEST(CameraRecordingSweep, LooksAtEveryNameTheRecorderGivesAndNoOther)
{
    QString name = QStringLiteral("/recordings/ZunoCam-20250314-093005.mp4");
    for (int i = 0; i < 1010; ++i) {
        ASSERT_TRUE(CameraRecordingSweep::isRecordingName(QFileInfo(name).fileName())) << name.toStdString();
        name = CameraVideoRecorder::nextRecordingURL(name);
    }
    for (const char *other : { "ZunoCam-20250314-093005-1000.mp4", "ZunoCam-20250314-093005-a1b2c3.mp4",
             "ZunoCam-20250314-093005.mp4.part", "Copy of ZunoCam-20250314-093005.mp4",
             "ZunoCam-2025031-093005.mp4", "ZunoCam-20250314-093005-.mp4" })
        EXPECT_FALSE(CameraRecordingSweep::isRecordingName(QString::fromLatin1(other))) << other;
}

// Every reader of boxes refuses a 64-bit size below the 16 bytes of its own header, as it does a
// 32-bit size below 8: such a box would end inside itself.
TEST(CameraMP4BoxReaders, RefuseASizeBelowTheBoxHeader)
{
    struct Row {
        const char *name;
        QByteArray box;
    };
    const Row rows[] {
        { "64-bit size 0", largeBox("moof", 0, QByteArray(16, '\0')) },
        { "64-bit size 8", largeBox("moof", 8, QByteArray(16, '\0')) },
        { "64-bit size 12", largeBox("moof", 12, QByteArray(16, '\0')) },
        { "64-bit size 15", largeBox("mdat", 15, QByteArray(16, '\0')) },
        { "32-bit size 7", u32(7) + QByteArray("moof") + QByteArray(16, '\0') },
    };
    for (const Row &row : rows) {
        const auto *data = reinterpret_cast<const std::uint8_t *>(row.box.constData());
        const Reader reader(data, std::size_t(row.box.size()));
        EXPECT_FALSE(reader.boxAt(0, std::size_t(row.box.size()))) << "CameraMP4BoxReader: " << row.name;

        // The fragment scanner, after a movie box, where a fragment may start.
        CameraMP4FragmentScanner scanner;
        const QByteArray movie = recordings().unfinished.mid(CameraMP4IndexBuilder::kHeaderBytes);
        const std::vector<Reader::Box> boxes
            = boxesOf(recordings().unfinished, CameraMP4IndexBuilder::kHeaderBytes);
        ASSERT_FALSE(boxes.empty());
        ASSERT_TRUE(
            scanner.feed(reinterpret_cast<const std::uint8_t *>(movie.constData()), boxes[0].size, 0));
        EXPECT_FALSE(scanner.feed(data, std::size_t(row.box.size()), boxes[0].size))
            << "CameraMP4FragmentScanner: " << row.name;

        // The sweep.
        QTemporaryDir dir;
        const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
        ASSERT_TRUE(makeHolding(path, recordings().unfinished + row.box.left(16)));
        EXPECT_EQ(CameraRecordingSweep::giveBackHeldRoom(QFile::encodeName(path)), 0u)
            << "CameraRecordingSweep: " << row.name;
        // The test's own reader.
        EXPECT_EQ(topLevelBoxes(path).constLast().toStdString(), "(bad size)")
            << "topLevelBoxes: " << row.name;
    }
}

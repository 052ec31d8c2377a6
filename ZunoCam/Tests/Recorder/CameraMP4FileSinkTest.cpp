#include "CameraMP4FileSink.h"
#include "CameraMP4BoxReader.h"
#include "CameraMP4IndexBuilder.h"
#include "CameraMP4Writer.h"
#include "RecorderTestSupport.h"
#include "ZunoWaitUntil.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avio.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

// What a muxer writes for a fragmented movie: its file type box, then the bytes of a recording the
// writer left unfinished from its movie box on (the fragments' offsets count from each fragment).
// Also the muxer offsets of the recording's fragment boxes.
QByteArray muxerOutput(const QString &dir, std::vector<std::size_t> *fragmentStarts, int frameCount = 75)
{
    const QString path = dir + "/source.mp4";
    SyntheticFrames frames(320, 240);
    {
        CameraMP4Writer writer(path, CameraMP4Writer::Settings { 320, 240, 4'500'000, 30, 0 });
        for (int i = 0; i < frameCount; ++i) {
            EXPECT_TRUE(waitUntil([&] { return writer.isReadyForMoreMediaData(); }, 20'000, "a free buffer"));
            EXPECT_TRUE(writer.append(frames.frame(i, i / 30.0)));
        }
        // Every fragment but the one the muxer still builds.
        const int whole = (frameCount - 1) / 30;
        EXPECT_TRUE(waitUntil([&] { return topLevelBoxes(path).count("moof") >= whole; }, 20'000,
            "whole fragments in the file"));
        writer.cancel();
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const QByteArray fileType("\0\0\0\x14"
                              "ftypiso5\0\0\x02\0iso5",
        20);
    QByteArray output = fileType + written.mid(56);
    // Past the movie box, a `free` box is a fragment the writer had not finished: as the muxer wrote it.
    for (std::size_t at = 0; at + 8 <= std::size_t(output.size());) {
        const CameraMP4BoxReader reader(
            reinterpret_cast<const std::uint8_t *>(output.constData()), output.size());
        const auto size = reader.u32(at).value_or(0);
        if (reader.u32(at + 4) == CameraMP4BoxReader::code("free"))
            output.replace(qsizetype(at + 4), 4, "moof");
        if (reader.u32(at + 4) == CameraMP4BoxReader::code("moof"))
            fragmentStarts->push_back(at);
        if (size < 8)
            break;
        at += size;
    }
    return output;
}

// A file kept in memory that notes every write, resize and sync the sink makes, so that every state
// a power cut can leave is known afterwards.
class JournalFile final : public CameraRecordingFile {
public:
    struct Step {
        enum class Kind { write, resize, sync } kind;
        std::uint64_t offset = 0; // write: where; resize: the new size
        QByteArray bytes; // write
        std::size_t wholeFrames = 0; // the frames of whole fragments the sink had seen by then
    };

    // Made on the thread that feeds `sink`.
    JournalFile(std::vector<Step> *steps, const CameraMP4FileSink &sink)
        : m_steps(steps)
        , m_sink(sink)
        , m_feeder(std::this_thread::get_id())
    {
    }
    int write(const std::uint8_t *data, std::size_t size, std::uint64_t offset) override
    {
        note(
            { Step::Kind::write, offset, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)) });
        return 0;
    }
    int syncData() override
    {
        note({ Step::Kind::sync, 0, {} });
        return 0;
    }
    // Only a hint: without it a page may reach the disk at any moment all the same.
    void startWriteback(std::uint64_t, std::uint64_t) override { }
    int resize(std::uint64_t size) override
    {
        note({ Step::Kind::resize, size, {} });
        return 0;
    }
    int allocate(std::uint64_t, std::uint64_t) override { return 0; }
    void releaseBeyond(std::uint64_t) override { }
    int close() override { return 0; }

private:
    // The sink's syncer notes its steps too: in the order they happen, with the frames the feeder
    // had made whole by then.
    void note(Step step)
    {
        const bool feeder = std::this_thread::get_id() == m_feeder;
        std::lock_guard lock(m_lock);
        if (feeder)
            m_wholeFrames = m_sink.fragments().samples().size();
        step.wholeFrames = m_wholeFrames;
        m_steps->push_back(std::move(step));
    }

    std::mutex m_lock;
    std::vector<Step> *m_steps;
    const CameraMP4FileSink &m_sink;
    const std::thread::id m_feeder;
    std::size_t m_wholeFrames = 0;
};

QByteArray applied(QByteArray image, const JournalFile::Step &step)
{
    using Kind = JournalFile::Step::Kind;
    if (step.kind == Kind::resize) {
        image.resize(qsizetype(step.offset), '\0');
    } else if (step.kind == Kind::write) {
        const auto end = qsizetype(step.offset) + step.bytes.size();
        if (image.size() < end)
            image.resize(end, '\0');
        image.replace(qsizetype(step.offset), step.bytes.size(), step.bytes);
    }
    return image;
}

// `image` cut or padded with zeros (blocks allocated but never written read as zeros) to `size`.
QByteArray sized(QByteArray image, qsizetype size)
{
    image.resize(size, '\0');
    return image;
}

} // namespace

// The file starts as a recording before any room is held for it: a file that holds room beyond an
// empty end is then never a sink's, so a clean-up can leave every such file to whoever made it.
TEST(CameraMP4FileSink, StartsAsARecordingBeforeItHoldsRoom)
{
    class StepFile final : public CameraRecordingFile {
    public:
        explicit StepFile(QStringList *steps)
            : m_steps(steps)
        {
        }
        int write(const std::uint8_t *data, std::size_t size, std::uint64_t offset) override
        {
            *m_steps << QStringLiteral("write %1+%2 %3")
                            .arg(offset)
                            .arg(size)
                            .arg(QByteArray(reinterpret_cast<const char *>(data), 8).mid(4));
            return 0;
        }
        int syncData() override { return 0; }
        void startWriteback(std::uint64_t, std::uint64_t) override { }
        int resize(std::uint64_t) override { return 0; }
        int allocate(std::uint64_t offset, std::uint64_t size) override
        {
            *m_steps << QStringLiteral("allocate %1+%2").arg(offset).arg(size);
            return 0;
        }
        void releaseBeyond(std::uint64_t) override { }
        int close() override { return 0; }

    private:
        QStringList *m_steps;
    };
    QStringList steps;
    CameraMP4FileSink sink;
    ASSERT_EQ(sink.open(std::make_unique<StepFile>(&steps)), 0);
    EXPECT_EQ(sink.hold(1024 * 1024, 1024 * 1024), CameraMP4FileSink::Room::held);
    EXPECT_EQ(steps.join(", ").toStdString(), "write 0+56 ftyp, allocate 56+1048576");
}

// Bytes cut off in the middle of a fragment (the process killed while it was being written) leave
// a file that ends in boxes players skip: every whole fragment plays, nothing after it is promised.
TEST(CameraMP4FileSink, FragmentCutMidwayIsHiddenFromPlayers)
{
    QTemporaryDir dir;
    std::vector<std::size_t> fragments;
    const QByteArray output = muxerOutput(dir.path(), &fragments);
    ASSERT_GE(fragments.size(), 2u);
    const int firstFragmentFrames = 30;

    const QString path = dir.filePath("cut.mp4");
    {
        CameraMP4FileSink sink;
        ASSERT_EQ(sink.open(QFile::encodeName(path)), 0);
        // In small pieces, so that the second fragment's header is split between two writes.
        const std::size_t cut = fragments[1] + 2000;
        for (std::size_t at = 0; at < cut; at += 5) {
            avio_write(sink.io(), reinterpret_cast<const unsigned char *>(output.constData()) + at,
                int(std::min<std::size_t>(5, cut - at)));
            avio_flush(sink.io());
        }
        EXPECT_EQ(sink.error(), 0);
        EXPECT_EQ(sink.fragments().samples().size(), std::size_t(firstFragmentFrames));
        // Left as a kill leaves it: no finish.
    }

    const QStringList boxes = topLevelBoxes(path);
    EXPECT_EQ(boxes.join(' ').toStdString(), "ftyp free moov moof mdat free mdat (cut)");
    int errors = -1;
    EXPECT_EQ(decodedPictureTimes(path, &errors).size(), std::size_t(firstFragmentFrames));
    EXPECT_EQ(errors, 0);
}

// A write that fails once the file reaches a size limit has put its bytes below the limit in the file
// (as the system's writes do). A fragment that write would have made whole is not in the file: the
// sink neither counts nor indexes it, and the finished file plays every frame it indexes and ends
// with its index, also when the write that failed started right after a whole fragment and left
// more bytes beyond it than the index takes.
TEST(CameraMP4FileSink, FragmentWhoseWriteFailedIsNotKept)
{
    class LimitedFile final : public ForwardingRecordingFile {
    public:
        LimitedFile(std::unique_ptr<CameraRecordingFile> file, std::uint64_t limit)
            : ForwardingRecordingFile(std::move(file))
            , m_limit(limit)
        {
        }
        int write(const std::uint8_t *data, std::size_t size, std::uint64_t offset) override
        {
            if (offset + size <= m_limit)
                return file().write(data, size, offset);
            if (offset < m_limit)
                file().write(data, std::size_t(m_limit - offset), offset);
            return EFBIG;
        }
        int allocate(std::uint64_t, std::uint64_t) override { return EOPNOTSUPP; }

    private:
        std::uint64_t m_limit;
    };

    QTemporaryDir dir;
    std::vector<std::size_t> fragments;
    const QByteArray output = muxerOutput(dir.path(), &fragments, 3 * 30 + 15);
    ASSERT_GE(fragments.size(), 3u);
    // The sink's start replaces the muxer's file type box.
    const std::uint64_t shift = CameraMP4IndexBuilder::kHeaderBytes - 20;
    // Muxer offsets: where the writes before the one that fails end, and where the file stops.
    const std::size_t pastThirdFragment = std::min<std::size_t>(fragments[2] + 20'000, output.size() - 1);
    ASSERT_GT(pastThirdFragment, fragments[2] + 8'000);
    const struct {
        const char *name;
        std::size_t writtenBefore;
        std::size_t limit;
        std::size_t keptFrames;
    } rows[] = {
        { "in the first fragment's last write", fragments[1] - 1000, fragments[1] - 100, 0 },
        { "in the second fragment's last write", fragments[2] - 1000, fragments[2] - 100, 30 },
        { "in the first write of the third fragment", fragments[2], pastThirdFragment, 60 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QStringLiteral("limited-%1.mp4").arg(row.keptFrames));
        CameraMP4FileSink sink;
        int error = 0;
        std::unique_ptr<CameraRecordingFile> file
            = CameraRecordingFile::create(QFile::encodeName(path), &error);
        ASSERT_TRUE(file);
        ASSERT_EQ(sink.open(std::make_unique<LimitedFile>(std::move(file), row.limit + shift)), 0);
        // In pieces of at most the muxer's buffer; the one after `writtenBefore` fails partway.
        const std::size_t lastPiece = row.writtenBefore;
        for (std::size_t at = 0; at < std::size_t(output.size()) && !sink.error();) {
            const std::size_t end = std::min<std::size_t>(
                at < lastPiece ? std::min(at + 64 * 1024, lastPiece) : at + 64 * 1024, output.size());
            avio_write(
                sink.io(), reinterpret_cast<const unsigned char *>(output.constData()) + at, int(end - at));
            avio_flush(sink.io());
            at = end;
        }
        EXPECT_EQ(sink.error(), EFBIG);
        EXPECT_EQ(sink.fragments().samples().size(), row.keptFrames);
        EXPECT_EQ(sink.finish(0), 0);
        EXPECT_EQ(sink.indexed(), row.keptFrames > 0);
        EXPECT_EQ(sink.close(), 0);
        if (row.keptFrames > 0) {
            int errors = -1;
            EXPECT_EQ(decodedPictureTimes(path, &errors).size(), row.keptFrames);
            EXPECT_EQ(errors, 0);
            EXPECT_EQ(topLevelBoxes(path).join(' ').toStdString(), "ftyp free mdat moov");
        }
    }
}

// Bytes the sink cannot follow as the muxer's (here a fragment numbered out of its sequence) are not
// indexed: the finish fails, and the file is left fragmented at the last whole fragment it followed,
// which plays.
TEST(CameraMP4FileSink, AStreamItCannotFollowIsLeftAtItsLastWholeFragmentUnindexed)
{
    QTemporaryDir dir;
    std::vector<std::size_t> fragments;
    QByteArray output = muxerOutput(dir.path(), &fragments);
    ASSERT_GE(fragments.size(), 2u);
    // The second fragment's sequence number: its fragment header's last field.
    const qsizetype sequence = output.indexOf("mfhd", qsizetype(fragments[1])) + 8;
    ASSERT_GT(sequence, qsizetype(fragments[1]));
    output[sequence + 3] = char(output[sequence + 3] + 5);

    const QString path = dir.filePath("unfollowed.mp4");
    CameraMP4FileSink sink;
    ASSERT_EQ(sink.open(QFile::encodeName(path)), 0);
    avio_write(sink.io(), reinterpret_cast<const unsigned char *>(output.constData()), int(output.size()));
    avio_flush(sink.io());
    EXPECT_TRUE(sink.fragments().failed());
    EXPECT_EQ(sink.finish(0), EPROTO);
    EXPECT_FALSE(sink.indexed());
    EXPECT_EQ(sink.close(), 0);
    EXPECT_EQ(topLevelBoxes(path).join(' ').toStdString(), "ftyp free moov moof mdat");
    int errors = -1;
    EXPECT_EQ(decodedPictureTimes(path, &errors).size(), 30u);
    EXPECT_EQ(errors, 0);
}

// Once a sync failed, nothing more is shown and nothing more is written: the next bytes the muxer
// gives are refused with the sync's error, so the recording ends instead of filling the disk with
// fragments that can never play.
TEST(CameraMP4FileSink, TakesNothingMoreOnceASyncFailed)
{
    class UnsyncedFile final : public ForwardingRecordingFile {
    public:
        using ForwardingRecordingFile::ForwardingRecordingFile;
        int syncData() override { return EIO; }
        void startWriteback(std::uint64_t, std::uint64_t) override { }
        int allocate(std::uint64_t, std::uint64_t) override { return EOPNOTSUPP; }
    };

    QTemporaryDir dir;
    std::vector<std::size_t> fragments;
    const QByteArray output = muxerOutput(dir.path(), &fragments);
    ASSERT_GE(fragments.size(), 2u);
    int error = 0;
    std::unique_ptr<CameraRecordingFile> file
        = CameraRecordingFile::create(QFile::encodeName(dir.filePath("unsynced.mp4")), &error);
    ASSERT_TRUE(file);
    CameraMP4FileSink sink;
    ASSERT_EQ(sink.open(std::make_unique<UnsyncedFile>(std::move(file))), 0);
    const auto give = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; at += 64 * 1024) {
            avio_write(sink.io(), reinterpret_cast<const unsigned char *>(output.constData()) + at,
                int(std::min<std::size_t>(64 * 1024, to - at)));
            avio_flush(sink.io());
        }
    };
    // The first fragment is whole with the second's box: its sync fails.
    give(0, fragments[1] + 100);
    EXPECT_EQ(sink.waitUntilShown(), EIO);
    const std::uint64_t written = sink.size();
    give(fragments[1] + 100, std::size_t(output.size()));
    EXPECT_EQ(sink.error(), EIO);
    EXPECT_EQ(sink.size(), written) << "written after the sync failed";
}

// The sink replaces the muxer's file type box with its own start: a stream that starts otherwise is
// not the muxer's, and is refused before anything of it is written.
TEST(CameraMP4FileSink, RefusesAStreamThatDoesNotStartWithItsFileType)
{
    QTemporaryDir dir;
    CameraMP4FileSink sink;
    ASSERT_EQ(sink.open(QFile::encodeName(dir.filePath("foreign.mp4"))), 0);
    const QByteArray movie("\0\0\0\x10moov\0\0\0\x08free", 16);
    avio_write(sink.io(), reinterpret_cast<const unsigned char *>(movie.constData()), int(movie.size()));
    avio_flush(sink.io());
    EXPECT_EQ(sink.error(), EPROTO);
    EXPECT_EQ(sink.size(), CameraMP4IndexBuilder::kHeaderBytes);
}

// A power cut at any moment leaves a file that decodes without an error up to its last whole fragment
// but one: a fragment's `moof` reaches the disk only after its data and a size that covers it, and
// it is synced at once, so only the fragment being synced is lost of those in the file (with the one
// the muxer is still building in memory, at most two seconds).
//
// The sink writes through a file that notes each step, of its writer and its syncer, in the order
// they happen. After any step, the disk holds what the last sync made durable, with any of the pages
// written since in any of their versions, and any size the file had since. What decodes depends on
// which fragments read `moof` and whether their data and size made it, so these states are the worst
// a cut can leave: the durable state alone; each later page at its newest, or only the pages holding
// box types (structure before data), each at the smallest and the largest size since the sync.
TEST(CameraMP4FileSink, EveryStateAPowerCutCanLeaveDecodesToItsLastWholeFragments)
{
    QTemporaryDir dir;
    std::vector<std::size_t> fragments;
    const QByteArray output = muxerOutput(dir.path(), &fragments, 5 * 30);
    ASSERT_GE(fragments.size(), 4u);

    std::vector<JournalFile::Step> steps;
    std::size_t largestFragment = 0;
    std::size_t allFrames = 0;
    {
        CameraMP4FileSink sink;
        ASSERT_EQ(sink.open(std::make_unique<JournalFile>(&steps, sink)), 0);
        // In pieces as the muxer's buffer gives them, cut elsewhere than the boxes are.
        constexpr std::size_t kPiece = 48 * 1024;
        for (std::size_t at = 0; at < std::size_t(output.size()); at += kPiece) {
            const std::size_t before = sink.fragments().samples().size();
            avio_write(sink.io(), reinterpret_cast<const unsigned char *>(output.constData()) + at,
                int(std::min<std::size_t>(kPiece, output.size() - at)));
            avio_flush(sink.io());
            // The loss bound holds while the disk keeps up with the syncs: here it always does.
            ASSERT_EQ(sink.waitUntilShown(), 0);
            largestFragment = std::max(largestFragment, sink.fragments().samples().size() - before);
        }
        ASSERT_EQ(sink.error(), 0);
        ASSERT_EQ(sink.finish(0), 0);
        allFrames = sink.fragments().samples().size();
        EXPECT_EQ(sink.close(), 0);
    }
    ASSERT_GE(allFrames, std::size_t(4 * 30));
    std::printf("%zu steps, %zu frames; ", steps.size(), allFrames);
    ASSERT_LE(largestFragment, std::size_t(31)) << "fragments of about a second";
    // The pages holding a box's type: the muxer's fragments (written as `free`), and the header.
    std::set<qsizetype> typePages = { 0 };
    for (const std::size_t start : fragments) {
        const auto type = qsizetype(start - 20 + CameraMP4IndexBuilder::kHeaderBytes + 4);
        typePages.insert(type / 4096);
        typePages.insert((type + 3) / 4096);
    }

    const QString statePath = dir.filePath("state.mp4");
    const auto writeState = [&](const QByteArray &state) {
        QFile file(statePath);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(state) == state.size();
    };
    struct Decoded {
        std::size_t pictures = 0;
        int errors = -1;
        std::string boxes;
    };
    std::map<QByteArray, Decoded> decoded;
    QByteArray durable;
    QByteArray current;
    qsizetype smallest = 0;
    qsizetype largest = 0;
    for (std::size_t step = 0; step <= steps.size(); ++step) {
        if (step > 0) {
            current = applied(current, steps[step - 1]);
            if (steps[step - 1].kind == JournalFile::Step::Kind::sync) {
                durable = current;
                smallest = largest = durable.size();
            }
            smallest = std::min(smallest, current.size());
            largest = std::max(largest, current.size());
        }
        const std::size_t whole = step > 0 ? steps[step - 1].wholeFrames : 0;
        const std::size_t required = whole > largestFragment ? whole - largestFragment : 0;

        std::vector<QByteArray> states { durable };
        for (const qsizetype size : { smallest, largest }) {
            states.push_back(sized(current, size));
            QByteArray structureFirst = sized(durable, size);
            for (const qsizetype page : typePages) {
                const qsizetype from = page * 4096;
                if (from < size)
                    structureFirst.replace(
                        from, std::min<qsizetype>(4096, size - from), sized(current, size).mid(from, 4096));
            }
            states.push_back(structureFirst);
        }
        for (const QByteArray &state : states) {
            SCOPED_TRACE("after step " + std::to_string(step) + " of " + std::to_string(steps.size()) + ", "
                + std::to_string(state.size()) + " bytes");
            auto known = decoded.find(state);
            if (known == decoded.end()) {
                ASSERT_TRUE(writeState(state));
                Decoded result;
                result.pictures = decodedPictureTimes(statePath, &result.errors).size();
                result.boxes = topLevelBoxes(statePath).join(' ').toStdString();
                known = decoded.emplace(state, result).first;
            }
            const Decoded &result = known->second;
            SCOPED_TRACE(result.boxes);
            // Before the first fragment, nothing to open is nothing lost.
            if (!(result.errors == -1 && required == 0)) {
                EXPECT_EQ(result.errors, 0);
            }
            EXPECT_GE(result.pictures, required) << "lost more than the fragment being synced";
            EXPECT_LE(result.pictures, allFrames);
        }
    }
    std::printf("%zu states decoded\n", decoded.size());
    ASSERT_TRUE(writeState(durable));
    EXPECT_EQ(topLevelBoxes(statePath).join(' ').toStdString(), "ftyp free mdat moov");
    EXPECT_EQ(decodedPictureTimes(statePath).size(), allFrames) << "the finished file, synced";
}

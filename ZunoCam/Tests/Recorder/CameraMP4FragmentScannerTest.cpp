// What the fragment scanner and the sweep's proof of a recording take: only what the writer writes,
// and a damaged file refused within the bytes it gives, however many samples it claims.
#include "CameraMP4FragmentScanner.h"
#include "CameraMP4BoxReader.h"
#include "CameraMP4BoxWriter.h"
#include "CameraMP4IndexBuilder.h"
#include "CameraMP4Writer.h"
#include "CameraRecordingSweep.h"
#include "CameraRefusedFiles.h"
#include "RecorderTestSupport.h"
#include "ZunoAppLogger.h"
#include "ZunoTestTime.h"
#include "ZunoWaitForChild.h"
#include "ZunoWaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Reader = CameraMP4BoxReader;

// What the reading of one small file may take beyond what the process had: the scanner, the proof's
// buffers and the sweep's own, with room to spare. A file that makes them allocate by a count it
// claims runs out of it at once.
constexpr std::uint64_t kAddressSpaceForOneFile = 64 * 1024 * 1024;

QByteArray bytesOf(const std::vector<std::uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

void put32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = std::uint8_t(value >> 24);
    bytes[at + 1] = std::uint8_t(value >> 16);
    bytes[at + 2] = std::uint8_t(value >> 8);
    bytes[at + 3] = std::uint8_t(value);
}

// A recording made by hand, laid out as the writer lays one out, but for what a row changes.
struct Layout {
    // The movie box.
    bool foreignBoxInMovie = false;
    bool movieChildToTheEnd = false; // its last child with size 0, "to the end"
    std::uint32_t listedSamples = 0; // the sample-size table's count: the samples are in fragments
    bool trackDefaultsCutShort = false;
    std::uint32_t defaultsTrack = 1; // the track and sample description the defaults are for
    std::uint32_t defaultsDescription = 1;
    std::uint32_t descriptions = 1; // the sample description box's count
    std::string_view grownHeader; // "mvhd", "tkhd" or "mdhd" with four bytes more than its fields
    // A bit rate box in the sample description of this many bytes (none when 0), and a pixel aspect
    // box after it.
    std::size_t bitRateBytes = 0;
    bool aspectAfterBitRate = false;
    bool sampleEntryChildToTheEnd = false; // its decoder configuration with size 0
    std::uint8_t lengthSizeField = 0xff; // frames with 4-byte lengths
    std::vector<std::uint8_t> configurationAfter; // after its parameter sets
    // The fragment box.
    bool sequenceHeader = true;
    std::uint32_t sequenceShift = 0; // added to every fragment's sequence number (the first's is 1)
    bool decodeTime = true;
    bool runToTheEnd = false; // the track run with size 0, "to the end"
    std::uint32_t headerFlags = 0x020038; // offsets from the fragment box, default duration, size, flags
    int headerFieldsLeftOut = 0; // promised by the flags, missing from the box
    std::uint32_t track = 1;
    std::uint32_t runFlags = 0x205; // data offset, first sample's flags, sizes
    std::uint8_t runVersion = 0;
    std::uint32_t presentationOffset = 0; // each sample's, when the run has them
    std::optional<std::uint32_t> count; // the run's sample count; one per size when none
    std::vector<std::uint32_t> sizes { 120, 40, 40 };
    std::uint32_t defaultSize = 40;
    bool splitRun = false; // the last sample in a second run, without a data offset
    std::int64_t dataOffsetShift = 0;
    int runBytesAfter = 0;
    // The media data box.
    std::optional<std::uint64_t> mediaBytes; // what the samples take when none
    std::int64_t mediaBytesShift = 0;
    bool fragmentBox = true;
    // The file.
    int fragments = 1; // each with the samples above, in order
    bool swapped = false; // the first two fragments in each other's place
    std::uint64_t decodeTimeShift = 0; // added to every fragment's decoding time (the first's is 0)
    bool lastMediaDataSizeIn64Bits = false;
    std::optional<int> cutIntoLastMediaData; // the file ends this many bytes into it
    std::optional<int> cutIntoLastFragmentBox; // the file ends this many bytes into it
    // The last fragment box's type; as the writer types it when none: `free` while the fragment is not
    // whole in the file.
    std::optional<const char *> lastFragmentType;
    std::optional<std::uint64_t> finishedAt; // finished, its first frame at this time (track clock)
    bool garbageInIndex = false;
    bool emptyIndex = false; // a movie box of no children in place of the index
    bool zeroTimeScaleAfterIndexing = false; // the fragments' movie box then counts no time
};

std::vector<std::uint8_t> movieBox(const Layout &layout)
{
    CameraMP4BoxWriter out;
    const auto matrix = [&] {
        for (std::uint32_t value : { 0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u })
            out.u32(value);
    };
    const auto zeros = [&](int count) {
        for (int i = 0; i < count; ++i)
            out.u8(0);
    };
    const auto grow = [&](std::string_view header) {
        if (layout.grownHeader == header)
            out.u32(0);
    };
    out.begin("moov");
    out.beginFull("mvhd", 0, 0);
    out.u32(0), out.u32(0), out.u32(1000), out.u32(0), out.u32(0x00010000), out.u16(0x0100);
    zeros(10);
    matrix();
    zeros(24);
    out.u32(2);
    grow("mvhd");
    out.end();
    out.begin("trak");
    out.beginFull("tkhd", 0, 3);
    out.u32(0), out.u32(0), out.u32(1), out.u32(0), out.u32(0);
    zeros(16);
    matrix();
    out.u32(160u << 16), out.u32(120u << 16);
    grow("tkhd");
    out.end();
    out.begin("mdia");
    out.beginFull("mdhd", 0, 0);
    out.u32(0), out.u32(0), out.u32(90000), out.u32(0), out.u16(0x55c4), out.u16(0);
    grow("mdhd");
    out.end();
    out.beginFull("hdlr", 0, 0);
    out.u32(0), out.fourcc("vide"), out.u32(0), out.u32(0), out.u32(0);
    out.bytes(reinterpret_cast<const std::uint8_t *>("VideoHandler"), 13);
    out.end();
    out.begin("minf");
    out.beginFull("vmhd", 0, 1);
    zeros(8);
    out.end();
    out.begin("dinf");
    out.beginFull("dref", 0, 0);
    out.u32(1);
    out.beginFull("url ", 0, 1);
    out.end();
    out.end();
    out.end();
    out.begin("stbl");
    out.beginFull("stsd", 0, 0);
    out.u32(layout.descriptions);
    out.begin("avc1");
    zeros(6);
    out.u16(1);
    zeros(16);
    out.u16(160), out.u16(120), out.u32(0x00480000), out.u32(0x00480000), out.u32(0), out.u16(1);
    zeros(32);
    out.u16(0x18), out.u16(0xFFFF);
    const std::size_t configurationAt = out.data().size();
    out.begin("avcC");
    for (std::uint8_t byte : { 1, 0x64, 0, 0x0c })
        out.u8(byte);
    out.u8(layout.lengthSizeField);
    for (std::uint8_t byte : { 0xe1, 0, 4, 0x67, 0x64, 0, 0x0c, 1, 0, 4, 0x68, 0xee, 0x3c, 0x80 })
        out.u8(byte);
    for (const std::uint8_t byte : layout.configurationAfter)
        out.u8(byte);
    out.end();
    if (layout.bitRateBytes) {
        out.begin("btrt");
        for (std::size_t at = 8; at < layout.bitRateBytes; at += 4)
            out.u32(0x00100000);
        out.end();
    }
    if (layout.aspectAfterBitRate) {
        out.begin("pasp");
        out.u32(1), out.u32(1);
        out.end();
    }
    out.end();
    out.end();
    for (const char *table : { "stts", "stsc" }) {
        out.beginFull(table, 0, 0);
        out.u32(0);
        out.end();
    }
    out.beginFull("stsz", 0, 0);
    out.u32(0), out.u32(layout.listedSamples);
    out.end();
    out.beginFull("stco", 0, 0);
    out.u32(0);
    out.end();
    out.end(); // stbl
    out.end(); // minf
    out.end(); // mdia
    out.end(); // trak
    const std::size_t extendsAt = out.data().size();
    out.begin("mvex");
    out.beginFull("trex", 0, 0);
    out.u32(layout.defaultsTrack), out.u32(layout.defaultsDescription), out.u32(0), out.u32(0);
    if (!layout.trackDefaultsCutShort)
        out.u32(0);
    out.end();
    out.end();
    if (layout.foreignBoxInMovie) {
        out.begin("junk");
        out.u32(0);
        out.end();
    }
    out.end();
    std::vector<std::uint8_t> movie = out.take();
    if (layout.movieChildToTheEnd)
        put32(movie, extendsAt, 0);
    if (layout.sampleEntryChildToTheEnd)
        put32(movie, configurationAt, 0);
    return movie;
}

std::vector<std::uint8_t> fragmentBox(const Layout &layout, std::uint32_t sequence, std::uint64_t decodeTime)
{
    CameraMP4BoxWriter out;
    out.begin("moof");
    if (layout.sequenceHeader) {
        out.beginFull("mfhd", 0, 0);
        out.u32(sequence);
        out.end();
    }
    out.begin("traf");
    out.beginFull("tfhd", 0, layout.headerFlags);
    out.u32(layout.track);
    int fields = 0;
    for (const std::uint32_t flag : { 0x1u, 0x2u, 0x8u, 0x10u, 0x20u })
        fields += !!(layout.headerFlags & flag);
    int written = 0;
    const auto field = [&](std::uint32_t flag, std::uint64_t value, bool wide = false) {
        if (!(layout.headerFlags & flag) || written++ >= fields - layout.headerFieldsLeftOut)
            return;
        if (wide)
            out.u64(value);
        else
            out.u32(std::uint32_t(value));
    };
    field(0x1, 0, true);
    field(0x2, 1);
    field(0x8, 3000);
    field(0x10, layout.defaultSize);
    field(0x20, 0x01010000);
    out.end();
    if (layout.decodeTime) {
        out.beginFull("tfdt", 1, 0);
        out.u64(decodeTime);
        out.end();
    }
    std::vector<std::size_t> offsetsAt;
    const auto run = [&](std::uint32_t flags, std::uint32_t count, std::size_t from, std::size_t to) {
        out.beginFull("trun", layout.runVersion, flags);
        out.u32(count);
        if (flags & 0x1) {
            offsetsAt.push_back(out.data().size());
            out.u32(0);
        }
        if (flags & 0x4)
            out.u32(0x02000000);
        for (std::size_t i = from; i < to; ++i) {
            if (flags & 0x100)
                out.u32(3000);
            if (flags & 0x200)
                out.u32(layout.sizes[i]);
            if (flags & 0x400)
                out.u32(i == 0 ? 0x02000000 : 0x01010000);
            if (flags & 0x800)
                out.u32(layout.presentationOffset);
        }
        for (int i = 0; i < layout.runBytesAfter; ++i)
            out.u8(0);
        out.end();
    };
    const std::size_t runAt = out.data().size();
    const std::size_t samples = layout.sizes.size();
    if (layout.splitRun) {
        run(layout.runFlags, std::uint32_t(samples - 1), 0, samples - 1);
        run(layout.runFlags & ~0x5u, 1, samples - 1, samples);
    } else {
        run(layout.runFlags, layout.count.value_or(std::uint32_t(samples)), 0, samples);
    }
    out.end(); // traf
    out.end(); // moof
    std::vector<std::uint8_t> fragment = out.take();
    for (const std::size_t at : offsetsAt)
        put32(fragment, at, std::uint32_t(std::int64_t(fragment.size()) + 8 + layout.dataOffsetShift));
    if (layout.runToTheEnd)
        put32(fragment, runAt, 0);
    return fragment;
}

QByteArray handMade(const Layout &layout)
{
    std::uint64_t media = 0;
    for (const std::uint32_t size : layout.sizes)
        media += (layout.runFlags & 0x200) ? size : layout.defaultSize;
    media = layout.mediaBytes.value_or(std::uint64_t(std::int64_t(media) + layout.mediaBytesShift));
    QByteArray payload(qsizetype(media), '\0');
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    std::vector<QByteArray> fragments;
    std::uint64_t decodeTime = layout.decodeTimeShift;
    const bool cut = layout.cutIntoLastMediaData || layout.cutIntoLastFragmentBox;
    qsizetype lastFragmentBytes = 0;
    for (int i = 0; i < layout.fragments; ++i) {
        const std::uint32_t sequence = std::uint32_t(i + 1) + layout.sequenceShift;
        QByteArray fragment = layout.fragmentBox ? bytesOf(fragmentBox(layout, sequence, decodeTime)) : "";
        if (!fragment.isEmpty() && i + 1 == layout.fragments)
            fragment.replace(4, 4, layout.lastFragmentType.value_or(cut ? "free" : "moof"));
        lastFragmentBytes = fragment.size();
        CameraMP4BoxWriter mediaData;
        if (layout.lastMediaDataSizeIn64Bits && i + 1 == layout.fragments) {
            mediaData.u32(1);
            mediaData.fourcc("mdat");
            mediaData.u64(16 + media);
        } else {
            mediaData.u32(std::uint32_t(8 + media));
            mediaData.fourcc("mdat");
        }
        fragments.push_back(fragment + bytesOf(mediaData.data()) + payload);
        decodeTime += 3000 * layout.sizes.size();
    }
    if (layout.swapped)
        std::swap(fragments[0], fragments[1]);
    QByteArray output = bytesOf(movieBox(layout));
    for (const QByteArray &fragment : fragments)
        output += fragment;
    if (layout.cutIntoLastMediaData) {
        const qsizetype header = layout.lastMediaDataSizeIn64Bits ? 16 : 8;
        output.chop(payload.size() + header - *layout.cutIntoLastMediaData);
    }
    if (layout.cutIntoLastFragmentBox)
        output.chop(payload.size() + (layout.lastMediaDataSizeIn64Bits ? 16 : 8) + lastFragmentBytes
            - *layout.cutIntoLastFragmentBox);
    if (!layout.finishedAt)
        return bytesOf(CameraMP4IndexBuilder::headerWhileWriting()) + output;

    const std::uint64_t indexAt = CameraMP4IndexBuilder::kHeaderBytes + std::uint64_t(output.size());
    if (layout.emptyIndex)
        return bytesOf(CameraMP4IndexBuilder::headerWhenFinished(indexAt)) + output
            + QByteArray("\0\0\0\x08moov", 8);

    // Finished: the index the sink builds from the fragments, after them.
    CameraMP4FragmentScanner scanner;
    EXPECT_TRUE(scanner.feed(reinterpret_cast<const std::uint8_t *>(output.constData()),
        std::size_t(output.size()), CameraMP4IndexBuilder::kHeaderBytes));
    const auto index = CameraMP4IndexBuilder::movie(scanner.movie(), scanner.samples(), *layout.finishedAt);
    EXPECT_TRUE(index.has_value());
    QByteArray indexBytes = index ? bytesOf(*index) : QByteArray();
    if (layout.garbageInIndex) {
        for (qsizetype i = indexBytes.size() / 2; i < indexBytes.size(); ++i)
            indexBytes[i] = char(i * 13);
    }
    if (layout.zeroTimeScaleAfterIndexing) {
        const qsizetype mediaHeader = output.indexOf("mdhd");
        output.replace(mediaHeader + 16, 4, QByteArray(4, '\0'));
    }
    return bytesOf(CameraMP4IndexBuilder::headerWhenFinished(indexAt)) + output + indexBytes;
}

// The muxer's part of a file the writer wrote: its fragments as the muxer wrote them (a fragment not
// yet shown is typed `free` in the file), up to the index of a finished file.
QByteArray fragmentsOf(const QByteArray &file)
{
    QByteArray output = file.mid(qsizetype(CameraMP4IndexBuilder::kHeaderBytes));
    const Reader reader(
        reinterpret_cast<const std::uint8_t *>(output.constData()), std::size_t(output.size()));
    for (std::size_t at = 0; at + 8 <= std::size_t(output.size());) {
        const auto size = reader.u32(at).value_or(0);
        if (size < 8)
            break;
        if (reader.u32(at + 4) == Reader::code("free"))
            output.replace(qsizetype(at + 4), 4, "moof");
        if (reader.u32(at + 4) == Reader::code("moov") && at > 0)
            return output.left(qsizetype(at)); // the ordinary index of a finished file
        at += size;
    }
    return output;
}

std::int64_t heldBeyondEnd(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return std::int64_t(info.st_blocks) * 512 - (info.st_size + 4095) / 4096 * 4096;
}

// The address space this process maps now, from the kernel's own count.
std::uint64_t mappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmSize:") {
            std::uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// What the scanner and the sweep made of one file, read in a child whose address space may grow by
// kAddressSpaceForOneFile at most: a reader that allocates by a count it read dies there, at once,
// instead of taking the machine's memory.
struct Reading {
    bool ended = false; // the child ended by itself, without running out of memory
    bool scanned = false; // the scanner read the muxer's part of the file
    std::uint64_t samples = 0;
    std::uint64_t givenBack = 0;
    bool refused = false;
};

// `bySink`: the sink's scanner reads the muxer's part of `content` too, before the sweep.
Reading readInABoundedChild(const QString &path, const QByteArray &content, bool bySink = true,
    std::uint64_t addressSpace = kAddressSpaceForOneFile)
{
    const QByteArray fileName = QFile::encodeName(path);
    const QByteArray muxerOutput = fragmentsOf(content);
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizer maps its shadow up front and counts differently; there the reading is only
        // seen to end.
        const rlim_t cap = mappedBytes() + addressSpace;
        const rlimit limit { cap, cap };
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        // Whatever happens here ends here: the child never goes back to the test runner.
        try {
            CameraMP4FragmentScanner scanner;
            const bool scanned = bySink
                && scanner.feed(reinterpret_cast<const std::uint8_t *>(muxerOutput.constData()),
                    std::size_t(muxerOutput.size()), CameraMP4IndexBuilder::kHeaderBytes);
            const std::uint64_t samples = scanner.samples().size();
            const CameraRecordingSweep::Outcome outcome = CameraRecordingSweep::sweep(fileName);
            const std::uint64_t report[4] = { scanned, samples, outcome.givenBack, outcome.refused };
            const bool sent = ::write(channel[1], report, sizeof report) == ssize_t(sizeof report);
            ::_exit(sent ? 0 : 3);
        } catch (...) {
            ::_exit(4); // out of memory, most likely
        }
    }
    ::close(channel[1]);
    Reading reading;
    const std::optional<int> status = zunoWaitForChild(child, std::chrono::seconds(30));
    std::uint64_t report[4] = {};
    const bool received = ::read(channel[0], report, sizeof report) == ssize_t(sizeof report);
    ::close(channel[0]);
    reading.ended = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0 && received;
    reading.scanned = report[0] != 0;
    reading.samples = report[1];
    reading.givenBack = report[2];
    reading.refused = report[3] != 0;
    return reading;
}

struct Damage {
    const char *name;
    std::function<void(Layout &)> change;
    bool inFragments = true; // the damage is in what the sink's scanner reads too
};

std::ostream &operator<<(std::ostream &out, const Damage &row)
{
    return out << row.name;
}

class CameraRecordingProofRefuses : public ::testing::TestWithParam<Damage> { };

// The row's hand-made recording in `dir`, named like one and holding room past its end; empty when it
// could not be made.
QString holdingRow(const Damage &row, const QTemporaryDir &dir, QByteArray *content)
{
    Layout layout;
    row.change(layout);
    *content = handMade(layout);
    const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
    return makeHolding(path, *content) ? path : QString();
}

class CameraRecordingProofTakesAsWritten : public ::testing::TestWithParam<Damage> { };

} // namespace

// The hand-made recording is one the proof takes, as the writer would leave it: the rows below each
// change one thing in it.
TEST(CameraRecordingProof, TakesTheHandMadeRecording)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
    const QByteArray content = handMade(Layout {});
    ASSERT_TRUE(makeHolding(path, content));
    const Reading reading = readInABoundedChild(path, content);
    ASSERT_TRUE(reading.ended);
    EXPECT_TRUE(reading.scanned);
    EXPECT_EQ(reading.samples, 3u);
    EXPECT_GE(reading.givenBack, std::uint64_t(kHeldByTest / 2));
    EXPECT_FALSE(reading.refused);
}

// Every state the writer leaves a recording in is taken: more fragments, killed in its last media
// data, finished with its index, its first frame at any time.
TEST_P(CameraRecordingProofTakesAsWritten, AndGivesItsRoomBack)
{
    QTemporaryDir dir;
    QByteArray content;
    const QString path = holdingRow(GetParam(), dir, &content);
    ASSERT_FALSE(path.isEmpty());
    const CameraRecordingSweep::Outcome outcome = CameraRecordingSweep::sweep(QFile::encodeName(path));
    EXPECT_GE(outcome.givenBack, std::uint64_t(kHeldByTest / 2));
    EXPECT_FALSE(outcome.refused);
}

INSTANTIATE_TEST_SUITE_P(CameraRecordingProof, CameraRecordingProofTakesAsWritten,
    ::testing::Values(Damage { "ThreeFragments", [](Layout &l) { l.fragments = 3; } },
        Damage {
            "KilledInItsLastMediaData", [](Layout &l) { l.fragments = 2, l.cutIntoLastMediaData = 20; } },
        Damage { "KilledInItsLastMediaDataHeader", [](Layout &l) { l.cutIntoLastMediaData = 5; } },
        Damage {
            "KilledInItsLastFragmentBox", [](Layout &l) { l.fragments = 2, l.cutIntoLastFragmentBox = 30; } },
        // Killed while the sink typed `free` over the start of a header split between two writes.
        Damage { "KilledWhileItsLastFragmentBoxWasTyped",
            [](Layout &l) { l.cutIntoLastFragmentBox = 7, l.lastFragmentType = "frof"; } },
        Damage { "KilledBeforeItsLastFragmentWasShown",
            [](Layout &l) { l.fragments = 2, l.lastFragmentType = "free"; } },
        Damage { "WithItsBitRates", [](Layout &l) { l.bitRateBytes = 20; } },
        Damage { "WithHighProfileFields",
            [](Layout &l) {
                l.configurationAfter = { 0xFD, 0xF8, 0xF8, 0 };
            } },
        Damage {
            "WithPresentationOffsets", [](Layout &l) { l.runFlags = 0xA05, l.presentationOffset = 3000; } },
        Damage { "Finished", [](Layout &l) { l.fragments = 2, l.finishedAt = 0; } },
        Damage { "FinishedItsFirstFrameLater", [](Layout &l) { l.finishedAt = 45'000; } },
        Damage { "FinishedItsFirstFrameMuchLater", [](Layout &l) { l.finishedAt = 1'000'000'000'000; } }),
    [](const ::testing::TestParamInfo<Damage> &info) { return std::string(info.param.name); });

// A damaged file named like a recording, holding room past its end, is refused: by the scanner, which
// keeps none of its samples (when the damage is in its fragments), and by the sweep, which leaves its
// room; and its reading ends within a small address space, whatever count the file claims.
TEST_P(CameraRecordingProofRefuses, AFileTheWriterNeverWrites)
{
    QTemporaryDir dir;
    QByteArray content;
    const QString path = holdingRow(GetParam(), dir, &content);
    ASSERT_FALSE(path.isEmpty());
    const Reading reading = readInABoundedChild(path, content);
    ASSERT_TRUE(reading.ended) << "the reading of " << content.size()
                               << " bytes ran out of its address space or did not end";
    if (GetParam().inFragments) {
        EXPECT_FALSE(reading.scanned) << "the scanner took it";
        EXPECT_EQ(reading.samples, 0u) << "samples kept";
    }
    EXPECT_EQ(reading.givenBack, 0u) << "the sweep took it";
    EXPECT_TRUE(reading.refused) << "the sweep did not say it refused it";
    EXPECT_GE(heldBeyondEnd(path), kHeldByTest / 2) << "its room was given back";
}

INSTANTIATE_TEST_SUITE_P(CameraRecordingProof, CameraRecordingProofRefuses,
    ::testing::Values(
        // Counts that the bytes do not carry.
        Damage { "FourBillionSamplesClaimedWithoutTheirFields",
            [](Layout &l) { l.runFlags = 0x001, l.count = 0xFFFFFFFF; } },
        Damage { "MoreSamplesThanAFragmentHolds",
            [](Layout &l) {
                l.runFlags = 0x001, l.count = CameraMP4FragmentScanner::kMostSamplesPerFragment + 1;
                l.defaultSize = 1, l.mediaBytes = CameraMP4FragmentScanner::kMostSamplesPerFragment + 1;
            } },
        Damage { "MoreSamplesThanTheirMediaDataHasBytes",
            [](Layout &l) {
                l.sizes = { 0, 0, 0, 0, 0, 1 };
            } },
        Damage { "ARunTableLongerThanItsBox", [](Layout &l) { l.count = 1000; } },
        Damage { "ARunWithBytesAfterItsSamples", [](Layout &l) { l.runBytesAfter = 4; } },
        Damage { "ARunOfNoSamples", [](Layout &l) { l.sizes = {}; } },
        // Samples that do not fill the media data that follows.
        Damage { "MediaDataLongerThanItsSamples", [](Layout &l) { l.mediaBytesShift = 16; } },
        Damage { "MediaDataShorterThanItsSamples", [](Layout &l) { l.mediaBytesShift = -16; } },
        Damage { "ADataOffsetInsideTheMediaData", [](Layout &l) { l.dataOffsetShift = 16; } },
        Damage { "MediaDataWithoutAFragment", [](Layout &l) { l.fragmentBox = false; } },
        // Track runs and headers the writer never writes.
        Damage { "ASecondRunWithoutADataOffset", [](Layout &l) { l.splitRun = true; } },
        Damage { "ARunOfVersionTwo", [](Layout &l) { l.runVersion = 2; } },
        Damage { "ARunWithAFlagTheMuxerNeverSets", [](Layout &l) { l.runFlags = 0x1205; } },
        Damage { "ANegativePresentationOffsetInAnUnsignedRun",
            [](Layout &l) { l.runFlags = 0xA05, l.presentationOffset = 0x80000000; } },
        Damage { "ARunWithoutADataOffset", [](Layout &l) { l.runFlags = 0x204; } },
        Damage { "FirstSampleFlagsTwice", [](Layout &l) { l.runFlags = 0x605; } },
        Damage { "AHeaderWhoseFieldsRunPastItsBox", [](Layout &l) { l.headerFieldsLeftOut = 3; } },
        Damage { "AHeaderWithADescriptionIndex", [](Layout &l) { l.headerFlags = 0x02003A; } },
        Damage { "AHeaderWithoutDefaults", [](Layout &l) { l.headerFlags = 0x020000, l.runFlags = 0x701; } },
        Damage { "AnotherTracksFragment", [](Layout &l) { l.track = 2; } },
        Damage { "AFragmentWithoutItsSequenceHeader", [](Layout &l) { l.sequenceHeader = false; } },
        Damage { "AFragmentWithoutItsDecodeTime", [](Layout &l) { l.decodeTime = false; } },
        Damage { "ARunToTheEndOfItsFragment", [](Layout &l) { l.runToTheEnd = true; } },
        // Movie boxes the writer never writes.
        Damage { "AChildToTheEndOfTheMovie", [](Layout &l) { l.movieChildToTheEnd = true; } },
        Damage { "AForeignBoxInTheMovie", [](Layout &l) { l.foreignBoxInMovie = true; } },
        Damage { "ASampleTableThatListsSamples", [](Layout &l) { l.listedSamples = 3; } },
        Damage { "TrackDefaultsCutShort", [](Layout &l) { l.trackDefaultsCutShort = true; } },
        Damage { "FragmentsAndDefaultsOfAnotherTrack", [](Layout &l) { l.defaultsTrack = 2, l.track = 2; } },
        Damage { "TrackDefaultsOfAnotherDescription", [](Layout &l) { l.defaultsDescription = 2; } },
        Damage { "TwoSampleDescriptionsClaimed", [](Layout &l) { l.descriptions = 2; } },
        Damage { "AMovieHeaderOfAnotherSize", [](Layout &l) { l.grownHeader = "mvhd"; } },
        Damage { "ATrackHeaderOfAnotherSize", [](Layout &l) { l.grownHeader = "tkhd"; } },
        Damage { "AMediaHeaderOfAnotherSize", [](Layout &l) { l.grownHeader = "mdhd"; } },
        Damage { "ABitRateBoxOf24Bytes", [](Layout &l) { l.bitRateBytes = 24; } },
        Damage { "ABoxToTheEndInsideTheSampleEntry", [](Layout &l) { l.sampleEntryChildToTheEnd = true; } },
        Damage { "BytesAfterTheParameterSets",
            [](Layout &l) {
                l.configurationAfter = { 0xFF, 0xFF };
            } },
        Damage { "AByteAfterTheHighProfileFields",
            [](Layout &l) {
                l.configurationAfter = { 0xFD, 0xF8, 0xF8, 0, 0 };
            } },
        Damage { "FramesWithTwoByteLengths", [](Layout &l) { l.lengthSizeField = 0xFD; } },
        // Files as the writer never leaves them.
        Damage { "FragmentsSwapped", [](Layout &l) { l.fragments = 2, l.swapped = true; } },
        Damage { "FragmentsOutOfTime", [](Layout &l) { l.fragments = 2, l.decodeTimeShift = 3000; } },
        Damage { "FragmentsNumberedFromTwo", [](Layout &l) { l.fragments = 2, l.sequenceShift = 1; } },
        // A fragment is typed `moof` only once it is whole in the file.
        Damage { "ACutFragmentBoxTypedMoof",
            [](Layout &l) { l.fragments = 2, l.cutIntoLastFragmentBox = 30, l.lastFragmentType = "moof"; },
            false },
        Damage { "AFragmentBoxCutInAForeignType",
            [](Layout &l) { l.cutIntoLastFragmentBox = 7, l.lastFragmentType = "junk"; }, false },
        Damage { "AFragmentTypedMoofWithItsMediaDataCut",
            [](Layout &l) { l.cutIntoLastMediaData = 20, l.lastFragmentType = "moof"; }, false },
        Damage { "AFragmentTypedMoofWithoutItsMediaData",
            [](Layout &l) { l.fragments = 2, l.cutIntoLastMediaData = 0, l.lastFragmentType = "moof"; },
            false },
        Damage { "ALastMediaDataCutShortOfAnotherSize",
            [](Layout &l) { l.mediaBytesShift = 16, l.cutIntoLastMediaData = 20; } },
        Damage { "ALastMediaDataCutShortSizedIn64Bits",
            [](Layout &l) { l.lastMediaDataSizeIn64Bits = true, l.cutIntoLastMediaData = 20; } },
        Damage { "AFinishedFileWhoseTrackCountsNoTime",
            [](Layout &l) { l.finishedAt = 0, l.zeroTimeScaleAfterIndexing = true; }, false },
        Damage {
            "AFinishedFileWithoutFragments", [](Layout &l) { l.fragments = 0, l.finishedAt = 0; }, false },
        Damage { "AFinishedFileWhoseIndexHoldsGarbage",
            [](Layout &l) { l.fragments = 2, l.finishedAt = 0, l.garbageInIndex = true; }, false }),
    [](const ::testing::TestParamInfo<Damage> &info) { return std::string(info.param.name); });

// A killed recording of many small frames is proven without keeping any: 3.6 million one-byte frames
// in 40 fragments of 90 KB would take 86 MB as samples, past the reading's address space. A finished
// one keeps no more of them than its index can list: one whose index lists none is refused within
// that address space.
TEST(CameraRecordingProof, KeepsNoneOfAKilledRecordingsFrames)
{
    for (const bool finished : { false, true }) {
        SCOPED_TRACE(finished ? "finished, its index listing none" : "killed");
        Layout layout;
        layout.runFlags = 0x001, layout.defaultSize = 1;
        layout.sizes.assign(CameraMP4FragmentScanner::kMostSamplesPerFragment, 1);
        layout.fragments = 40;
        if (finished)
            layout.finishedAt = 0, layout.emptyIndex = true;
        QTemporaryDir dir;
        const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
        const QByteArray content = handMade(layout);
        ASSERT_TRUE(makeHolding(path, content));
        const Reading reading = readInABoundedChild(path, content, false);
        ASSERT_TRUE(reading.ended) << "the proof ran out of its address space or did not end";
        EXPECT_EQ(reading.refused, finished);
        if (!finished) {
            EXPECT_GE(reading.givenBack, std::uint64_t(kHeldByTest / 2));
        }
    }
}

// The samples a scanner keeps grow by steps of their own: a file of many one-frame fragments is not
// copied whole at each fragment, which made following it take the square of its length.
TEST(CameraMP4FragmentScanner, KeepsItsSamplesWithoutCopyingThemAtEachFragment)
{
    Layout layout;
    layout.sizes = { 120 };
    layout.fragments = 4000;
    const QByteArray output = handMade(layout).mid(qsizetype(CameraMP4IndexBuilder::kHeaderBytes));
    CameraMP4FragmentScanner scanner;
    const CameraMP4Sample *kept = nullptr;
    int moves = 0;
    for (qsizetype at = 0; at < output.size(); at += 64) {
        const qsizetype n = std::min<qsizetype>(64, output.size() - at);
        ASSERT_TRUE(scanner.feed(reinterpret_cast<const std::uint8_t *>(output.constData() + at),
            std::size_t(n), CameraMP4IndexBuilder::kHeaderBytes + std::uint64_t(at)));
        moves += scanner.samples().data() != kept;
        kept = scanner.samples().data();
    }
    EXPECT_EQ(scanner.samples().size(), 4000u);
    EXPECT_LE(moves, 32) << "times the kept samples moved (each move copies all of them)";
}

namespace {

// A file named like a killed recording, holding room past its end, that begins `prefix` and is
// `size` bytes long: the rest is allocated, never written.
bool makeLongHolding(const QString &path, const QByteArray &prefix, std::uint64_t size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool made = ::write(fd, prefix.constData(), std::size_t(prefix.size())) == prefix.size()
        && ::fallocate(fd, 0, prefix.size(), off_t(size) - prefix.size()) == 0
        && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(size), kHeldByTest) == 0;
    ::close(fd);
    return made;
}

struct LongBox {
    const char *name;
    std::function<QByteArray(std::uint64_t size)> prefix; // the file's start, its last box `size` long
};

std::ostream &operator<<(std::ostream &out, const LongBox &row)
{
    return out << row.name;
}

class CameraRecordingProofLongBoxes : public ::testing::TestWithParam<LongBox> { };

QByteArray boxHeader(const char *type, std::uint64_t size)
{
    CameraMP4BoxWriter out;
    out.u32(std::uint32_t(size));
    out.fourcc(type);
    return bytesOf(out.data());
}

} // namespace

// A box far larger than the writer writes there is refused from its header, never read whole: its
// reading would otherwise take as much memory as the box claims, here far past the address space
// left to it.
TEST_P(CameraRecordingProofLongBoxes, AreRefusedUnread)
{
    constexpr std::uint64_t kBoxBytes = 65 * 1024 * 1024;
    QTemporaryDir dir;
    const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
    const QByteArray prefix = GetParam().prefix(kBoxBytes);
    ASSERT_TRUE(makeLongHolding(path, prefix, std::uint64_t(prefix.size()) - 8 + kBoxBytes));
    const Reading reading = readInABoundedChild(path, prefix, false, 8 * 1024 * 1024);
    ASSERT_TRUE(reading.ended) << "the proof ran out of its address space or did not end";
    EXPECT_TRUE(reading.refused);
    EXPECT_EQ(reading.givenBack, 0u);
}

INSTANTIATE_TEST_SUITE_P(CameraRecordingProof, CameraRecordingProofLongBoxes,
    ::testing::Values(LongBox { "AMovieBox",
                          [](std::uint64_t size) {
                              return bytesOf(CameraMP4IndexBuilder::headerWhileWriting())
                                  + boxHeader("moov", size);
                          } },
        LongBox { "AFragmentBox",
            [](std::uint64_t size) {
                Layout layout;
                return handMade(layout) + boxHeader("moof", size);
            } },
        LongBox { "AFinishedFilesIndex",
            [](std::uint64_t size) {
                Layout layout;
                layout.finishedAt = 0;
                QByteArray file = handMade(layout);
                const Reader reader(
                    reinterpret_cast<const std::uint8_t *>(file.constData()), std::size_t(file.size()));
                const std::uint64_t indexAt = CameraMP4IndexBuilder::kMediaDataStart + *reader.u64(48);
                return file.left(qsizetype(indexAt)) + boxHeader("moov", size);
            } }),
    [](const ::testing::TestParamInfo<LongBox> &info) { return std::string(info.param.name); });

// The scanner keeps a movie or fragment box until it is whole: one larger than the muxer writes is
// refused at its header, before a byte of it is kept, whoever feeds it (the sink, the fuzzer).
TEST(CameraMP4FragmentScanner, RefusesALargerBoxThanTheMuxerWritesAtItsHeader)
{
    const QByteArray movie = bytesOf(movieBox(Layout {}));
    const QByteArray filler(1024 * 1024, '\0');
    for (const char *type : { "moov", "moof" }) {
        SCOPED_TRACE(type);
        const QByteArray start = QByteArray(type) == "moov" ? QByteArray() : movie;
        const QByteArray bytes = start + boxHeader(type, 17 * 1024 * 1024) + filler;
        CameraMP4FragmentScanner scanner;
        EXPECT_FALSE(scanner.feed(
            reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()), 0));
    }
}

// The index builder writes the file's bit rates back into the bit rate box it found, in place: only
// into one of its own size (three fields), never over the box that follows it.
TEST(CameraMP4IndexBuilder, WritesTheBitRateOnlyIntoABoxOfItsOwnSize)
{
    const std::vector<CameraMP4Sample> samples { { 1000, 120, 3000, 0, true }, { 1120, 40, 3000, 0, false } };
    for (const std::size_t bytes : { 16, 20 }) {
        Layout layout;
        layout.bitRateBytes = bytes;
        layout.aspectAfterBitRate = true;
        const std::vector<std::uint8_t> movie = movieBox(layout);
        const auto index = CameraMP4IndexBuilder::movie(movie, samples, 0);
        EXPECT_EQ(index.has_value(), bytes == 20) << "a bit rate box of " << bytes << " bytes";
        if (index) {
            const QByteArray written = bytesOf(*index);
            const qsizetype aspect = written.indexOf("pasp");
            ASSERT_GT(aspect, 4);
            EXPECT_EQ(written.mid(aspect - 4, 16), QByteArray("\0\0\0\x10pasp\0\0\0\x01\0\0\0\x01", 16));
        }
    }
}

// A movie whose track or movie counts no time (a time scale of zero) gets no index: its times cannot
// be rescaled.
TEST(CameraMP4IndexBuilder, BuildsNoIndexForAMovieThatCountsNoTime)
{
    const std::vector<CameraMP4Sample> samples { { 1000, 120, 3000, 0, true } };
    for (const char *header : { "mvhd", "mdhd" }) {
        SCOPED_TRACE(header);
        std::vector<std::uint8_t> movie = movieBox(Layout {});
        const QByteArray bytes = bytesOf(movie);
        put32(movie, std::size_t(bytes.indexOf(header)) + 16, 0);
        EXPECT_FALSE(CameraMP4IndexBuilder::movie(movie, samples, 0).has_value());
    }
}

// The sweep of a folder says in one line that it left the damaged file, and goes on with the others.
TEST(CameraRecordingProof, TheSweepRefusesADamagedFileInOneLine)
{
    QTemporaryDir dir;
    Layout damaged;
    damaged.runFlags = 0x001, damaged.count = 0xFFFFFFFF;
    ASSERT_TRUE(makeHolding(dir.filePath("ZunoCam-20250314-093005.mp4"), handMade(damaged)));
    ASSERT_TRUE(makeHolding(dir.filePath("ZunoCam-20250314-093006.mp4"), handMade(Layout {})));
    QTemporaryDir logs;
    const std::shared_ptr<ZunoAppLogger> logger = makeTestLogger(logs.path());
    CameraRecordingSweep::giveBackRoomIn(dir.path(), *logger);
    const QStringList lines = loggedLines(*logger, QStringLiteral("recorder"));
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("ZunoCam-20250314-093005.mp4").size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("ZunoCam-20250314-093005.mp4").first().startsWith("warn|"));
    EXPECT_TRUE(lines.filter("ZunoCam-20250314-093006.mp4").first().startsWith("info|Gave back"));
    EXPECT_GE(heldBeyondEnd(dir.filePath("ZunoCam-20250314-093005.mp4")), kHeldByTest / 2);
}

// Sweeps come at the studio's start and at every take's: a file they leave is told of once, and again
// only once it changed.
TEST(CameraRecordingProof, TheSweepsTellOfADamagedFileOncePerState)
{
    QTemporaryDir dir;
    Layout damaged;
    damaged.runFlags = 0x001, damaged.count = 0xFFFFFFFF;
    const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
    ASSERT_TRUE(makeHolding(path, handMade(damaged)));
    QTemporaryDir logs;
    const std::shared_ptr<ZunoAppLogger> logger = makeTestLogger(logs.path());
    const auto warnings
        = [&] { return loggedLines(*logger, QStringLiteral("recorder")).filter("warn|").size(); };
    for (int sweep = 0; sweep < 3; ++sweep)
        CameraRecordingSweep::giveBackRoomIn(dir.path(), *logger);
    EXPECT_EQ(warnings(), 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write("x", 1), 1);
    file.close();
    for (int sweep = 0; sweep < 2; ++sweep)
        CameraRecordingSweep::giveBackRoomIn(dir.path(), *logger);
    EXPECT_EQ(warnings(), 2) << "the changed file told of again";
}

namespace {

QString sweepChildFolder()
{
    return qEnvironmentVariable("ZUNO_SWEEP_CHILD_FOLDER");
}

// The files a start of the studio told of leaving as they are, each in a line of its log: its sweep
// of `folder`, in a process of its own (CameraRecordingChildRole.SweepsAtItsStart) whose cache folder
// is `cache`.
QStringList toldAtAStart(const QString &folder, const QString &cache)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZUNO_SWEEP_CHILD_FOLDER", folder);
    environment.insert("ZUNO_SWEEP_CHILD_CACHE", cache);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=CameraRecordingChildRole.SweepsAtItsStart" });
    const bool ended = child.waitForFinished(zunoTestMs(60'000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << output.constData();
    QStringList told;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("told "))
            told << QString::fromUtf8(line.mid(5));
    }
    return told;
}

} // namespace

// Run as a child process by CameraRecordingProof.AStartTellsOnlyOfFilesNoStartToldOf: the sweep of a
// studio's start, in a process of its own; prints each file it told of leaving.
TEST(CameraRecordingChildRole, SweepsAtItsStart)
{
    if (sweepChildFolder().isEmpty())
        GTEST_SKIP() << "runs only as a child of AStartTellsOnlyOfFilesNoStartToldOf";
    // The test's main gave this process a home of its own: the starts share the parent's cache.
    qputenv("XDG_CACHE_HOME", qgetenv("ZUNO_SWEEP_CHILD_CACHE"));
    QTemporaryDir logs;
    const std::shared_ptr<ZunoAppLogger> logger = makeTestLogger(logs.path());
    CameraRecordingSweep::giveBackRoomIn(sweepChildFolder(), *logger);
    for (const QString &line : loggedLines(*logger, QStringLiteral("recorder")).filter("warn|"))
        std::printf("told %s\n", qPrintable(line));
}

// The studio sweeps at each start: a file it leaves is told of at one start only, and again only once
// it changed.
TEST(CameraRecordingProof, AStartTellsOnlyOfFilesNoStartToldOf)
{
    QTemporaryDir dir;
    QTemporaryDir cache;
    Layout damaged;
    damaged.runFlags = 0x001, damaged.count = 0xFFFFFFFF;
    const QString changing = dir.filePath("ZunoCam-20250314-093005.mp4");
    ASSERT_TRUE(makeHolding(changing, handMade(damaged)));
    ASSERT_TRUE(makeHolding(dir.filePath("ZunoCam-20250314-093006.mp4"), handMade(damaged)));

    EXPECT_EQ(toldAtAStart(dir.path(), cache.path()).size(), 2);
    const QStringList again = toldAtAStart(dir.path(), cache.path());
    EXPECT_TRUE(again.isEmpty()) << again.join('\n').toStdString();

    QFile file(changing);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write("x", 1), 1);
    file.close();
    const QStringList changed = toldAtAStart(dir.path(), cache.path());
    ASSERT_EQ(changed.size(), 1) << changed.join('\n').toStdString();
    EXPECT_TRUE(changed.first().endsWith("ZunoCam-20250314-093005.mp4")) << changed.first().toStdString();
}

// What the sweeps remember of the files they told of is bounded, in the process and across starts:
// the oldest is forgotten first, and a file in another state is told of again.
TEST(CameraRefusedFiles, RemembersTheLatestOnly)
{
    QTemporaryDir cache;
    const QString stateFile = cache.filePath("ZunoCam/RefusedRecordings.txt");
    for (const bool acrossStarts : { false, true }) {
        SCOPED_TRACE(acrossStarts ? "across starts" : "in one process");
        auto told = std::make_unique<CameraRefusedFiles>(acrossStarts ? stateFile : QString());
        struct stat seen { };
        seen.st_size = 1000;
        QString failure;
        for (std::size_t i = 0; i <= CameraRefusedFiles::kRemembered; ++i)
            ASSERT_TRUE(told->firstTelling(QString::number(i), seen, &failure));
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        if (acrossStarts)
            told = std::make_unique<CameraRefusedFiles>(stateFile); // the next start
        const QString newest = QString::number(CameraRefusedFiles::kRemembered);
        EXPECT_FALSE(told->firstTelling(newest, seen));
        EXPECT_FALSE(told->firstTelling(QStringLiteral("1"), seen));
        EXPECT_TRUE(told->firstTelling(QStringLiteral("0"), seen)) << "the oldest was forgotten";
        seen.st_size = 1001;
        EXPECT_TRUE(told->firstTelling(newest, seen)) << "another state of it";
    }
}

// The state the sweeps keep is written whole or not at all: a cache that cannot take it is said in
// one line, and the files are still told of once in the process; a damaged state file is not taken.
TEST(CameraRefusedFiles, SaysOnceThatItCannotKeepWhatItTold)
{
    QTemporaryDir cache;
    struct stat seen { };
    seen.st_size = 1000;
    {
        // The folder the state file goes in is a file.
        QFile blocker(cache.filePath("ZunoCam"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CameraRefusedFiles told(cache.filePath("ZunoCam/RefusedRecordings.txt"));
        QString failures[3];
        EXPECT_TRUE(told.firstTelling("a", seen, &failures[0]));
        EXPECT_TRUE(told.firstTelling("b", seen, &failures[1]));
        EXPECT_FALSE(told.firstTelling("a", seen, &failures[2]));
        EXPECT_TRUE(failures[0].contains("ZunoCam")) << failures[0].toStdString();
        EXPECT_TRUE(failures[1].isEmpty()) << "told again: " << failures[1].toStdString();
        EXPECT_TRUE(failures[2].isEmpty()) << failures[2].toStdString();
    }
    {
        const QString stateFile = cache.filePath("RefusedRecordings.txt");
        QFile damaged(stateFile);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        ASSERT_EQ(damaged.write("ZunoCam refused recordings 1\n1 2 1000 0 0 0 0\n"), 46);
        damaged.close();
        CameraRefusedFiles told(stateFile);
        QString failure;
        EXPECT_TRUE(told.firstTelling("a", seen, &failure));
        EXPECT_TRUE(failure.contains("not a list")) << failure.toStdString();
        EXPECT_FALSE(CameraRefusedFiles(stateFile).firstTelling("a", seen)) << "written anew";
    }
}

namespace {

struct Take {
    const char *name;
    int frames;
    // The capture time of frame `i`, in seconds.
    std::function<double(int)> time;
    bool finish;
};

std::ostream &operator<<(std::ostream &out, const Take &row)
{
    return out << row.name;
}

class CameraRecordingProofTakes : public ::testing::TestWithParam<Take> { };

} // namespace

// What the real writer leaves, finished or killed, with frames at any pace and fragments of a single
// frame (a run without sizes of its own), is taken: every frame in the file is read back, and the
// sweep gives its room back.
TEST_P(CameraRecordingProofTakes, WhatTheWriterWrites)
{
    const Take &take = GetParam();
    QTemporaryDir dir;
    const QString written = dir.filePath("written.mp4");
    std::int64_t frames = 0;
    {
        SyntheticFrames source(160, 120);
        CameraMP4Writer writer(written, CameraMP4Writer::Settings { 160, 120, 500'000, 30, 0 });
        for (int i = 0; i < take.frames; ++i) {
            ASSERT_TRUE(waitUntil([&] { return writer.isReadyForMoreMediaData(); }, 20'000, "a free buffer"));
            ASSERT_TRUE(writer.append(source.frame(i, take.time(i))));
        }
        if (take.finish) {
            ASSERT_EQ(writer.finish(), CameraMP4Writer::Status::completed);
            ASSERT_TRUE(writer.indexWritten());
        } else {
            ASSERT_TRUE(waitUntil([&] { return writer.inFile().frames >= take.frames / 2; }, 20'000,
                "whole fragments in the file"));
            writer.cancel();
        }
        frames = take.finish ? writer.framesWritten() : writer.inFile().frames;
    }
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    const QByteArray fragments = fragmentsOf(content);

    CameraMP4FragmentScanner scanner;
    EXPECT_TRUE(scanner.feed(reinterpret_cast<const std::uint8_t *>(fragments.constData()),
        std::size_t(fragments.size()), CameraMP4IndexBuilder::kHeaderBytes));
    if (take.finish)
        EXPECT_EQ(std::int64_t(scanner.samples().size()), frames);
    else
        EXPECT_GE(std::int64_t(scanner.samples().size()), frames);

    const QString path = dir.filePath("ZunoCam-20250314-093005.mp4");
    ASSERT_TRUE(makeHolding(path, content));
    const CameraRecordingSweep::Outcome outcome = CameraRecordingSweep::sweep(QFile::encodeName(path));
    EXPECT_GE(outcome.givenBack, std::uint64_t(kHeldByTest / 2));
    EXPECT_FALSE(outcome.refused);
}

INSTANTIATE_TEST_SUITE_P(CameraRecordingProof, CameraRecordingProofTakes,
    ::testing::Values(Take { "OneFrame", 1, [](int) { return 0.0; }, true },
        Take { "TwoFragmentsAndAFrame", 61, [](int i) { return i / 30.0; }, true },
        Take {
            "FramesAtAnyPace", 80, [](int i) { return i / 30.0 + (i % 3) * 0.011 + (i > 40) * 0.4; }, true },
        Take { "KilledWhileRecording", 90, [](int i) { return i / 24.0 + (i % 2) * 0.005; }, false },
        Take { "FramesWithGapsAcrossFragments", 150, [](int i) { return i / 30.0 + (i / 7) * 0.25; }, true }),
    [](const ::testing::TestParamInfo<Take> &info) { return std::string(info.param.name); });

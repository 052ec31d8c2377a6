#include "CameraMP4FragmentScanner.h"

#include "CameraMP4BoxReader.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace {

using Reader = CameraMP4BoxReader;
using Box = CameraMP4BoxReader::Box;

constexpr std::uint32_t kMovie = Reader::code("moov");
constexpr std::uint32_t kFragment = Reader::code("moof");
constexpr std::uint32_t kMediaData = Reader::code("mdat");
// The movie box and a fragment's box take kilobytes; anything far larger is not what the muxer writes.
constexpr std::uint64_t kLargestKeptBox = 16 * 1024 * 1024;
// The muxer writes every box of its fragmented output with a 32-bit size: 8 header bytes.
constexpr std::uint64_t kHeaderBytes = 8;

// Track fragment header: the flags the muxer writes (offsets count from the fragment box; default
// duration, size and flags), and the size of the box they give.
constexpr std::uint32_t kHeaderFlags = 0x020000 | 0x08 | 0x10 | 0x20;
constexpr std::size_t kTrackFragmentHeaderBytes = 28;
// Track run flags.
constexpr std::uint32_t kRunDataOffset = 0x1;
constexpr std::uint32_t kRunFirstFlags = 0x4;
constexpr std::uint32_t kRunDuration = 0x100;
constexpr std::uint32_t kRunSize = 0x200;
constexpr std::uint32_t kRunFlags = 0x400;
constexpr std::uint32_t kRunCompositionOffset = 0x800;
constexpr std::uint32_t kRunKnownFlags
    = kRunDataOffset | kRunFirstFlags | kRunDuration | kRunSize | kRunFlags | kRunCompositionOffset;
// Sample flags: the sample is not a sync sample.
constexpr std::uint32_t kNonSync = 0x10000;
// A visual sample entry's own fields, before its child boxes.
constexpr std::size_t kVisualEntryFields = 78;

// The children of `parent` (after `skip` bytes of its own fields) when they tile its body exactly and
// are of `types`, in that order.
std::optional<std::vector<Box>> childrenOfTypes(const Reader &reader, const Box &parent,
    std::initializer_list<std::string_view> types, std::size_t skip = 0)
{
    auto children = reader.children(parent.body() + skip, parent.end());
    if (!children || children->size() != types.size())
        return std::nullopt;
    auto type = types.begin();
    for (const Box &child : *children) {
        if (child.type != Reader::code(*type++))
            return std::nullopt;
    }
    return children;
}

// A full box's version and flags, when they are the ones given and the box has exactly `size` bytes
// (any size when 0).
bool fullBox(const Reader &reader, const Box &box, std::uint32_t versionAndFlags, std::size_t size)
{
    return (size == 0 || box.size == size) && box.header == kHeaderBytes
        && reader.u32(box.body()) == versionAndFlags;
}

// An AVC decoder configuration as the muxer writes it: version 1, frames with 4-byte lengths, one or
// more sequence and one or more picture parameter sets, then, for the high profiles, their chroma and
// bit depth fields with any extended sets; all of it exactly the box, each set within it.
bool decoderConfiguration(const Reader &reader, const Box &box)
{
    std::size_t at = box.body();
    const auto sets = [&](std::optional<std::uint8_t> count, std::uint8_t mask, bool atLeastOne) {
        if (!count || (atLeastOne && (*count & mask) == 0))
            return false;
        for (int i = 0; i < (*count & mask); ++i) {
            const auto length = reader.u16(at);
            if (!length || *length == 0 || box.end() - at < 2u + *length)
                return false;
            at += 2 + *length;
        }
        return true;
    };
    const auto version = reader.u8(at);
    const auto lengthSize = reader.u8(at + 4);
    if (box.header != kHeaderBytes || box.size < kHeaderBytes + 6 || version != 1u || !lengthSize
        || (*lengthSize & 0x3) != 0x3)
        return false;
    at += 5;
    if (!sets(reader.u8(at++), 0x1F, true) || at >= box.end() || !sets(reader.u8(at++), 0xFF, true))
        return false;
    if (at == box.end())
        return true;
    if (box.end() - at < 4)
        return false;
    at += 3;
    return sets(reader.u8(at++), 0xFF, false) && at == box.end();
}

// The video sample entry the muxer writes: its own fields, its decoder configuration, then the boxes
// it adds after that, each at most once, in its order and of its size.
bool sampleEntry(const Reader &reader, const Box &entry)
{
    struct After {
        std::uint32_t type;
        std::size_t size;
    };
    // Its colour (nclx) and bit rates.
    static constexpr After kAfter[] = { { Reader::code("colr"), 19 }, { Reader::code("btrt"), 20 } };
    if (entry.header != kHeaderBytes || entry.size < kHeaderBytes + kVisualEntryFields)
        return false;
    const auto children = reader.children(entry.body() + kVisualEntryFields, entry.end());
    if (!children || children->empty() || (*children)[0].type != Reader::code("avcC")
        || !decoderConfiguration(reader, (*children)[0]))
        return false;
    std::size_t next = 0;
    for (std::size_t i = 1; i < children->size(); ++i) {
        const Box &child = (*children)[i];
        while (next < std::size(kAfter) && kAfter[next].type != child.type)
            ++next;
        if (next == std::size(kAfter) || child.header != kHeaderBytes || child.size != kAfter[next].size)
            return false;
        ++next;
    }
    return true;
}

} // namespace

CameraMP4FragmentScanner::CameraMP4FragmentScanner(Samples samples, std::uint64_t mostSamples)
    : m_keeping(samples)
    , m_mostSamples(mostSamples)
{
}

bool CameraMP4FragmentScanner::feed(const std::uint8_t *data, std::size_t size, std::uint64_t fileOffset)
{
    if (m_failed)
        return false;
    std::size_t at = 0;
    while (at < size) {
        if (m_boxSize == 0) {
            if (m_header.empty())
                m_boxStart = fileOffset + at;
            const std::size_t n = std::min(kHeaderBytes - m_header.size(), size - at);
            m_header.insert(m_header.end(), data + at, data + at + n);
            at += n;
            if (m_header.size() < kHeaderBytes)
                continue;
            if (!headerDone()) {
                m_failed = true;
                return false;
            }
        } else {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(m_boxSize - m_boxSeen, size - at));
            if (m_boxType != kMediaData)
                m_box.insert(m_box.end(), data + at, data + at + n);
            else
                m_mediaBytes += n;
            m_boxSeen += n;
            at += n;
        }
        if (m_boxSize != 0 && m_boxSeen == m_boxSize) {
            const bool read = boxDone();
            m_boxSize = 0;
            m_box.clear();
            if (!read) {
                m_failed = true;
                return false;
            }
        }
    }
    return true;
}

// A box's header is whole: the box must be the one the muxer writes next, of a size it writes. Its
// body is kept only once that is known, so what is kept is bounded before it is taken.
bool CameraMP4FragmentScanner::headerDone()
{
    const Reader header(m_header);
    const std::uint64_t boxSize = *header.u32(0);
    m_boxType = *header.u32(4);
    // A 64-bit size (1), one that runs to the end of the file (0) or one below the header: the muxer
    // writes none of them here.
    if (boxSize < kHeaderBytes)
        return false;
    // The movie box, then fragment boxes each followed by its media data.
    const std::uint32_t expected = !m_haveMovie ? kMovie : m_pendingFragment ? kMediaData : kFragment;
    if (m_boxType != expected)
        return false;
    if (m_boxType != kMediaData && boxSize > kLargestKeptBox)
        return false;
    // The fragment's samples fill its media data exactly (checked here, before the data is counted).
    if (m_boxType == kMediaData && boxSize - kHeaderBytes != m_run.bytes)
        return false;
    if (m_boxType == kFragment && m_keeping == Samples::kept)
        m_fragmentStarts.push_back(m_boxStart);
    m_boxSize = boxSize;
    m_boxSeen = kHeaderBytes;
    m_box.clear();
    if (m_boxType != kMediaData)
        m_box = m_header;
    m_header.clear();
    return true;
}

bool CameraMP4FragmentScanner::boxDone()
{
    const std::uint64_t end = m_boxStart + m_boxSize;
    if (m_boxType == kMovie) {
        m_movie = m_box;
        if (!readMovie())
            return false;
        m_haveMovie = true;
    } else if (m_boxType == kFragment) {
        // Whole only with its media data: the end of what plays stays before it until then.
        m_pendingFragment = readFragment();
        return m_pendingFragment;
    } else {
        commitFragment();
    }
    m_wholeEnd = end;
    return true;
}

// The movie box the muxer writes for fragments: one video track with empty sample tables, and the
// track's fragment defaults.
bool CameraMP4FragmentScanner::readMovie()
{
    const Reader reader(m_movie);
    const auto movie = reader.boxAt(0, m_movie.size());
    if (!movie || movie->size != m_movie.size())
        return false;
    auto parts = childrenOfTypes(reader, *movie, { "mvhd", "trak", "mvex", "udta" });
    if (!parts)
        parts = childrenOfTypes(reader, *movie, { "mvhd", "trak", "mvex" });
    if (!parts)
        return false;
    const Box &movieHeader = (*parts)[0];
    const Box &track = (*parts)[1];
    const Box &extends = (*parts)[2];
    // Version 0 (32-bit times) or 1 (64-bit): 100 or 112 bytes of fields.
    const auto headerVersion = reader.u8(movieHeader.body());
    if (!headerVersion || *headerVersion > 1 || movieHeader.size != (*headerVersion == 1 ? 120u : 108u))
        return false;

    const auto trackParts = childrenOfTypes(reader, track, { "tkhd", "mdia" });
    const auto media
        = trackParts ? childrenOfTypes(reader, (*trackParts)[1], { "mdhd", "hdlr", "minf" }) : std::nullopt;
    const auto info = media ? childrenOfTypes(reader, (*media)[2], { "vmhd", "dinf", "stbl" }) : std::nullopt;
    const auto table = info ? childrenOfTypes(reader, (*info)[2], { "stsd", "stts", "stsc", "stsz", "stco" })
                            : std::nullopt;
    if (!table)
        return false;
    const Box &trackHeader = (*trackParts)[0];
    const Box &mediaHeader = (*media)[0];
    const auto trackVersion = reader.u8(trackHeader.body());
    const auto mediaVersion = reader.u8(mediaHeader.body());
    if (!trackVersion || *trackVersion > 1 || trackHeader.size != (*trackVersion == 1 ? 104u : 92u)
        || !mediaVersion || *mediaVersion > 1 || mediaHeader.size != (*mediaVersion == 1 ? 44u : 32u))
        return false;
    // One sample description, and sample tables that list no sample: the samples are in fragments.
    const Box &description = (*table)[0];
    const auto entry = childrenOfTypes(reader, description, { "avc1" }, 8);
    if (!fullBox(reader, description, 0, 0) || reader.u32(description.body() + 4) != 1u || !entry
        || !sampleEntry(reader, (*entry)[0]))
        return false;
    constexpr std::size_t kEmptyTableBytes[] = { 16, 16, 20, 16 }; // stts, stsc, stsz, stco
    for (std::size_t i = 1; i < table->size(); ++i) {
        const Box &box = (*table)[i];
        if (!fullBox(reader, box, 0, kEmptyTableBytes[i - 1]))
            return false;
        for (std::size_t at = box.body() + 4; at < box.end(); at += 4) {
            if (reader.u32(at) != 0u)
                return false;
        }
    }

    // The track's defaults for fragments: version and flags, track, description index, duration,
    // size and flags.
    const auto trackExtends = childrenOfTypes(reader, extends, { "trex" });
    if (!trackExtends || !fullBox(reader, (*trackExtends)[0], 0, 32))
        return false;
    const std::size_t at = (*trackExtends)[0].body() + 4;
    const auto trackId = reader.u32(at);
    const std::size_t trackIdAt = trackHeader.body() + (*trackVersion == 1 ? 20 : 12);
    if (!trackId || *trackId == 0 || reader.u32(trackIdAt) != trackId || reader.u32(at + 4) != 1u)
        return false;
    m_trackId = *trackId;
    return true;
}

// A fragment box as the muxer writes it: its sequence header, then one track fragment of the video
// track with its header (the defaults), its decoding time and one track run whose samples follow in
// the media data box right after it. Only what the box's own bytes bound is read here; the samples
// are counted once their media data's size is known.
bool CameraMP4FragmentScanner::readFragment()
{
    const Reader reader(m_box);
    const auto fragment = reader.boxAt(0, m_box.size());
    const auto parts = fragment ? childrenOfTypes(reader, *fragment, { "mfhd", "traf" }) : std::nullopt;
    // In the order written: fragments that were swapped, dropped or repeated are another file's.
    if (!parts || !fullBox(reader, (*parts)[0], 0, 16)
        || reader.u32((*parts)[0].body() + 4) != m_nextSequence)
        return false;
    const auto trackParts = childrenOfTypes(reader, (*parts)[1], { "tfhd", "tfdt", "trun" });
    if (!trackParts)
        return false;
    const Box &header = (*trackParts)[0];
    const Box &decodeTime = (*trackParts)[1];
    const Box &run = (*trackParts)[2];
    if (!fullBox(reader, header, kHeaderFlags, kTrackFragmentHeaderBytes)
        || reader.u32(header.body() + 4) != m_trackId || !fullBox(reader, decodeTime, 0x01000000, 20)
        || reader.u64(decodeTime.body() + 4) != m_decodeEnd)
        return false;

    Run parsed;
    parsed.defaultDuration = *reader.u32(header.body() + 8);
    parsed.defaultSize = *reader.u32(header.body() + 12);
    parsed.defaultFlags = *reader.u32(header.body() + 16);

    const auto versionAndFlags = reader.u32(run.body());
    const auto count = reader.u32(run.body() + 4);
    const auto dataOffset = reader.u32(run.body() + 8);
    if (run.header != kHeaderBytes || !versionAndFlags || !count || !dataOffset
        || (*versionAndFlags >> 24) > 1)
        return false;
    parsed.flags = *versionAndFlags & 0xFFFFFF;
    parsed.signedOffsets = (*versionAndFlags >> 24) == 1;
    parsed.count = *count;
    // Every run has a data offset; its first sample's flags are either their own field or among the
    // per-sample ones, never both.
    if (!(parsed.flags & kRunDataOffset) || (parsed.flags & ~kRunKnownFlags)
        || ((parsed.flags & kRunFirstFlags) && (parsed.flags & kRunFlags)))
        return false;
    // At least one sample, at most what a fragment holds; the box is exactly its fields.
    if (parsed.count == 0 || parsed.count > kMostSamplesPerFragment)
        return false;
    std::size_t at = run.body() + 12;
    if (parsed.flags & kRunFirstFlags) {
        parsed.firstFlags = *reader.u32(at); // within the box: checked by the size below
        parsed.haveFirstFlags = true;
        at += 4;
    }
    const std::size_t perSample = 4
        * (!!(parsed.flags & kRunDuration) + !!(parsed.flags & kRunSize) + !!(parsed.flags & kRunFlags)
            + !!(parsed.flags & kRunCompositionOffset));
    if (at > run.end() || run.end() - at != std::uint64_t(parsed.count) * perSample)
        return false;
    parsed.samplesAt = at;
    // The samples start right after this box and the media data box's header.
    if (*dataOffset != fragment->size + kHeaderBytes)
        return false;
    parsed.dataOffset = *dataOffset;

    // One pass over the per-sample fields (within the box, as just checked): the bytes the samples take,
    // and presentation offsets that a version 0 run gives as unsigned.
    const std::size_t sizeAt = !!(parsed.flags & kRunDuration) * 4;
    const std::size_t compositionAt = perSample - 4;
    if (!(parsed.flags & kRunSize))
        parsed.bytes = std::uint64_t(parsed.count) * parsed.defaultSize;
    if (!(parsed.flags & kRunDuration))
        parsed.duration = std::uint64_t(parsed.count) * parsed.defaultDuration;
    for (std::uint32_t i = 0; i < parsed.count && perSample > 0; ++i) {
        const std::size_t sample = at + i * perSample;
        if (parsed.flags & kRunDuration)
            parsed.duration += *reader.u32(sample);
        if (parsed.flags & kRunSize)
            parsed.bytes += *reader.u32(sample + sizeAt);
        if ((parsed.flags & kRunCompositionOffset) && !parsed.signedOffsets
            && *reader.u32(sample + compositionAt) > std::uint32_t(INT32_MAX))
            return false;
    }
    // Every frame takes at least a byte of the media data; the file holds no more than its index can
    // list.
    if (parsed.bytes < parsed.count || parsed.count > m_mostSamples - m_sampleCount)
        return false;
    parsed.decodeTime = m_decodeEnd;
    parsed.start = m_boxStart;
    parsed.box = std::move(m_box);
    m_run = std::move(parsed);
    return true;
}

// The fragment's media data is whole: its samples join those of the file. They start right after its
// header (the run's data offset was checked against the fragment box) and fill it (its size was
// checked against the run's samples at its header).
void CameraMP4FragmentScanner::commitFragment()
{
    const Reader reader(m_run.box);
    const std::uint32_t flags = m_run.flags;
    std::uint64_t offset = m_run.start + m_run.dataOffset;
    m_sampleCount += m_run.count;
    m_decodeEnd = m_run.decodeTime + m_run.duration;
    ++m_nextSequence;
    m_pendingFragment = false;
    if (m_keeping == Samples::counted) {
        m_run = Run {};
        return;
    }
    // The vector grows by its own steps: reserving each fragment's samples exactly would copy all
    // those before at every fragment.
    std::size_t at = m_run.samplesAt;
    for (std::uint32_t i = 0; i < m_run.count; ++i) {
        CameraMP4Sample sample;
        std::uint32_t sampleFlags = i == 0 && m_run.haveFirstFlags ? m_run.firstFlags : m_run.defaultFlags;
        sample.duration = m_run.defaultDuration;
        sample.size = m_run.defaultSize;
        // Every field lies within the run: its size was checked against the count.
        if (flags & kRunDuration)
            sample.duration = *reader.u32(at), at += 4;
        if (flags & kRunSize)
            sample.size = *reader.u32(at), at += 4;
        if (flags & kRunFlags)
            sampleFlags = *reader.u32(at), at += 4;
        if (flags & kRunCompositionOffset)
            sample.compositionOffset = std::int32_t(*reader.u32(at)), at += 4;
        sample.offset = offset;
        sample.sync = !(sampleFlags & kNonSync);
        offset += sample.size;
        m_samples.push_back(sample);
    }
    m_run = Run {};
}

void CameraMP4FragmentScanner::forgetWholeSince(const Whole &before)
{
    m_samples.resize(std::min(m_samples.size(), before.samples));
    m_sampleCount = std::min(m_sampleCount, before.sampleCount);
    m_wholeEnd = std::min(m_wholeEnd, before.end);
}

std::vector<std::uint64_t> CameraMP4FragmentScanner::takeFragmentStarts()
{
    return std::exchange(m_fragmentStarts, {});
}

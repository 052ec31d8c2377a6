/*
 * Turns the movie box the muxer wrote for fragments, plus the samples of its whole fragments, into
 * an ordinary movie box, and makes the bytes in front of it while recording and once finished.
 * `movie` finds the boxes it needs with partsOf and timeScaleOf, then sums durations and sizes
 * into Totals. It then walks the old box tree, copying most boxes as they are and rewriting the
 * durations of the three timed headers. It also adds an edit list, rebuilds the sample table from
 * the samples and drops `mvex`. `firstDecodeTimeOf` reverses the edit list that writeEdits wrote.
 */
#include "CameraMP4IndexBuilder.h"

#include "CameraMP4BoxReader.h"
#include "CameraMP4BoxWriter.h"

#include <algorithm>
#include <limits>

namespace {

using Reader = CameraMP4BoxReader;
using Box = CameraMP4BoxReader::Box;

// Edit rates are 16.16 fixed point, so this is 1.0.
constexpr std::uint32_t kUnity = 0x00010000; // rate 1.0 in an edit
// A visual sample entry's own fields, before its child boxes.
constexpr std::size_t kVisualEntryFields = 78;
// A `btrt` box is an 8-byte header plus three 32-bit fields.
constexpr std::size_t kBitRateBoxBytes = 20;

void copyBox(CameraMP4BoxWriter &out, const Reader &in, const Box &box)
{
    out.bytes(in.data() + box.offset, box.size);
}

// Ceiling of value * to / from, with a 128-bit product so it cannot overflow. For example, 3000
// ticks at 90000 rescaled to 1000 gives 34, where rescaleDown gives 33. `from` must not be zero;
// the callers reject zero time scales.
std::uint64_t rescaleUp(std::uint64_t value, std::uint64_t to, std::uint64_t from)
{
    return std::uint64_t((static_cast<unsigned __int128>(value) * to + from - 1) / from);
}

std::uint64_t rescaleDown(std::uint64_t value, std::uint64_t to, std::uint64_t from)
{
    return std::uint64_t(static_cast<unsigned __int128>(value) * to / from);
}

// The movie, track and media headers share a shape: version and flags, creation and modification
// times, 4 or 8 bytes of their own (time scale; track and reserved), the duration, then fields kept
// as they are. The duration is replaced; version 1 only where 32 bits do not hold a value.
bool writeTimedHeader(
    CameraMP4BoxWriter &out, const Reader &in, const Box &box, std::size_t ownBytes, std::uint64_t duration)
{
    const auto version = in.u8(box.body());
    const auto flags = in.u32(box.body());
    // `flags` holds the whole version-and-flags word (masked below to its low 24 bits), so both
    // reads fail together when the body is too short.
    if (!version || !flags || *version > 1)
        return false;
    const std::size_t timeBytes = *version == 1 ? 8 : 4;
    std::size_t at = box.body() + 4;
    const auto readTime = [&]() -> std::optional<std::uint64_t> {
        const auto value = timeBytes == 8 ? in.u64(at) : std::optional<std::uint64_t>(in.u32(at));
        at += timeBytes;
        return value;
    };
    const auto created = readTime();
    const auto modified = readTime();
    const std::size_t own = at;
    at += ownBytes;
    const auto oldDuration = readTime();
    // The bounds are checked once, after all three reads. Every read returns nothing past the
    // data, and `at` past the box's end means a truncated header.
    if (!created || !modified || !oldDuration || at > box.end())
        return false;
    // The version written is chosen afresh from the values, not taken from the input. A version 1
    // header with small times comes out as version 0.
    const bool wide = *created > std::numeric_limits<std::uint32_t>::max()
        || *modified > std::numeric_limits<std::uint32_t>::max()
        || duration > std::numeric_limits<std::uint32_t>::max();
    out.beginFull(std::string_view(reinterpret_cast<const char *>(in.data() + box.offset + 4), 4),
        wide ? 1 : 0, *flags & 0xFFFFFF);
    const auto writeTime = [&](std::uint64_t value) {
        if (wide)
            out.u64(value);
        else
            out.u32(std::uint32_t(value));
    };
    writeTime(*created);
    writeTime(*modified);
    out.bytes(in.data() + own, ownBytes);
    writeTime(duration);
    // Everything after the old duration is copied unchanged: rate, volume, matrix, next track ID
    // or language.
    out.bytes(in.data() + at, box.end() - at);
    out.end();
    return true;
}

// A movie or media header's time scale, read within the header box only.
std::optional<std::uint32_t> timeScaleOf(const Reader &in, const Box &header)
{
    // The time scale follows version and flags plus the two times: 4 + 8 + 8 = 20 bytes in version
    // 1, 4 + 4 + 4 = 12 in version 0. An unreadable version counts as 0.
    const std::size_t at = header.body() + (in.u8(header.body()) == 1 ? 20 : 12);
    return at + 4 <= header.end() ? in.u32(at) : std::nullopt;
}

// The boxes of a fragmented movie whose fields the index takes, as far as they are there.
struct MovieParts {
    std::optional<Box> movie, movieHeader, track, media, mediaHeader;
};

MovieParts partsOf(const Reader &in)
{
    MovieParts parts;
    // The movie box is taken as the first box of the buffer. Only the first `trak` is used.
    parts.movie = in.boxAt(0, in.size());
    parts.movieHeader = parts.movie ? in.child(*parts.movie, "mvhd") : std::nullopt;
    parts.track = parts.movie ? in.child(*parts.movie, "trak") : std::nullopt;
    parts.media = parts.track ? in.child(*parts.track, "mdia") : std::nullopt;
    parts.mediaHeader = parts.media ? in.child(*parts.media, "mdhd") : std::nullopt;
    return parts;
}

struct Totals {
    std::uint64_t trackDuration = 0; // track clock
    std::uint64_t bytes = 0;
    std::uint32_t trackScale = 0;
    std::uint32_t movieScale = 0;
    std::uint64_t movieDuration = 0; // movie clock, the delay before the first frame included
    std::uint64_t delay = 0; // movie clock
};

// The sample description as written, with the bit rate box telling the whole file's average.
bool writeSampleDescription(CameraMP4BoxWriter &out, const Reader &in, const Box &box, const Totals &totals)
{
    // The edits are made on a private copy of the `stsd` box, so the input stays untouched and the
    // rates can be patched by offset.
    std::vector<std::uint8_t> copy(in.data() + box.offset, in.data() + box.end());
    const Reader description(copy);
    const auto self = description.boxAt(0, copy.size());
    // Skips the version, flags and entry count to reach the first sample entry.
    const auto entry = self ? description.boxAt(self->body() + 8, self->end()) : std::nullopt;
    if (!entry)
        return false;
    if (const auto bitRate = description.child(*entry, "btrt", kVisualEntryFields)) {
        // Its three fields exactly (buffer size, largest and average rate): both rates are written
        // back in place, never past the box.
        if (bitRate->size != kBitRateBoxBytes)
            return false;
        // Average bits per second, rounded to nearest: bytes * 8 * scale / duration. For example,
        // 1,250,000 bytes over 900,000 ticks at 90000 give 1,000,000. With no duration it is 0.
        const std::uint64_t average = totals.trackDuration
            ? (static_cast<unsigned __int128>(totals.bytes) * 8 * totals.trackScale
                  + totals.trackDuration / 2)
                / totals.trackDuration
            : 0;
        const auto largest = description.u32(bitRate->body() + 4);
        if (!largest || average > std::numeric_limits<std::uint32_t>::max())
            return false;
        const auto put = [&](std::size_t at, std::uint32_t value) {
            copy[at] = std::uint8_t(value >> 24), copy[at + 1] = std::uint8_t(value >> 16);
            copy[at + 2] = std::uint8_t(value >> 8), copy[at + 3] = std::uint8_t(value);
        };
        // The largest rate is raised to at least the average, so the two fields never contradict
        // each other. Without a `btrt` box the description is copied as it was.
        put(bitRate->body() + 4, std::max<std::uint32_t>(*largest, std::uint32_t(average)));
        put(bitRate->body() + 8, std::uint32_t(average));
    }
    out.bytes(copy);
    return true;
}

// The samples' values of one field as runs of equal values: (count, value), in order.
template <typename Field> auto runsOf(const std::vector<CameraMP4Sample> &samples, Field field)
{
    // `decltype` does not evaluate `samples.front()`, so an empty list is allowed and gives no
    // runs.
    std::vector<std::pair<std::uint32_t, decltype(field(samples.front()))>> runs;
    for (const CameraMP4Sample &sample : samples) {
        // Run-length coding: durations 3000, 3000, 3003 become (2, 3000), (1, 3003).
        if (!runs.empty() && runs.back().second == field(sample))
            ++runs.back().first;
        else
            runs.push_back({ 1, field(sample) });
    }
    return runs;
}

void writeSampleTables(CameraMP4BoxWriter &out, const std::vector<CameraMP4Sample> &samples)
{
    // Decoding times: runs of equal durations.
    const auto durations = runsOf(samples, [](const CameraMP4Sample &sample) { return sample.duration; });
    out.beginFull("stts", 0, 0);
    out.u32(std::uint32_t(durations.size()));
    for (const auto &[count, duration] : durations)
        out.u32(count), out.u32(duration);
    out.end();

    std::vector<std::uint32_t> sync;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].sync)
            sync.push_back(std::uint32_t(i + 1));
    }
    // The sync table is left out when every sample is a key frame, because its absence means
    // exactly that. An empty sample list also leaves it out.
    if (sync.size() < samples.size()) {
        out.beginFull("stss", 0, 0);
        out.u32(std::uint32_t(sync.size()));
        for (std::uint32_t index : sync)
            out.u32(index);
        out.end();
    }

    bool reordered = false;
    bool negative = false;
    for (const CameraMP4Sample &sample : samples) {
        reordered = reordered || sample.compositionOffset != 0;
        negative = negative || sample.compositionOffset < 0;
    }
    if (reordered) {
        const auto offsets
            = runsOf(samples, [](const CameraMP4Sample &sample) { return sample.compositionOffset; });
        // Version 1 makes the offsets signed, so it is used only when one is negative.
        out.beginFull("ctts", negative ? 1 : 0, 0);
        out.u32(std::uint32_t(offsets.size()));
        for (const auto &[count, offset] : offsets)
            out.u32(count), out.u32(std::uint32_t(offset));
        out.end();
    }

    // A chunk is a run of samples that lie back to back: the media of one fragment.
    std::vector<std::uint64_t> chunks;
    std::vector<std::uint32_t> chunkSamples;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A sample that does not start where the previous one ended opens a new chunk, so each
        // fragment's media becomes one chunk.
        if (i == 0 || samples[i].offset != samples[i - 1].offset + samples[i - 1].size) {
            chunks.push_back(samples[i].offset);
            chunkSamples.push_back(0);
        }
        ++chunkSamples.back();
    }
    out.beginFull("stsc", 0, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chunkRuns; // first chunk (from 1), samples
    for (std::size_t i = 0; i < chunkSamples.size(); ++i) {
        // A new entry is added only where the samples-per-chunk count changes. Every chunk uses
        // sample description 1.
        if (chunkRuns.empty() || chunkRuns.back().second != chunkSamples[i])
            chunkRuns.push_back({ std::uint32_t(i + 1), chunkSamples[i] });
    }
    out.u32(std::uint32_t(chunkRuns.size()));
    for (const auto &[first, count] : chunkRuns)
        out.u32(first), out.u32(count), out.u32(1);
    out.end();

    out.beginFull("stsz", 0, 0);
    // A default size of 0 means each sample's size follows.
    out.u32(0);
    out.u32(std::uint32_t(samples.size()));
    for (const CameraMP4Sample &sample : samples)
        out.u32(sample.size);
    out.end();

    // Only the last chunk's offset is checked. That covers all chunks when offsets rise with
    // decoding order, as they do in fragments written in sequence.
    const bool wide = !chunks.empty() && chunks.back() > std::numeric_limits<std::uint32_t>::max();
    out.beginFull(wide ? "co64" : "stco", 0, 0);
    out.u32(std::uint32_t(chunks.size()));
    for (std::uint64_t offset : chunks) {
        if (wide)
            out.u64(offset);
        else
            out.u32(std::uint32_t(offset));
    }
    out.end();
}

// The presentation starts after the delay, if any (an empty edit), then plays the media from its
// first presented sample.
void writeEdits(CameraMP4BoxWriter &out, const Totals &totals, std::int32_t firstOffset)
{
    const std::uint64_t shown = rescaleUp(totals.trackDuration, totals.movieScale, totals.trackScale);
    // Edit durations and media times are signed in version 0, so anything above the signed 32-bit
    // maximum needs 64-bit fields.
    const bool wide = shown > std::uint64_t(std::numeric_limits<std::int32_t>::max())
        || totals.delay > std::uint64_t(std::numeric_limits<std::int32_t>::max());
    const auto field = [&](std::int64_t value) {
        if (wide)
            out.u64(std::uint64_t(value));
        else
            out.u32(std::uint32_t(value));
    };
    out.begin("edts");
    out.beginFull("elst", wide ? 1 : 0, 0);
    out.u32(totals.delay > 0 ? 2 : 1);
    if (totals.delay > 0) {
        field(std::int64_t(totals.delay));
        // A media time of -1 marks an empty edit: the delay passes with nothing shown.
        field(-1);
        out.u32(kUnity);
    }
    field(std::int64_t(shown));
    // Starts the media at the first sample's composition offset, clamped at zero, so the first
    // presented frame plays at the end of the delay.
    field(std::max(0, firstOffset));
    out.u32(kUnity);
    out.end();
    out.end();
}

} // namespace

// With 8-byte box headers, the file type box is 8 + 8 + 6 × 4 = 40 bytes and the `free` box 16,
// giving kHeaderBytes (56).
std::vector<std::uint8_t> CameraMP4IndexBuilder::headerWhileWriting()
{
    CameraMP4BoxWriter out;
    out.begin("ftyp");
    out.fourcc("isom");
    out.u32(0x200);
    for (const char *brand : { "isom", "iso2", "avc1", "mp41", "iso5", "iso6" })
        out.fourcc(brand);
    out.end();
    out.begin("free");
    out.u64(0);
    out.end();
    return out.take();
}

// The file type box lists two brands fewer (32 bytes), and the empty `free` box (8) brings it to
// kMediaDataStart (40). A 16-byte large-size `mdat` header follows, again 56 bytes in all.
std::vector<std::uint8_t> CameraMP4IndexBuilder::headerWhenFinished(std::uint64_t movieOffset)
{
    CameraMP4BoxWriter out;
    out.begin("ftyp");
    out.fourcc("isom");
    out.u32(0x200);
    for (const char *brand : { "isom", "iso2", "avc1", "mp41" })
        out.fourcc(brand);
    out.end();
    out.begin("free");
    out.end();
    out.u32(1);
    out.fourcc("mdat");
    // The size counts from the media data box's own start at 40 up to the ordinary movie box.
    out.u64(movieOffset - kMediaDataStart);
    return out.take();
}

std::optional<std::vector<std::uint8_t>> CameraMP4IndexBuilder::movie(
    const std::vector<std::uint8_t> &fragmentedMovie, const std::vector<CameraMP4Sample> &samples,
    std::uint64_t firstDecodeTime)
{
    const Reader in(fragmentedMovie);
    const auto [movie, movieHeader, track, media, mediaHeader] = partsOf(in);
    const auto mediaInfo = media ? in.child(*media, "minf") : std::nullopt;
    const auto sampleTable = mediaInfo ? in.child(*mediaInfo, "stbl") : std::nullopt;
    const auto description = sampleTable ? in.child(*sampleTable, "stsd") : std::nullopt;
    // A description is found only if the movie, track, media and media information boxes were all
    // found, so each is set where it is dereferenced below.
    if (!description || !movieHeader || !mediaHeader)
        return std::nullopt;
    const auto movieScale = timeScaleOf(in, *movieHeader);
    const auto trackScale = timeScaleOf(in, *mediaHeader);
    if (!movieScale || !trackScale || *movieScale == 0 || *trackScale == 0)
        return std::nullopt;

    Totals totals;
    totals.movieScale = *movieScale;
    totals.trackScale = *trackScale;
    for (const CameraMP4Sample &sample : samples) {
        totals.trackDuration += sample.duration;
        totals.bytes += sample.size;
    }
    const std::int32_t firstOffset = samples.empty() ? 0 : samples.front().compositionOffset;
    // The delay in movie ticks is rounded down. For example, a first decode time of 4500 at 90000
    // with no offset becomes 50 at 1000.
    totals.delay = rescaleDown(
        firstDecodeTime + std::uint64_t(std::max(0, firstOffset)), totals.movieScale, totals.trackScale);
    // Uses the same rounding-up rescale as writeEdits, so the movie duration equals delay plus the
    // shown edit.
    totals.movieDuration
        = totals.delay + rescaleUp(totals.trackDuration, totals.movieScale, totals.trackScale);

    CameraMP4BoxWriter out;
    const auto children = [&](const Box &box) { return in.children(box.body(), box.end()); };
    const auto movieBoxes = children(*movie);
    const auto trackBoxes = children(*track);
    const auto mediaBoxes = children(*media);
    const auto infoBoxes = children(*mediaInfo);
    if (!movieBoxes || !trackBoxes || !mediaBoxes || !infoBoxes)
        return std::nullopt;
    constexpr auto is = [](const Box &box, std::string_view type) { return box.type == Reader::code(type); };

    out.begin("moov");
    for (const Box &box : *movieBoxes) {
        if (is(box, "mvhd")) {
            if (!writeTimedHeader(out, in, box, 4, totals.movieDuration))
                return std::nullopt;
        } else if (is(box, "trak") && box.offset == track->offset) {
            out.begin("trak");
            for (const Box &part : *trackBoxes) {
                if (is(part, "tkhd")) {
                    if (!writeTimedHeader(out, in, part, 8, totals.movieDuration))
                        return std::nullopt;
                    // The new edit list goes right after the track header. Any old `edts` is
                    // skipped below.
                    writeEdits(out, totals, firstOffset);
                } else if (is(part, "mdia")) {
                    out.begin("mdia");
                    for (const Box &mediaPart : *mediaBoxes) {
                        if (is(mediaPart, "mdhd")) {
                            if (!writeTimedHeader(out, in, mediaPart, 4, totals.trackDuration))
                                return std::nullopt;
                        } else if (is(mediaPart, "minf")) {
                            out.begin("minf");
                            for (const Box &info : *infoBoxes) {
                                if (!is(info, "stbl")) {
                                    copyBox(out, in, info);
                                    continue;
                                }
                                out.begin("stbl");
                                // The new sample table holds the rewritten description and the
                                // tables built from the samples. The old table's other boxes are
                                // not copied.
                                if (!writeSampleDescription(out, in, *description, totals))
                                    return std::nullopt;
                                writeSampleTables(out, samples);
                                out.end();
                            }
                            out.end();
                        } else {
                            copyBox(out, in, mediaPart);
                        }
                    }
                    out.end();
                } else if (!is(part, "edts")) {
                    copyBox(out, in, part);
                }
            }
            out.end();
        } else if (!is(box, "mvex") && !is(box, "trak")) {
            copyBox(out, in, box);
        }
    }
    out.end();
    return out.take();
}

std::optional<std::uint64_t> CameraMP4IndexBuilder::firstDecodeTimeOf(
    const std::vector<std::uint8_t> &fragmentedMovie, const std::vector<std::uint8_t> &index,
    std::int32_t firstOffset)
{
    const Reader in(fragmentedMovie);
    const MovieParts parts = partsOf(in);
    if (!parts.movieHeader || !parts.mediaHeader)
        return std::nullopt;
    const std::uint32_t movieScale = timeScaleOf(in, *parts.movieHeader).value_or(0);
    const std::uint32_t trackScale = timeScaleOf(in, *parts.mediaHeader).value_or(0);

    // writeEdits: a first entry that shows nothing (media time -1) lasts the delay, if there is one.
    const Reader built(index);
    const auto indexMovie = built.boxAt(0, index.size());
    const auto indexTrack = indexMovie ? built.child(*indexMovie, "trak") : std::nullopt;
    const auto edits = indexTrack ? built.child(*indexTrack, "edts") : std::nullopt;
    const auto list = edits ? built.child(*edits, "elst") : std::nullopt;
    if (movieScale == 0 || trackScale == 0 || !list)
        return std::nullopt;
    const std::size_t at = list->body();
    // An unreadable version becomes 0xFF, which is refused after the reads. Other unreadable
    // fields read as 0 and give no delay.
    const std::uint8_t version = built.u8(at).value_or(0xFF);
    const std::uint32_t entries = built.u32(at + 4).value_or(0);
    const bool wide = version == 1;
    const std::uint64_t duration = wide ? built.u64(at + 8).value_or(0) : built.u32(at + 8).value_or(0);
    // The media time follows the duration, at body offset 12 in version 0 and 16 in version 1.
    const std::uint64_t mediaTime = wide ? built.u64(at + 16).value_or(0) : built.u32(at + 12).value_or(0);
    if (version > 1)
        return std::nullopt;
    const bool empty = mediaTime == (wide ? std::numeric_limits<std::uint64_t>::max() : 0xFFFFFFFFu);
    // A delay exists only in writeEdits' two-entry form, whose first entry is empty.
    const std::uint64_t delay = entries == 2 && empty ? duration : 0;
    // The least time on the track's clock that rescales down to the delay.
    const std::uint64_t shown = rescaleUp(delay, trackScale, movieScale);
    const std::uint64_t offset = std::uint64_t(std::max(0, firstOffset));
    // Takes away the first sample's positive offset, which `movie` adds back, clamping at zero.
    return shown > offset ? shown - offset : 0;
}

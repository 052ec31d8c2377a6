#include "CameraRecordingLayout.h"

#include "CameraMP4BoxReader.h"
#include "CameraMP4FragmentScanner.h"
#include "CameraMP4IndexBuilder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

using Reader = CameraMP4BoxReader;

// The movie box and a fragment's box take kilobytes (the fragment scanner keeps no larger one).
constexpr std::uint64_t kLargestReadBox = 16 * 1024 * 1024;
// A finished file's index lists each frame in a few bytes: a day at 60 frames a second.
constexpr std::uint64_t kLargestIndex = 64 * 1024 * 1024;
// Each frame an index lists takes at least its size's field there.
constexpr std::uint64_t kIndexBytesPerFrame = 4;

bool readAt(int fd, std::uint8_t *into, std::size_t size, std::uint64_t at)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size, off_t(at));
        if (got <= 0)
            return false;
        into += got;
        size -= std::size_t(got);
        at += std::uint64_t(got);
    }
    return true;
}

struct Header {
    std::uint32_t type = 0;
    std::uint64_t size = 0; // header included
    std::size_t bytes = 0; // 8, or 16 with a 64-bit size
};

enum class Read { box, cut, malformed };

// The box header at `at`, the box ending at most at `end`: `cut` when the header itself does not fit
// (the file ends in it); `malformed` for a size below the header's own or one that runs to the end
// of the file (the sink writes neither).
Read readHeader(int fd, std::uint64_t at, std::uint64_t end, Header *header)
{
    std::array<std::uint8_t, 16> bytes {};
    const std::size_t available = std::size_t(std::min<std::uint64_t>(end - at, bytes.size()));
    if (available < 8)
        return Read::cut;
    if (!readAt(fd, bytes.data(), available, at))
        return Read::malformed;
    const Reader reader(bytes.data(), available);
    header->type = *reader.u32(4);
    header->size = *reader.u32(0);
    header->bytes = 8;
    if (header->size == 1) {
        if (available < 16)
            return Read::cut;
        header->size = *reader.u64(8);
        header->bytes = 16;
    }
    if (header->size < header->bytes)
        return Read::malformed; // 0 (to the end) included
    return Read::box;
}

// What there is of the type of a fragment box whose header starts at `at` and is cut at `end`: the
// muxer's `moof`, as the sink turns it into `free` byte by byte once the header is whole (a header
// split between two writes has its first bytes typed again in place).
bool cutFragmentTypeAsWritten(int fd, std::uint64_t at, std::uint64_t end)
{
    static constexpr char kWritten[] = "moof";
    static constexpr char kHidden[] = "free";
    std::array<std::uint8_t, 4> type {};
    const std::size_t header = std::size_t(std::min<std::uint64_t>(end - at, 8));
    const std::size_t typed = header - std::min<std::size_t>(header, 4);
    if (!readAt(fd, type.data(), typed, at + 4))
        return false;
    for (std::size_t i = 0; i < typed; ++i) {
        if (type[i] != kWritten[i] && type[i] != kHidden[i])
            return false;
    }
    return true;
}

// Walks the muxer's output as the sink writes it, from `at` up to `end`: the movie box, then
// fragment boxes each followed by its media data, all read by `scanner` as the sink's is.
// `mayBeCut`: the file may end anywhere after its start (a killed process), but what there is of its
// last box, its header at least, must still be what the writer writes there; otherwise the boxes
// tile [at, end) exactly and end after a whole fragment. The sink types a fragment's box `moof` only
// once the fragment's media data is whole, so a whole `moof` header is never one of a cut box, nor
// followed by cut media data: a cut fragment's box is typed `free`.
bool fragmentsAsWritten(
    int fd, std::uint64_t at, std::uint64_t end, bool mayBeCut, CameraMP4FragmentScanner &scanner)
{
    bool haveMovie = false;
    bool mediaDataNext = false;
    bool shown = false; // the fragment box read last is typed `moof`
    std::vector<std::uint8_t> box;
    static const std::vector<std::uint8_t> unread(64 * 1024);
    // The bytes of [from, to) to the scanner, read from the file; a fragment's box not yet whole on
    // the disk is typed `free`, and is a `moof` all the same.
    const auto feed = [&](std::uint64_t from, std::uint64_t to, bool fragmentBox) {
        box.resize(std::size_t(to - from));
        if (!readAt(fd, box.data(), box.size(), from))
            return false;
        const std::size_t typed = std::min<std::size_t>(box.size(), 8);
        if (fragmentBox && typed > 4 && std::equal(box.begin() + 4, box.begin() + typed, "free"))
            std::copy_n("moof", typed - 4, box.begin() + 4);
        return scanner.feed(box.data(), box.size(), from);
    };
    while (at < end) {
        Header header;
        const Read read = readHeader(fd, at, end, &header);
        if (read == Read::malformed)
            return false;
        if (read == Read::cut) {
            // A shown fragment's media data is whole.
            if (mediaDataNext ? shown : !cutFragmentTypeAsWritten(fd, at, end))
                return false;
            return mayBeCut && haveMovie && feed(at, end, !mediaDataNext);
        }
        const bool whole = header.size <= end - at;
        const std::uint64_t boxEnd = whole ? at + header.size : end;
        if (!haveMovie || !mediaDataNext) {
            // The movie box first (written whole with the muxer's start), then a fragment's box.
            const bool movie = !haveMovie;
            const bool known = movie
                ? header.type == Reader::code("moov")
                : header.type == Reader::code("moof") || header.type == Reader::code("free");
            shown = header.type == Reader::code("moof");
            if (!known || header.size > kLargestReadBox || (!whole && (movie || shown)))
                return false;
            if (!feed(at, boxEnd, !movie))
                return false;
            if (!whole)
                return mayBeCut;
            haveMovie = true;
            mediaDataNext = !movie;
        } else {
            if (header.type != Reader::code("mdat") || !feed(at, at + header.bytes, false))
                return false;
            if (!whole)
                return mayBeCut && !shown;
            // The media data is not read: the scanner only counts it, and checks that the fragment's
            // samples fill it.
            for (std::uint64_t fed = header.bytes; fed < header.size;) {
                const auto n = std::size_t(std::min<std::uint64_t>(unread.size(), header.size - fed));
                if (!scanner.feed(unread.data(), n, at + fed))
                    return false;
                fed += n;
            }
            mediaDataNext = false;
        }
        at += header.size;
    }
    return mayBeCut ? !(mediaDataNext && shown) : haveMovie && !mediaDataNext;
}

bool startsWith(int fd, const std::vector<std::uint8_t> &expected)
{
    std::vector<std::uint8_t> start(expected.size());
    return readAt(fd, start.data(), start.size(), 0) && start == expected;
}

} // namespace

namespace CameraRecordingLayout {

bool isSinksRecording(int fd, std::uint64_t size)
{
    const std::size_t start = CameraMP4IndexBuilder::kHeaderBytes;
    if (size < start)
        return false; // the sink writes its whole start at once, before it holds any room
    if (startsWith(fd, CameraMP4IndexBuilder::headerWhileWriting())) {
        // Only the layout is proven here: the samples are counted, never kept.
        CameraMP4FragmentScanner scanner(CameraMP4FragmentScanner::Samples::counted);
        return fragmentsAsWritten(fd, start, size, true, scanner);
    }

    // Finished: the media data box that holds the fragments ends where the ordinary movie box starts,
    // and that one ends the file.
    std::array<std::uint8_t, 8> mediaDataSize {};
    if (!readAt(fd, mediaDataSize.data(), mediaDataSize.size(), start - 8))
        return false;
    const std::uint64_t inside = *Reader(mediaDataSize.data(), mediaDataSize.size()).u64(0);
    const std::uint64_t movieOffset = CameraMP4IndexBuilder::kMediaDataStart + inside;
    if (inside > size || movieOffset <= start || movieOffset >= size
        || !startsWith(fd, CameraMP4IndexBuilder::headerWhenFinished(movieOffset)))
        return false;
    Header movie;
    if (readHeader(fd, movieOffset, size, &movie) != Read::box || movie.type != Reader::code("moov")
        || movie.size != size - movieOffset || movie.size > kLargestIndex)
        return false;
    // The index is the one the sink built from those fragments: built again, byte for byte. Their
    // samples are kept for that, no more than the index can list.
    CameraMP4FragmentScanner scanner(
        CameraMP4FragmentScanner::Samples::kept, movie.size / kIndexBytesPerFrame);
    if (!fragmentsAsWritten(fd, start, movieOffset, false, scanner) || scanner.samples().empty())
        return false;
    std::vector<std::uint8_t> index(std::size_t(movie.size));
    if (!readAt(fd, index.data(), index.size(), movieOffset))
        return false;
    const auto firstDecodeTime = CameraMP4IndexBuilder::firstDecodeTimeOf(
        scanner.movie(), index, scanner.samples().front().compositionOffset);
    const auto built = firstDecodeTime
        ? CameraMP4IndexBuilder::movie(scanner.movie(), scanner.samples(), *firstDecodeTime)
        : std::nullopt;
    return built == index;
}

} // namespace CameraRecordingLayout

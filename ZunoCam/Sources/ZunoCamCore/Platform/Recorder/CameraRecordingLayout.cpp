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

// Walks the muxer's output as the sink writes it, from `at` up to `end`: the movie box, then
// fragment boxes each followed by its media data, all read by a fragment scanner as the sink's is.
// `mayBeCut`: the file may end anywhere after its start (a killed process); otherwise the boxes
// tile [at, end) exactly and end after a whole fragment.
bool fragmentsAsWritten(int fd, std::uint64_t at, std::uint64_t end, bool mayBeCut)
{
    CameraMP4FragmentScanner scanner;
    bool haveMovie = false;
    bool mediaDataNext = false;
    std::vector<std::uint8_t> box;
    static const std::vector<std::uint8_t> unread(64 * 1024);
    while (at < end) {
        Header header;
        const Read read = readHeader(fd, at, end, &header);
        if (read == Read::malformed)
            return false;
        if (read == Read::cut)
            return mayBeCut && haveMovie;
        const bool whole = header.size <= end - at;
        if (!haveMovie || !mediaDataNext) {
            // The movie box first (written whole with the muxer's start), then a fragment's box.
            const bool movie = !haveMovie;
            const bool known = movie
                ? header.type == Reader::code("moov")
                : header.type == Reader::code("moof") || header.type == Reader::code("free");
            if (!known || header.size > kLargestReadBox)
                return false;
            if (!whole)
                return mayBeCut && !movie;
            box.resize(std::size_t(header.size));
            if (!readAt(fd, box.data(), box.size(), at))
                return false;
            if (movie) {
                const Reader reader(box);
                const auto self = reader.boxAt(0, box.size());
                if (!self || !reader.child(*self, "mvhd") || !reader.child(*self, "trak")
                    || !reader.child(*self, "mvex"))
                    return false;
            } else {
                // A fragment not yet whole on the disk is typed `free`; it is a `moof` all the same.
                std::copy_n("moof", 4, box.begin() + 4);
            }
            if (!scanner.feed(box.data(), box.size(), at))
                return false;
            haveMovie = true;
            mediaDataNext = !movie;
        } else {
            if (header.type != Reader::code("mdat"))
                return false;
            if (!whole)
                return mayBeCut;
            // The media data is not read: the scanner only counts it, and checks that the fragment's
            // samples lie within it.
            box.resize(header.bytes);
            if (!readAt(fd, box.data(), box.size(), at) || !scanner.feed(box.data(), box.size(), at))
                return false;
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
    return mayBeCut || (haveMovie && !mediaDataNext);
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
    if (startsWith(fd, CameraMP4IndexBuilder::headerWhileWriting()))
        return fragmentsAsWritten(fd, start, size, true);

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
        || movie.size != size - movieOffset)
        return false;
    return fragmentsAsWritten(fd, start, movieOffset, false);
}

} // namespace CameraRecordingLayout

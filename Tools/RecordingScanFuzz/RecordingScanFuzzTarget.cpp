// libFuzzer entry point for the reading of recordings. The first byte says where the rest is cut in
// two, as the muxer's writes may cut a box; the rest goes to the fragment scanner in those two pieces,
// to the index builder when the scanner read it all, and after the recorder's start to the sweep's
// proof of a file's layout. Any input must be read or refused keeping no more samples than its media
// data has bytes, alike by a scanner that only counts them, without touching memory it does not own
// (the sanitizers watch that part).
#include "CameraMP4FragmentScanner.h"
#include "CameraMP4IndexBuilder.h"
#include "CameraRecordingLayout.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t *bytes = data + 1;
    const std::size_t length = size - 1;
    const std::size_t cut = length * data[0] / 255;

    CameraMP4FragmentScanner scanner;
    const bool read = scanner.feed(bytes, cut, 0) && scanner.feed(bytes + cut, length - cut, cut);
    // Every sample kept takes at least a byte of media data, in fragments that hold no more than a
    // fragment does.
    if (scanner.samples().size() > scanner.mediaBytes() || scanner.wholeEnd() > length)
        std::abort();
    if (read && !scanner.samples().empty())
        CameraMP4IndexBuilder::movie(scanner.movie(), scanner.samples(), 0);
    // The proof's scanner, which only counts the samples, reads exactly what the sink's keeps.
    CameraMP4FragmentScanner counted(CameraMP4FragmentScanner::Samples::counted);
    const bool countedRead = counted.feed(bytes, cut, 0) && counted.feed(bytes + cut, length - cut, cut);
    if (countedRead != read || counted.sampleCount() != scanner.samples().size()
        || counted.wholeEnd() != scanner.wholeEnd())
        std::abort();

    const int fd = ::memfd_create("recording", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    const auto start = CameraMP4IndexBuilder::headerWhileWriting();
    if (::pwrite(fd, start.data(), start.size(), 0) == ssize_t(start.size())
        && ::pwrite(fd, bytes, length, off_t(start.size())) == ssize_t(length))
        CameraRecordingLayout::isSinksRecording(fd, start.size() + length);
    ::close(fd);
    return 0;
}

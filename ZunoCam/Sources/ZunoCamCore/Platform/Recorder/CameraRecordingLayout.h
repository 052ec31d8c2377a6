#pragma once

#include <cstdint>

// Whether an open file is laid out exactly as CameraMP4FileSink leaves a recording, unfinished (its
// process killed) or finished: the sink's own start, the muxer's movie box for fragments, then
// fragments, each a fragment box (typed `free` until it is whole on the disk) that the fragment
// scanner reads as the writer's, followed by its media data; a finished file ends in one media data
// box around all that and the very index the sink builds from those fragments. An unfinished file
// may stop anywhere after its start, as a killed process leaves it, but what there is of its last box
// (its header at least) must be what the writer writes there: a fragment that is not whole is typed
// `free`, never `moof`. Only box headers, the movie box, the fragment boxes and a finished file's
// index are read, never the media data; the samples of an unfinished file are counted, not kept, so
// time and memory grow with the file. A box size that is not a box's (below its header, to the end of
// the file) or anything the sink does not write makes the file another's.
namespace CameraRecordingLayout {

bool isSinksRecording(int fd, std::uint64_t size);

} // namespace CameraRecordingLayout

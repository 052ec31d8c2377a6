#pragma once

// The encoder's large buffers (x264 asks for them 2 MB aligned and marks them for huge pages) are
// given mappings of their own, so that freeing them unmaps them. Left to the heap's sliding
// threshold, they are carved out of an arena whose marked pages then serve small allocations and
// come back as whole 2 MB pages: a camera's start/stop cycles would keep more each time.
class CameraEncoderMemory {
public:
    // Once per process, before an encoder is opened; false (and a warning) when the allocator refused.
    static bool keepLargeBuffersApart();
};

#include "CameraEncoderMemory.h"

#include <QtGlobal>

#include <malloc.h>

namespace {

// Below x264's huge-page size (7/8 of 2 MB), above what a frame's small allocations need.
constexpr int kOwnMappingFrom = 1024 * 1024;

} // namespace

bool CameraEncoderMemory::keepLargeBuffersApart()
{
    static const bool kept = [] {
        const bool done = mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom) == 1;
        if (!done)
            qWarning("The encoder's large buffers could not be given mappings of their own: a stopped "
                     "camera may keep more memory.");
        return done;
    }();
    return kept;
}

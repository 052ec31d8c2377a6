/*
 * Hands out BGRA buffers, reusing a pooled one no one else holds and keeping new ones up to the
 * capacity; fill allocates and zeroes them ahead of use.
 */
#include "CameraFramePool.h"

#include <cstring>

CameraPixelBuffer CameraFramePool::acquire(int width, int height)
{
    for (CameraPixelBuffer &buffer : m_buffers) {
        if (buffer.isDetached()) {
            buffer.ensure(width, height);
            return buffer;
        }
    }
    CameraPixelBuffer fresh(width, height);
    // Past the capacity the new buffer is returned but not pooled, so it is freed once its holders
    // let go.
    if (static_cast<int>(m_buffers.size()) < m_capacity)
        m_buffers.push_back(fresh);
    return fresh;
}

void CameraFramePool::fill(int width, int height)
{
    for (CameraPixelBuffer &buffer : m_buffers) {
        if (buffer.isDetached() && (buffer.width() != width || buffer.height() != height))
            buffer.ensure(width, height);
    }
    while (static_cast<int>(m_buffers.size()) < m_capacity) {
        CameraPixelBuffer fresh(width, height);
        // An allocation that fails ends the filling.
        if (fresh.isNull())
            return;
        m_buffers.push_back(fresh);
    }
    for (CameraPixelBuffer &buffer : m_buffers) {
        if (buffer.isDetached() && !buffer.isNull())
            std::memset(buffer.bits(), 0, static_cast<size_t>(buffer.bytesPerRow()) * buffer.height());
    }
}

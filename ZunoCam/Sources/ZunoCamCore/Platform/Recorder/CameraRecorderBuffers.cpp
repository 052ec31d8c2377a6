/*
 * Keeps a pool of zeroed blocks of one size for the recorder's frame hand-off, so the video queue
 * never pays for mapping them. `prepare` fills the pool so that ready plus taken (`m_out`) blocks
 * reach `count`, allocating outside the lock and rechecking after. `take` hands out a ready block
 * or counts a miss, and `giveBack` keeps a block only while its size matches and there is room. A
 * new size or `release` drops the ready blocks and resets `m_out`.
 */
#include "CameraRecorderBuffers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// A block whose every page is written, so the kernel has mapped all of it.
CameraRecorderBuffers::Block touchedBlock(std::size_t bytes)
{
    // nothrow new turns a failed allocation into null; the memset writes every byte, so every page
    // is mapped now.
    CameraRecorderBuffers::Block block(new (std::nothrow) std::uint8_t[bytes]);
    if (block)
        std::memset(block.get(), 0, bytes);
    return block;
}

} // namespace

bool CameraRecorderBuffers::prepare(std::size_t bytes, int count)
{
    if (bytes == 0 || count <= 0)
        return true;
    int missing = 0;
    std::vector<Block> dropped;
    {
        std::lock_guard lock(m_lock);
        if (m_bytes != bytes) {
            dropped = std::exchange(m_ready, {});
            // Old-size blocks still out are refused by `giveBack`, so they no longer count.
            m_out = 0;
        }
        m_bytes = bytes;
        m_count = count;
        // Example: count 4, 1 ready, 2 out gives 1 missing; a smaller count can make it negative,
        // which skips the loop.
        missing = count - int(m_ready.size()) - m_out;
    }
    std::vector<Block> made;
    for (int i = 0; i < missing; ++i) {
        Block block = touchedBlock(bytes);
        if (!block)
            break;
        made.push_back(std::move(block));
    }
    const bool complete = int(made.size()) == std::max(0, missing);
    std::lock_guard lock(m_lock);
    for (Block &block : made) {
        // Rechecked because another `prepare` or `giveBack` may have filled the pool during
        // allocation.
        if (m_bytes != bytes || int(m_ready.size()) + m_out >= m_count)
            break; // prepared again meanwhile: the extra blocks go
        m_ready.push_back(std::move(block));
        ++m_mappedAhead;
    }
    return complete;
}

CameraRecorderBuffers::Block CameraRecorderBuffers::take(std::size_t bytes)
{
    {
        std::lock_guard lock(m_lock);
        if (bytes == m_bytes && !m_ready.empty()) {
            Block block = std::move(m_ready.back());
            m_ready.pop_back();
            ++m_out;
            return block;
        }
        ++m_missed;
    }
    return {};
}

void CameraRecorderBuffers::giveBack(Block block, std::size_t bytes)
{
    if (!block)
        return;
    std::lock_guard lock(m_lock);
    if (bytes != m_bytes)
        return;
    // The floor of 0 covers a block taken before `release` and a new `prepare` of the same size.
    m_out = std::max(0, m_out - 1);
    if (int(m_ready.size()) + m_out < m_count)
        m_ready.push_back(std::move(block));
    // Otherwise it is freed as it goes.
}

void CameraRecorderBuffers::release()
{
    // Declared before the lock, so the dropped blocks are freed after unlocking.
    std::vector<Block> dropped;
    std::lock_guard lock(m_lock);
    dropped = std::exchange(m_ready, {});
    m_bytes = 0;
    m_count = 0;
    m_out = 0;
}

int CameraRecorderBuffers::ready() const
{
    std::lock_guard lock(m_lock);
    return int(m_ready.size());
}

std::uint64_t CameraRecorderBuffers::mappedAhead() const
{
    std::lock_guard lock(m_lock);
    return m_mappedAhead;
}

std::uint64_t CameraRecorderBuffers::missed() const
{
    std::lock_guard lock(m_lock);
    return m_missed;
}

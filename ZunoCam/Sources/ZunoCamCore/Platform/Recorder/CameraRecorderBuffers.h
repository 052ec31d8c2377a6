#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The frame buffers of a recording's hand-off (CameraMP4Writer), mapped and touched before a take
// needs them and kept across takes: a buffer mapped when the first frame comes would be paid by that
// frame, on the video queue (a 720p buffer is 3.7 MB, about 900 page faults, a tenth of a second or
// more on a loaded machine). `prepare` maps them (when the camera starts); a writer takes them and
// gives them back as it goes, for the next take. Thread-safe; `prepare` does its mapping outside the
// lock.
class CameraRecorderBuffers {
public:
    using Block = std::unique_ptr<std::uint8_t[]>;

    // Keeps `count` touched blocks of `bytes` each, ready or taken (those of another size are let go). The memory
    // it holds is `count` * `bytes` at most, plus the blocks a writer holds meanwhile. False when there
    // was no memory for them.
    bool prepare(std::size_t bytes, int count);
    // A ready block of `bytes`; null when none is (counted by `missed`: the caller maps its own).
    Block take(std::size_t bytes);
    // A block of `bytes` for the next take: kept while it is of the prepared size and fewer than the
    // prepared count are ready, freed otherwise.
    void giveBack(Block block, std::size_t bytes);
    // Lets every ready block go and forgets the prepared size.
    void release();

    // Blocks ready now; blocks `prepare` mapped; blocks asked of `take` when none was ready (tests and
    // tools count the mapping that a take paid for).
    int ready() const;
    std::uint64_t mappedAhead() const;
    std::uint64_t missed() const;

private:
    mutable std::mutex m_lock;
    std::size_t m_bytes = 0;
    int m_count = 0;
    std::vector<Block> m_ready;
    int m_out = 0; // blocks of this size taken and not given back yet
    std::uint64_t m_mappedAhead = 0;
    std::uint64_t m_missed = 0;
};

#pragma once

#include "CameraMP4Sample.h"

#include <cstdint>
#include <limits>
#include <vector>

// Follows the bytes of a fragmented MP4 as the writer's muxer writes them (the movie box with no
// samples, then fragments: a `moof` that describes its samples and the `mdat` that holds them) and
// keeps what an ordinary index needs: the movie box, and every sample whose bytes are all in the file.
// Only the fragment boxes are held in memory; media data is counted, not kept. Its time and memory
// grow with the bytes fed, never with their square.
//
// It takes only what that muxer writes, box for box (CameraMP4Writer: one video track, fragments
// whose offsets count from their own `moof`, each one's samples filling its `mdat` exactly), and
// bounds every count it reads by the bytes that carry it and by the writer's own limits before it
// keeps anything for it: a damaged or foreign file costs no more than the bytes fed. Not thread-safe.
class CameraMP4FragmentScanner {
public:
    // The most frames a fragment holds: the muxer ends one before a second of the writer's 90 kHz
    // clock has passed, and each frame lasts at least one tick.
    static constexpr std::uint32_t kMostSamplesPerFragment = 90'000;

    // What it does with the samples of whole fragments: keeps them (to index the file), or only counts
    // them (to prove a file laid out as written, which needs none of them).
    enum class Samples { kept, counted };
    // `mostSamples`: a file with more samples is refused (the samples a file's own index can list).
    explicit CameraMP4FragmentScanner(Samples samples = Samples::kept,
        std::uint64_t mostSamples = std::numeric_limits<std::uint64_t>::max());

    // The bytes that follow those fed before; they start at `fileOffset` in the file. False, from then
    // on, when they are not a fragmented MP4 this scanner can read.
    bool feed(const std::uint8_t *data, std::size_t size, std::uint64_t fileOffset);

    bool failed() const { return m_failed; }
    // The first `moov`, as written.
    const std::vector<std::uint8_t> &movie() const { return m_movie; }
    // Samples of whole fragments, in decoding order (none when they are only counted).
    const std::vector<CameraMP4Sample> &samples() const { return m_samples; }
    // How many samples whole fragments hold, kept or counted.
    std::uint64_t sampleCount() const { return m_sampleCount; }
    // File offset just past the last whole box: cutting the file there leaves it playable.
    std::uint64_t wholeEnd() const { return m_wholeEnd; }
    // Media data bytes fed so far, whole fragments or not.
    std::uint64_t mediaBytes() const { return m_mediaBytes; }
    // What whole fragments hold at one moment: taken before a feed, so that bytes fed but never
    // written can be forgotten again.
    struct Whole {
        std::size_t samples = 0;
        std::uint64_t sampleCount = 0;
        std::uint64_t end = 0;
    };
    Whole whole() const { return { m_samples.size(), m_sampleCount, m_wholeEnd }; }
    // Back to the whole fragments of `before`; nothing is fed after it.
    void forgetWholeSince(const Whole &before);
    // File offsets of the `moof` boxes whose headers were fed since the last call (none when samples
    // are only counted). A fragment is whole once `wholeEnd()` has passed its start.
    std::vector<std::uint64_t> takeFragmentStarts();

private:
    // The one track run of the fragment read last, until its media data is whole.
    struct Run {
        std::vector<std::uint8_t> box; // the fragment box, as written
        std::uint64_t start = 0; // the fragment box's file offset
        std::size_t samplesAt = 0; // the run's first per-sample field, in `box`
        std::uint32_t flags = 0;
        std::uint32_t count = 0;
        std::uint32_t firstFlags = 0;
        bool haveFirstFlags = false;
        bool signedOffsets = false;
        std::uint32_t defaultDuration = 0;
        std::uint32_t defaultSize = 0;
        std::uint32_t defaultFlags = 0;
        std::uint64_t dataOffset = 0; // from the fragment box's start
        std::uint64_t bytes = 0; // the sizes of its samples, summed
        std::uint64_t decodeTime = 0; // of its first sample
        std::uint64_t duration = 0; // of its samples, summed
    };

    bool headerDone();
    bool boxDone();
    bool readMovie();
    bool readFragment();
    void commitFragment();

    const Samples m_keeping;
    const std::uint64_t m_mostSamples;
    bool m_failed = false;
    // The box being read: its header so far, its size and type once known, and its bytes when kept.
    std::vector<std::uint8_t> m_header;
    std::uint64_t m_boxStart = 0;
    std::uint64_t m_boxSize = 0;
    std::uint32_t m_boxType = 0;
    std::uint64_t m_boxSeen = 0;
    std::vector<std::uint8_t> m_box;

    std::vector<std::uint8_t> m_movie;
    bool m_haveMovie = false;
    std::uint32_t m_trackId = 0;
    // The fragments' sequence numbers count up from 1, and each starts at the decoding time where
    // the one before ended.
    std::uint32_t m_nextSequence = 1;
    std::uint64_t m_decodeEnd = 0;
    bool m_pendingFragment = false;
    Run m_run;
    std::vector<CameraMP4Sample> m_samples;
    std::uint64_t m_sampleCount = 0;
    std::uint64_t m_wholeEnd = 0;
    std::uint64_t m_mediaBytes = 0;
    std::vector<std::uint64_t> m_fragmentStarts;
};

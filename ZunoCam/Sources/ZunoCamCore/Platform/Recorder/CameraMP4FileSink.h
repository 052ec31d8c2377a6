#pragma once

#include "CameraMP4FragmentScanner.h"
#include "CameraRecordingFile.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

struct AVIOContext;

// The file a writer's muxer writes a fragmented MP4 into, so that what is on disk plays at every
// moment up to the last whole fragment, whatever ends the process. The muxer writes through `io()`, a
// stream that cannot seek; the sink puts its own file type box and the space for a media data header
// first (CameraMP4IndexBuilder), follows the fragments as they pass, and puts each whole fragment on
// the disk. `finish` then adds an ordinary index and makes the file an ordinary MP4 in place.
//
// Power cuts: a fragment's box goes to the file typed `free` (players skip it) and becomes a `moof`
// only once its data and a size that covers it are on the disk (a sync), and the new type is synced
// at once too. Whatever a power cut leaves, the file plays up to its last fragment whose type reached
// the disk: it loses the fragment being synced and the one the muxer is still building, two seconds
// at most while the disk keeps up. The syncs run on a thread of the sink's own, so a slow disk never
// holds up the encoder.
//
// Room: `hold` allocates the bytes the file still needs beyond its end, so a program that fills the
// disk meanwhile cannot take the room kept for finishing it.
//
// Opened on the thread that creates the file, then used from the writer's thread only, which takes it
// over once it is open (the syncer is the sink's own).
class CameraMP4FileSink {
public:
    enum class Room { held, full, unknown };

    CameraMP4FileSink() = default;
    // Closes the file as it is.
    ~CameraMP4FileSink();
    CameraMP4FileSink(const CameraMP4FileSink &) = delete;
    CameraMP4FileSink &operator=(const CameraMP4FileSink &) = delete;

    // Creates the file (CameraRecordingFile::create: never one that exists, EEXIST then) and writes
    // its start; 0 or the errno.
    int open(const QByteArray &fileName);
    // Writes into `file` instead (tests); 0 or the errno.
    int open(std::unique_ptr<CameraRecordingFile> file);
    // Returns once every whole fragment written so far is on the disk and shown; 0 or the errno of
    // a sync that failed (its fragment and those after it stay hidden).
    int waitUntilShown();
    // The stream the muxer writes into. What it buffers reaches the file when the buffer fills or its
    // user calls avio_flush, never at the muxer's own flush points: the user decides (the writer
    // flushes after the header, each packet and the end).
    AVIOContext *io() const { return m_io; }

    // The errno of the first write or sync that failed (the muxer got an error too); 0 if none.
    int error() const { return m_error; }
    // Bytes in the file.
    std::uint64_t size() const { return m_size; }
    const CameraMP4FragmentScanner &fragments() const { return m_fragments; }

    // Keeps at least `bytes` beyond the file's end allocated to it, taking `ahead` bytes when it has
    // to ask the file system (where there are). `full` when the disk has no room for `bytes`;
    // `unknown` when the file system cannot allocate ahead (room is then only checked, not held).
    Room hold(std::uint64_t bytes, std::uint64_t ahead);
    // Bytes allocated beyond the file's end.
    std::uint64_t heldAhead() const { return m_heldEnd > m_size ? m_heldEnd - m_size : 0; }

    // Makes the file an ordinary MP4: its index after the last fragment, then the header that hides
    // the fragments inside one media data box, each synced to the disk. Part of a fragment left by a
    // failed write is cut off first. When the index cannot be written, the file is left fragmented
    // at its last whole fragment. `firstDecodeTime` is the first frame's time on the track's clock
    // (the fragments count from zero). 0 or the errno; `indexed()` tells whether the index was written.
    int finish(std::uint64_t firstDecodeTime);
    bool indexed() const { return m_indexed; }
    // Gives back what is held beyond the end and closes the file; 0 or the errno.
    int close();

private:
    static int writePacket(void *opaque, std::uint8_t *data, int size);
    int take(const std::uint8_t *data, std::size_t size);
    void showWholeFragments();
    void runSyncer();
    void stopSyncer();
    int cutTo(std::uint64_t size);
    void releaseHold();

    std::unique_ptr<CameraRecordingFile> m_file;
    AVIOContext *m_io = nullptr;
    int m_error = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_heldEnd = 0;
    bool m_cannotHold = false;
    // The muxer's own file type box, until it is whole; then it is replaced.
    std::vector<std::uint8_t> m_muxerFileType;
    bool m_muxerFileTypeTaken = false;
    CameraMP4FragmentScanner m_fragments;
    // Type fields of fragment boxes written as `free`, until their fragment is whole.
    std::deque<std::uint64_t> m_hiddenTypes;
    std::uint64_t m_writebackEnd = 0;
    bool m_indexed = false;

    // The syncer: whole fragments' type fields wait in m_readyTypes until it has synced their data,
    // then it writes `moof` there and syncs again.
    std::thread m_syncer;
    std::mutex m_syncLock;
    std::condition_variable m_syncWake;
    std::condition_variable m_syncDone;
    std::deque<std::uint64_t> m_readyTypes;
    bool m_syncing = false;
    bool m_stopSyncing = false;
    std::atomic<int> m_syncError = 0;
};

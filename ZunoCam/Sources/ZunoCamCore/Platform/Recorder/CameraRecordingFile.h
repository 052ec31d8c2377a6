#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

// The file a recording is written to, as CameraMP4FileSink uses it: positioned writes, syncs and the
// room allocated beyond its end. The system's own file by default; a test gives one that keeps what
// each sync has made durable, to see every state a power cut can leave. Called from two threads, the
// sink's writer and its syncer (writes at different offsets, and syncs), as a file descriptor can be.
class CameraRecordingFile {
public:
    virtual ~CameraRecordingFile() = default;

    // Creates the file, which must not exist yet: a name that is taken (a file, a folder or a link of
    // that name) fails with EEXIST, and nothing of that name is opened, followed or cut. Locks the new
    // file for as long as it is open, so that a clean-up of earlier recordings leaves it alone (see
    // CameraRecordingSweep). Null with `*error` set when it cannot be created.
    static std::unique_ptr<CameraRecordingFile> create(const QByteArray &fileName, int *error);

    // Each returns 0 or the errno.
    // Writes all of `data` at `offset` (a short write is continued).
    virtual int write(const std::uint8_t *data, std::size_t size, std::uint64_t offset) = 0;
    // Returns once the data written so far, and the size, are on the disk (fdatasync).
    virtual int syncData() = 0;
    // Returns once the file's name is on the disk (its folder synced), so that a power cut cannot
    // lose the file with its synced data. A file system that cannot sync a folder counts as done.
    virtual int syncName() { return 0; }
    // Starts putting that range on the disk without waiting; only a hint.
    virtual void startWriteback(std::uint64_t offset, std::uint64_t size) = 0;
    virtual int resize(std::uint64_t size) = 0;
    // Allocates [offset, offset + size) to the file without changing its size.
    virtual int allocate(std::uint64_t offset, std::uint64_t size) = 0;
    // Gives back what is allocated beyond `size`, the file's own size.
    virtual void releaseBeyond(std::uint64_t size) = 0;
    // Closes the file (a later call does nothing).
    virtual int close() = 0;
};

#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// How far a recording may still grow where it is written: the free space of the file system that holds
// it, and the largest file allowed there (the process's file-size limit and the file system's own
// maximum, 4 GiB - 1 on FAT), and the room a file holds beyond its end. All read the system each
// time; callable from any thread.
namespace CameraStorageRoom {

// Bytes an ordinary user may still write on the file system holding `path` (blocks kept for root are
// not counted); none when the system cannot tell.
std::optional<std::uint64_t> freeBytes(const QString &path);

// The largest size a file at `path` may reach; none when nothing limits it.
std::optional<std::uint64_t> largestFileSize(const QString &path);

// Bytes the file system keeps allocated to the open file `fd` beyond its end; 0 when none or unknown.
std::uint64_t heldBeyondEnd(int fd);
// Gives back what the open file `fd` holds beyond `size`, its own size: its size, content and times
// stay as they were. Errors change nothing: the blocks are then kept until the file is cut or removed.
void releaseBeyondEnd(int fd, std::uint64_t size);

} // namespace CameraStorageRoom

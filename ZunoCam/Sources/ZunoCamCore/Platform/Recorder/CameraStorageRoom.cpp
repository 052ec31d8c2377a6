#include "CameraStorageRoom.h"

#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <limits>

#include <unistd.h>

namespace {

// FAT keeps a file's size in 32 bits. (pathconf's FILESIZEBITS is no help: glibc answers 32 for every
// file system it does not know, tmpfs and overlayfs among them.)
constexpr long kFatMagic = 0x4d44;
constexpr std::uint64_t kFatLargestFile = 0xFFFFFFFFull;

} // namespace

namespace CameraStorageRoom {

std::optional<std::uint64_t> freeBytes(const QString &path)
{
    struct statvfs info { };
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    const std::uint64_t blockSize = info.f_frsize ? info.f_frsize : info.f_bsize;
    if (blockSize != 0 && info.f_bavail > std::numeric_limits<std::uint64_t>::max() / blockSize)
        return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(info.f_bavail) * blockSize;
}

std::optional<std::uint64_t> largestFileSize(const QString &path)
{
    std::optional<std::uint64_t> largest;
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        largest = std::uint64_t(limit.rlim_cur);
    struct statfs info { };
    if (::statfs(QFile::encodeName(path).constData(), &info) == 0 && long(info.f_type) == kFatMagic)
        largest = std::min(largest.value_or(kFatLargestFile), kFatLargestFile);
    return largest;
}

std::uint64_t heldBeyondEnd(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0 || info.st_size < 0)
        return 0;
    const std::uint64_t block = info.st_blksize > 0 ? std::uint64_t(info.st_blksize) : 4096;
    const std::uint64_t used = (std::uint64_t(info.st_size) + block - 1) / block * block;
    const std::uint64_t allocated = std::uint64_t(info.st_blocks) * 512;
    return allocated > used ? allocated - used : 0;
}

void releaseBeyondEnd(int fd, std::uint64_t size)
{
    struct stat before { };
    if (::fstat(fd, &before) != 0)
        return;
    // Cutting the file at its own size gives back what lies beyond on ext4 and tmpfs; other file
    // systems take a hole punched there (no allocated block can lie further out than the file's
    // allocated bytes past its end).
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(size),
        off_t(std::uint64_t(before.st_blocks) * 512 + std::uint64_t(before.st_blksize)));
    ::ftruncate(fd, off_t(size));
    // Both count as a change of the file; its modification time still says when it was recorded.
    const timespec times[2] = { before.st_atim, before.st_mtim };
    ::futimens(fd, times);
}

} // namespace CameraStorageRoom

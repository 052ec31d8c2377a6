#include "CameraRecordingFile.h"

#include "CameraStorageRoom.h"
#include "ZunoAtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

class SystemFile final : public CameraRecordingFile {
public:
    SystemFile(int fd, QByteArray folder)
        : m_fd(fd)
        , m_folder(std::move(folder))
    {
    }
    ~SystemFile() override { close(); }

    int write(const std::uint8_t *data, std::size_t size, std::uint64_t offset) override
    {
        while (size > 0) {
            const ssize_t n = ::pwrite(m_fd, data, size, off_t(offset));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            data += n;
            size -= std::size_t(n);
            offset += std::uint64_t(n);
        }
        return 0;
    }
    int syncData() override { return ::fdatasync(m_fd) == 0 ? 0 : errno; }
    int syncName() override { return ZunoAtomicFile::syncFolder(m_folder); }
    void startWriteback(std::uint64_t offset, std::uint64_t size) override
    {
        ::sync_file_range(m_fd, off_t(offset), off_t(size), SYNC_FILE_RANGE_WRITE);
    }
    int resize(std::uint64_t size) override { return ::ftruncate(m_fd, off_t(size)) == 0 ? 0 : errno; }
    int allocate(std::uint64_t offset, std::uint64_t size) override
    {
        int result;
        do
            result = ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(size));
        while (result != 0 && errno == EINTR);
        return result == 0 ? 0 : errno;
    }
    void releaseBeyond(std::uint64_t size) override { CameraStorageRoom::releaseBeyondEnd(m_fd, size); }
    int close() override
    {
        if (m_fd < 0)
            return 0;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
    QByteArray m_folder;
};

} // namespace

std::unique_ptr<CameraRecordingFile> CameraRecordingFile::create(const QByteArray &fileName, int *error)
{
    const int fd = ::open(fileName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    // Exclusive: two recordings given the same name (two studios sharing a folder) never share a file.
    // The lock is advisory, between a recording and the clean-up of earlier ones; taken before anything
    // is written, so a clean-up that opened the new file first sees it empty, and is waited for (it
    // holds the lock for a moment). A file system without locks changes nothing else.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
    const int slash = fileName.lastIndexOf('/');
    QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : fileName.left(slash);
    return std::make_unique<SystemFile>(fd, std::move(folder));
}

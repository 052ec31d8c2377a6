/*
 * Makes a folder refuse new entries for an object's lifetime and undoes it afterwards. The
 * constructor saves the mode and tries the immutable flag through ioctl, falling back to chmod
 * 0500. It then tests the result by trying to create a probe file. The destructor reverses
 * whichever of the two steps was taken.
 */
#include "ZunoReadOnlyFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets or clears the folder's immutable flag; 0, or the errno.
int setImmutable(const QByteArray &path, bool immutable)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int flags = 0;
    // The current flags are read first, so that the set call toggles only FS_IMMUTABLE_FL and
    // keeps any other flags the folder has.
    int error = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    if (error == 0) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        error = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
    }
    ::close(fd);
    return error;
}

} // namespace

ZunoReadOnlyFolder::ZunoReadOnlyFolder(const QString &path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (::stat(name.constData(), &info) != 0) {
        m_failure = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Only the permission bits, including setuid, setgid and sticky, are kept for the destructor
    // to restore.
    m_mode = info.st_mode & 07777;
    const int immutableError = setImmutable(name, true);
    m_immutable = immutableError == 0;
    if (!m_immutable)
        ::chmod(name.constData(), 0500);
    const QByteArray probe = QFile::encodeName(QDir(path).filePath(QStringLiteral(".read-only-probe")));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A successful create means new names still get in; the probe is removed again so the folder
    // is left as it was.
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        m_failure = QStringLiteral("%1 still takes new files: it could not be made immutable (%2), and mode "
                                   "0500 does not bind this user")
                        .arg(path, QString::fromLocal8Bit(std::strerror(immutableError)));
    }
}

ZunoReadOnlyFolder::~ZunoReadOnlyFolder()
{
    const QByteArray name = QFile::encodeName(m_path);
    if (m_immutable)
        setImmutable(name, false);
    else
        ::chmod(name.constData(), m_mode);
}

#include "ZunoAtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No write leaves its temporary file unchanged this long: one that old was left by a killed write.
constexpr std::chrono::seconds kAbandonedAfter { 600 };

// mkstemp's template: the six X become letters and digits.
constexpr char kTemporarySuffix[] = ".XXXXXX";
constexpr int kTemporaryRandomLength = 6;

bool isTemporaryName(const QString &name, const QString &target)
{
    if (name.size() != target.size() + 1 + kTemporaryRandomLength || !name.startsWith(target)
        || name.at(target.size()) != QLatin1Char('.'))
        return false;
    for (qsizetype index = target.size() + 1; index < name.size(); ++index) {
        const QChar c = name.at(index);
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

// 0 when every byte was written, else the error.
int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

// The steps a write can fail at, each said as a whole clause in both languages.
enum class Step { temporaryFile, permissions, writing, flushing, closing, replacing, flushingFolder };

ZunoWords systemError(Step step, int error)
{
    const auto said = [error](const char *en, const char *tr) {
        return ZunoWords(QString::fromUtf8(en), QString::fromUtf8(tr)).arg(ZunoWords::systemError(error));
    };
    switch (step) {
    case Step::temporaryFile:
        return said("creating a temporary file failed: %1", "geçici dosya oluşturulamadı: %1");
    case Step::permissions:
        return said("setting permissions failed: %1", "izinler ayarlanamadı: %1");
    case Step::writing:
        return said("writing failed: %1", "yazma başarısız oldu: %1");
    case Step::flushing:
        return said("flushing to disk failed: %1", "diske aktarma başarısız oldu: %1");
    case Step::closing:
        return said("closing failed: %1", "kapatma başarısız oldu: %1");
    case Step::replacing:
        return said("replacing the file failed: %1", "dosyanın yerine yazma başarısız oldu: %1");
    case Step::flushingFolder:
        return said("flushing the folder to disk failed: %1", "klasörü diske aktarma başarısız oldu: %1");
    }
    return {};
}

ZunoAtomicFile::SyncObserver &syncObserver()
{
    static ZunoAtomicFile::SyncObserver observer;
    return observer;
}

void observeSync(ZunoAtomicFile::SyncStep step, const QByteArray &path)
{
    if (const ZunoAtomicFile::SyncObserver &observer = syncObserver())
        observer(step, QFile::decodeName(path));
}

// 0 once the folder of `target` is on the disk, else the error.
int syncFolderOf(const QByteArray &target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int error = ZunoAtomicFile::syncFolder(folder);
    if (error == 0)
        observeSync(ZunoAtomicFile::SyncStep::folder, folder);
    return error;
}

} // namespace

namespace ZunoAtomicFile {

bool write(const QString &path, const QByteArray &bytes, ZunoWords *failure, const Options &options)
{
    removeStaleTemporaries(path, kAbandonedAfter);
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + kTemporarySuffix;
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        const int error = errno;
        if (failure)
            *failure = systemError(Step::temporaryFile, error);
        errno = error;
        return false;
    }
    const auto abandon = [&](Step step, int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        if (failure)
            *failure = systemError(step, error);
        errno = error;
        return false;
    };

    // Keep the permissions the user gave the file; a new one gets the usual rw-r--r--.
    struct stat existing { };
    mode_t mode = ::stat(target.constData(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (options.mode)
        mode = static_cast<mode_t>(*options.mode & 07777);
    if (::fchmod(fd, mode) != 0)
        return abandon(Step::permissions, errno);

    if (const int error = writeAll(fd, bytes.constData(), bytes.size()))
        return abandon(Step::writing, error);
    if (options.sync) {
        if (::fsync(fd) != 0)
            return abandon(Step::flushing, errno);
        observeSync(SyncStep::file, temporary);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        if (failure)
            *failure = systemError(Step::closing, error);
        errno = error;
        return false;
    }
    if (options.mayReplace && !options.mayReplace()) {
        ::unlink(temporary.constData());
        if (failure)
            *failure = systemError(Step::replacing, ECANCELED);
        errno = ECANCELED;
        return false;
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        if (failure)
            *failure = systemError(Step::replacing, error);
        errno = error;
        return false;
    }
    // The rename is only a change of the folder: until the folder is on the disk, a power cut may
    // bring back the old file, or none where there was none.
    if (options.sync) {
        if (const int error = syncFolderOf(target)) {
            if (failure)
                *failure = systemError(Step::flushingFolder, error);
            errno = error;
            return false;
        }
    }
    return true;
}

int syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder (they keep names their own way): nothing more to ask.
    if (error == EINVAL || error == ENOTSUP || error == ENOSYS)
        error = 0;
    return error;
}

void setSyncObserverForTesting(SyncObserver observer)
{
    syncObserver() = std::move(observer);
}

int removeStaleTemporaries(const QString &path, std::optional<std::chrono::seconds> olderThan)
{
    const time_t before = olderThan ? ::time(nullptr) - olderThan->count() : 0;
    const QFileInfo info(path);
    const QString target = info.fileName();
    const QDir folder = info.absoluteDir();
    int removed = 0;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Only the writer's own names: "<name>.corrupt-…" and the user's files stay.
        if (!isTemporaryName(name, target))
            continue;
        struct stat entry { };
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        if (::lstat(native.constData(), &entry) == 0 && S_ISREG(entry.st_mode)
            && (!olderThan || entry.st_mtime < before) && ::unlink(native.constData()) == 0)
            ++removed;
    }
    return removed;
}

QString rescuePath(const QString &directory, const QString &stem)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(directory);
    QString path = dir.filePath(QStringLiteral("%1.corrupt-%2.json").arg(stem, stamp));
    for (int suffix = 2; QFileInfo::exists(path); ++suffix)
        path = dir.filePath(QStringLiteral("%1.corrupt-%2-%3.json").arg(stem, stamp).arg(suffix));
    return path;
}

} // namespace ZunoAtomicFile

#include "CameraRecordingSweep.h"

#include "CameraRecordingLayout.h"
#include "CameraRecordingName.h"
#include "CameraRefusedFiles.h"
#include "CameraStorageRoom.h"
#include "ZunoAppLogger.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

const QString kCategory = QStringLiteral("recorder");
// Less than this beyond a file's end is the file system's own (extent blocks, rounding).
constexpr std::uint64_t kLeastHeldRoom = 64 * 1024;

// A regular file of this user's under no other name (a hard link elsewhere may be a copy the user
// keeps, and the sweep answers only for what is in its folder).
bool ownSingleFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

// The file is this user's alone, locked by nobody, and holds room beyond its end.
bool unlockedOwnWithRoomBeyondEnd(int fd, const struct stat &info)
{
    return ownSingleFile(info) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && CameraStorageRoom::heldBeyondEnd(fd) >= kLeastHeldRoom;
}

// The files the sweeps have told of leaving, in this process and at earlier starts: each is told of
// once in a state.
CameraRefusedFiles &refusedFiles()
{
    static CameraRefusedFiles files(CameraRefusedFiles::defaultStateFile());
    return files;
}

// CameraRecordingSweep::sweep, and the file as the proof saw it in `seen` (when it could be opened).
CameraRecordingSweep::Outcome sweepFile(
    const QByteArray &fileName, const std::function<void()> &beforeReopening, struct stat *seen)
{
    // Read first: not a link, not a device, and the access time left alone.
    const int reader
        = ::open(fileName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOATIME | O_CLOEXEC);
    if (reader < 0)
        return {};
    // A recording being written holds its lock (CameraRecordingFile); this one goes with the close.
    // An empty file is never a sink's (its start is written before any room is held).
    struct stat &info = *seen;
    const bool candidate = ::fstat(reader, &info) == 0 && unlockedOwnWithRoomBeyondEnd(reader, info);
    const bool own
        = candidate && CameraRecordingLayout::isSinksRecording(reader, std::uint64_t(info.st_size));
    CameraRecordingSweep::Outcome outcome;
    outcome.refused = candidate && !own;
    if (own) {
        if (beforeReopening)
            beforeReopening();
        // Proven a recording of this user's that nobody writes: only now opened for writing, and
        // only when the name still leads to the file read (another may have been renamed over it
        // meanwhile) and nothing has linked it elsewhere since.
        const int writer
            = ::open(fileName.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOATIME | O_CLOEXEC);
        struct stat opened { };
        if (writer >= 0 && ::fstat(writer, &opened) == 0 && opened.st_dev == info.st_dev
            && opened.st_ino == info.st_ino && ownSingleFile(opened)) {
            const std::uint64_t held = CameraStorageRoom::heldBeyondEnd(writer);
            CameraStorageRoom::releaseBeyondEnd(writer, std::uint64_t(opened.st_size));
            outcome.givenBack = held - std::min(held, CameraStorageRoom::heldBeyondEnd(writer));
        }
        if (writer >= 0)
            ::close(writer);
    }
    ::close(reader);
    return outcome;
}

} // namespace

void CameraRecordingSweep::giveBackRoomIn(const QString &folder, ZunoAppLogger &logger)
{
    CameraRefusedFiles &told = refusedFiles();
    const QDir dir(folder);
    for (const QString &name : dir.entryList({ QStringLiteral("ZunoCam-*.mp4") }, QDir::Files)) {
        if (!isRecordingName(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat seen { };
        const Outcome outcome = sweepFile(path, {}, &seen);
        if (outcome.givenBack) {
            logger.log(ZunoLogLevel::info, kCategory,
                QStringLiteral("Gave back %1 KB held beyond the end of an unfinished recording: %2")
                    .arg(outcome.givenBack / 1024)
                    .arg(name));
        } else if (outcome.refused) {
            QString failure;
            if (told.firstTelling(dir.filePath(name), seen, &failure)) {
                logger.log(ZunoLogLevel::warn, kCategory,
                    QStringLiteral(
                        "Left as it is a file that holds room but is not laid out as a recording: %1")
                        .arg(name));
            }
            if (!failure.isEmpty()) {
                logger.log(ZunoLogLevel::warn, kCategory,
                    QStringLiteral("The files left as they are may be told of again at the next start: ")
                        + failure);
            }
        }
    }
}

bool CameraRecordingSweep::isRecordingName(const QString &fileName)
{
    return CameraRecordingName::matches(fileName);
}

std::uint64_t CameraRecordingSweep::giveBackHeldRoom(
    const QByteArray &fileName, const std::function<void()> &beforeReopening)
{
    return sweep(fileName, beforeReopening).givenBack;
}

CameraRecordingSweep::Outcome CameraRecordingSweep::sweep(
    const QByteArray &fileName, const std::function<void()> &beforeReopening)
{
    struct stat seen { };
    return sweepFile(fileName, beforeReopening, &seen);
}

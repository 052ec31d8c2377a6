#include "CameraRecordingSweep.h"

#include "CameraMP4BoxReader.h"
#include "CameraMP4IndexBuilder.h"
#include "CameraStorageRoom.h"
#include "ZunoAppLogger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

const QString kCategory = QStringLiteral("recorder");
// Less than this beyond a file's end is the file system's own (extent blocks, rounding).
constexpr std::uint64_t kLeastHeldRoom = 64 * 1024;

// Whether the open file starts as a sink writes it: its file type box, while writing or finished.
bool startsAsRecording(int fd)
{
    const std::vector<std::uint8_t> writing = CameraMP4IndexBuilder::headerWhileWriting();
    const std::vector<std::uint8_t> finished = CameraMP4IndexBuilder::headerWhenFinished(0);
    const std::uint32_t writingType = CameraMP4BoxReader(writing).u32(0).value_or(0);
    const std::uint32_t finishedType = CameraMP4BoxReader(finished).u32(0).value_or(0);
    std::vector<std::uint8_t> start(std::max(writingType, finishedType));
    if (::pread(fd, start.data(), start.size(), 0) != ssize_t(start.size()))
        return false;
    return std::equal(writing.begin(), writing.begin() + writingType, start.begin())
        || std::equal(finished.begin(), finished.begin() + finishedType, start.begin());
}

// Whether the open file of `size` bytes is laid out as a sink leaves it, after its start: top-level
// boxes of the kinds it writes (the movie box, fragments, their media data, padding), each within
// the file but the last, which a killed process may have cut. Only the boxes' headers are read.
bool laidOutAsRecording(int fd, std::uint64_t size)
{
    std::uint64_t at = 0;
    for (bool first = true; at < size; first = false) {
        if (!first && size - at < 8)
            return true; // a box header cut where the process stopped
        std::uint8_t header[16] = {};
        const ssize_t got = ::pread(fd, header, sizeof header, off_t(at));
        if (got < 8)
            return false;
        const CameraMP4BoxReader box(header, std::size_t(got));
        std::uint64_t boxSize = box.u32(0).value_or(0);
        const std::uint32_t type = box.u32(4).value_or(0);
        if (boxSize == 1) {
            if (got < 16)
                return false;
            boxSize = box.u64(8).value_or(0);
        }
        const bool known = first
            ? type == CameraMP4BoxReader::code("ftyp")
            : type == CameraMP4BoxReader::code("free") || type == CameraMP4BoxReader::code("moov")
                || type == CameraMP4BoxReader::code("moof") || type == CameraMP4BoxReader::code("mdat");
        if (!known || boxSize < 8)
            return false;
        if (boxSize > size - at)
            return true; // the last box, cut where the process stopped
        at += boxSize;
    }
    return true;
}

// The file is owned by this user and locked by nobody, and holds room beyond its end.
bool unlockedOwnWithRoomBeyondEnd(int fd, const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && CameraStorageRoom::heldBeyondEnd(fd) >= kLeastHeldRoom;
}

// The names CameraVideoRecorder gives: "ZunoCam-<date>-<time>.mp4", then "-2" ... "-999", then six
// characters of a random UUID.
const QRegularExpression &recordingName()
{
    static const QRegularExpression name(
        QStringLiteral("^ZunoCam-\\d{8}-\\d{6}(?:-\\d{1,3}|-[0-9A-F]{6})?\\.mp4$"));
    return name;
}

} // namespace

void CameraRecordingSweep::giveBackRoomIn(const QString &folder, ZunoAppLogger &logger)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({ QStringLiteral("ZunoCam-*.mp4") }, QDir::Files)) {
        if (!isRecordingName(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        if (const std::uint64_t given = giveBackHeldRoom(path)) {
            logger.log(ZunoLogLevel::info, kCategory,
                QStringLiteral("Gave back %1 KB held beyond the end of an unfinished recording: %2")
                    .arg(given / 1024)
                    .arg(name));
        }
    }
}

bool CameraRecordingSweep::isRecordingName(const QString &fileName)
{
    return recordingName().match(fileName).hasMatch();
}

std::uint64_t CameraRecordingSweep::giveBackHeldRoom(const QByteArray &fileName)
{
    // Read first: not a link, not a device, and the access time left alone.
    const int reader
        = ::open(fileName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOATIME | O_CLOEXEC);
    if (reader < 0)
        return 0;
    // A recording being written holds its lock (CameraRecordingFile); this one goes with the close.
    // An empty file is never a sink's (its start is written before any room is held).
    struct stat info { };
    const bool own = ::fstat(reader, &info) == 0 && unlockedOwnWithRoomBeyondEnd(reader, info)
        && startsAsRecording(reader) && laidOutAsRecording(reader, std::uint64_t(info.st_size));
    std::uint64_t givenBack = 0;
    if (own) {
        // Proven a recording of this user's that nobody writes: only now opened for writing, and
        // only when the name still leads to the file read.
        const int writer
            = ::open(fileName.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOATIME | O_CLOEXEC);
        struct stat opened { };
        if (writer >= 0 && ::fstat(writer, &opened) == 0 && opened.st_dev == info.st_dev
            && opened.st_ino == info.st_ino) {
            const std::uint64_t held = CameraStorageRoom::heldBeyondEnd(writer);
            CameraStorageRoom::releaseBeyondEnd(writer, std::uint64_t(opened.st_size));
            givenBack = held - std::min(held, CameraStorageRoom::heldBeyondEnd(writer));
        }
        if (writer >= 0)
            ::close(writer);
    }
    ::close(reader);
    return givenBack;
}

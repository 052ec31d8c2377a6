/*
 * Remembers which refused files the sweep has told of, each keyed by its path, device, inode, size
 * and modification and change times, so that a file is told of once per state. firstTelling loads
 * the state file once under the file lock and merges it, then checks and appends the new entry,
 * and rewrites the whole list with an atomic rename. Before rewriting, it reads the file again if
 * another process has replaced it since this one last wrote it. readState takes a file whole or
 * not at all, and a failure is passed on only when its reason changes.
 */
#include "CameraRefusedFiles.h"

#include "ZunoAtomicFile.h"
#include "ZunoFileGate.h"
#include "ZunoPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// readState refuses any file that does not begin with this line.
const QByteArray kFirstLine = QByteArrayLiteral("ZunoCam refused recordings 1\n");
// A line names one file (its path percent-encoded); a longer one is remembered in the process only,
// which bounds the state file.
constexpr qsizetype kLongestLine = 4096;
// 64 bytes of slack for the first line plus kRemembered lines of at most kLongestLine each;
// readState gives this bound to the read.
constexpr qint64 kLargestState = 64 + qint64(CameraRefusedFiles::kRemembered) * kLongestLine;
// Device, inode, size, modification seconds and nanoseconds, change seconds and nanoseconds, then
// the name.
constexpr int kFields = 8;

// The state file as this process last wrote it; its change time is left out.
std::array<std::int64_t, 5> identity(const struct stat &info)
{
    return { std::int64_t(info.st_dev), std::int64_t(info.st_ino), std::int64_t(info.st_size),
        std::int64_t(info.st_mtim.tv_sec), std::int64_t(info.st_mtim.tv_nsec) };
}

} // namespace

CameraRefusedFiles::CameraRefusedFiles(QString stateFile)
    : m_stateFile(std::move(stateFile))
{
}

QString CameraRefusedFiles::defaultStateFile()
{
    return ZunoPaths::caches() + QStringLiteral("/ZunoCam/RefusedRecordings.txt");
}

bool CameraRefusedFiles::Told::operator==(const Told &other) const
{
    // All fields count, so one inode under two names makes two entries.
    return name == other.name && device == other.device && inode == other.inode && size == other.size
        && std::equal(modified, modified + 2, other.modified)
        && std::equal(changed, changed + 2, other.changed);
}

QByteArray CameraRefusedFiles::Told::line() const
{
    QByteArray out;
    for (const std::uint64_t value : { device, inode })
        out += QByteArray::number(qulonglong(value)) + ' ';
    for (const std::int64_t value : { size, modified[0], modified[1], changed[0], changed[1] })
        out += QByteArray::number(qlonglong(value)) + ' ';
    // Percent-encoding turns spaces and newlines in the name into %XX, so the name stays one field
    // of one line; for example "2049 12 4096 7 0 7 0 a%20b\n".
    return out + name.toUtf8().toPercentEncoding() + '\n';
}

std::optional<CameraRefusedFiles::Told> CameraRefusedFiles::Told::fromLine(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(' ');
    // A doubled or trailing space gives an extra or empty field, so such a line is refused.
    if (fields.size() != kFields || fields.back().isEmpty())
        return std::nullopt;
    bool ok = true;
    const auto whole = [&](int i) {
        bool read = false;
        const qlonglong value = fields[i].toLongLong(&read);
        ok = ok && read;
        return std::int64_t(value);
    };
    Told told;
    bool read = false;
    told.device = fields[0].toULongLong(&read);
    ok = read;
    told.inode = fields[1].toULongLong(&read);
    ok = ok && read;
    told.size = whole(2);
    told.modified[0] = whole(3), told.modified[1] = whole(4);
    told.changed[0] = whole(5), told.changed[1] = whole(6);
    told.name = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[7]));
    if (!ok || told.name.isEmpty())
        return std::nullopt;
    return told;
}

std::optional<std::deque<CameraRefusedFiles::Told>> CameraRefusedFiles::readState(QString *why) const
{
    const ZunoFileRead file = ZunoFileGate::read(m_stateFile, kLargestState);
    // A missing state file is an empty list, not a failure.
    if (file.outcome == ZunoFileRead::Outcome::missing)
        return std::deque<Told> {};
    if (!file) {
        *why = file.reason;
        return std::nullopt;
    }
    // All of it or nothing: a damaged file is written anew at the next telling.
    std::deque<Told> told;
    const auto damaged = [&] {
        *why = QStringLiteral("it is not a list of files told of");
        return std::nullopt;
    };
    // With a final newline, every indexOf below finds its end, so `end` is never -1.
    if (!file.bytes.startsWith(kFirstLine) || !file.bytes.endsWith('\n'))
        return damaged();
    qsizetype at = kFirstLine.size();
    while (at < file.bytes.size()) {
        const qsizetype end = file.bytes.indexOf('\n', at);
        const std::optional<Told> one = Told::fromLine(file.bytes.mid(at, end - at));
        // Holding more than kRemembered entries also counts as damage.
        if (!one || told.size() == kRemembered)
            return damaged();
        told.push_back(*one);
        at = end + 1;
    }
    return told;
}

void CameraRefusedFiles::mergeLocked(const std::deque<Told> &others)
{
    // The serialized line holds every field, so comparing lines matches operator==.
    QSet<QByteArray> known;
    for (const Told &told : m_told)
        known.insert(told.line());
    std::deque<Told> older;
    for (const Told &other : others) {
        if (!known.contains(other.line()))
            older.push_back(other);
    }
    // The other entries go in front as older, so trimming from the front drops them before this
    // process's own.
    m_told.insert(m_told.begin(), older.begin(), older.end());
    while (m_told.size() > kRemembered)
        m_told.pop_front();
}

void CameraRefusedFiles::report(const QString &why, QString *failure)
{
    // The same reason is told only once in a row; a success (empty reason) resets this, so a later
    // failure is told again.
    if (why == m_lastFailure)
        return;
    m_lastFailure = why;
    if (failure && !why.isEmpty())
        *failure = why;
}

bool CameraRefusedFiles::firstTelling(const QString &name, const struct stat &seen, QString *failure)
{
    const Told told { name, std::uint64_t(seen.st_dev), std::uint64_t(seen.st_ino),
        std::int64_t(seen.st_size), { seen.st_mtim.tv_sec, seen.st_mtim.tv_nsec },
        { seen.st_ctim.tv_sec, seen.st_ctim.tv_nsec } };
    // With no state file, entries are remembered in this process only and no file lock is taken.
    std::unique_lock file(m_fileLock, std::defer_lock);
    if (!m_stateFile.isEmpty()) {
        file.lock();
        // The load is tried once per object; when it fails, the reason is reported and the list in
        // memory is used.
        if (!m_loaded) {
            m_loaded = true;
            QString why;
            const std::optional<std::deque<Told>> earlier = readState(&why);
            if (earlier) {
                std::lock_guard lock(m_lock);
                mergeLocked(*earlier);
            } else {
                report(QStringLiteral("could not read %1: %2").arg(m_stateFile, why), failure);
            }
        }
    }
    {
        std::lock_guard lock(m_lock);
        // Told of already in this state: false, and nothing is written.
        if (std::find(m_told.begin(), m_told.end(), told) != m_told.end())
            return false;
        if (m_told.size() == kRemembered)
            m_told.pop_front();
        m_told.push_back(told);
    }
    // No state file: nothing more to write.
    if (!file.owns_lock())
        return true;

    // What other processes told of meanwhile is kept too (two studios on one home): the file is read
    // again when it is not the one this process wrote last.
    const QByteArray fileName = QFile::encodeName(m_stateFile);
    struct stat now { };
    QString unread;
    // When the file is gone or is the one this process wrote last, nothing is read again; a
    // failure to read it again is not reported.
    const bool replaced = ::stat(fileName.constData(), &now) == 0 && identity(now) != m_written;
    const std::optional<std::deque<Told>> others = replaced ? readState(&unread) : std::nullopt;
    QByteArray bytes = kFirstLine;
    {
        std::lock_guard lock(m_lock);
        if (others)
            mergeLocked(*others);
        for (const Told &one : m_told) {
            const QByteArray line = one.line();
            // Longer lines stay in memory only.
            if (line.size() <= kLongestLine)
                bytes += line;
        }
    }
    // A cache: a rename gives readers a whole file, and losing it only tells of files again.
    ZunoAtomicFile::Options options;
    options.sync = false;
    QString why;
    ZunoWords notWritten;
    const QString folder = QFileInfo(m_stateFile).absolutePath();
    if (!QDir().mkpath(folder))
        why = QStringLiteral("could not make the folder %1").arg(folder);
    else if (!ZunoAtomicFile::write(m_stateFile, bytes, &notWritten, options))
        why = QStringLiteral("could not write %1: %2").arg(m_stateFile, notWritten.english());
    struct stat written { };
    // A failed write or stat clears m_written, so the next telling reads the file again.
    m_written = why.isEmpty() && ::stat(fileName.constData(), &written) == 0 ? identity(written)
                                                                             : decltype(m_written) {};
    report(why, failure);
    // True even when the write failed: this process has still told of the file.
    return true;
}

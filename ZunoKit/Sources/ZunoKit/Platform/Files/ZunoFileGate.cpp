/*
 * Opens a file only after a stat shows a regular file within a size cap, then checks the open
 * descriptor again with fstat, so a file swapped in between is judged as it was actually opened.
 * `read` reads through that descriptor, and `lock` and `lockWhenFree` open a lock file the same
 * way before taking flock on it. Every read refusal goes through `refused`, which logs each pair
 * of path and reason once per process. The test seam `reached` runs between the first look and the
 * open and again after the checks; while no hook is set it costs one atomic load.
 */
#include "ZunoFileGate.h"

#include "ZunoSystemErrorWords.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcFiles, "zuno.files")

using Outcome = ZunoFileRead::Outcome;

// Logs only the first time a given path and reason come together. The set lives as long as the
// process and grows by one pair per distinct refusal, so a file refused on every read logs one
// line, while every caller still gets the outcome and the reason.
ZunoFileRead refused(const QString &path, Outcome outcome, const QString &reason)
{
    static std::mutex mutex;
    static std::set<std::pair<QString, QString>> told;
    bool first = false;
    {
        std::lock_guard lock(mutex);
        first = told.insert({ path, reason }).second;
    }
    if (first)
        qCWarning(lcFiles).noquote() << path << "not read:" << reason;
    return { outcome, {}, reason };
}

ZunoFileRead missing()
{
    return { Outcome::missing, {}, {} };
}

// ENOTDIR counts as missing too: a path whose parent is a plain file can name nothing, which is
// the same for a caller as no file.
bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

QString errnoText(int error)
{
    return ZunoSystemErrorWords::english(error);
}

QString tooLarge(qint64 cap)
{
    return QStringLiteral("larger than %1 bytes").arg(cap);
}

// Closes the descriptor it holds when it leaves scope, unless `release` handed it on; -1 means
// nothing is held.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// What a stat says of a file that is not a regular one, or nothing for a regular file.
ZunoWords kindWords(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISLNK(mode))
        return ZunoWords(QStringLiteral("a symbolic link"), QStringLiteral("bir sembolik bağlantı"));
    if (S_ISDIR(mode))
        return ZunoWords(QStringLiteral("a folder, not a regular file"),
            QStringLiteral("normal bir dosya değil, bir klasör"));
    if (S_ISFIFO(mode))
        return ZunoWords(
            QStringLiteral("a FIFO, not a regular file"), QStringLiteral("normal bir dosya değil, bir FIFO"));
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return ZunoWords(QStringLiteral("a device, not a regular file"),
            QStringLiteral("normal bir dosya değil, bir aygıt"));
    return ZunoWords(QStringLiteral("not a regular file"), QStringLiteral("normal bir dosya değil"));
}

QString kindRefusal(mode_t mode)
{
    return kindWords(mode).english();
}

// `set` mirrors whether `hook` is non-empty, so `reached` can skip the mutex with one acquire load
// when no hook was set.
struct Seam {
    std::atomic<bool> set { false };
    std::mutex mutex;
    ZunoFileGate::StepHook hook;
};

Seam &seam()
{
    static Seam instance;
    return instance;
}

void reached(const QString &path, ZunoFileGate::Step step, int fd)
{
    Seam &s = seam();
    if (!s.set.load(std::memory_order_acquire))
        return;
    // The hook is copied under the mutex and called outside it, so a hook may itself call
    // setStepHookForTesting without blocking on the same mutex.
    ZunoFileGate::StepHook hook;
    {
        std::lock_guard lock(s.mutex);
        hook = s.hook;
    }
    if (hook)
        hook(path, step, fd);
}

// Opens `path` for reading once it is known to be a regular file within `cap`; on a refusal the
// descriptor is -1 and `result` says why. The stat comes first so a device is never opened at all
// (opening some has effects); the open does not block in case a FIFO took the file's place since, and
// the descriptor's own stat settles it.
int openRegular(const QString &path, qint64 cap, ZunoFileGate::Links links, ZunoFileRead &result)
{
    const QByteArray name = QFile::encodeName(path);
    const bool follow = links == ZunoFileGate::Links::follow;
    struct stat info { };
    // With `refuse`, lstat looks at a link itself, which kindRefusal then names as a symbolic
    // link; with `follow`, stat looks at the link's target.
    if ((follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0) {
        const int error = errno;
        result = isMissing(error) ? missing() : refused(path, Outcome::unreadable, errnoText(error));
        return -1;
    }
    if (const QString kind = kindRefusal(info.st_mode); !kind.isEmpty()) {
        result = refused(path, Outcome::notRegular, kind);
        return -1;
    }
    // A first refusal by size before any open; the descriptor's own size is checked again below,
    // because the file may be replaced or may grow in the meantime.
    if (info.st_size > cap) {
        result = refused(path, Outcome::tooLarge, tooLarge(cap));
        return -1;
    }
    reached(path, ZunoFileGate::Step::looked, -1);
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO put here since the stat,
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_NOFOLLOW makes a link put
    // here since the lstat fail with ELOOP.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW);
    const int fd = ::open(name.constData(), flags);
    if (fd < 0) {
        const int error = errno;
        // Under O_NOFOLLOW, ELOOP means the last part of the path became a link, so it is refused
        // as a symbolic link, as the lstat would have refused it.
        if (isMissing(error))
            result = missing();
        else if (error == ELOOP && !follow)
            result = refused(path, Outcome::notRegular, kindRefusal(S_IFLNK));
        else
            result = refused(path, Outcome::unreadable, errnoText(error));
        return -1;
    }
    // Whatever took the path's place after the first look is judged here by a stat of the
    // descriptor actually opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result = refused(path, Outcome::notRegular, kindRefusal(info.st_mode));
        return -1;
    }
    if (info.st_size > cap) {
        ::close(fd);
        result = refused(path, Outcome::tooLarge, tooLarge(cap));
        return -1;
    }
    reached(path, ZunoFileGate::Step::opened, fd);
    result = { Outcome::read, {}, {} };
    return fd;
}

} // namespace

namespace ZunoFileGate {

// Reads through the checked descriptor until end of file, never taking more than cap + 1 bytes;
// reaching that extra byte means the file grew past the cap while being read. Example: a 100-byte
// file starts with a 101-byte buffer, and if all 101 fill, the buffer doubles to 202, limited to
// cap + 1.
ZunoFileRead read(const QString &path, qint64 cap, Links links)
{
    ZunoFileRead result;
    Descriptor fd(openRegular(path, cap, links, result));
    if (fd.get() < 0)
        return result;
    struct stat info { };
    ::fstat(fd.get(), &info);
    // The file may grow while it is read: one byte past the cap tells.
    QByteArray bytes(qsizetype(std::clamp<qint64>(info.st_size, 0, cap) + 1), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // A full buffer already of cap + 1 bytes means more than cap were read; otherwise the
        // buffer grows.
        if (filled == bytes.size()) {
            if (bytes.size() > cap)
                return refused(path, Outcome::tooLarge, tooLarge(cap));
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(cap) + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        // A read interrupted by a signal is tried again at the same offset.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refused(path, Outcome::unreadable, errnoText(errno));
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > cap)
        return refused(path, Outcome::tooLarge, tooLarge(cap));
    // The buffer was sized from the size seen at the open; a file that shrank since leaves unused
    // bytes, which are cut off here.
    bytes.truncate(filled);
    result.bytes = std::move(bytes);
    return result;
}

Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

// The moved-from lock is left with -1, so exactly one object closes the descriptor and with it
// releases the flock.
Lock::Lock(Lock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_busy(other.m_busy)
    , m_error(other.m_error)
    , m_reason(std::move(other.m_reason))
{
}

// The lock this object held is released before it takes over the other's descriptor; assigning a
// lock to itself changes nothing.
Lock &Lock::operator=(Lock &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_busy = other.m_busy;
        m_error = other.m_error;
        m_reason = std::move(other.m_reason);
    }
    return *this;
}

namespace {

// The lock file opened the gate's way, or -1 with `error` and `reason` saying why.
int openLockFile(const QString &path, int &error, ZunoWords &reason)
{
    // Created with mode 0600 when missing; O_NONBLOCK keeps the open from waiting on a FIFO, and
    // O_RDWR makes a folder fail with EISDIR.
    const QByteArray name = QFile::encodeName(path);
    const int fd
        = ::open(name.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int failure = errno;
        // A link, refused by O_NOFOLLOW, and a folder are files of the wrong kind rather than
        // system failures, so the error stays 0 for them, as Lock::error promises.
        error = failure == ELOOP || failure == EISDIR ? 0 : failure;
        reason = failure == ELOOP ? kindWords(S_IFLNK)
            : failure == EISDIR   ? kindWords(S_IFDIR)
                                  : ZunoWords::systemError(failure);
        return -1;
    }
    // From here on the descriptor is closed on every early return; only `release` at the end hands
    // it on.
    Descriptor descriptor(fd);
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        error = errno;
        reason = ZunoWords::systemError(error);
        return -1;
    }
    // Other kinds already at the path, such as a FIFO or a device, are refused in words with the
    // error left 0.
    if (const ZunoWords kind = kindWords(info.st_mode); !kind.isEmpty()) {
        reason = kind;
        return -1;
    }
    return descriptor.release();
}

} // namespace

// Polls with LOCK_NB every 2 ms until the deadline; a zero wait puts the deadline at now, so a
// busy lock is tried once. A 15 s wait polls about 7500 times. EINTR retries at once, any error
// but EWOULDBLOCK is reported as a system error, and only the deadline sets busy.
Lock lock(const QString &path, std::chrono::milliseconds wait)
{
    Lock held;
    Descriptor descriptor(openLockFile(path, held.m_error, held.m_reason));
    if (descriptor.get() < 0)
        return held;
    // flock has no timed wait: another holder is looked at again every few milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            held.m_error = error;
            held.m_reason = ZunoWords::systemError(error);
            return held;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            held.m_busy = true;
            held.m_reason = ZunoWords(QStringLiteral("held by another writer for more than %1 ms"),
                QStringLiteral("%1 ms'den uzun süre başka bir yazıcının elinde kaldı"))
                                .arg(static_cast<long long>(wait.count()));
            return held;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Only on success does the Lock take the descriptor; on each failure the Descriptor closes the
    // file and m_fd stays -1, so the Lock tests false.
    held.m_fd = descriptor.release();
    return held;
}

// Blocks inside flock without LOCK_NB, so it returns only once the lock is granted or flock fails;
// a signal starts the wait again.
Lock lockWhenFree(const QString &path)
{
    Lock held;
    Descriptor descriptor(openLockFile(path, held.m_error, held.m_reason));
    if (descriptor.get() < 0)
        return held;
    while (::flock(descriptor.get(), LOCK_EX) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        held.m_error = error;
        held.m_reason = ZunoWords::systemError(error);
        return held;
    }
    held.m_fd = descriptor.release();
    return held;
}

// The flag and the hook change under the same mutex that `reached` takes to copy the hook, so a
// call that saw the flag set finds either this hook or an empty one, and an empty one is not
// called.
void setStepHookForTesting(StepHook hook)
{
    Seam &s = seam();
    std::lock_guard lock(s.mutex);
    s.set.store(bool(hook), std::memory_order_release);
    s.hook = std::move(hook);
}

} // namespace ZunoFileGate

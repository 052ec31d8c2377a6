/*
 * Replaces fsync and rename for the whole test program so that a probe can record them. Each
 * replacement finds the C library's function with dlsym(RTLD_NEXT) and calls it. While the atomic
 * flag is set, it also appends an event to a mutex-guarded static list, which mark() and events()
 * share. errno is saved and restored around the noting.
 */
#include "ZunoSyncProbe.h"

#include <QFile>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

std::atomic<bool> g_probing = false;

// These are function-local statics, so the lock and the list exist on first use, even when fsync
// is called during another unit's static initialisation.
std::mutex &eventsLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ZunoSyncProbe::Event> &noted()
{
    static std::vector<ZunoSyncProbe::Event> events;
    return events;
}

void note(ZunoSyncProbe::Event event)
{
    std::lock_guard lock(eventsLock());
    noted().push_back(std::move(event));
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// The process's fsync and rename: the C library's, noted while a probe lives.
extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    const int result = real(fd);
    // errno is read at once, because fstat, allocation and locking below may overwrite it before
    // the caller sees it.
    const int error = errno;
    if (g_probing.load()) {
        ZunoSyncProbe::Event event;
        event.kind = ZunoSyncProbe::Event::Kind::fsync;
        struct stat info { };
        // If fstat fails, device and inode stay 0 and the event still records the call's result.
        if (::fstat(fd, &info) == 0) {
            event.device = info.st_dev;
            event.inode = info.st_ino;
            event.folder = S_ISDIR(info.st_mode);
        }
        event.result = result == 0 ? 0 : error;
        note(std::move(event));
    }
    errno = error;
    return result;
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    const int result = real(from, to);
    const int error = errno;
    if (g_probing.load()) {
        ZunoSyncProbe::Event event;
        event.kind = ZunoSyncProbe::Event::Kind::rename;
        // Only the new name is kept; the old one is not recorded.
        event.text = QFile::decodeName(to);
        event.result = result == 0 ? 0 : error;
        note(std::move(event));
    }
    errno = error;
    return result;
}

ZunoSyncProbe::ZunoSyncProbe()
{
    {
        std::lock_guard lock(eventsLock());
        noted().clear();
    }
    // The flag is set only after the clear, so events from an earlier probe never appear in this
    // one's list.
    g_probing = true;
}

ZunoSyncProbe::~ZunoSyncProbe()
{
    g_probing = false;
    std::lock_guard lock(eventsLock());
    noted().clear();
}

void ZunoSyncProbe::mark(const QString &text)
{
    Event event;
    event.text = text;
    note(std::move(event));
}

std::vector<ZunoSyncProbe::Event> ZunoSyncProbe::events() const
{
    std::lock_guard lock(eventsLock());
    return noted();
}

bool ZunoSyncProbe::synced(const QString &path, std::size_t from) const
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // The scan works on a copy, so it does not hold the lock. The match is by the inode now at
    // `path`: a file fsynced under a temporary name and then renamed onto `path` keeps its inode,
    // so its fsync counts.
    const std::vector<Event> all = events();
    for (std::size_t i = from; i < all.size(); ++i) {
        const Event &event = all[i];
        if (event.kind == Event::Kind::fsync && event.result == 0 && event.device == info.st_dev
            && event.inode == info.st_ino)
            return true;
    }
    return false;
}

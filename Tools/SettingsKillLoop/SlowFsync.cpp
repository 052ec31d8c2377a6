// Preloaded by ZunoSettingsKillLoop --language-change: holds every fsync and fdatasync of a file or
// folder under ZUNO_SLOW_FSYNC_FOLDER for ZUNO_SLOW_FSYNC_MS, as a slow network home would, and counts
// them and the renames under that folder by the thread that made them (the main thread or another).
// zunoSlowFsyncCounts() gives the counts to the program it is preloaded into.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::atomic<unsigned> gCounts[4]; // fsync on the main thread, elsewhere; rename on the main thread, elsewhere

bool onMainThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}

bool inFolder(const char *path)
{
    const char *folder = std::getenv("ZUNO_SLOW_FSYNC_FOLDER");
    if (!path || !folder || !*folder)
        return false;
    const std::size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

bool descriptorInFolder(int fd)
{
    char link[64];
    char target[PATH_MAX + 1];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, PATH_MAX);
    if (length <= 0)
        return false;
    target[length] = '\0';
    return inFolder(target);
}

void hold()
{
    const char *held = std::getenv("ZUNO_SLOW_FSYNC_MS");
    const long ms = held ? std::strtol(held, nullptr, 10) : 0;
    if (ms <= 0 || ms > 60000)
        return;
    struct timespec rest = { ms / 1000, (ms % 1000) * 1000000L };
    while (nanosleep(&rest, &rest) != 0) { }
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int heldSync(const char *name, int fd)
{
    if (descriptorInFolder(fd)) {
        gCounts[onMainThread() ? 0 : 1].fetch_add(1);
        hold();
    }
    return next<int (*)(int)>(name)(fd);
}

void countRename(const char *path)
{
    if (inFolder(path))
        gCounts[onMainThread() ? 2 : 3].fetch_add(1);
}

} // namespace

extern "C" {

void zunoSlowFsyncCounts(unsigned counts[4])
{
    for (int i = 0; i < 4; ++i)
        counts[i] = gCounts[i].load();
}

int fsync(int fd)
{
    return heldSync("fsync", fd);
}

int fdatasync(int fd)
{
    return heldSync("fdatasync", fd);
}

int rename(const char *from, const char *to)
{
    countRename(to);
    return next<int (*)(const char *, const char *)>("rename")(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    countRename(to);
    return next<int (*)(int, const char *, int, const char *)>("renameat")(fromFolder, from, toFolder, to);
}
}

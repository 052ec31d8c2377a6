// Preloaded by ZunoRecorderBenchmark --record-start: holds the creation of a recording's file
// (an exclusive create of a name ending in ".mp4") for ZUNO_HOLD_RECORDING_CREATE_MS, as a slow or
// network disk would, then creates it as asked. With ZUNO_HOLD_FOLDER (a path) and
// ZUNO_HOLD_FOLDER_MS, it also holds each mkdir, access and stat of that path or a path inside it,
// as a stalled network folder would.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void hold(long ms)
{
    if (ms <= 0 || ms > 60000)
        return;
    struct timespec rest = { ms / 1000, (ms % 1000) * 1000000L };
    while (nanosleep(&rest, &rest) != 0) { }
}

void holdIfRecording(const char *path, int flags)
{
    const std::size_t length = path ? std::strlen(path) : 0;
    if ((flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL) || length < 4
        || std::strcmp(path + length - 4, ".mp4") != 0)
        return;
    const char *held = std::getenv("ZUNO_HOLD_RECORDING_CREATE_MS");
    hold(held ? std::strtol(held, nullptr, 10) : 0);
}

void holdIfInFolder(const char *path)
{
    const char *folder = std::getenv("ZUNO_HOLD_FOLDER");
    const char *held = std::getenv("ZUNO_HOLD_FOLDER_MS");
    if (!path || !folder || !held || !*folder)
        return;
    const std::size_t length = std::strlen(folder);
    if (std::strncmp(path, folder, length) != 0 || (path[length] != '\0' && path[length] != '/'))
        return;
    hold(std::strtol(held, nullptr, 10));
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int openAs(const char *name, const char *path, int flags, mode_t mode)
{
    const auto nextOpen = next<int (*)(const char *, int, ...)>(name);
    holdIfRecording(path, flags);
    return nextOpen(path, flags, mode);
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAs("open", path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAs("open64", path, flags, mode);
}

int mkdir(const char *path, mode_t mode)
{
    holdIfInFolder(path);
    return next<int (*)(const char *, mode_t)>("mkdir")(path, mode);
}

int access(const char *path, int mode)
{
    holdIfInFolder(path);
    return next<int (*)(const char *, int)>("access")(path, mode);
}

int stat(const char *path, struct stat *info)
{
    holdIfInFolder(path);
    return next<int (*)(const char *, struct stat *)>("stat")(path, info);
}

int stat64(const char *path, struct stat64 *info)
{
    holdIfInFolder(path);
    return next<int (*)(const char *, struct stat64 *)>("stat64")(path, info);
}
}

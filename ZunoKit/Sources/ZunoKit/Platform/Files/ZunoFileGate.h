#pragma once

#include "ZunoFileRead.h"
#include "ZunoWords.h"

#include <QString>

#include <chrono>
#include <functional>

// The one way to open a file that the user, or anyone with the user's rights, may have put in place:
// never waits on a FIFO or a device (non-blocking open), reads regular files only and at most `cap`
// bytes. A refusal is logged once per path and reason, naming the file, so a planted FIFO can neither
// hang a thread nor flood the log. Thread-safe.
namespace ZunoFileGate {

enum class Links {
    follow, // the user's own files: a link to a regular file is fine
    refuse, // folders that other programs write to: a link is refused
};

// The file's bytes, or why not.
ZunoFileRead read(const QString &path, qint64 cap, Links links = Links::follow);

// There is no "check, then let a library open it": a file can be swapped between the two. A library
// that reads a file of the user's is handed the bytes `read` gave (see ZunoIniBytes).

// An advisory lock (flock) on a lock file, held while the object lives. The file is opened the gate's
// way (created 0600 when missing, never through a link, never waiting on a FIFO or a device, regular
// files only) and never removed, so a planted file fails the lock in words instead of hanging it.
class Lock {
public:
    Lock() = default;
    ~Lock();
    Lock(Lock &&other) noexcept;
    Lock &operator=(Lock &&other) noexcept;

    explicit operator bool() const { return m_fd >= 0; }
    // Why the lock was not taken, in words for a line that names the file; empty when held.
    QString reason() const { return m_reason.english(); }
    ZunoWords words() const { return m_reason; }
    // Not taken only because another holder kept it for the whole wait.
    bool busy() const { return m_busy; }
    // The system's error when one refused it (0 for a file of the wrong kind).
    int error() const { return m_error; }

private:
    friend Lock lock(const QString &path, std::chrono::milliseconds wait);
    friend Lock lockWhenFree(const QString &path);
    int m_fd = -1;
    bool m_busy = false;
    int m_error = 0;
    ZunoWords m_reason;
};

// Takes the lock on `path`, waiting at most `wait` for another holder (another process or thread); a
// zero wait tries once.
Lock lock(const QString &path, std::chrono::milliseconds wait);
// Takes the lock on `path`, blocked until every holder let go: the kernel queues the waiters, so a
// holder that takes it again at once does not starve this one, as looking again now and then would.
// Only on a thread of its own whose owner can let it wait: it returns only once the lock is taken, or
// refused as `lock` refuses it.
Lock lockWhenFree(const QString &path);

// A seam for tests: called between the gate's first look at a file and its open (`looked`, `fd` -1),
// and once the open file passed every check, before a byte is read (`opened`, with its descriptor), so
// a test can put another file in its place, or grow it and see how far the gate reads. Unset (and never
// called) in the product.
enum class Step { looked, opened };
using StepHook = std::function<void(const QString &path, Step step, int fd)>;
void setStepHookForTesting(StepHook hook);

} // namespace ZunoFileGate

#pragma once

#include <QString>

#include <memory>

class ZunoDetachedProcess;

// The watch over a start that was made: whether the application came up, failed, or is still on its
// way. A program run here is watched for its end; a D-Bus activation for its answer. Any one thread
// at a time.
class ZunoDesktopEntryWatch {
public:
    enum class State {
        // Still on its way: the program runs, or the activation has not been answered.
        starting,
        // Up as far as can be seen: the activation was answered, or the program ran and its watch was
        // lost (it runs on unwatched).
        up,
        // What was started exited with status 0 without the application being seen: a launcher that
        // started the real program and left, which may still come up.
        handedOn,
        // It failed to start or ended badly: `seen()` says how.
        failed,
    };

    virtual ~ZunoDesktopEntryWatch() = default;

    // Waits up to `timeoutMs` while starting (0: only looks); any other state is final and answered
    // at once.
    virtual State wait(int timeoutMs) = 0;
    // failed: how, in words ("/bin/false exited with status 1"); handedOn: what left
    // ("/opt/zunomail/launch").
    virtual QString seen() const = 0;

    // Watches a program run here; releasing the watch releases the program.
    static std::unique_ptr<ZunoDesktopEntryWatch> program(std::unique_ptr<ZunoDetachedProcess> process);
};

/*
 * Polls waitpid without blocking every 5 ms until the child ends or the stretched deadline passes,
 * then kills it with SIGKILL and reaps it with a blocking wait.
 */
#include "ZunoWaitForChild.h"

#include "ZunoTestTime.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <sys/wait.h>

std::optional<int> zunoWaitForChild(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + zunoTestTime(limit);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return status;
        if (ended < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    // Retried on EINTR so the killed child is reaped rather than left a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return std::nullopt;
}

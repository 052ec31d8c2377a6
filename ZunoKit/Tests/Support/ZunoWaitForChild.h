#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

// Waits for the forked child `pid` to end within `limit` (stretched by ZUNO_TEST_TIME_SCALE), so that a
// child that hangs fails the test instead of holding it: its waitpid() status, or nothing when it did
// not end in time (it is then killed and reaped).
std::optional<int> zunoWaitForChild(pid_t pid, std::chrono::milliseconds limit);

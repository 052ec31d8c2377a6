#pragma once

#include "ZunoWaitUntil.h"

#include <QFuture>

#include <stdexcept>
#include <string>
#include <type_traits>

// Waits for a future as waitUntil waits for a condition: Qt's events run meanwhile, the bound is
// stretched by ZUNO_TEST_TIME_SCALE, and a future that never finishes fails the test naming `what`
// instead of hanging it. Once it holds, result() and waitForFinished() return at once:
//   ASSERT_TRUE(zunoAwait(stopping, 30'000, "the recording to stop"));
//   const CameraRecordingResult result = stopping.result();
template <typename T>
::testing::AssertionResult zunoAwait(const QFuture<T> &future, int limitMs, std::string_view what)
{
    return waitUntil([&future] { return future.isFinished(); }, limitMs, what);
}

// What zunoAwaitResult throws when the future never finishes.
struct ZunoAwaitRunOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// For a helper that hands the result back: a future that never finishes fails the test and throws,
// which ends the test (GoogleTest reports the exception) rather than blocking in result().
template <typename T> T zunoAwaitResult(const QFuture<T> &future, int limitMs, std::string_view what)
{
    if (const ::testing::AssertionResult finished = zunoAwait(future, limitMs, what); !finished) {
        ADD_FAILURE() << finished.message();
        throw ZunoAwaitRunOut(finished.message());
    }
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

#pragma once

#include "ZunoWaitUntil.h"

#include <QFuture>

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

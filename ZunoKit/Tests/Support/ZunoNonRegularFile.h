#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>

// The kinds of file a reader of the user's folders must refuse rather than read or wait on.
enum class ZunoNonRegularFile { fifo, folder, linkToFifo, device, overCap };

const char *zunoNonRegularFileName(ZunoNonRegularFile kind);
// So a test's parameter prints by name.
void PrintTo(ZunoNonRegularFile kind, std::ostream *out);

// Puts a file of `kind` at `path`, making its folder: a FIFO, a folder, a link to a FIFO beside it, a
// link to /dev/null, or a sparse regular file of `cap` + 1 bytes.
void zunoPlaceNonRegularFile(ZunoNonRegularFile kind, const QString &path, qint64 cap);

// Runs `read` on a worker and says whether it ended within `limit` (stretched by the time scale). A
// read stuck opening a FIFO at `path` is then freed (a writer opens and closes it, again and again) so
// that the test fails instead of hanging; a worker that still does not end is left behind.
::testing::AssertionResult zunoEndsWithin(
    const std::function<void()> &read, const QString &path, std::chrono::milliseconds limit);

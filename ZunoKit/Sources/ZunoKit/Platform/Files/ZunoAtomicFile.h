#pragma once

#include "ZunoWords.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace ZunoAtomicFile {

struct Options {
    // Flush to disk before the rename. Files rewritten every second that need not outlive a crash skip
    // it: the rename alone gives readers whole files, and an fsync on a busy disk can take tens of
    // milliseconds.
    bool sync = true;
    // Permission bits the new file gets whatever the old file's mode or the umask (0600 for secrets);
    // the temporary file has them from before its first byte.
    std::optional<unsigned> mode;
    // Asked last, just before the new file takes the name: false leaves the old file in place and fails
    // the write with ECANCELED. For a writer whose caller may have said "not saved" meanwhile.
    std::function<bool()> mayReplace;
};

// Writes `bytes` to a temporary file beside `path`, flushes it to disk, renames it over `path` and
// flushes the folder, so a reader sees either the old file or the new one and a power cut after the
// return loses neither the content nor the name. Every short write counts as a failure: a
// truncated file must never replace a good one (Qt 6.4's QSaveFile renames one over it when the disk
// or a file-size limit stops the write partway). Keeps an existing file's permissions. On failure
// the old file is untouched, no temporary file is left, `failure` says which step failed and why, in
// words any view renders in its language, and errno holds that step's error.
bool write(
    const QString &path, const QByteArray &bytes, ZunoWords *failure = nullptr, const Options &options = {});

// Removes the temporary files that writes of `path` left behind when the process was killed
// mid-save ("<name>.XXXXXX" beside it, regular files only). Call it where `path` has one writer, before
// that writer starts (a store opening), or with `olderThan`, which only removes those unchanged for
// that long (no write takes it), anywhere. Returns how many were removed. Every `write` clears those
// unchanged for ten minutes, so what a killed write left goes with the next write of its file.
int removeStaleTemporaries(const QString &path, std::optional<std::chrono::seconds> olderThan = std::nullopt);

// Puts the folder's entries (a name made, replaced or removed in it) on the disk: 0, or the errno. A file
// system that cannot sync a folder counts as done.
int syncFolder(const QByteArray &folder);

// What a synced write flushed, in order: the temporary file's content, then the folder that holds
// the new name. The observer (tests only) sees each step's path; it runs on the writing thread.
enum class SyncStep { file, folder };
using SyncObserver = std::function<void(SyncStep, const QString &)>;
void setSyncObserverForTesting(SyncObserver observer);

// A free name beside a damaged file, for moving it aside: "<stem>.corrupt-<yyyyMMdd-HHmmss>.json",
// with "-2", "-3"... before ".json" when that name is taken.
QString rescuePath(const QString &directory, const QString &stem);

} // namespace ZunoAtomicFile

#pragma once

#include "ZunoFileRead.h"

#include <QString>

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

// For a library that opens the file itself (QSettings, GIO): whether it may, without reading. `read`
// (with empty bytes) when the file is a regular one within `cap`, else why not.
ZunoFileRead check(const QString &path, qint64 cap, Links links = Links::follow);

} // namespace ZunoFileGate

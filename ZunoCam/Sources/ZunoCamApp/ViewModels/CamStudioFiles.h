#pragma once

#include "ZunoWords.h"

#include <QByteArray>
#include <QString>

#include <system_error>

// The disk work the studio does for a user's action: a snapshot written, the recordings folder made
// and looked at. Any call may stall as long as the disk does (a network folder), so the studio makes
// them on a worker, never on the main thread. The real one works on the disk; tests hold it to show
// the main thread does not wait. Thread-safe.
class CamStudioFiles {
public:
    virtual ~CamStudioFiles() = default;

    // Replaces `path` with `bytes` atomically and durably; false with the reason in `failure`.
    virtual bool write(const QString &path, const QByteArray &bytes, ZunoWords *failure) = 0;
    // Makes `folder` and its parents; none when it is there, else why not.
    virtual std::error_code makeFolder(const QString &folder) = 0;
    virtual bool exists(const QString &path) = 0;
};

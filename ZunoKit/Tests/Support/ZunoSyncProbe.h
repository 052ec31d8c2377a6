#pragma once

#include <QString>

#include <sys/types.h>

#include <vector>

// Sees what the kernel was asked to make durable: while a probe lives, every fsync() and rename() the
// process makes is noted in order, with the device and inode that the descriptor really named (read
// with fstat), whether it is a folder, and what the call returned. The test executable's own fsync and
// rename stand in front of the C library's and pass every call on; with no probe alive they note
// nothing. One probe at a time; calls from any thread are noted.
class ZunoSyncProbe {
public:
    struct Event {
        enum class Kind { fsync, rename, mark } kind = Kind::mark;
        dev_t device = 0; // fsync: of the descriptor
        ino_t inode = 0;
        bool folder = false;
        int result = 0; // the call's result; its errno when it failed
        QString text; // rename: the new name; mark: the test's words
    };

    ZunoSyncProbe();
    ~ZunoSyncProbe();
    ZunoSyncProbe(const ZunoSyncProbe &) = delete;
    ZunoSyncProbe &operator=(const ZunoSyncProbe &) = delete;

    // Notes a moment of the test's own among the calls (the file made, say).
    void mark(const QString &text);
    std::vector<Event> events() const;

    // Whether `path` (a file or folder, by its inode) was fsynced successfully after the event at
    // `from` (an index into events()).
    bool synced(const QString &path, std::size_t from = 0) const;
};

#pragma once

#include "ZunoWords.h"

#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>

// One shared account file of the suite: a JSON object that several applications keep entries in.
// Changing one entry keeps every other entry exactly as it was (whatever its type). Each change is a
// read-modify-write under an exclusive lock on ".account.lock" beside the file, shared with every other
// writer (threads and processes): the lock is waited for in the kernel's queue (ZunoPatientLock), and a
// change whose lock another program keeps past the patience (15 s), or whose caller stops it meanwhile,
// is not written and fails in words; nothing is ever written without the lock. Under it the file is
// read again, so only the writer's own entry changes over what is on disk, and written atomically with
// mode 0600 into a 0700 folder; a change that leaves the file as it is writes nothing. Readers take no
// lock. A file that is not a JSON object is moved aside to "account.corrupt-<stamp>.json" before it is
// replaced; a file that cannot be read is never replaced. The file is read within 1 MiB and a save is
// pretty-printed, or compact when only that fits: a save the reader would refuse is not written, and a
// file whose own save would be refused is not taken as an object. Failures are logged, naming the file.
// Blocking: callers run the changes off the window's thread.
namespace ZunoAccountTokenFile {

// The end of a change: done (written, or nothing to write), else why not, in words any view renders in its
// language, that follow the file's path ("… could not be written: creating a temporary file failed:
// Operation not permitted"; Turkish: "dosya yazılamadı: geçici dosya oluşturulamadı: …").
struct Change {
    ZunoWords failure;
    explicit operator bool() const { return failure.isEmpty(); }
};

// The string under `key`; none when the file, the object or a string entry under that key is missing.
std::optional<QString> value(const QString &path, const QString &key);
// Sets `key` to `value`, creating the folder and the file when missing.
Change setValue(const QString &path, const QString &key, const QString &value, std::stop_token stop = {});
// Removes `key`; a file without it (or without a readable object) is left untouched.
Change removeValue(const QString &path, const QString &key, std::stop_token stop = {});

// How long a change waits for a lock another program holds before it gives up (15 s).
void setLockPatienceForTesting(std::chrono::milliseconds patience);

} // namespace ZunoAccountTokenFile

#pragma once

#include "ZunoFileGate.h"

#include <QString>

#include <chrono>
#include <stop_token>

// A lock file's lock taken in its turn, for a caller that must be able to give up: the wait sits in the
// kernel's queue of waiters (ZunoFileGate::lockWhenFree) on a thread of its own, so a holder that takes
// the lock again at once cannot starve it, while the caller waits at most its patience, never past a
// quit's budget for its stores (ZunoTerminationSignals::storesDeadline, a little before the quit's forced
// end, so the caller can still say what it gave up), or until `stop`.
// A lock the queue hands over after the caller gave up is let go at once. A wait given up leaves its
// thread blocked until the holder lets go (or the process ends): one per wait given up.
class ZunoPatientLock {
public:
    static ZunoPatientLock take(
        const QString &path, std::chrono::milliseconds patience, std::stop_token stop = {});

    explicit operator bool() const { return bool(m_lock); }
    // Why the lock was not taken, in words that follow the lock file's path ("was held by another program
    // for more than 15000 ms", "cannot be taken: a FIFO, not a regular file"); empty when held. In English
    // for a log; `words()` for the user, in any language.
    QString reason() const { return m_reason.english(); }
    ZunoWords words() const { return m_reason; }
    // EWOULDBLOCK when another holder kept it past the patience; the system's error when one refused it.
    int error() const { return m_error; }
    // Not taken only because another holder kept it for the whole wait.
    bool busy() const { return !m_lock && m_error == EWOULDBLOCK; }

private:
    // The gate's lock, held or refused in its words.
    static ZunoPatientLock taken(ZunoFileGate::Lock lock);

    ZunoFileGate::Lock m_lock;
    ZunoWords m_reason;
    int m_error = 0;
};

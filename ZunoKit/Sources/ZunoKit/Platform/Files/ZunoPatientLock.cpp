#include "ZunoPatientLock.h"

#include "ZunoTerminationSignals.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Shared by the caller and the thread in the kernel's queue, which may outlive the caller's wait.
struct Turn {
    std::mutex mutex;
    std::condition_variable_any came;
    std::optional<ZunoFileGate::Lock> lock;
    bool givenUp = false;
};

} // namespace

ZunoPatientLock ZunoPatientLock::taken(ZunoFileGate::Lock lock)
{
    ZunoPatientLock result;
    if (!lock) {
        result.m_reason = ZunoWords(QStringLiteral("cannot be taken: %1"), QStringLiteral("alınamıyor: %1"))
                              .arg(lock.words());
        result.m_error = lock.error();
    }
    result.m_lock = std::move(lock);
    return result;
}

ZunoPatientLock ZunoPatientLock::take(
    const QString &path, std::chrono::milliseconds patience, std::stop_token stop)
{
    ZunoFileGate::Lock first = ZunoFileGate::lock(path, 0ms);
    if (!first.busy())
        return taken(std::move(first));
    const auto turn = std::make_shared<Turn>();
    std::thread([turn, path] {
        ZunoFileGate::Lock lock = ZunoFileGate::lockWhenFree(path);
        std::lock_guard guard(turn->mutex);
        if (turn->givenUp)
            return; // let go as `lock` ends, nobody waits for it any more
        turn->lock = std::move(lock);
        turn->came.notify_all();
    }).detach();

    const auto patienceEnds = std::chrono::steady_clock::now() + patience;
    bool quitCame = false;
    std::unique_lock guard(turn->mutex);
    for (;;) {
        auto until = patienceEnds;
        // The quit's budget, not its forced end: a caller that gives up then can still say so.
        if (const auto quit = ZunoTerminationSignals::storesDeadline(); quit && *quit < until) {
            until = *quit;
            quitCame = true;
        }
        // Looked at again every 100 ms, so that a quit starting meanwhile bounds the wait too.
        const auto slice = std::min(until, std::chrono::steady_clock::now() + 100ms);
        if (turn->came.wait_until(guard, stop, slice, [&turn] { return turn->lock.has_value(); }))
            return taken(std::move(*turn->lock));
        if (stop.stop_requested() || std::chrono::steady_clock::now() >= until)
            break;
    }
    turn->givenUp = true;
    ZunoPatientLock result;
    result.m_error = EWOULDBLOCK;
    result.m_reason = stop.stop_requested()
        ? ZunoWords(QStringLiteral("was still held by another program when the wait for it was stopped"),
            QStringLiteral("beklemesi durdurulduğunda hâlâ başka bir programın elindeydi"))
        : quitCame
        ? ZunoWords(QStringLiteral("was still held by another program when the quit's time ran out"),
            QStringLiteral("çıkış için ayrılan süre dolduğunda hâlâ başka bir programın elindeydi"))
        : ZunoWords(QStringLiteral("was held by another program for more than %1 ms"),
            QStringLiteral("%1 ms'den uzun süre başka bir programın elinde kaldı"))
              .arg(static_cast<long long>(patience.count()));
    return result;
}

#include "TeleprompterRemoteSlotUse.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kHalfLifeSeconds = 10;
// Past this many addresses the least used are forgotten: a flood of addresses costs a bounded book.
constexpr qsizetype kMaxAddresses = 4096;
// Use decayed below this is as none.
constexpr double kForgotten = 0.001;

} // namespace

double TeleprompterRemoteSlotUse::decayed(const Use &use, Clock::time_point now)
{
    const double elapsed = std::chrono::duration<double>(now - use.at).count();
    return elapsed <= 0 ? use.seconds : use.seconds * std::exp2(-elapsed / kHalfLifeSeconds);
}

void TeleprompterRemoteSlotUse::add(const QString &key, Clock::duration held, Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(held).count();
    if (seconds <= 0)
        return;
    auto it = m_use.find(key);
    if (it == m_use.end()) {
        if (m_use.size() >= kMaxAddresses)
            makeRoom(now);
        it = m_use.insert(key, Use {});
    }
    it->seconds = decayed(*it, now) + seconds;
    it->at = now;
}

double TeleprompterRemoteSlotUse::at(const QString &key, Clock::time_point now) const
{
    const auto it = m_use.constFind(key);
    return it == m_use.constEnd() ? 0.0 : decayed(*it, now);
}

void TeleprompterRemoteSlotUse::makeRoom(Clock::time_point now)
{
    m_use.removeIf([&](const auto &entry) { return decayed(entry.value(), now) < kForgotten; });
    if (m_use.size() < kMaxAddresses)
        return;
    auto least = m_use.begin();
    double leastSeconds = std::numeric_limits<double>::infinity();
    for (auto it = m_use.begin(); it != m_use.end(); ++it) {
        if (const double seconds = decayed(*it, now); seconds < leastSeconds) {
            leastSeconds = seconds;
            least = it;
        }
    }
    m_use.erase(least);
}

#include "TeleprompterRemoteSlotUse.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kHalfLifeSeconds = 10;
// Past this many addresses the least used are forgotten: a flood of addresses costs a bounded book.
constexpr qsizetype kMaxAddresses = 4096;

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
    // The least used quarter goes at once, so that a flood of new addresses pays for this once in a
    // thousand closes, not at each.
    std::vector<std::pair<double, QString>> all;
    all.reserve(std::size_t(m_use.size()));
    for (auto it = m_use.cbegin(); it != m_use.cend(); ++it)
        all.emplace_back(decayed(it.value(), now), it.key());
    const auto cut = all.begin() + std::ptrdiff_t(all.size() / 4);
    std::ranges::nth_element(all, cut, {}, &std::pair<double, QString>::first);
    for (auto it = all.begin(); it != cut; ++it)
        m_use.remove(it->second);
}

#include "TeleprompterRemoteSlotJudge.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace TeleprompterRemoteSlotJudge {

namespace {

using Clock = std::chrono::steady_clock;

// An answer of which the peer has acknowledged nothing more for this long (or for twice its
// retransmission time-out, when longer) is not being read. A phone that reads, however slowly its link
// or its page takes the bytes, acknowledges some well within it.
constexpr auto kSendGrace = std::chrono::milliseconds(1000);
// A fair share trades a slot between addresses that hold as many as each other only once the answer
// has held it this long: equals would otherwise take turns at the pace of their reconnections.
constexpr auto kJudgedAfter = std::chrono::milliseconds(1000);
constexpr int kLastRankForShare = 3;
constexpr int kLastRankForCap = 5;

bool isReceiving(const Slot &slot)
{
    return slot.stage == Slot::Stage::readingHead || slot.stage == Slot::Stage::readingBody;
}

// A peer that took some of its answer and then stopped reads nothing; one that acknowledged none of it
// within its retransmission time-out, twice, is not answering at all (its segments are lost), and
// waiting on its growing back-off would let it hold the slot for ten seconds and more.
bool isStalled(const Slot::Answer &answer)
{
    // A time-out the system did not tell is taken for the grace.
    const auto pause = answer.retransmissionPause > Clock::duration::zero() ? answer.retransmissionPause
                                                                            : Clock::duration(kSendGrace);
    const auto limit = answer.acknowledged == 0 ? pause : std::max<Clock::duration>(kSendGrace, pause);
    return answer.sinceAcknowledged >= limit;
}

// A connection that came without a byte of its request (the system hands one over once its handshake
// had to be sent again, as on a slow link) gets its burst for the request that follows it.
bool awaitsFirstBytes(const Slot &slot, const Rules &rules)
{
    return isReceiving(slot) && slot.nothingReceived && slot.held < rules.burstGrace;
}

// The order in which connections make room for nothing, first to go first; none: not for nothing.
//   0 lingering, or answered whole; 1 an answer not being read; 2 reading its head, 3 its body, past its
//   burst; 4 reading its head, 5 its body, within its burst (only for the server-wide cap, so that slow heads
//   reconnecting faster than their burst ends never stop the accepting).
std::optional<int> freeRank(const Slot &slot, const Rules &rules)
{
    switch (slot.stage) {
    case Slot::Stage::lingering:
        return 0;
    case Slot::Stage::answering:
        // An answer the system took whole only waits for its close.
        if (!slot.answer)
            return 0;
        if (isStalled(*slot.answer))
            return 1;
        return std::nullopt;
    case Slot::Stage::readingHead:
    case Slot::Stage::readingBody:
        if (awaitsFirstBytes(slot, rules))
            return std::nullopt;
        if (slot.held >= rules.burstGrace)
            return slot.stage == Slot::Stage::readingHead ? 2 : 3;
        return slot.stage == Slot::Stage::readingHead ? 4 : 5;
    case Slot::Stage::awaitingStudio:
        return std::nullopt;
    }
    return std::nullopt;
}

// An answer held back by its own peer: only these are weighed against a newcomer.
bool isHeldBackByItsPeer(const Slot &slot)
{
    return slot.stage == Slot::Stage::answering && slot.answer && slot.answer->windowBound;
}

// Bytes the peer acknowledged per second of the slot it held: what it did for the others' wait.
double worth(const Slot &slot)
{
    const double seconds = std::max(std::chrono::duration<double>(slot.held).count(), 1e-3);
    return double(slot.answer ? slot.answer->acknowledged : 0) / seconds;
}

} // namespace

std::optional<std::uint64_t> giveWay(const std::vector<Slot> &taken, const QString &newcomerAddress,
    Pressure pressure, const Rules &rules, const UnreadProbe &unread)
{
    const bool share = pressure == Pressure::share;
    const int lastRank = share ? kLastRankForShare : kLastRankForCap;
    // First whatever gives way for nothing, rank by rank, oldest first within one; a request whose bytes
    // wait unread is read, not taken for a slow one.
    std::vector<std::tuple<int, std::uint64_t, bool>> free;
    for (const Slot &slot : taken) {
        if (share && slot.address != newcomerAddress)
            continue;
        if (const auto rank = freeRank(slot, rules); rank && *rank <= lastRank)
            free.emplace_back(*rank, slot.id, isReceiving(slot));
    }
    std::ranges::sort(free);
    for (const auto &[rank, id, receiving] : free) {
        if (!receiving || !unread(id))
            return id;
    }

    QHash<QString, int> held;
    for (const Slot &slot : taken)
        ++held[slot.address];
    const int own = held.value(newcomerAddress);
    // Then an answer held back by its peer: at the share the address's own; at the cap the one that did
    // least for its time of the address holding the most, when that holds more than the newcomer's.
    std::optional<std::tuple<int, double, std::uint64_t>> best;
    std::optional<std::uint64_t> chosen;
    for (const Slot &slot : taken) {
        if (!isHeldBackByItsPeer(slot))
            continue;
        const int theirs = held.value(slot.address);
        if (share) {
            if (slot.address != newcomerAddress)
                continue;
        } else if (!(theirs > own + 1 || (theirs > own && slot.held >= kJudgedAfter))) {
            continue;
        }
        const std::tuple key { -theirs, worth(slot), slot.id };
        if (!best || key < *best) {
            best = key;
            chosen = slot.id;
        }
    }
    return chosen;
}

bool everySlotHoldsARequest(const std::vector<Slot> &taken, const UnreadProbe &unread)
{
    // An answer its peer takes as its link brings it will be done soon, as a request awaiting the studio
    // will; one held back by its peer, or not acknowledged at all, may hold its slot for as long as the
    // peer likes, and newcomers waiting behind it would keep the phone waiting with them.
    const auto inHand = [](const Slot &slot) {
        if (slot.stage == Slot::Stage::awaitingStudio)
            return true;
        return slot.stage == Slot::Stage::answering && slot.answer && slot.answer->acknowledged > 0
            && !slot.answer->windowBound && !isStalled(*slot.answer);
    };
    // Those that cost no system call first.
    const bool othersHold
        = std::ranges::all_of(taken, [&](const Slot &slot) { return inHand(slot) || isReceiving(slot); });
    return othersHold
        && std::ranges::all_of(taken, [&](const Slot &slot) { return inHand(slot) || unread(slot.id); });
}

} // namespace TeleprompterRemoteSlotJudge

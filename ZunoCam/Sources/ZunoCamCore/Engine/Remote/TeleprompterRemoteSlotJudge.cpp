#include "TeleprompterRemoteSlotJudge.h"

#include <QHash>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <limits>
#include <tuple>

namespace TeleprompterRemoteSlotJudge {

namespace {

using Clock = std::chrono::steady_clock;

// An answer of which the peer has acknowledged nothing more for this long (or for twice its
// retransmission time-out, when longer) is not being read. A phone that reads, however slowly its link
// or its page takes the bytes, acknowledges some well within it.
constexpr auto kSendGrace = std::chrono::milliseconds(1000);
// The most an unacknowledged answer keeps its slot for, whatever the peer's time-out says: a peer that
// acknowledged its handshake late would otherwise choose it (1.5 s late makes it about 4.5 s).
constexpr auto kStallCeiling = std::chrono::milliseconds(2000);
// A fair share trades a slot between addresses that hold as many as each other only once the connection
// has held it this long: equals would otherwise take turns at the pace of their reconnections.
constexpr auto kJudgedAfter = std::chrono::milliseconds(1000);
// What gives way for nothing, first to go first (see freeRank).
constexpr int kRankAnswered = 0;
constexpr int kRankHeadPastBurst = 1;
constexpr int kRankBodyPastBurst = 2;
constexpr int kRankWindowShut = 3;
constexpr int kRankHeadInBurst = 4;
constexpr int kRankBodyInBurst = 5;
constexpr int kRankLinkPaused = 6;
// The order of a fair share's take, past the free ranks: answers their peer's window holds back, then
// the others being taken, then requests just arriving (none of their bytes yet, within their burst),
// then those in hand.
constexpr int kRankAnswerHeldBack = 7;
constexpr int kRankAnswer = 8;
constexpr int kRankArriving = 9;
constexpr int kRankInHand = 10;

bool isReceiving(const Slot &slot)
{
    return slot.stage == Slot::Stage::readingHead || slot.stage == Slot::Stage::readingBody;
}

// A peer that took some of its answer and then stopped reads nothing (a lost segment of one that reads
// is sent again within twice its retransmission time-out). One that acknowledged none of it is lost, or
// on a slow link whose first acknowledgement waits behind its own queue: it keeps the slot for the
// ceiling. The time-out is the peer's to set (by acknowledging late): it counts only up to the ceiling.
Clock::duration stallLimit(const Slot::Answer &answer)
{
    if (answer.acknowledged == 0)
        return kStallCeiling;
    // A time-out the system did not tell is taken for the grace.
    const auto pause = answer.retransmissionPause > Clock::duration::zero() ? answer.retransmissionPause
                                                                            : Clock::duration(kSendGrace);
    return std::clamp<Clock::duration>(pause, kSendGrace, kStallCeiling);
}

bool isStalled(const Slot::Answer &answer)
{
    return answer.sinceAcknowledged >= stallLimit(answer);
}

// A connection that came without a byte of its request (the system hands one over once its handshake
// had to be sent again, as on a slow link) gets its burst for the request that follows it.
bool awaitsFirstBytes(const Slot &slot, const Rules &rules)
{
    return isReceiving(slot) && slot.nothingReceived && slot.held < rules.burstGrace;
}

// The order in which connections make room for nothing, first to go first; none: not for nothing.
//   answered (lingering, or taken whole); reading its head, then its body, past its burst; an answer
//   unacknowledged past its limit while its peer's window is shut (it stopped reading); reading its head,
//   then its body, within its burst (only for the server-wide cap, so that slow heads reconnecting faster
//   than their burst ends never stop the accepting); last, an answer unacknowledged past its limit
//   through an open window: a lost peer, or a phone whose lossy link holds its acknowledgements back
//   for seconds. The two look alike from here, so such a pause never puts an answer before a request
//   that has brought nothing yet, and gives way for nothing only to its own address's newcomer: to
//   another it is an answer the share rule weighs by what it took (a lost peer's, nothing, goes first).
std::optional<int> freeRank(const Slot &slot, const Rules &rules)
{
    switch (slot.stage) {
    case Slot::Stage::lingering:
        return kRankAnswered;
    case Slot::Stage::answering:
        // An answer the system took whole only waits for its close.
        if (!slot.answer)
            return kRankAnswered;
        if (!isStalled(*slot.answer))
            return std::nullopt;
        return slot.answer->windowBound ? kRankWindowShut : kRankLinkPaused;
    case Slot::Stage::readingHead:
    case Slot::Stage::readingBody:
        if (awaitsFirstBytes(slot, rules))
            return std::nullopt;
        if (slot.held >= rules.burstGrace)
            return slot.stage == Slot::Stage::readingHead ? kRankHeadPastBurst : kRankBodyPastBurst;
        return slot.stage == Slot::Stage::readingHead ? kRankHeadInBurst : kRankBodyInBurst;
    case Slot::Stage::awaitingStudio:
        return std::nullopt;
    }
    return std::nullopt;
}

// Whether what gives way for nothing at that rank does so for this newcomer: at an address's share, not a
// request within its burst (the address's own newcomer waits for that burst as any other); an answer
// paused behind an open window, only for its own address's newcomer.
bool givesWayTo(const Slot &slot, int rank, const QString &newcomerAddress, bool share)
{
    if (share && (rank == kRankHeadInBurst || rank == kRankBodyInBurst))
        return false;
    return rank != kRankLinkPaused || slot.address == newcomerAddress;
}

// An answer held back by its own peer: at an address's share, its own go first.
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

// Within a free rank oldest first, but for answers paused behind an open window: the one that did least
// for its time first (a lost peer before a phone that was reading until its link dropped a few segments).
double worthWithinRank(const Slot &slot, int rank)
{
    return rank == kRankLinkPaused ? worth(slot) : 0.0;
}

// A whole request the studio is about to answer: its bytes wait unread, or it awaits the studio.
bool isInHand(const Slot &slot, bool unread)
{
    return slot.stage == Slot::Stage::awaitingStudio || (isReceiving(slot) && unread);
}

// How useless a connection is to its own address, least first: what gives way for nothing, then
// answers held back by their peer's window (a peer that stopped reading before a slow link), then the
// other answers by their worth (one held less than a second, which has had no time to show it, after
// those judged), then requests just arriving, then those in hand, oldest first.
std::tuple<int, double, std::uint64_t> uselessFirst(
    const Slot &slot, const QString &newcomerAddress, const Rules &rules, bool unread)
{
    if (const auto rank = freeRank(slot, rules);
        rank && !(isReceiving(slot) && unread) && givesWayTo(slot, *rank, newcomerAddress, false))
        return { *rank, worthWithinRank(slot, *rank), slot.id };
    if (isHeldBackByItsPeer(slot))
        return { kRankAnswerHeldBack, worth(slot), slot.id };
    if (slot.stage == Slot::Stage::answering) {
        const bool judged = slot.held >= kJudgedAfter;
        return { kRankAnswer, judged ? worth(slot) : std::numeric_limits<double>::infinity(), slot.id };
    }
    if (isInHand(slot, unread))
        return { kRankInHand, 0.0, slot.id };
    return { kRankArriving, 0.0, slot.id };
}

// What gives way for nothing to that newcomer, rank by rank, oldest first within one: an answered one
// from anyone, the rest from an address holding at least as many as the newcomer's (at the share, its
// own only). A request whose bytes wait unread is read, not taken for a slow one.
std::optional<std::uint64_t> givesWayForNothing(const std::vector<Slot> &taken,
    const QString &newcomerAddress, bool share, const QHash<QString, int> &held, const Rules &rules,
    const UnreadProbe &unread)
{
    const int own = held.value(newcomerAddress);
    std::vector<std::tuple<int, double, std::uint64_t, bool>> free;
    for (const Slot &slot : taken) {
        if (share && slot.address != newcomerAddress)
            continue;
        const auto rank = freeRank(slot, rules);
        if (!rank || !givesWayTo(slot, *rank, newcomerAddress, share)
            || (*rank != kRankAnswered && held.value(slot.address) < own))
            continue;
        free.emplace_back(*rank, worthWithinRank(slot, *rank), slot.id, isReceiving(slot));
    }
    std::ranges::sort(free);
    for (const auto &[rank, worth, id, receiving] : free) {
        if (!receiving || !unread(id))
            return id;
    }
    return std::nullopt;
}

// The moments within `horizon` at which a slot's standing changes by time alone, soonest first: its
// burst ends, it has been held a second, its answer has gone unacknowledged long enough or is no longer
// too young to show whether its peer reads.
std::vector<Clock::duration> changes(
    const std::vector<Slot> &taken, const Rules &rules, Clock::duration horizon)
{
    std::vector<Clock::duration> moments;
    const auto note = [&](Clock::duration at) {
        if (at > Clock::duration::zero() && at <= horizon)
            moments.push_back(at);
    };
    for (const Slot &slot : taken) {
        note(rules.burstGrace - slot.held);
        note(Clock::duration(kJudgedAfter) - slot.held);
        if (slot.answer) {
            note(stallLimit(*slot.answer) - slot.answer->sinceAcknowledged);
            note(Clock::duration(kStallCeiling) - slot.held);
        }
    }
    std::ranges::sort(moments);
    moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
    return moments;
}

// The slots as they will stand `later` should nothing else change: no byte acknowledged or read.
std::vector<Slot> aged(std::vector<Slot> taken, Clock::duration later)
{
    for (Slot &slot : taken) {
        slot.held += later;
        if (slot.answer)
            slot.answer->sinceAcknowledged += later;
    }
    return taken;
}

} // namespace

QString shareKey(const QString &peerAddress)
{
    const qsizetype zone = peerAddress.indexOf(u'%');
    const QByteArray numeric = (zone >= 0 ? peerAddress.left(zone) : peerAddress).toLatin1();
    in6_addr v6 {};
    if (!numeric.contains(':') || inet_pton(AF_INET6, numeric.constData(), &v6) != 1)
        return peerAddress;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof(text)))
            return QString::fromLatin1(text);
        return peerAddress;
    }
    // One spelling per address; the zone tells apart the same link-local address on two links.
    char text[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET6, &v6, text, sizeof(text)))
        return peerAddress;
    return QString::fromLatin1(text) + (zone >= 0 ? peerAddress.mid(zone) : QString());
}

std::optional<std::uint64_t> giveWay(const std::vector<Slot> &taken, const QString &newcomerAddress,
    Pressure pressure, const Rules &rules, const UnreadProbe &unread)
{
    const bool share = pressure == Pressure::share;
    QHash<QString, int> held;
    for (const Slot &slot : taken)
        ++held[slot.address];
    const int own = held.value(newcomerAddress);

    if (const auto free = givesWayForNothing(taken, newcomerAddress, share, held, rules, unread))
        return free;

    if (share) {
        // At the share, its own answer that did least for its time among those its peer's window held
        // back.
        std::optional<std::pair<double, std::uint64_t>> best;
        for (const Slot &slot : taken) {
            if (slot.address != newcomerAddress || !isHeldBackByItsPeer(slot))
                continue;
            const std::pair key { worth(slot), slot.id };
            if (!best || key < *best)
                best = key;
        }
        if (best)
            return best->second;
        return std::nullopt;
    }

    // At the cap, a newcomer below its fair share takes from the address holding the most; where more
    // addresses hold slots than there are (a share below one), each holding more than the newcomer's is
    // over its share, and the least useful of all of them goes.
    const int cap = rules.cap > 0 ? rules.cap : int(taken.size());
    const int holders = int(held.size()) + (own == 0 ? 1 : 0);
    if (std::int64_t(own) * holders >= cap)
        return std::nullopt;
    const bool crowded = holders >= cap;
    int most = 0;
    for (const int count : held)
        most = std::max(most, count);
    if (most <= own)
        return std::nullopt;
    std::optional<std::tuple<int, double, std::uint64_t>> best;
    for (const Slot &slot : taken) {
        const int theirs = held.value(slot.address);
        if (crowded ? theirs <= own : theirs != most)
            continue;
        // Equals trading places only for a connection held a second; an address holding none takes at
        // once.
        if (own > 0 && theirs == own + 1 && slot.held < kJudgedAfter)
            continue;
        const bool bytesWait = isReceiving(slot) && unread(slot.id);
        if (!rules.takeRequestsInHand && isInHand(slot, bytesWait))
            continue;
        const auto key = uselessFirst(slot, newcomerAddress, rules, bytesWait);
        if (!best || key < *best)
            best = key;
    }
    if (!best)
        return std::nullopt;
    // Where the take only trades a slot between addresses that then hold as many as each other, or more
    // addresses hold slots than there are, an answer its peer reads is not cut for a newcomer that may
    // still wait while another address's request awaits the studio or its answer is too young to show
    // whether its peer reads: a burst of non-readers shows itself within the wait (their windows shut,
    // their answers stall and give way for nothing), and a slow reader is not cut for one of them.
    if (std::get<0>(*best) == kRankAnswer && rules.mayWait > Clock::duration::zero()
        && (most == own + 1 || crowded)) {
        const bool youngBeside = std::ranges::any_of(taken, [&](const Slot &slot) {
            if (slot.address == newcomerAddress || slot.id == std::get<2>(*best))
                return false;
            return slot.stage == Slot::Stage::awaitingStudio
                || (slot.stage == Slot::Stage::answering && slot.answer && slot.held < kStallCeiling);
        });
        if (youngBeside)
            return std::nullopt;
    }
    return std::get<2>(*best);
}

std::optional<Clock::duration> givesWayWithin(const std::vector<Slot> &taken, const QString &newcomerAddress,
    Pressure pressure, const Rules &rules, const UnreadProbe &unread, Clock::duration horizon)
{
    if (giveWay(taken, newcomerAddress, pressure, rules, unread))
        return Clock::duration::zero();
    for (const Clock::duration moment : changes(taken, rules, horizon)) {
        if (giveWay(aged(taken, moment), newcomerAddress, pressure, rules, unread))
            return moment;
    }
    return std::nullopt;
}

bool mayEndSoon(const std::vector<Slot> &taken, const QString &address, const UnreadProbe &unread)
{
    return std::ranges::any_of(taken, [&](const Slot &slot) {
        if (!address.isEmpty() && slot.address != address)
            return false;
        return slot.stage == Slot::Stage::awaitingStudio || slot.stage == Slot::Stage::answering
            || (isReceiving(slot) && unread(slot.id));
    });
}

} // namespace TeleprompterRemoteSlotJudge

#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Who keeps the LAN remote's connection slots when a newcomer needs one. The server describes each
// connection it holds (Slot) and asks; pure functions but for the unread-bytes probe the caller gives.
//
// A slot is judged by what its holder cannot fake: how many slots its address holds. Whatever the peer
// sets itself (its receive window, its round trips and so its retransmission time-out, the pace it
// takes bytes at, when it sends) decides at most the order among its own address's connections:
//   - free to take, first to go first: a connection already answered (that only lingers, or whose
//     answer the system took whole), from any address; from an address holding at least as many slots
//     as the newcomer's: a connection still receiving once past its burst (heads, then bodies), an
//     answer its peer stopped acknowledging while its window is shut, and at the server's cap a
//     connection still receiving within its burst; last, for its own address's newcomer only, an answer
//     unacknowledged through an open window (a lost peer and a phone behind a lossy link look alike). An
//     answer is unacknowledged after a second, or twice its retransmission time-out up to the studio's
//     own ceiling of two seconds (the ceiling when the peer acknowledged none of it). A receiving
//     connection with bytes not yet read is read, not taken for a slow one;
//   - at the cap, a fair share: a newcomer whose address holds fewer slots than the cap over the
//     addresses holding slots (its own counted) takes one from the address holding the most (where more
//     addresses hold slots than there are, from any holding more than its own), whatever that
//     connection's stage or link, its least useful first (free ones, answers held back by their peer's
//     window, other answers by bytes acknowledged per second held, then requests just arriving, then
//     requests in hand: their bytes unread, or awaiting the studio; these only for a newcomer that has
//     waited its time for one). From an address holding only one slot more than the newcomer's (equals
//     trading places) only a connection held a second or more goes, so that equals do not trade faster
//     than once a second each; an address holding none takes at once. Where the take only trades a slot
//     between equals, or more addresses hold slots than there are, an answer its peer reads is cut only
//     for a newcomer that has waited its time while another address's request awaits the studio or its
//     answer is younger than the ceiling: a burst of non-readers shuts its windows within that wait;
//   - at an address's share, its newcomer takes only from its own: the free ones, then its own
//     answers held back by their peer's window (a choice that costs only that address).
// Every address is its own (shareKey), IPv6 ones too: on a home network every device's IPv6 address is
// in one /64, and a host can announce itself any number of /64s, so a prefix tells no device from another.
// A host of many addresses is many strangers: the cap, its fair share and the waiting room bound it.
namespace TeleprompterRemoteSlotJudge {

// One connection as the judge sees it.
struct Slot {
    enum class Stage {
        readingHead, // its request's head is still arriving
        readingBody, // the head came; the body it announced is still arriving
        awaitingStudio, // a whole request waits for the owner's state or command
        answering, // the answer is being sent
        lingering, // answered (refused or not), it only reads away what the peer still sends
    };
    // How an answer the system did not take at once is going.
    struct Answer {
        // Since the peer last acknowledged bytes of it (since the send started, at first).
        std::chrono::steady_clock::duration sinceAcknowledged {};
        // Twice the connection's retransmission time-out before any back-off: a segment lost on a
        // link that works is sent again within it, while one of a peer that never answers only backs
        // off further. The peer sets it by how late it acknowledges: it counts up to a ceiling only.
        std::chrono::steady_clock::duration retransmissionPause {};
        std::uint64_t acknowledged = 0;
        // The peer's receive window held the send back most of the time it was busy.
        bool windowBound = false;
    };

    std::uint64_t id = 0; // grows with every accept: smaller is older
    QString address; // its share key (shareKey)
    Stage stage = Stage::readingHead;
    std::chrono::steady_clock::duration held {}; // since its accept
    bool nothingReceived = false; // receiving: not a byte of its request yet
    std::optional<Answer> answer; // answering, while the system has not taken it all; none: it did
};

struct Rules {
    // A connection younger than this is part of the burst it came with.
    std::chrono::steady_clock::duration burstGrace {};
    // The server's cap, for each address's fair share of it; 0: the slots taken.
    int cap = 0;
    // Whether a fair share may take a request in hand (its bytes unread, or awaiting the studio): only
    // once the newcomer has waited for one to end by itself.
    bool takeRequestsInHand = false;
    // How much longer the newcomer would wait for a slot; zero once it has waited its time. While it may
    // wait, a fair share that only trades a slot between equals cuts no answer beside a young one.
    std::chrono::steady_clock::duration mayWait {};
};

// The key an address's share is counted under: the address itself in one spelling (an IPv4-mapped IPv6
// address as its IPv4 one; an IPv6 one compressed, its "%zone" kept). Text that is no address is kept.
QString shareKey(const QString &peerAddress);

// Whether bytes arrived for the receiving connection `id` that no read took yet. Asked only of the
// connections that might give way, in the order they would: each answer costs a system call.
using UnreadProbe = std::function<bool(std::uint64_t id)>;

enum class Pressure {
    share, // the newcomer's address holds its share
    cap, // the server holds its cap
};

// The slot that gives way to a newcomer from `newcomerAddress` (a share key); none: it keeps its own.
std::optional<std::uint64_t> giveWay(const std::vector<Slot> &taken, const QString &newcomerAddress,
    Pressure pressure, const Rules &rules, const UnreadProbe &unread);

// How soon a slot would give way to that newcomer should nothing else change (no byte acknowledged or
// read meanwhile, every connection a little older), at most `horizon`; none: not within it. The server
// lets a newcomer wait that long rather than turn it away.
std::optional<std::chrono::steady_clock::duration> givesWayWithin(const std::vector<Slot> &taken,
    const QString &newcomerAddress, Pressure pressure, const Rules &rules, const UnreadProbe &unread,
    std::chrono::steady_clock::duration horizon);

// Whether a slot (of `address` only, when not empty) holds a request that may end on its own within a
// moment: awaiting the studio, its bytes unread, or its answer being sent. A newcomer that finds no slot
// then waits a second for one rather than being turned away at once.
bool mayEndSoon(const std::vector<Slot> &taken, const QString &address, const UnreadProbe &unread);

} // namespace TeleprompterRemoteSlotJudge

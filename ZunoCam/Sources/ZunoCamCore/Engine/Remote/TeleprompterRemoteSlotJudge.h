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
// A slot is kept by what it costs the others, never by a sign of life that costs its peer nothing:
//   - free to take, first to go first: a connection already answered (that only lingers, or whose
//     answer the system took whole); an answer its peer stopped acknowledging (for a second, or twice
//     its retransmission time-out when longer; for that time-out alone when the peer acknowledged none
//     of it: its segments go unanswered); a connection still receiving, once past its burst (heads,
//     then bodies); at the server's cap, one still receiving within its burst. A receiving connection with bytes not yet read never gives
//     way, nor one that has had no byte yet within its burst (its request follows its handshake);
//   - at the cap, a fair share: a newcomer from an address that holds fewer slots than another may
//     take, from the address holding the most, the answer that has done least for its time (bytes
//     acknowledged per second held) among those whose peer's receive window held it back (a peer that
//     takes a trickle of the answer holds the slot by choice, not by its link). One slot more than
//     the newcomer's address is taken only from an answer held a second or more, so that equals do
//     not trade slots faster than once a second each;
//   - at an address's share, its newcomer takes only from its own: the free ones, then its own
//     answers held back by their peer's window;
//   - a whole request awaiting the studio keeps its slot (the owner timeout bounds it), and so does
//     an answer to a peer that takes what its link brings.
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
        // off further.
        std::chrono::steady_clock::duration retransmissionPause {};
        std::uint64_t acknowledged = 0;
        // The peer's receive window held the send back most of the time it was busy.
        bool windowBound = false;
    };

    std::uint64_t id = 0; // grows with every accept: smaller is older
    QString address;
    Stage stage = Stage::readingHead;
    std::chrono::steady_clock::duration held {}; // since its accept
    bool nothingReceived = false; // receiving: not a byte of its request yet
    std::optional<Answer> answer; // answering, while the system has not taken it all; none: it did
};

struct Rules {
    // A connection younger than this is part of the burst it came with.
    std::chrono::steady_clock::duration burstGrace {};
};

// Whether bytes arrived for the receiving connection `id` that no read took yet. Asked only of the
// connections that might give way, in the order they would: each answer costs a system call.
using UnreadProbe = std::function<bool(std::uint64_t id)>;

enum class Pressure {
    share, // the newcomer's address holds its share
    cap, // the server holds its cap
};

// The slot that gives way to a newcomer from `newcomerAddress`; none: it keeps its own.
std::optional<std::uint64_t> giveWay(const std::vector<Slot> &taken, const QString &newcomerAddress,
    Pressure pressure, const Rules &rules, const UnreadProbe &unread);

// Whether every slot holds a request in hand (awaiting the studio, its bytes unread, or its answer taken
// by its peer as its link brings it): a newcomer that finds no slot then waits for one, soon free,
// instead of being turned away.
bool everySlotHoldsARequest(const std::vector<Slot> &taken, const UnreadProbe &unread);

} // namespace TeleprompterRemoteSlotJudge

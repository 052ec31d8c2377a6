#pragma once

#include <chrono>
#include <optional>

// What the system tells of a connection's send (its TCP_INFO), for judging whether a peer takes its
// answer. The peer sets both (by how late it acknowledges, by the window it offers): the slot judge counts
// the time-out only up to a ceiling of its own and weighs the window only among the peer's own address's
// connections, never against another address. Kept apart from the transport: the kernel's own tcp_info, which
// has the fields needed here, cannot share a file with the C library's.
struct TeleprompterTcpSendStats {
    // The retransmission time-out before any back-off: what the link's round trips call for, not what a
    // peer that answers nothing grows it to.
    std::chrono::microseconds retransmissionTimeout {};
    // The peer's receive window held the send back at least half the time the connection was busy.
    bool windowBound = false;

    // None when the system does not tell.
    static std::optional<TeleprompterTcpSendStats> read(int socket);
};

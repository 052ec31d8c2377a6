#pragma once

#include <chrono>
#include <optional>

// What the system tells of a connection's send (its TCP_INFO), for judging whether a peer takes its
// answer. Kept apart from the transport: the kernel's own tcp_info, which has the fields needed here,
// cannot share a file with the C library's.
struct TeleprompterTcpSendStats {
    // The retransmission time-out before any back-off: what the link's round trips call for, not what a
    // peer that answers nothing grows it to.
    std::chrono::microseconds retransmissionTimeout {};
    // The peer's receive window held the send back at least half the time the connection was busy.
    bool windowBound = false;

    // None when the system does not tell.
    static std::optional<TeleprompterTcpSendStats> read(int socket);
};

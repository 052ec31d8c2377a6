/*
 * Reads a socket's TCP_INFO and keeps two things: the retransmission time-out with back-off
 * removed, and whether the peer's window mostly held the send back.
 */
#include "TeleprompterTcpSendStats.h"

#include <cstddef>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

std::optional<TeleprompterTcpSendStats> TeleprompterTcpSendStats::read(int socket)
{
    tcp_info info {};
    socklen_t size = sizeof(info);
    // Kernels that return too few bytes to reach tcpi_rto give nothing usable.
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0
        || size < offsetof(tcp_info, tcpi_rto) + sizeof(info.tcpi_rto))
        return std::nullopt;
    TeleprompterTcpSendStats stats;
    // Each back-off doubles the time-out (up to the system's bound); undone, it is the link's again.
    const unsigned backoff = info.tcpi_backoff < 31 ? info.tcpi_backoff : 31;
    // For example, an rto of 800000 µs after 2 back-offs gives 200000 µs.
    stats.retransmissionTimeout = std::chrono::microseconds(info.tcpi_rto >> backoff);
    if (size >= offsetof(tcp_info, tcpi_rwnd_limited) + sizeof(info.tcpi_rwnd_limited))
        stats.windowBound = info.tcpi_busy_time > 0 && 2 * info.tcpi_rwnd_limited >= info.tcpi_busy_time;
    return stats;
}

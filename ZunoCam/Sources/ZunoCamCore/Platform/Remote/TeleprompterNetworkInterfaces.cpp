/*
 * Lists this machine's interface addresses in one getifaddrs walk, keeping only the wanted IPv4
 * and/or IPv6 entries. Each kept entry gets its numeric address text, a prefix length from its
 * netmask, and its up, running and loopback flags. The two public calls differ only in the
 * families they ask for.
 */
#include "TeleprompterNetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <bit>

namespace {

bool numericIPv4(const sockaddr *socketAddress, char *host, socklen_t size)
{
    // Only AF_INET entries reach here, so the sockaddr_in size is the right length; NI_NUMERICHOST
    // avoids any name lookup.
    return getnameinfo(socketAddress, sizeof(sockaddr_in), host, size, nullptr, 0, NI_NUMERICHOST) == 0;
}

// inet_ntop rather than getnameinfo: the text carries no "%zone" suffix.
bool numericIPv6(const sockaddr *socketAddress, char *host, socklen_t size)
{
    return inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(socketAddress)->sin6_addr, host, size)
        != nullptr;
}

// The bits set in a netmask of the entry's family; -1 without one.
int netmaskBits(const sockaddr *netmask, bool isIPv6)
{
    if (!netmask)
        return -1;
    // The netmask is read in the same family as the entry's address.
    const auto *bytes = isIPv6
        ? reinterpret_cast<const unsigned char *>(&reinterpret_cast<const sockaddr_in6 *>(netmask)->sin6_addr)
        : reinterpret_cast<const unsigned char *>(&reinterpret_cast<const sockaddr_in *>(netmask)->sin_addr);
    int bits = 0;
    for (int i = 0; i < (isIPv6 ? 16 : 4); ++i)
        bits += std::popcount(bytes[i]);
    return bits;
}

// Every address of the wanted families on this machine's interfaces, in one walk of the list.
std::optional<QList<TeleprompterNetworkInterfaceAddress>> addresses(bool ipv4, bool ipv6)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    QList<TeleprompterNetworkInterfaceAddress> result;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // Some interfaces list entries with no address at all.
        if (!entry->ifa_addr)
            continue;
        const sa_family_t family = entry->ifa_addr->sa_family;
        const bool isIPv6 = family == AF_INET6;
        // Entries of other families, such as link-layer ones, are always skipped.
        if (!(ipv4 && family == AF_INET) && !(ipv6 && isIPv6))
            continue;
        char host[NI_MAXHOST] = {};
        // An address that cannot be turned into text drops only that entry, not the whole list.
        if (!(isIPv6 ? numericIPv6 : numericIPv4)(entry->ifa_addr, host, sizeof(host)))
            continue;
        TeleprompterNetworkInterfaceAddress address;
        address.name = QString::fromLocal8Bit(entry->ifa_name);
        address.address = QString::fromLatin1(host);
        address.prefixLength = netmaskBits(entry->ifa_netmask, isIPv6);
        address.isUp = entry->ifa_flags & IFF_UP;
        address.isRunning = entry->ifa_flags & IFF_RUNNING;
        address.isLoopback = entry->ifa_flags & IFF_LOOPBACK;
        address.isIPv6 = isIPv6;
        result.append(address);
    }
    // Freed only after every name and address has been copied into a QString.
    freeifaddrs(list);
    return result;
}

} // namespace

std::optional<QList<TeleprompterNetworkInterfaceAddress>> TeleprompterNetworkInterfaces::ipv4Addresses()
{
    return addresses(true, false);
}

std::optional<QList<TeleprompterNetworkInterfaceAddress>> TeleprompterNetworkInterfaces::allAddresses()
{
    return addresses(true, true);
}

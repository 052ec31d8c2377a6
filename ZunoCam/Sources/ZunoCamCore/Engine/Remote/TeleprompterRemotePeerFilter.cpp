/*
 * Decides whether a peer's numeric address belongs to the local network. parsed turns the text
 * into up to sixteen bytes with a family flag. isInside compares those bytes against a network
 * under a prefix length. The peer is tested against fixed ranges built once, then against each
 * interface's own subnet.
 */
#include "TeleprompterRemotePeerFilter.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// An address as bytes: IPv4 in the first four.
struct Address {
    bool isIPv6 = false;
    std::array<unsigned char, 16> bytes {};
};

std::optional<Address> parsed(const QString &text)
{
    const qsizetype zone = text.indexOf(u'%');
    // Drops the zone, so that "fe80::1%en0" parses as "fe80::1".
    const QByteArray numeric = (zone >= 0 ? text.left(zone) : text).toLatin1();
    Address address;
    in_addr v4 {};
    if (inet_pton(AF_INET, numeric.constData(), &v4) == 1) {
        std::memcpy(address.bytes.data(), &v4, 4);
        return address;
    }
    in6_addr v6 {};
    if (inet_pton(AF_INET6, numeric.constData(), &v6) != 1)
        return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(address.bytes.data(), &v6.s6_addr[12], 4);
        return address;
    }
    address.isIPv6 = true;
    std::memcpy(address.bytes.data(), &v6, 16);
    return address;
}

bool isInside(const Address &address, const Address &network, int prefixLength)
{
    // A family mismatch or a prefix out of range never matches.
    if (address.isIPv6 != network.isIPv6 || prefixLength < 0 || prefixLength > (address.isIPv6 ? 128 : 32))
        return false;
    const int whole = prefixLength / 8;
    if (std::memcmp(address.bytes.data(), network.bytes.data(), whole) != 0)
        return false;
    const int rest = prefixLength % 8;
    // For example, 172.16/12 gives whole 1, rest 4 and mask 0xF0. For 172.31.x.x, 0x1F^0x10 is
    // 0x0F, which masks to 0, so the address is inside. For 172.32.x.x, 0x20^0x10 is 0x30, so it
    // is outside. With rest 0 the byte is never read.
    const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return rest == 0 || ((address.bytes[whole] ^ network.bytes[whole]) & mask) == 0;
}

struct Range {
    Address network;
    int prefixLength;
};

const std::vector<Range> &localRanges()
{
    // Built once, at the first call; each literal is dereferenced unchecked.
    static const std::vector<Range> ranges = [] {
        const std::pair<const char *, int> texts[] = {
            { "127.0.0.0", 8 },
            { "10.0.0.0", 8 },
            { "172.16.0.0", 12 },
            { "192.168.0.0", 16 },
            { "169.254.0.0", 16 },
            { "::1", 128 },
            { "fe80::", 10 },
            { "fc00::", 7 },
        };
        std::vector<Range> list;
        for (const auto &[text, prefixLength] : texts)
            list.push_back({ *parsed(QString::fromLatin1(text)), prefixLength });
        return list;
    }();
    return ranges;
}

} // namespace

bool TeleprompterRemotePeerFilter::isLocalNetworkPeer(
    const QString &peerAddress, const QList<TeleprompterNetworkInterfaceAddress> &interfaces)
{
    const auto peer = parsed(peerAddress);
    if (!peer)
        return false;
    for (const Range &range : localRanges()) {
        if (isInside(*peer, range.network, range.prefixLength))
            return true;
    }
    for (const TeleprompterNetworkInterfaceAddress &entry : interfaces) {
        // A prefix of 0 is skipped because it would match every address. An interface address that
        // does not parse is skipped too.
        if (entry.prefixLength <= 0)
            continue;
        if (const auto own = parsed(entry.address); own && isInside(*peer, *own, entry.prefixLength))
            return true;
    }
    return false;
}

#include "TeleprompterRemotePeerFilter.h"

#include <gtest/gtest.h>

TEST(TeleprompterRemotePeerFilter, AnswersPeersOfTheLocalNetworkOnly)
{
    // This computer's own subnets: a public IPv4 network and a global IPv6 one, as on a network
    // without NAT; and an interface without a netmask, or with an empty one, which opens nothing.
    const auto subnet = [](const char *address, int prefixLength) {
        TeleprompterNetworkInterfaceAddress entry;
        entry.name = QStringLiteral("eth0");
        entry.address = QString::fromLatin1(address);
        entry.isIPv6 = entry.address.contains(u':');
        entry.prefixLength = prefixLength;
        return entry;
    };
    const QList<TeleprompterNetworkInterfaceAddress> interfaces { subnet("203.0.113.40", 24),
        subnet("2001:db8:5:7::1a", 64), subnet("198.51.100.7", -1), subnet("192.0.2.9", 0) };

    struct Case {
        const char *peer;
        bool local;
    };
    const Case cases[] = {
        // Loopback.
        { "127.0.0.1", true },
        { "127.255.255.254", true },
        { "::1", true },
        // Private IPv4 and its edges.
        { "10.0.0.1", true },
        { "10.255.255.255", true },
        { "172.16.0.1", true },
        { "172.31.255.255", true },
        { "172.15.255.255", false },
        { "172.32.0.1", false },
        { "192.168.1.20", true },
        { "192.169.0.1", false },
        { "11.0.0.1", false },
        // Link-local, with and without a zone.
        { "169.254.10.20", true },
        { "169.255.0.1", false },
        { "fe80::1", true },
        { "fe80::1%eth0", true },
        { "febf:ffff::1", true },
        { "fec0::1", false },
        // Unique-local IPv6.
        { "fc00::1", true },
        { "fd12:3456:789a::1", true },
        { "fe00::1", false },
        // IPv4-mapped IPv6 follows its IPv4 address.
        { "::ffff:192.168.1.20", true },
        { "::ffff:127.0.0.1", true },
        { "::ffff:8.8.8.8", false },
        { "::ffff:203.0.113.200", true },
        // The internet.
        { "8.8.8.8", false },
        { "100.64.0.1", false },
        { "2001:4860:4860::8888", false },
        { "::", false },
        // Inside and outside this computer's own subnets.
        { "203.0.113.1", true },
        { "203.0.114.1", false },
        { "2001:db8:5:7:abcd::1", true },
        { "2001:db8:5:8::1", false },
        { "198.51.100.8", false },
        { "8.8.4.4", false },
        // Text that is no address.
        { "", false },
        { "localhost", false },
        { "192.168.1", false },
        { "[::1]", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TeleprompterRemotePeerFilter::isLocalNetworkPeer(QString::fromLatin1(c.peer), interfaces),
            c.local)
            << c.peer;
    }
    EXPECT_FALSE(TeleprompterRemotePeerFilter::isLocalNetworkPeer(QStringLiteral("203.0.113.1"), {}));
}

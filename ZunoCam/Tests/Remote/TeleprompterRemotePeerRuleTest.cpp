// The server's own peer rule, end to end: no test here sets Options::answersPeer.
#include "RemoteTestClient.h"
#include "TeleprompterRemoteServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

// An address of no local network (TEST-NET-2), held by the loopback device of a private namespace.
constexpr const char *kStranger = "198.51.100.7";

bool configure(int fd, unsigned long request, ifreq &entry)
{
    return ioctl(fd, request, &entry) == 0;
}

// Gives the calling thread a network namespace of its own whose loopback device is up and also
// holds kStranger. Its sockets, and the threads it starts, stay in it. The reason when it cannot.
std::string enterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0)
        return std::string("no network namespace: ") + std::strerror(errno);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq loopback {};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = configure(fd, SIOCGIFFLAGS, loopback);
    loopback.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && configure(fd, SIOCSIFFLAGS, loopback);
    ifreq alias {};
    std::strncpy(alias.ifr_name, "lo:1", IFNAMSIZ - 1);
    auto *address = reinterpret_cast<sockaddr_in *>(&alias.ifr_addr);
    address->sin_family = AF_INET;
    inet_pton(AF_INET, kStranger, &address->sin_addr);
    ok = ok && configure(fd, SIOCSIFADDR, alias);
    inet_pton(AF_INET, "255.255.255.255", &address->sin_addr);
    ok = ok && configure(fd, SIOCSIFNETMASK, alias);
    const int error = errno;
    close(fd);
    return ok ? std::string()
              : std::string("cannot set up the namespace's loopback: ") + std::strerror(error);
}

TeleprompterNetworkInterfaceAddress wired(const char *address, int prefixLength)
{
    TeleprompterNetworkInterfaceAddress entry;
    entry.name = QStringLiteral("eth0");
    entry.address = QString::fromLatin1(address);
    entry.isUp = entry.isRunning = true;
    entry.prefixLength = prefixLength;
    return entry;
}

} // namespace

TEST(TeleprompterRemotePeerRule, ByDefaultOnlyPeersOfTheLocalNetworkAreAnswered)
{
    struct Case {
        const char *name;
        QList<TeleprompterNetworkInterfaceAddress> interfaces;
        bool strangerAnswered;
    };
    const Case cases[] = {
        { "no interface holds the stranger's subnet", { wired("192.168.1.20", 24) }, false },
        { "an interface's subnet holds the stranger", { wired("198.51.100.1", 24) }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The namespace, and every socket of the server and its clients, belongs to this thread.
        std::string skipped;
        std::thread([&] {
            SCOPED_TRACE(c.name); // traces belong to their thread
            skipped = enterPrivateNetwork();
            if (!skipped.empty())
                return;
            TeleprompterRemoteServer::Options options;
            options.loopbackOnly = true;
            options.interfaces = [interfaces = c.interfaces] { return std::optional(interfaces); };
            TeleprompterRemoteServer server(nullptr, options);
            const quint16 port = freeLoopbackPort();
            server.start(port);
            const QByteArray poll = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

            RawClient stranger(port, kStranger);
            ASSERT_TRUE(stranger.isConnected());
            stranger.send(poll);
            bool closed = false;
            const HttpAnswer answer = parseAnswer(stranger.readAll(&closed));
            EXPECT_TRUE(closed);
            EXPECT_EQ(answer.status, c.strangerAnswered ? 200 : 0);

            RawClient local(port, "127.0.0.1");
            local.send(poll);
            EXPECT_EQ(parseAnswer(local.readAll()).status, 200);
        }).join();
        if (!skipped.empty())
            GTEST_SKIP() << skipped;
    }
}

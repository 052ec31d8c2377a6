// The remote server where loopback cannot show it: several IPv6 hosts of one /64, and a link slower than
// the peer reads. Each test runs again in a network namespace of its own (unshare --net
// --map-root-user), where it gives the namespace's loopback the addresses it needs and, for a slow link,
// a token bucket; the machine's own network is never touched.
#include "HeldCommands.h"
#include "RemoteTestClient.h"
#include "TeleprompterRemoteProtocol.h"
#include "TeleprompterRemoteServer.h"
#include "ZunoTestTime.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char *kInsideOwnNetwork = "ZUNO_REMOTE_TEST_OWN_NETWORK";

bool insideOwnNetwork()
{
    return qEnvironmentVariableIsSet(kInsideOwnNetwork);
}

// Runs the current test again in a network namespace of its own, and fails as it fails there. Skips
// only where the system makes no namespace for this user.
void runInOwnNetwork()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
        { QStringLiteral("--net"), QStringLiteral("--map-root-user"), QStringLiteral("true") });
    if (!probe.waitForFinished(int(zunoTestTime(10s).count())) || probe.exitCode() != 0)
        GTEST_SKIP() << "no network namespace of its own here: "
                     << probe.readAllStandardError().toStdString();
    const auto *test = testing::UnitTest::GetInstance()->current_test_info();
    QProcess inside;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kInsideOwnNetwork), QStringLiteral("1"));
    inside.setProcessEnvironment(environment);
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(QStringLiteral("unshare"),
        { QStringLiteral("--net"), QStringLiteral("--map-root-user"),
            QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
            QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name()) });
    ASSERT_TRUE(inside.waitForFinished(int(zunoTestTime(120s).count())));
    const QByteArray output = inside.readAll();
    EXPECT_EQ(inside.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << "it ran whole inside\n" << output.toStdString();
}

// Inside: runs each setup command (ip, tc) of the namespace; false with what it said when one fails.
::testing::AssertionResult setUpNetwork(const std::vector<QStringList> &commands)
{
    for (const QStringList &command : commands) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(command.front(), command.mid(1));
        if (!process.waitForFinished(int(zunoTestTime(10s).count())) || process.exitCode() != 0)
            return ::testing::AssertionFailure()
                << command.join(u' ').toStdString() << ": " << process.readAll().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// An HTTP exchange from a source address of either family, bounded in time (stretched): the whole
// answer until the server ends the connection, its bytes counted as they come.
class Exchange {
public:
    Exchange(const char *source, const char *server, quint16 port)
    {
        sockaddr_storage from {};
        sockaddr_storage to {};
        socklen_t length = 0;
        if (QByteArray(source).contains(':')) {
            auto *from6 = reinterpret_cast<sockaddr_in6 *>(&from);
            auto *to6 = reinterpret_cast<sockaddr_in6 *>(&to);
            from6->sin6_family = to6->sin6_family = AF_INET6;
            inet_pton(AF_INET6, source, &from6->sin6_addr);
            inet_pton(AF_INET6, server, &to6->sin6_addr);
            to6->sin6_port = htons(port);
            length = sizeof(sockaddr_in6);
        } else {
            auto *from4 = reinterpret_cast<sockaddr_in *>(&from);
            auto *to4 = reinterpret_cast<sockaddr_in *>(&to);
            from4->sin_family = to4->sin_family = AF_INET;
            inet_pton(AF_INET, source, &from4->sin_addr);
            inet_pton(AF_INET, server, &to4->sin_addr);
            to4->sin_port = htons(port);
            length = sizeof(sockaddr_in);
        }
        m_fd = socket(from.ss_family, SOCK_STREAM, 0);
        m_connected = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr *>(&from), length) == 0
            && ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), length) == 0;
    }
    ~Exchange()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Exchange(const Exchange &) = delete;
    Exchange &operator=(const Exchange &) = delete;

    bool send(const QByteArray &bytes)
    {
        return m_connected
            && ::send(m_fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Reads until the server ends the connection or `timeout` (stretched) passes.
    void readToEnd(std::chrono::milliseconds timeout = 10s)
    {
        const auto giveUp = std::chrono::steady_clock::now() + zunoTestTime(timeout);
        char buffer[65536];
        while (std::chrono::steady_clock::now() < giveUp) {
            pollfd entry { m_fd, POLLIN, 0 };
            if (poll(&entry, 1, 20) <= 0)
                continue;
            const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                m_reset = n < 0 && errno == ECONNRESET;
                break;
            }
            std::lock_guard lock(m_mutex);
            m_bytes.append(buffer, n);
            m_received += std::size_t(n);
        }
    }
    std::size_t received() const { return m_received; }
    HttpAnswer answer() const
    {
        std::lock_guard lock(m_mutex);
        return parseAnswer(m_bytes);
    }
    bool wasReset() const { return m_reset; }

private:
    int m_fd = -1;
    bool m_connected = false;
    std::atomic<bool> m_reset { false };
    std::atomic<std::size_t> m_received { 0 };
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
};

QByteArray get(const QByteArray &path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray postCommand(const QByteArray &body)
{
    return "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

TeleprompterRemoteState studioState()
{
    return TeleprompterRemoteState(false, true, 160, 30, 0.4, QStringLiteral("S1"), QStringLiteral("Keynote"),
        { { QStringLiteral("S1"), QStringLiteral("Keynote"), 120 } });
}

// About 300 KB of state: a few tenths of a second on a link of a few Mbit/s.
TeleprompterRemoteState largeState()
{
    QList<TeleprompterRemoteScriptSummary> scripts;
    for (int i = 0; i < 1200; ++i)
        scripts.append({ QString::number(i), QString(220, u'x'), 1 });
    return TeleprompterRemoteState(
        false, true, 160, 30, 0, std::nullopt, {}, TeleprompterRemoteScripts(scripts));
}

// Far deadlines, so that only the share, the cap and giving way free a slot.
TeleprompterRemoteServer::Options farDeadlines(int maxConnections, bool loopbackOnly)
{
    TeleprompterRemoteServer::Options options;
    options.loopbackOnly = loopbackOnly;
    options.maxConnections = maxConnections;
    options.headTimeout = 60s;
    options.readTimeout = 60s;
    options.ownerTimeout = 60s;
    options.sendTimeout = 600s;
    return options;
}

} // namespace

// Every device of a home network has its IPv6 address in one /64: a neighbour holding its share of eight
// requests (commands the studio has not answered yet) leaves the phone, another address of that /64,
// its own share: its polls are answered at once, as over IPv4.
TEST(TeleprompterRemoteOwnNetwork, AnIPv6PhoneKeepsItsPollsBesideANeighboursRequests)
{
    if (!insideOwnNetwork())
        return runInOwnNetwork();
    ASSERT_TRUE(setUpNetwork(
        { { "ip", "link", "set", "lo", "up" }, { "ip", "addr", "add", "fd00::1/128", "dev", "lo", "nodad" },
            { "ip", "addr", "add", "fd00::2/128", "dev", "lo", "nodad" },
            { "ip", "addr", "add", "fd00::3/128", "dev", "lo", "nodad" } }));
    TeleprompterRemoteServer server(nullptr, farDeadlines(64, false));
    server.publishState(studioState());
    HeldCommands commands(studioState());
    server.setCommandHandler(commands.handler());
    const quint16 port = freeLoopbackPort();
    server.start(port);
    ASSERT_TRUE(waitUntil([&] { return server.isRunning(); }));

    std::vector<std::unique_ptr<Exchange>> neighbour;
    for (int i = 0; i < 8; ++i) {
        neighbour.push_back(std::make_unique<Exchange>("fd00::2", "fd00::1", port));
        ASSERT_TRUE(neighbour.back()->send(postCommand(R"({"command":"play"})"))) << i;
        ASSERT_TRUE(waitUntil([&] { return commands.count() == std::size_t(i + 1); })) << i;
    }
    for (int poll = 0; poll < 3; ++poll) {
        SCOPED_TRACE(poll);
        Exchange phone("fd00::3", "fd00::1", port);
        ASSERT_TRUE(phone.send(get("/api/state")));
        phone.readToEnd();
        EXPECT_EQ(phone.answer().status, 200) << "the neighbour's eight are not the phone's share";
    }
    commands.answerAll();
    server.stop(true);
}

// A phone reading its answer as fast as a slow link brings it keeps it while a newcomer from another
// address may still wait: with every slot taken and another address's request awaiting the studio,
// the newcomer waits (a wave of non-readers would show itself within that wait) instead of cutting the
// reader's answer at once, and takes the reader's slot once the answer went out.
TEST(TeleprompterRemoteOwnNetwork, AReaderOnASlowLinkKeepsItsAnswerWhileANewcomerMayStillWait)
{
    if (!insideOwnNetwork())
        return runInOwnNetwork();
    // 4 Mbit/s with a LAN's packets: the 300 KB answer takes about 0.6 s, well within the newcomer's
    // second of waiting; the system takes at most 64 KB of it ahead, so that the rest leaves the server
    // only as the link takes it.
    ASSERT_TRUE(setUpNetwork({ { "ip", "link", "set", "lo", "up", "mtu", "1500" },
        { "sysctl", "-q", "-w", "net.ipv4.tcp_wmem=4096 16384 65536" },
        { "tc", "qdisc", "add", "dev", "lo", "root", "tbf", "rate", "4mbit", "burst", "16kb", "latency",
            "2000ms" } }));
    TeleprompterRemoteServer server(nullptr, farDeadlines(2, true));
    const TeleprompterRemoteState state = largeState();
    const QByteArray body = TeleprompterRemoteProtocol::makeStateResponse(state).body;
    server.publishState(state);
    HeldCommands commands(studioState());
    server.setCommandHandler(commands.handler());
    const quint16 port = freeLoopbackPort();
    server.start(port);
    ASSERT_TRUE(waitUntil([&] { return server.isRunning(); }));

    Exchange awaiting("127.0.1.3", "127.0.0.1", port);
    ASSERT_TRUE(awaiting.send(postCommand(R"({"command":"play"})")));
    ASSERT_TRUE(waitUntil([&] { return commands.count() == 1; }));
    Exchange reader("127.0.1.2", "127.0.0.1", port);
    ASSERT_TRUE(reader.send(get("/api/state")));
    std::jthread reading([&] { reader.readToEnd(); });
    ASSERT_TRUE(waitUntil([&] { return reader.received() > 0; }, 10s)) << "its answer is on its way";

    Exchange newcomer("127.0.1.4", "127.0.0.1", port);
    ASSERT_TRUE(newcomer.send(get("/api/state")));
    reading.join();
    EXPECT_FALSE(reader.wasReset());
    EXPECT_TRUE(reader.answer().body == body)
        << "the reader's answer came whole, " << reader.received() << " bytes of it";
    newcomer.readToEnd();
    EXPECT_EQ(newcomer.answer().status, 200) << "the newcomer took the reader's slot once it was free";
    commands.answerAll();
    server.stop(true);
}

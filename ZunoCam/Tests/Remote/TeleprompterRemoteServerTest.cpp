#include "TeleprompterRemoteServer.h"
#include "HeldCommands.h"
#include "RemoteTestClient.h"
#include "SlowClientSwarm.h"
#include "TeleprompterRemoteProtocol.h"
#include "ZunoAppLogger.h"
#include "ZunoTestTime.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using Event = TeleprompterRemoteServerEvent;
using namespace std::chrono_literals;

namespace {

// Records server events from any thread.
class EventLog {
public:
    TeleprompterRemoteServer::EventHandler handler()
    {
        return [this](const Event &event) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        };
    }
    std::vector<Event> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(Event::Kind kind) const
    {
        int n = 0;
        for (const Event &event : events())
            n += event.kind == kind;
        return n;
    }
    bool waitForStarted(quint16 port)
    {
        return waitUntil([&] {
            for (const Event &event : events()) {
                if (event.kind == Event::Kind::started && event.port == port)
                    return true;
            }
            return false;
        });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

TeleprompterRemoteState studioState(bool playing)
{
    return TeleprompterRemoteState(playing, true, 160, 30, 0.4, QStringLiteral("S1"),
        QStringLiteral("Keynote"), { { QStringLiteral("S1"), QStringLiteral("Keynote"), 120 } });
}

// A command handler that counts the commands it applies and answers with the studio playing.
TeleprompterRemoteServer::CommandHandler countingApplied(std::atomic<int> &applied)
{
    return [&applied](const TeleprompterRemoteCommand &, TeleprompterRemoteCommandReply done) {
        ++applied;
        done(studioState(true));
    };
}

// Tests keep the server on 127.0.0.1.
TeleprompterRemoteServer::Options loopback()
{
    TeleprompterRemoteServer::Options options;
    options.loopbackOnly = true;
    return options;
}

// Loopback with `maxConnections` slots whose time limits (the studio's included) never run out within a
// test: only giving way frees a slot.
TeleprompterRemoteServer::Options onlyGivingWayFrees(
    int maxConnections = TeleprompterRemoteServer::Options {}.maxConnections)
{
    TeleprompterRemoteServer::Options options = loopback();
    options.maxConnections = maxConnections;
    options.headTimeout = 60s;
    options.readTimeout = 60s;
    options.ownerTimeout = 60s;
    options.sendTimeout = 600s;
    return options;
}

QByteArray get(const QByteArray &path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray postCommand(const QByteArray &body)
{
    return "POST /api/command HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A crowd of eight connections that hold on, past the room one address or the server leaves them:
// from one address past its share of two, and from eight addresses past a cap of four.
struct Crowd {
    const char *name;
    int maxConnections;
    int maxConnectionsPerPeer;
    int addresses;

    // Far deadlines, so that only the share, the cap and giving way free a slot.
    TeleprompterRemoteServer::Options options() const
    {
        TeleprompterRemoteServer::Options options = loopback();
        options.maxConnections = maxConnections;
        options.maxConnectionsPerPeer = maxConnectionsPerPeer;
        options.headTimeout = 60s;
        options.readTimeout = 60s;
        return options;
    }
    // The most the crowd may hold at once.
    int room() const { return std::min(maxConnectionsPerPeer, maxConnections); }
};
const Crowd crowdsPastTheirRoom[] = { { "one address", 64, 2, 1 }, { "many addresses", 4, 8, 8 } };

// A server started on a free loopback port, with its events recorded.
struct RunningServer {
    explicit RunningServer(TeleprompterRemoteServer::Options options = loopback())
        : server(nullptr, options)
    {
        server.setOnEvent(events.handler());
    }
    void start()
    {
        port = freeLoopbackPort();
        server.start(port);
        ASSERT_TRUE(events.waitForStarted(port));
    }

    EventLog events;
    TeleprompterRemoteServer server;
    quint16 port = 0;
};

// A phone on a LAN reading its answer at its own pace: a LAN's small segments (the system then takes
// about 50 KB of an answer at once, not the megabytes it takes on loopback) and a small receive buffer,
// so that its system acknowledges the answer only as it is read.
class PacedReader {
public:
    PacedReader(quint16 port, const char *sourceAddress)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        const int receiveBuffer = 4096;
        const int segment = 536;
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        setsockopt(m_fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof(segment));
        sockaddr_in source {};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, sourceAddress, &source.sin_addr);
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = bind(m_fd, reinterpret_cast<sockaddr *>(&source), sizeof(source)) == 0
            && ::connect(m_fd, reinterpret_cast<sockaddr *>(&server), sizeof(server)) == 0;
    }
    ~PacedReader() { ::close(m_fd); }
    PacedReader(const PacedReader &) = delete;
    PacedReader &operator=(const PacedReader &) = delete;

    bool isConnected() const { return m_connected; }
    bool send(const QByteArray &bytes)
    {
        return ::send(m_fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Takes up to `most` bytes of what arrived, without waiting; false once the connection ended
    // (`wasReset` says how).
    bool readSome(std::size_t most)
    {
        char buffer[16384];
        const ssize_t n = recv(m_fd, buffer, std::min(most, sizeof(buffer)), MSG_DONTWAIT);
        if (n > 0) {
            m_bytes.append(buffer, n);
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        m_reset = n < 0 && errno == ECONNRESET;
        return false;
    }
    // Reads until the connection ends, or until `timeout` (stretched) passes.
    void readToEnd(std::chrono::milliseconds timeout)
    {
        const auto giveUp = std::chrono::steady_clock::now() + zunoTestTime(timeout);
        while (readSome(16384) && std::chrono::steady_clock::now() < giveUp) {
            pollfd entry { m_fd, POLLIN, 0 };
            poll(&entry, 1, 10);
        }
    }
    // Whether the server ended the connection, seen without reading what waits in the receive buffer.
    bool endedByServer() const
    {
        pollfd entry { m_fd, POLLRDHUP, 0 };
        return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    const QByteArray &bytes() const { return m_bytes; }
    bool wasReset() const { return m_reset; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_reset = false;
    QByteArray m_bytes;
};

// A state of about 300 KB (1,200 scripts): past what the system takes for a PacedReader before it has read
// much (about 200 KB on loopback), so that the rest leaves the server only as the reader takes bytes.
TeleprompterRemoteState lanSizedState()
{
    QList<TeleprompterRemoteScriptSummary> scripts;
    for (int i = 0; i < 1200; ++i)
        scripts.append({ QString::number(i), QString(220, u'x'), 1 });
    return TeleprompterRemoteState(
        false, true, 160, 30, 0, std::nullopt, {}, TeleprompterRemoteScripts(scripts));
}

} // namespace

TEST(TeleprompterRemoteServer, StartAndStopReportTheirEvents)
{
    EventLog events;
    TeleprompterRemoteServer server(nullptr, loopback());
    server.setOnEvent(events.handler());
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.boundPort(), 8791);

    try {
        server.start(80);
        FAIL() << "port 80 was accepted";
    } catch (const TeleprompterRemoteServerError &error) {
        EXPECT_EQ(error, TeleprompterRemoteServerError::invalidPort(80));
        EXPECT_EQ(
            error.errorDescription(), "Invalid remote server port: 80. Use a port between 1024 and 65535.");
    }
    EXPECT_FALSE(server.isRunning());

    server.stop(false);
    EXPECT_TRUE(events.events().empty()) << "stopping an idle server says nothing";

    const quint16 port = freeLoopbackPort();
    const QString url = server.start(port);
    // Listening on 127.0.0.1 only, it shows that address and no other.
    EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.remoteURLString(), url);
    EXPECT_EQ(server.boundPort(), port);
    ASSERT_TRUE(events.waitForStarted(port));
    EXPECT_EQ(events.events().front(), Event::started(url, port));

    server.stop(false);
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.remoteURLString(), std::nullopt);
    EXPECT_EQ(server.boundPort(), port);
    server.stop(false);
    EXPECT_EQ(events.count(Event::Kind::stopped), 1);
    EXPECT_FALSE(RawClient(port).isConnected());
}

// The address shown is where the server can be reached: this computer's LAN address for a server on
// every interface, 127.0.0.1 for one on loopback only (a machine with a LAN address tells them apart).
TEST(TeleprompterRemoteServer, ShowsTheAddressItServes)
{
    const TeleprompterRemoteServer loopbackOnly(nullptr, loopback());
    const TeleprompterRemoteServer everywhere(nullptr);
    for (const quint16 port : { quint16(1024), quint16(8791), quint16(65535) }) {
        EXPECT_EQ(loopbackOnly.addressFor(port), QStringLiteral("http://127.0.0.1:%1").arg(port));
        EXPECT_EQ(everywhere.addressFor(port), TeleprompterRemoteProtocol::buildRemoteURL(port));
    }
}

TEST(TeleprompterRemoteServer, LowestUserPortIsAccepted)
{
    TeleprompterRemoteServer server(nullptr, loopback());
    try {
        server.start(1024);
    } catch (const TeleprompterRemoteServerError &error) {
        // Busy on this machine is fine; only the range check matters here.
        EXPECT_EQ(error.code(), TeleprompterRemoteServerError::Code::listenerSetupFailed);
    }
}

TEST(TeleprompterRemoteServer, RestartIsSilentAndStaleListenerEventsAreIgnored)
{
    RunningServer running;
    running.start();
    const quint16 first = running.port;
    const quint16 second = freeLoopbackPort();
    const QString secondUrl = running.server.start(second);
    EXPECT_TRUE(secondUrl.endsWith(QStringLiteral(":%1").arg(second)));
    // A listener event still queued at a stop must not arrive after it.
    running.server.stop(true);
    const std::size_t atStop = running.events.events().size();
    const quint16 third = freeLoopbackPort();
    running.server.start(third);
    ASSERT_TRUE(running.events.waitForStarted(third));

    EXPECT_EQ(running.events.count(Event::Kind::stopped), 0);
    const std::vector<Event> events = running.events.events();
    for (std::size_t i = atStop; i < events.size(); ++i)
        EXPECT_NE(events[i].port, second) << "a stale listener reported itself started";
    EXPECT_TRUE(running.server.isRunning());
    EXPECT_EQ(running.server.boundPort(), third);
    EXPECT_FALSE(RawClient(first).isConnected());
    EXPECT_FALSE(RawClient(second).isConnected());
    EXPECT_EQ(exchange(third, get("/api/state")).status, 200);

    // Restarting on the same port rebinds it at once.
    EXPECT_EQ(running.server.start(third), QStringLiteral("http://127.0.0.1:%1").arg(third));
    EXPECT_TRUE(waitUntil([&] {
        int started = 0;
        for (const Event &event : running.events.events())
            started += event.kind == Event::Kind::started && event.port == third;
        return started == 2;
    }));
    EXPECT_EQ(exchange(third, get("/api/state")).status, 200);
    EXPECT_EQ(running.events.count(Event::Kind::stopped), 0);
}

TEST(TeleprompterRemoteServer, BusyPortFailsTheStart)
{
    const int blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(blocker, 1), 0);
    getsockname(blocker, reinterpret_cast<sockaddr *>(&address), &length);
    const quint16 port = ntohs(address.sin_port);

    TeleprompterRemoteServer server(nullptr, loopback());
    try {
        server.start(port);
        FAIL() << "a busy port was bound";
    } catch (const TeleprompterRemoteServerError &error) {
        EXPECT_EQ(error.code(), TeleprompterRemoteServerError::Code::listenerSetupFailed);
        EXPECT_EQ(
            error.errorDescription(), "Failed to start LAN teleprompter remote server: " + error.detail());
        EXPECT_FALSE(error.detail().isEmpty());
    }
    EXPECT_FALSE(server.isRunning());
    close(blocker);
}

TEST(TeleprompterRemoteServer, ServesPageDefaultStateAndAcknowledgementsWithoutCallbacks)
{
    RunningServer running;
    running.start();

    const HttpAnswer page = exchange(running.port, get("/"));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.body, TeleprompterRemoteProtocol::remoteWebPageHTML().toUtf8());
    EXPECT_EQ(page.header("Content-Length").toInt(), page.body.size());

    const HttpAnswer state = exchange(running.port, get("/api/state"));
    EXPECT_EQ(state.status, 200);
    EXPECT_EQ(TeleprompterRemoteState::fromJson(state.json()), TeleprompterRemoteState::fallback());
    EXPECT_EQ(state.json()["wpm"], 135);
    EXPECT_EQ(state.json()["fontSize"], 24);
    EXPECT_FALSE(state.json().contains("activeScriptId"));

    const HttpAnswer ack = exchange(running.port, postCommand(R"({"command":"play"})"));
    EXPECT_EQ(ack.status, 200);
    EXPECT_EQ(ack.body, R"({"command":"play","ok":true})");

    const HttpAnswer options = exchange(running.port, "OPTIONS /api/state HTTP/1.1\r\n\r\n");
    EXPECT_EQ(options.status, 204);
    EXPECT_EQ(options.header("Content-Length"), "0");
    EXPECT_TRUE(options.body.isEmpty());

    const HttpAnswer missing = exchange(running.port, get("/nowhere?x=1"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.json()["error"], "Endpoint not found: /nowhere");
    EXPECT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 0; }));
}

TEST(TeleprompterRemoteServer, AsksTheProviderThenTheHandler)
{
    RunningServer running;
    std::mutex mutex;
    std::vector<QString> calls;
    running.server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion done) {
        {
            std::lock_guard lock(mutex);
            calls.push_back(QStringLiteral("state"));
        }
        done(studioState(false));
    });
    running.server.setCommandHandler(
        [&](const TeleprompterRemoteCommand &command, TeleprompterRemoteServer::StateCompletion done) {
            {
                std::lock_guard lock(mutex);
                calls.push_back(command.wireName());
            }
            // Completed later, from another thread, as the studio does from its main thread.
            std::thread([done] { done(studioState(true)); }).detach();
        });
    running.start();

    const HttpAnswer state = exchange(running.port, get("/api/state"));
    EXPECT_EQ(TeleprompterRemoteState::fromJson(state.json()), studioState(false));

    const HttpAnswer ack = exchange(running.port, postCommand(R"({"command":"TOGGLE"})"));
    EXPECT_EQ(ack.status, 200);
    EXPECT_EQ(ack.json()["command"], "toggle");
    EXPECT_EQ(TeleprompterRemoteState::fromJson(ack.json()["state"]), studioState(true));

    const HttpAnswer rejected = exchange(running.port, postCommand(R"({"command":"start"})"));
    EXPECT_EQ(rejected.status, 400);
    EXPECT_EQ(rejected.json()["error"], "Invalid or missing teleprompter command.");

    std::lock_guard lock(mutex);
    EXPECT_EQ(calls, (std::vector<QString> { "state", "state", "toggle", "state" }));
}

TEST(TeleprompterRemoteServer, AssemblesSplitSends)
{
    RunningServer running;
    running.start();

    RawClient client(running.port);
    client.send("GET /api/st");
    EXPECT_FALSE(client.readableWithin(100ms)) << "answered an incomplete request";
    client.send("ate HTTP/1.1\r\nHost: localhost\r\n");
    EXPECT_FALSE(client.readableWithin(50ms));
    client.send("\r\n");
    EXPECT_EQ(parseAnswer(client.readAll()).status, 200);

    RawClient command(running.port);
    command.send("POST /api/command HTTP/1.1\r\nContent-Length: 19\r\n\r\n{\"command\":");
    EXPECT_FALSE(command.readableWithin(100ms));
    command.send("\"reset\"}");
    EXPECT_EQ(parseAnswer(command.readAll()).body, R"({"command":"reset","ok":true})");
}

TEST(TeleprompterRemoteServer, RefusesOversizedAndMalformedRequests)
{
    RunningServer running;
    running.start();

    RawClient big(running.port);
    big.send("POST /api/command HTTP/1.1\r\nContent-Length: 70000\r\n\r\n" + QByteArray(70000, 'x'));
    const HttpAnswer tooLarge = parseAnswer(big.readAll());
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_TRUE(tooLarge.head.startsWith("HTTP/1.1 413 Payload Too Large"));
    EXPECT_EQ(tooLarge.body, R"({"error":"Request exceeded maximum allowed size.","ok":false})");
    big.close();

    RawClient halfClosed(running.port);
    halfClosed.send("GET / HTTP/1.1\r\nHost: x\r\n");
    halfClosed.finishSending();
    const HttpAnswer malformed = parseAnswer(halfClosed.readAll());
    EXPECT_EQ(malformed.status, 400);
    EXPECT_EQ(malformed.json()["error"], "Malformed HTTP request.");
    halfClosed.close();

    EXPECT_EQ(exchange(running.port, "\r\n\r\n").json()["error"], "Malformed HTTP request.");
    EXPECT_EQ(exchange(running.port, "GET\r\n\r\n").status, 400);
    EXPECT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 0; }));
}

TEST(TeleprompterRemoteServer, ConnectionClosedWithoutRequestGetsNoAnswer)
{
    RunningServer running;
    running.start();

    RawClient client(running.port);
    ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 1; }));
    client.finishSending();
    bool closed = false;
    EXPECT_TRUE(client.readAll(&closed).isEmpty());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 0; }));
}

TEST(TeleprompterRemoteServer, SlowProviderDelaysOnlyItsOwnConnection)
{
    RunningServer running;
    std::mutex mutex;
    TeleprompterRemoteServer::StateCompletion held;
    running.server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion done) {
        std::unique_lock lock(mutex);
        if (!held) {
            held = std::move(done);
            return;
        }
        lock.unlock();
        done(studioState(false));
    });
    running.start();

    RawClient slow(running.port);
    slow.send(get("/api/state"));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return bool(held);
    }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(exchange(running.port, get("/api/state")).status, 200);
    EXPECT_FALSE(slow.readableWithin(20ms));

    TeleprompterRemoteServer::StateCompletion complete;
    {
        std::lock_guard lock(mutex);
        complete = held;
    }
    complete(studioState(true));
    complete(studioState(false)); // a second call is ignored
    const HttpAnswer answer = parseAnswer(slow.readAll());
    EXPECT_EQ(TeleprompterRemoteState::fromJson(answer.json()), studioState(true));
}

TEST(TeleprompterRemoteServer, CompletionAfterTheServerIsGoneIsHarmless)
{
    TeleprompterRemoteServer::StateCompletion held;
    std::mutex mutex;
    quint16 port = 0;
    {
        RunningServer running;
        running.server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion done) {
            std::lock_guard lock(mutex);
            held = std::move(done);
        });
        running.start();
        port = running.port;
        RawClient client(port);
        client.send(get("/api/state"));
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard lock(mutex);
            return bool(held);
        }));
        running.server.stop(true);
        bool closed = false;
        EXPECT_TRUE(client.readAll(&closed).isEmpty());
        EXPECT_TRUE(closed);
    }
    std::lock_guard lock(mutex);
    held(studioState(true));
    EXPECT_FALSE(RawClient(port).isConnected());
}

TEST(TeleprompterRemoteServer, IdleConnectionIsClosedAfterTheReadTimeout)
{
    TeleprompterRemoteServer::Options options = loopback();
    options.readTimeout = 200ms;
    RunningServer running(options);
    running.start();

    RawClient idle(running.port);
    RawClient trickle(running.port);
    trickle.send("GET /api/state HTTP/1.1\r\n");
    bool closed = false;
    EXPECT_TRUE(idle.readAll(&closed).isEmpty());
    EXPECT_TRUE(closed);
    closed = false;
    EXPECT_TRUE(trickle.readAll(&closed).isEmpty());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 0; }));
    EXPECT_EQ(exchange(running.port, get("/api/state")).status, 200);
}

TEST(TeleprompterRemoteServer, AtTheCapAWaitingConnectionGivesWayAndOthersWaitASecondForASlot)
{
    RunningServer running(onlyGivingWayFrees(2));
    std::mutex mutex;
    std::vector<TeleprompterRemoteServer::StateCompletion> held;
    running.server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion done) {
        std::lock_guard lock(mutex);
        held.push_back(std::move(done));
    });
    running.start();
    const auto heldCount = [&] {
        std::lock_guard lock(mutex);
        return held.size();
    };

    // Two whole requests from one address wait for the owner: they hold their slots (the address holds
    // its fair share), and the third, from that address, waits for one.
    RawClient first(running.port), second(running.port);
    first.send(get("/api/state"));
    second.send(get("/api/state"));
    ASSERT_TRUE(waitUntil([&] { return heldCount() == 2; }));
    const auto halfRequest = [&] {
        auto client = std::make_unique<RawClient>(running.port);
        client->send("GET /api/state HTTP/1.1\r\n");
        return client;
    };
    auto third = halfRequest();
    EXPECT_FALSE(third->readableWithin(300ms)) << "neither answered nor closed while it waits";
    EXPECT_EQ(running.server.activeConnectionCount(), 2);

    // A slot frees within the second: the waiting connection takes it, and as it only has half a
    // request, it gives its slot to the next one, from the same address or not, past its burst.
    {
        std::lock_guard lock(mutex);
        held[0](studioState(false));
    }
    EXPECT_EQ(parseAnswer(first.readAll()).status, 200);
    ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 2; }));
    for (const char *address : { "127.0.0.1", "127.0.0.2" }) {
        SCOPED_TRACE(address);
        RawClient next(running.port, address);
        next.send(get("/api/state"));
        bool closed = false;
        EXPECT_TRUE(third->readAll(&closed).isEmpty());
        EXPECT_TRUE(closed) << "the unfinished one made room";
        ASSERT_TRUE(waitUntil([&] { return heldCount() == 3; }));
        {
            std::lock_guard lock(mutex);
            held.back()(studioState(false));
            held.pop_back();
        }
        EXPECT_EQ(parseAnswer(next.readAll()).status, 200);
        third = halfRequest();
        ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 2; }));
    }
    {
        std::lock_guard lock(mutex);
        held[1](studioState(false));
    }
    EXPECT_EQ(parseAnswer(second.readAll()).status, 200);
}

TEST(TeleprompterRemoteServer, OneAddressHoldsOnlyItsShareOfSlowConnections)
{
    // Deadlines far away: only the fair share can keep the other device answered.
    TeleprompterRemoteServer::Options options = loopback();
    options.maxConnections = 6;
    options.maxConnectionsPerPeer = 3;
    options.headTimeout = 60s;
    options.readTimeout = 60s;
    RunningServer running(options);
    running.start();
    const auto fromOtherDevice = [&] {
        RawClient client(running.port, "127.0.0.2");
        EXPECT_TRUE(client.isConnected());
        client.send(get("/api/state"));
        return parseAnswer(client.readAll()).status;
    };
    const auto open = [&] {
        auto client = std::make_unique<RawClient>(running.port);
        client->send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        return client;
    };

    // A burst is let in whole; once it has aged, each newer connection of the address closes its
    // oldest one.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 5; ++i)
        slow.push_back(open());
    ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 5; }));
    std::this_thread::sleep_for(150ms); // past the burst
    for (int i = 0; i < 3; ++i) {
        slow.push_back(open());
        bool closed = false;
        EXPECT_TRUE(slow[i]->readAll(&closed).isEmpty()) << i;
        EXPECT_TRUE(closed) << i;
    }
    EXPECT_EQ(running.server.activeConnectionCount(), 5);
    EXPECT_FALSE(slow[3]->readableWithin(20ms));
    EXPECT_EQ(fromOtherDevice(), 200);

    // The address keeps opening slow connections; the other device keeps getting answers.
    for (int round = 0; round < 4; ++round) {
        slow.push_back(open());
        EXPECT_EQ(fromOtherDevice(), 200) << round;
    }
    EXPECT_LE(running.server.activeConnectionCount(), 6);
    // A slow connection that finishes its request is still answered.
    slow.back()->send("\r\n");
    EXPECT_EQ(parseAnswer(slow.back()->readAll()).status, 200);
}

TEST(TeleprompterRemoteServer, SlowConnectionsFromManyAddressesCannotHoldThePhoneOut)
{
    // 600 slow connections, 10 from each of 60 addresses, reopened as soon as they are closed: the
    // default cap (64) is full, and no address is long over its share of 8. With slots freed only by
    // the 3 s head timeout the phone would wait behind about 540 of them in the backlog, 25 s and
    // more. Giving way, the oldest slow ones leave at 64 per burst window (100 ms), so the backlog
    // drains in about a second; 3 s (stretched by the time scale) leaves room for a loaded machine.
    RunningServer running;
    running.server.publishState(studioState(false));
    std::atomic<int> applied { 0 };
    running.server.setCommandHandler(countingApplied(applied));
    running.start();

    SlowClientSwarm::Options attack;
    attack.port = running.port;
    SlowClientSwarm swarm(attack);
    ASSERT_TRUE(swarm.waitUntilOpen());
    ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() >= 64; }));

    const QByteArray requests[] = { get("/api/state"), postCommand(R"({"command":"play"})"), get("/") };
    for (const QByteArray &request : requests) {
        const auto sent = std::chrono::steady_clock::now();
        RawClient phone(running.port, "127.0.0.100");
        ASSERT_TRUE(phone.isConnected());
        phone.send(request);
        const HttpAnswer answer = parseAnswer(phone.readAll(nullptr, 40s));
        const auto waited
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        std::cout << "phone " << request.left(request.indexOf(" HTTP")).toStdString() << ": " << answer.status
                  << " after " << waited.count() << " ms, " << swarm.reopenings()
                  << " slow reopened so far\n";
        EXPECT_EQ(answer.status, 200);
        ASSERT_LT(waited, zunoTestTime(3s)); // still far below the 25 s of a phone that waits its turn
    }
    EXPECT_EQ(applied.load(), 1);
}

TEST(TeleprompterRemoteServer, HeadHasItsOwnDeadlineAndTheBodyTheReadTimeout)
{
    TeleprompterRemoteServer::Options options = loopback();
    options.headTimeout = 300ms;
    options.readTimeout = 60s;
    RunningServer running(options);
    running.start();

    RawClient dripping(running.port);
    dripping.send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    RawClient bodyPending(running.port);
    bodyPending.send("POST /api/command HTTP/1.1\r\nContent-Length: 20\r\n\r\n");
    bool closed = false;
    EXPECT_TRUE(dripping.readAll(&closed).isEmpty());
    EXPECT_TRUE(closed) << "a head that does not arrive in time is dropped";

    // Past the head deadline, the request whose head arrived still waits for its body.
    EXPECT_FALSE(bodyPending.readableWithin(20ms));
    bodyPending.send(R"({"command":"toggle"})");
    const HttpAnswer answer = parseAnswer(bodyPending.readAll());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.json()["command"], "toggle");
}

TEST(TeleprompterRemoteServer, PublishedStateIsAnsweredWithoutTheOwnerInTheProvidersBytes)
{
    std::vector<TeleprompterRemoteState> states = {
        TeleprompterRemoteState::fallback(),
        studioState(true),
        studioState(false),
        TeleprompterRemoteState(false, true, 300, 44, 1, std::nullopt,
            QStringLiteral("Ünïcode \"quoted\" \u2014 title"),
            { { QStringLiteral("A"), QStringLiteral("Çay"), 0 }, { QStringLiteral("B"), QString(), 9999 } }),
        TeleprompterRemoteState(
            true, true, 50, 16, 0.123456789, QStringLiteral("B"), QStringLiteral("B"), {}),
    };
    std::mutex mutex;
    TeleprompterRemoteState current;
    RunningServer viaProvider;
    viaProvider.server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion done) {
        std::lock_guard lock(mutex);
        done(current);
    });
    viaProvider.start();
    RunningServer viaSnapshot;
    std::atomic<int> asked { 0 };
    // An owner that never answers: only the snapshot can.
    viaSnapshot.server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion) { ++asked; });
    viaSnapshot.start();

    const auto raw = [](quint16 port) {
        RawClient client(port);
        client.send(get("/api/state"));
        return client.readAll();
    };
    for (const TeleprompterRemoteState &state : states) {
        SCOPED_TRACE(state.activeScriptTitle.toStdString());
        {
            std::lock_guard lock(mutex);
            current = state;
        }
        viaSnapshot.server.publishState(state);
        const QByteArray expected = raw(viaProvider.port);
        ASSERT_EQ(parseAnswer(expected).status, 200);
        EXPECT_EQ(raw(viaSnapshot.port), expected);
    }
    EXPECT_EQ(asked.load(), 0);
    // Other requests need no owner either.
    EXPECT_EQ(exchange(viaSnapshot.port, get("/")).status, 200);
    EXPECT_EQ(exchange(viaSnapshot.port, get("/nowhere")).status, 404);
    EXPECT_EQ(asked.load(), 0);
}

TEST(TeleprompterRemoteServer, ACommandAnswered503IsCancelledAndOneClaimedInTimeIsAnswered)
{
    TeleprompterRemoteServer::Options options = loopback();
    options.ownerTimeout = 200ms;
    RunningServer running(options);
    running.server.publishState(studioState(false));
    std::mutex mutex;
    std::vector<TeleprompterRemoteCommandReply> replies;
    bool claimAtOnce = false;
    running.server.setCommandHandler(
        [&](const TeleprompterRemoteCommand &, TeleprompterRemoteCommandReply done) {
            std::lock_guard lock(mutex);
            if (claimAtOnce) {
                EXPECT_TRUE(done.claim());
            }
            replies.push_back(std::move(done));
        });
    running.start();

    // The owner sits on the command: 503 goes out, and the command can no longer be claimed.
    bool closed = false;
    RawClient late(running.port);
    late.send(postCommand(R"({"command":"play"})"));
    EXPECT_EQ(parseAnswer(late.readAll(&closed, 10s)).status, 503);
    EXPECT_TRUE(closed);
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_FALSE(replies[0].claim()) << "a command answered 503 must be dropped";
        replies[0](studioState(true)); // ignored
        replies.clear();
        claimAtOnce = true;
    }

    // Claimed before the deadline: the owner is applying it, so its answer is awaited, not a 503.
    RawClient claimed(running.port);
    claimed.send(postCommand(R"({"command":"play"})"));
    EXPECT_FALSE(claimed.readableWithin(500ms));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(replies.size(), 1u);
        replies[0](studioState(true));
    }
    const HttpAnswer answer = parseAnswer(claimed.readAll());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(TeleprompterRemoteState::fromJson(answer.json()["state"]), studioState(true));
}

TEST(TeleprompterRemoteServer, WritesItsLogLines)
{
    QTemporaryDir folder;
    auto logger = std::make_shared<ZunoAppLogger>(QStringLiteral("RemoteLogTest"), folder.path());
    const auto lines = [&] {
        QStringList texts;
        const QList<ZunoLogEntry> entries = logger->recentEntries(100, ZunoLogLevel::debug);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            EXPECT_EQ(it->category, "remote");
            texts << QStringLiteral("%1 %2").arg(rawValue(it->level), it->message);
        }
        return texts;
    };

    EventLog events;
    TeleprompterRemoteServer server(logger, loopback());
    server.setOnEvent(events.handler());
    EXPECT_THROW(server.start(80), TeleprompterRemoteServerError);
    server.stop(false);
    EXPECT_TRUE(lines().isEmpty()) << "a refused port and an idle stop log nothing";

    const quint16 port = freeLoopbackPort();
    const QString url = server.start(port);
    ASSERT_TRUE(events.waitForStarted(port));
    EXPECT_EQ(exchange(port, postCommand(R"({"command":"wpm_up"})")).status, 200);
    server.stop(false);

    const int blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int reuse = 1; // the server's closed connections may still hold the port in TIME_WAIT
    setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(blocker, 1), 0);
    QString failure;
    try {
        server.start(port);
    } catch (const TeleprompterRemoteServerError &error) {
        failure = error.detail();
    }
    close(blocker);

    EXPECT_EQ(lines(),
        (QStringList {
            "info Teleprompter LAN remote server starting at " + url,
            "info Teleprompter LAN remote server listening at " + url,
            "info LAN remote command: wpm_up",
            "info Teleprompter LAN remote server stopped.",
            QStringLiteral("error Failed to create LAN remote listener on port %1: ").arg(port) + failure,
        }));
}

TEST(TeleprompterRemoteServer, ListensOnEveryInterfaceUnlessToldLoopbackOnly)
{
    const auto connectsOverIPv6Loopback = [](quint16 port) {
        const int fd = socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        const bool connected
            = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
        if (fd >= 0)
            close(fd);
        return connected;
    };
    const int probe = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 any {};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_loopback;
    const bool hasIPv6 = probe >= 0 && bind(probe, reinterpret_cast<sockaddr *>(&any), sizeof(any)) == 0;
    if (probe >= 0)
        close(probe);

    // Only loopback clients connect here, over both address families.
    TeleprompterRemoteServer everywhere(nullptr);
    const quint16 port = freeLoopbackPort();
    everywhere.start(port);
    EXPECT_EQ(exchange(port, get("/api/state")).status, 200);
    if (hasIPv6) {
        EXPECT_TRUE(connectsOverIPv6Loopback(port));
    }
    everywhere.stop(true);

    TeleprompterRemoteServer local(nullptr, loopback());
    local.start(port);
    EXPECT_EQ(exchange(port, get("/api/state")).status, 200);
    EXPECT_FALSE(connectsOverIPv6Loopback(port));
}

TEST(TeleprompterRemoteServer, SilentOwnerGets503AndFreesTheConnection)
{
    // The owner never completes, neither the state nor the command: every request is answered 503
    // after the owner timeout and closed, so even a full house of them cannot lock the remote out.
    TeleprompterRemoteServer::Options options = loopback();
    options.ownerTimeout = 300ms;
    options.maxConnections = 3;
    RunningServer running(options);
    std::mutex mutex;
    bool answerState = false;
    std::vector<TeleprompterRemoteServer::StateCompletion> held;
    int commandsApplied = 0;
    running.server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion done) {
        std::unique_lock lock(mutex);
        if (!answerState) {
            held.push_back(std::move(done));
            return;
        }
        lock.unlock();
        done(studioState(false));
    });
    running.server.setCommandHandler(
        [&](const TeleprompterRemoteCommand &, TeleprompterRemoteServer::StateCompletion done) {
            std::lock_guard lock(mutex);
            ++commandsApplied;
            held.push_back(std::move(done));
        });
    running.start();

    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<RawClient>(running.port));
        silent.back()->send(get("/api/state"));
    }
    for (const auto &client : silent) {
        bool closed = false;
        const HttpAnswer answer = parseAnswer(client->readAll(&closed, 10s));
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(answer.head.left(answer.head.indexOf('\r')), "HTTP/1.1 503 Service Unavailable");
        EXPECT_EQ(answer.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_EQ(answer.json()["ok"], false);
        EXPECT_TRUE(closed);
    }
    EXPECT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 0; }));

    // Late completions change nothing; the remote answers again once the owner does.
    {
        std::lock_guard lock(mutex);
        for (const auto &done : held)
            done(studioState(true));
        held.clear();
        answerState = true;
    }
    EXPECT_EQ(exchange(running.port, get("/api/state")).status, 200);

    // A command whose handler stays silent: 503 too, and the command was handed over once.
    bool closed = false;
    RawClient command(running.port);
    command.send(postCommand(R"({"command":"toggle"})"));
    EXPECT_EQ(parseAnswer(command.readAll(&closed, 10s)).status, 503);
    EXPECT_TRUE(closed);
    std::lock_guard lock(mutex);
    EXPECT_EQ(commandsApplied, 1);
}

TEST(TeleprompterRemoteServer, AnswersOnlyRequestsAddressedToThisComputer)
{
    RunningServer running;
    std::atomic<int> asked { 0 };
    running.server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion done) {
        ++asked;
        done(studioState(false));
    });
    running.start();
    const QByteArray port = QByteArray::number(running.port);
    const QByteArray machine = QSysInfo::machineHostName().toUtf8();
    QByteArray interfaceAddress = "127.0.0.1";
    if (const auto interfaces = TeleprompterNetworkInterfaces::ipv4Addresses()) {
        for (const auto &entry : *interfaces)
            if (!entry.isLoopback)
                interfaceAddress = entry.address.toUtf8();
    }

    struct Case {
        QByteArray host; // empty: no Host line
        int status;
    };
    // Every IPv6 address of this computer, bare and with the port.
    std::vector<QByteArray> ipv6Hosts;
    if (const auto interfaces = TeleprompterNetworkInterfaces::allAddresses()) {
        for (const auto &entry : *interfaces) {
            if (!entry.isIPv6)
                continue;
            ipv6Hosts.push_back("[" + entry.address.toUtf8() + "]");
            ipv6Hosts.push_back("[" + entry.address.toUtf8() + "]:" + port);
        }
    }
    std::vector<Case> cases = {
        { "", 200 },
        { "127.0.0.1", 200 },
        { "127.0.0.1:" + port, 200 },
        { "localhost:" + port, 200 },
        { "LocalHost", 200 },
        { "[::1]:" + port, 200 },
        { "[::1]", 200 },
        { interfaceAddress + ":" + port, 200 },
        { machine, 200 },
        { machine + ".local:" + port, 200 },
        { machine.split('.').front() + ".local", 200 },
        { "[0:0:0:0:0:0:0:1]:" + port, 200 },
        { "[::2]:" + port, 403 },
        { "[127.0.0.1]", 403 },
        { "evil.example", 403 },
        { "evil.example:" + port, 403 },
        { "127.0.0.1.evil.example", 403 },
        { "localhost.evil.example:" + port, 403 },
        { "localhost:http", 403 },
        { "[::1", 403 },
        { "user@127.0.0.1", 403 },
    };
    for (const QByteArray &host : ipv6Hosts)
        cases.push_back({ host, 200 });
    int expectedAsks = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        const QByteArray request = c.host.isEmpty()
            ? QByteArray("GET /api/state HTTP/1.1\r\n\r\n")
            : "GET /api/state HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n";
        bool closed = false;
        RawClient client(running.port);
        client.send(request);
        const HttpAnswer answer = parseAnswer(client.readAll(&closed));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(closed);
        if (c.status == 403) {
            EXPECT_EQ(answer.json()["ok"], false);
        }
        expectedAsks += c.status == 200;
        EXPECT_EQ(asked.load(), expectedAsks) << "a refused request never reaches the studio";
    }
}

TEST(TeleprompterRemoteServer, CommandsFromAnotherOriginOrNamingTwoHostsAreRefused)
{
    RunningServer running;
    std::atomic<int> applied { 0 };
    running.server.setCommandHandler(countingApplied(applied));
    running.start();
    const QByteArray own = "127.0.0.1:" + QByteArray::number(running.port);
    const QByteArray body = R"({"command":"toggle"})";

    struct Case {
        QByteArray method;
        QByteArray host;
        QByteArray origin; // empty: no Origin line
        int status;
        QByteArray secondHost = {}; // a second Host line after the Origin
        QByteArray afterHost = {}; // raw lines right after the (first) Host line
        QByteArray secondOrigin = {}; // a second Origin line after the first
    };
    const Case cases[] = {
        { "POST", own, "http://" + own, 200 }, // the page itself
        { "POST", own, "HTTP://" + own, 200 },
        { "POST", own, "", 200 }, // curl and scripts
        { "POST", "", "", 200 },
        { "POST", own, "http://evil.example", 403 },
        { "POST", own, "null", 403 },
        { "POST", own, "https://" + own, 403 },
        { "POST", "localhost:" + QByteArray::number(running.port), "http://" + own, 403 },
        { "POST", "", "http://" + own, 403 },
        { "GET", own, "http://evil.example", 200 }, // reads stay unreadable to it: no CORS grant
        { "OPTIONS", own, "http://evil.example", 204 },
        // Which computer is meant stays open: malformed, whatever the order.
        { "POST", "evil.example", "", 400, own },
        { "POST", own, "", 400, "evil.example" },
        { "POST", own, "", 400, own },
        { "POST", "evil.example", "http://" + own, 400, own },
        // Lines a proxy in front may read otherwise: a Host folded onto the next line, a line without
        // a colon, a name that is empty or ends in white space. Refused, never skipped.
        { "POST", own, "", 400, {}, " evil.example\r\n" },
        { "POST", own, "", 400, {}, "\tevil.example\r\n" },
        { "POST", own, "", 400, {}, "Garbage\r\n" },
        { "POST", own, "", 400, {}, ": x\r\n" },
        { "POST", own, "", 400, {}, "X-Note : x\r\n" },
        // Which page sent it stays open: malformed, whatever the order.
        { "POST", own, "http://evil.example", 400, {}, {}, "http://" + own },
        { "POST", own, "http://" + own, 400, {}, {}, "http://evil.example" },
        { "POST", own, "http://" + own, 400, {}, {}, "http://" + own },
    };
    int expectedApplied = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.method + " Host " + c.host + " Origin " + c.origin + " Host " + c.secondHost
            + " Lines " + c.afterHost.toPercentEncoding() + " Origin " + c.secondOrigin)
                         .toStdString());
        QByteArray request
            = c.method + (c.method == "GET" ? " /api/state" : " /api/command") + " HTTP/1.1\r\n";
        if (!c.host.isEmpty())
            request += "Host: " + c.host + "\r\n";
        request += c.afterHost;
        if (!c.origin.isEmpty())
            request += "Origin: " + c.origin + "\r\n";
        if (!c.secondOrigin.isEmpty())
            request += "Origin: " + c.secondOrigin + "\r\n";
        if (!c.secondHost.isEmpty())
            request += "Host: " + c.secondHost + "\r\n";
        if (c.method == "POST")
            request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\n\r\n" + body;
        else
            request += "\r\n";
        const HttpAnswer answer = exchange(running.port, request);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.header("Access-Control-Allow-Origin").isEmpty());
        expectedApplied += c.method == "POST" && c.status == 200;
        EXPECT_EQ(applied.load(), expectedApplied);
    }
}

TEST(TeleprompterRemoteServer, ARequestOfTooManyHeaderLinesIsAnswered431AndNeverApplied)
{
    RunningServer running;
    std::atomic<int> applied { 0 };
    running.server.setCommandHandler(countingApplied(applied));
    running.start();
    const QByteArray body = R"({"command":"play"})";
    struct Case {
        int lines;
        int status;
    };
    constexpr int kCap = TeleprompterRemoteRequestBudget::maxHeaderLines;
    const Case cases[] = { { kCap, 200 }, { kCap + 1, 431 }, { 6000, 431 }, { kCap, 200 } };
    int expectedApplied = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        QByteArray request = "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n";
        for (int i = 3; i <= c.lines; ++i)
            request += "a" + QByteArray::number(i) + ": b\r\n";
        request += "\r\n" + body;
        ASSERT_LE(request.size(), TeleprompterRemoteRequestBudget::maxRequestBytes);
        const HttpAnswer answer = exchange(running.port, request);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.json()["ok"], c.status == 200);
        expectedApplied += c.status == 200;
        EXPECT_EQ(applied.load(), expectedApplied);
    }
}

TEST(TeleprompterRemoteServer, PeersOutsideTheLocalNetworkAreClosedUnansweredAndLoggedOnce)
{
    QTemporaryDir folder;
    auto logger = std::make_shared<ZunoAppLogger>(QStringLiteral("RemotePeerTest"), folder.path());
    TeleprompterRemoteServer::Options options = loopback();
    // Every loopback address is local: 127.0.0.2 stands in for an address of the internet.
    options.answersPeer = [](const QString &peer) { return peer != u"127.0.0.2"; };
    EventLog events;
    TeleprompterRemoteServer server(logger, options);
    server.setOnEvent(events.handler());
    std::atomic<int> asked { 0 };
    server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion done) {
        ++asked;
        done(studioState(false));
    });
    const quint16 port = freeLoopbackPort();
    server.start(port);
    ASSERT_TRUE(events.waitForStarted(port));

    for (int attempt = 0; attempt < 3; ++attempt) {
        RawClient foreign(port, "127.0.0.2");
        ASSERT_TRUE(foreign.isConnected());
        foreign.send(get("/api/state"));
        bool closed = false;
        EXPECT_TRUE(foreign.readAll(&closed).isEmpty());
        EXPECT_TRUE(closed);
    }
    EXPECT_EQ(asked.load(), 0) << "a foreign peer never reaches the studio";
    for (const char *local : { "127.0.0.1", "127.0.0.3" }) {
        RawClient client(port, local);
        client.send(get("/api/state"));
        EXPECT_EQ(parseAnswer(client.readAll()).status, 200) << local;
    }
    EXPECT_EQ(asked.load(), 2);

    int refusals = 0;
    for (const ZunoLogEntry &entry : logger->recentEntries(100, ZunoLogLevel::debug))
        refusals += entry.message.contains(u"127.0.0.2");
    EXPECT_EQ(refusals, 1);
}

TEST(TeleprompterRemoteServer, ACommandFloodCostsTheLogAFewLines)
{
    // Two files of 4 KiB: a line per command would push the first line out within 40 commands.
    QTemporaryDir folder;
    auto logger = std::make_shared<ZunoAppLogger>(QStringLiteral("RemoteFloodTest"), folder.path(), 4096, 1);
    logger->info(QStringLiteral("Before the flood."), QStringLiteral("studio"));
    EventLog events;
    TeleprompterRemoteServer server(logger, loopback());
    server.setOnEvent(events.handler());
    std::atomic<int> applied { 0 };
    server.setCommandHandler(countingApplied(applied));
    const quint16 port = freeLoopbackPort();
    server.start(port);
    ASSERT_TRUE(events.waitForStarted(port));
    constexpr int kCommands = 600;
    for (int i = 0; i < kCommands; ++i)
        ASSERT_EQ(
            exchange(port, postCommand(i % 2 ? R"({"command":"play"})" : R"({"command":"pause"})")).status,
            200);
    EXPECT_EQ(applied.load(), kCommands);
    server.stop(false); // writes the counts still held

    QStringList messages;
    for (const QString &path : { logger->currentLogFilePath() + ".1", logger->currentLogFilePath() }) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const auto json = nlohmann::json::parse(line.toStdString(), nullptr, false);
            if (json.is_object())
                messages << QString::fromStdString(json.value("message", ""));
        }
    }
    EXPECT_EQ(messages.count(QStringLiteral("Before the flood.")), 1);
    // Every command is accounted for, the first of each window as it came and the rest in a count:
    // within one window of 10 s that is four lines, a slow machine may need a second one.
    const QRegularExpression command(
        QStringLiteral(R"(^LAN remote command: (play|pause)(?: \(repeated (once|\d+) more(?: times)?\))?$)"));
    int lines = 0, counted = 0;
    for (const QString &message : messages) {
        const QRegularExpressionMatch match = command.match(message);
        if (!match.hasMatch())
            continue;
        ++lines;
        const QStringView repeats = match.capturedView(2);
        counted += repeats.isEmpty() || repeats == u"once" ? 1 : repeats.toInt();
    }
    EXPECT_EQ(counted, kCommands);
    EXPECT_LE(lines, 8);
    EXPECT_EQ(messages.last(), QStringLiteral("Teleprompter LAN remote server stopped."));
}

TEST(TeleprompterRemoteServer, AHeadStillArrivingIsAnswered431AsItsHundredAndFirstLineArrives)
{
    // Deadlines far away: only the line count can answer.
    TeleprompterRemoteServer::Options options = loopback();
    options.headTimeout = 60s;
    options.readTimeout = 60s;
    RunningServer running(options);
    std::atomic<int> applied { 0 };
    running.server.setCommandHandler(countingApplied(applied));
    running.start();

    RawClient client(running.port);
    ASSERT_TRUE(client.send("POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    for (int line = 2; line <= TeleprompterRemoteRequestBudget::maxHeaderLines; ++line)
        ASSERT_TRUE(client.send("a" + QByteArray::number(line) + ": b\r\n"));
    EXPECT_FALSE(client.readableWithin(50ms)) << "a hundred lines wait for the rest of the head";
    ASSERT_TRUE(client.send("a101: b\r\n"));
    bool closed = false;
    const HttpAnswer answer = parseAnswer(client.readAll(&closed));
    EXPECT_EQ(answer.status, 431);
    EXPECT_EQ(answer.json()["error"], "Too many header lines.");
    EXPECT_TRUE(closed);
    EXPECT_EQ(applied.load(), 0);
}

// A sender that reads its refusal and holds the connection open holds no slot a request needs: its
// connection only lingers, counts towards its address's share, and is the first to give way, for the
// address's own next connection and for anyone's at the cap.
TEST(TeleprompterRemoteServer, RefusedConnectionsThatHoldOnGiveWayFirst)
{
    QByteArray manyLines = "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int line = 2; line <= 101; ++line)
        manyLines += "a" + QByteArray::number(line) + ": b\r\n";
    struct Kind {
        const char *name;
        QByteArray request;
        int status;
        bool trickles; // keeps sending after its answer
    };
    const Kind kinds[] = {
        { "malformed", "X\r\n\r\n", 400, false },
        { "too many lines, the head never ends", manyLines, 431, false },
        { "announced body over its cap",
            "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 200000\r\n\r\n", 413, false },
        { "too many query pairs", get("/api/state?" + QByteArray("a=1&").repeated(33)), 414, false },
        { "malformed, trickling on", "X\r\n\r\n", 400, true },
    };
    for (const Crowd &crowd : crowdsPastTheirRoom) {
        for (const Kind &kind : kinds) {
            SCOPED_TRACE(std::string(crowd.name) + ", " + kind.name);
            RunningServer running(crowd.options());
            running.server.publishState(studioState(false));
            std::atomic<int> applied { 0 };
            running.server.setCommandHandler(countingApplied(applied));
            running.start();
            const int held = 8;
            const int room = crowd.room();
            std::vector<std::unique_ptr<RawClient>> holding;
            std::vector<std::string> addresses;
            for (int i = 0; i < held; ++i) {
                addresses.push_back("127.0.1." + std::to_string(2 + i % crowd.addresses));
                auto client = std::make_unique<RawClient>(running.port, addresses.back().c_str());
                ASSERT_TRUE(client->isConnected()) << i;
                client->send(kind.request);
                EXPECT_EQ(parseAnswer(client->readAll()).status, kind.status) << i;
                if (kind.trickles)
                    client->send("more");
                holding.push_back(std::move(client));
                // The refused ones linger, but never more than the share or the cap allows.
                EXPECT_LE(running.server.activeConnectionCount(), room) << i;
            }
            // The phone and a command are answered at once, the oldest refused ones having made room.
            for (const QByteArray &request : { get("/api/state"), postCommand(R"({"command":"play"})") }) {
                RawClient phone(running.port, "127.0.0.100");
                phone.send(request);
                EXPECT_EQ(parseAnswer(phone.readAll()).status, 200);
            }
            EXPECT_EQ(applied.load(), 1);
            EXPECT_LE(running.server.activeConnectionCount(), room + 1);
            // The first to go were the oldest: its connection is closed (a reset answers its bytes).
            EXPECT_TRUE(waitUntil([&] { return !holding.front()->send("x"); }));
        }
    }
}

// A client that sends its request and never reads the answer holds its connection in the answer's
// send. Once its peer has acknowledged nothing for the grace it gives way, for its own address's next
// connection and for anyone's at the cap, instead of holding the slot for the whole send timeout (10 s);
// meanwhile its address holds no more than its share. The clients see a LAN's small segments, so that
// the system takes only a part of the answer at once, as for a phone, not megabytes as on loopback.
TEST(TeleprompterRemoteServer, ClientsThatNeverReadTheirAnswerGiveWay)
{
    const TeleprompterRemoteState state = lanSizedState();
    const QByteArray body = TeleprompterRemoteProtocol::makeStateResponse(state).body;
    // Eight that never read.
    for (const Crowd &crowd : crowdsPastTheirRoom) {
        SCOPED_TRACE(crowd.name);
        TeleprompterRemoteServer::Options options = crowd.options();
        options.sendTimeout = 600s; // only giving way frees a slot within the test
        RunningServer running(options);
        running.server.publishState(state);
        running.start();
        const int room = crowd.room();
        std::vector<std::unique_ptr<PacedReader>> silent;
        for (int i = 0; i < 8; ++i) {
            const std::string address = "127.0.1." + std::to_string(2 + i % crowd.addresses);
            auto client = std::make_unique<PacedReader>(running.port, address.c_str());
            ASSERT_TRUE(client->isConnected()) << i;
            ASSERT_TRUE(client->send(get("/api/state"))) << i;
            silent.push_back(std::move(client));
            // Never more than the share or the cap (and the one taken as the cap filled).
            EXPECT_LE(running.server.activeConnectionCount(), room + (crowd.addresses > 1)) << i;
        }
        // A device that reads is answered well within the send timeout, from another address and,
        // once its own silent ones have given way, from theirs. Each try is bounded; the tries go on
        // until the bound of the whole wait.
        for (const char *address : { "127.0.0.100", "127.0.1.2" }) {
            SCOPED_TRACE(address);
            HttpAnswer answer;
            EXPECT_TRUE(waitUntil(
                [&] {
                    RawClient phone(running.port, address);
                    phone.send(get("/api/state"));
                    answer = parseAnswer(phone.readAll(nullptr, 5s));
                    return answer.status == 200;
                },
                20s));
            EXPECT_EQ(answer.body.size(), body.size());
            EXPECT_TRUE(answer.body == body);
            EXPECT_LE(running.server.activeConnectionCount(), room + 1);
        }
    }
}

// A phone on a slow link takes its answer 16 KB at a time, every 400 ms, and its system acknowledges each
// piece as it is read, while the server's socket turns writable again only once a third of its send
// buffer has drained, a turn or more later. At the cap, with newcomers pressing for a slot every 20 ms, an
// answer whose peer keeps taking bytes arrives whole, even when its send lasts longer than the send
// time-out; one whose peer never reads gives way, or, with nobody pressing, is ended by the send time-out,
// and its cut answer ends in a reset, so that it is never taken for a whole one.
TEST(TeleprompterRemoteServer, AnAnswerReadSlowlyArrivesWholeAndOneNeverReadGivesWayInAReset)
{
    const TeleprompterRemoteState state = lanSizedState();
    const QByteArray body = TeleprompterRemoteProtocol::makeStateResponse(state).body;
    struct Case {
        const char *name;
        bool reads;
        bool pressed;
        std::chrono::milliseconds sendTimeout; // 600 s: only giving way ends the send within the test
    };
    const Case cases[] = {
        { "reads 16 KB every 400 ms", true, true, zunoTestTime(2s) },
        { "never reads", false, true, 600s },
        { "never reads, nobody presses", false, false, 1s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TeleprompterRemoteServer::Options options = loopback();
        options.maxConnections = 2;
        options.headTimeout = 60s;
        options.readTimeout = 60s;
        options.sendTimeout = c.sendTimeout;
        RunningServer running(options);
        running.server.publishState(state);
        running.start();

        PacedReader phone(running.port, "127.0.0.100");
        ASSERT_TRUE(phone.isConnected());
        ASSERT_TRUE(phone.send(get("/api/state")));
        // Newcomers: a slow head every 20 ms, each from an address of its own; at the cap each takes the
        // slot of the one before, or the answer's, should that give way.
        std::atomic<bool> pressing { true };
        std::atomic<int> pressed { 0 };
        std::thread newcomers([&] {
            std::deque<std::unique_ptr<RawClient>> heads;
            for (int i = 0; c.pressed && pressing && i < 3000; ++i) {
                const std::string address = "127.0.1." + std::to_string(2 + i % 200);
                heads.push_back(std::make_unique<RawClient>(running.port, address.c_str()));
                heads.back()->send("GET /api/state HTTP/1.1\r\n");
                if (heads.size() > 4)
                    heads.pop_front();
                ++pressed;
                std::this_thread::sleep_for(20ms);
            }
        });
        if (c.reads) {
            // Slowly while the server sends: about 6 turns take what keeps the rest of the answer on the
            // server. Then the rest, from the system's buffers.
            bool open = true;
            for (int turn = 0; open && turn < 12; ++turn) {
                std::this_thread::sleep_for(400ms); // the reader's pace, not a wait for the answer
                open = phone.readSome(16384);
            }
            pressing = false;
            newcomers.join();
            phone.readToEnd(10s);
            EXPECT_FALSE(phone.wasReset());
            const HttpAnswer answer = parseAnswer(phone.bytes());
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.body.size(), body.size()) << "cut after " << answer.body.size() << " bytes";
            EXPECT_TRUE(answer.body == body);
        } else {
            EXPECT_TRUE(waitUntil([&] { return phone.endedByServer(); }, 10s));
            pressing = false;
            newcomers.join();
            phone.readToEnd(10s);
            const HttpAnswer answer = parseAnswer(phone.bytes());
            EXPECT_LT(answer.body.size(), body.size());
            EXPECT_TRUE(phone.wasReset()) << "a cut answer ended in an orderly close";
        }
        if (c.pressed) {
            EXPECT_GT(pressed.load(), 5);
        }
    }
}

// An address holds its share whatever stage its connections are in: with none of its own able to give
// way (requests awaiting the studio), or past a burst of twice its share, its next connection is turned
// away (a whole request answered 503, so that the page asks again; a slow head closed), while other
// devices are answered.
TEST(TeleprompterRemoteServer, AnAddressShareHoldsInEveryStage)
{
    struct Case {
        const char *name;
        QByteArray request;
        int opened; // from 127.0.0.1, before the one turned away
        int turnedAway; // what that one is answered: 503 when its request came whole, else nothing
    };
    const Case cases[] = {
        { "whole commands awaiting the studio", postCommand(R"({"command":"play"})"), 2, 503 },
        { "a burst of slow heads twice the share", "GET /api/state HTTP/1.1\r\n", 4, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TeleprompterRemoteServer::Options options = onlyGivingWayFrees();
        options.maxConnectionsPerPeer = 2;
        options.burstGrace = 60s; // the slow heads stay within their burst
        RunningServer running(options);
        running.server.publishState(studioState(false));
        HeldCommands commands(studioState(true));
        running.server.setCommandHandler(commands.handler());
        running.start();

        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < c.opened; ++i) {
            held.push_back(std::make_unique<RawClient>(running.port));
            held.back()->send(c.request);
            ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == i + 1; })) << i;
        }
        RawClient over(running.port);
        over.send(c.request);
        bool closed = false;
        EXPECT_EQ(parseAnswer(over.readAll(&closed)).status, c.turnedAway);
        EXPECT_TRUE(closed);
        EXPECT_EQ(running.server.activeConnectionCount(), c.opened);
        for (const auto &client : held)
            EXPECT_FALSE(client->readableWithin(20ms)) << "the address's own keep their slots";

        RawClient other(running.port, "127.0.0.2");
        other.send(get("/api/state"));
        EXPECT_EQ(parseAnswer(other.readAll()).status, 200);
        commands.answerAll();
    }
}

// With every slot held by slow heads that are still inside their burst (reconnecting slow senders keep
// them so), the listener keeps accepting: the phone's whole request is read as it arrives and the
// oldest slow head makes room, rather than the phone waiting in the system's queue until a burst ends.
TEST(TeleprompterRemoteServer, ThePhoneIsAnsweredWhileEverySlotIsASlowHeadInItsBurst)
{
    struct SlowHeads {
        const char *name;
        int addresses;
    };
    const SlowHeads crowds[] = { { "one address", 1 }, { "four addresses", 4 } };
    for (const SlowHeads &crowd : crowds) {
        SCOPED_TRACE(crowd.name);
        TeleprompterRemoteServer::Options options = loopback();
        options.maxConnections = 4;
        options.headTimeout = 60s;
        options.readTimeout = 60s;
        options.burstGrace = 60s; // no slow head ever leaves its burst
        RunningServer running(options);
        running.server.publishState(studioState(false));
        std::atomic<int> applied { 0 };
        running.server.setCommandHandler(countingApplied(applied));
        running.start();

        std::vector<std::unique_ptr<RawClient>> slow;
        // Slow heads fill every free slot, as reconnecting ones do.
        const auto fill = [&] {
            for (int i = running.server.activeConnectionCount(); i < 4; ++i) {
                const std::string address
                    = "127.0.1." + std::to_string(2 + int(slow.size()) % crowd.addresses);
                slow.push_back(std::make_unique<RawClient>(running.port, address.c_str()));
                slow.back()->send("GET /api/state HTTP/1.1\r\n");
                ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == i + 1; })) << i;
            }
        };
        std::size_t next = 0;
        for (const QByteArray &request : { get("/api/state"), postCommand(R"({"command":"play"})") }) {
            ASSERT_NO_FATAL_FAILURE(fill());
            RawClient phone(running.port, "127.0.0.100");
            phone.send(request);
            EXPECT_EQ(parseAnswer(phone.readAll()).status, 200);
            // The oldest slow head made room; the newer ones still wait for their request's end.
            bool closed = false;
            EXPECT_TRUE(slow[next]->readAll(&closed, 1s).isEmpty()) << next;
            EXPECT_TRUE(closed) << next;
            ++next;
            EXPECT_FALSE(slow[next]->readableWithin(20ms)) << next;
        }
        EXPECT_EQ(applied.load(), 1);
        // A slow head that finishes its request is still answered.
        slow.back()->send("Host: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(parseAnswer(slow.back()->readAll()).status, 200);
    }
}

// Requests that wait in the system's queue while the server's thread is busy are taken one after the
// other, and each is read and answered as its connection is taken, before the next one is: at the cap,
// none is taken for a slow head and closed to make room for the next; from one address, none is still
// unread when the next of that address is held to its share, so none is closed unanswered as past it.
TEST(TeleprompterRemoteServer, RequestsThatArrivedWholeAreNeverTakenForSlowOnes)
{
    struct Queue {
        const char *name;
        int maxConnections;
        int maxConnectionsPerPeer;
        std::chrono::milliseconds burstGrace;
        int addresses;
    };
    const Queue queues[] = {
        // Every connection still receiving could give way at the cap.
        { "six addresses at a cap of two", 2, 8, 60s, 6 },
        // No connection still receiving counts as part of a burst: an unread one fills the share.
        { "one address with a share of one", 64, 1, 0ms, 1 },
    };
    for (const Queue &queue : queues) {
        SCOPED_TRACE(queue.name);
        TeleprompterRemoteServer::Options options = loopback();
        options.maxConnections = queue.maxConnections;
        options.maxConnectionsPerPeer = queue.maxConnectionsPerPeer;
        options.headTimeout = 60s;
        options.readTimeout = 60s;
        options.burstGrace = queue.burstGrace;
        RunningServer running(options);
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        std::atomic<int> asked { 0 };
        running.server.setStateProvider([&](TeleprompterRemoteServer::StateCompletion done) {
            // The first request holds the server's thread while the others queue up.
            if (asked++ == 0)
                released.wait_for(zunoTestTime(10s));
            done(studioState(false));
        });
        running.start();

        RawClient first(running.port);
        first.send(get("/api/state"));
        ASSERT_TRUE(waitUntil([&] { return asked.load() == 1; }));
        std::vector<std::unique_ptr<RawClient>> queued;
        for (int i = 0; i < 6; ++i) {
            const std::string address = "127.0.1." + std::to_string(2 + i % queue.addresses);
            queued.push_back(std::make_unique<RawClient>(running.port, address.c_str()));
            ASSERT_TRUE(queued.back()->send(get("/api/state"))) << i;
        }
        release.set_value();
        EXPECT_EQ(parseAnswer(first.readAll()).status, 200);
        for (std::size_t i = 0; i < queued.size(); ++i)
            EXPECT_EQ(parseAnswer(queued[i]->readAll()).status, 200) << i;
    }
}

// Peers that take their answer a trickle at a time through a nearly shut window (2 KB every 200 ms, each
// a sign of life well within the second that keeps an answer being read) hold every slot, from two
// addresses, one more waiting past the cap. A phone from an address holding none is answered at once:
// the trickle that did least for its time, of an address holding the most, gives way to it in a reset.
TEST(TeleprompterRemoteServer, TricklingReadersGiveTheirSlotsToAnAddressHoldingFewer)
{
    const TeleprompterRemoteState state = lanSizedState();
    const QByteArray body = TeleprompterRemoteProtocol::makeStateResponse(state).body;
    RunningServer running(onlyGivingWayFrees(4));
    running.server.publishState(state);
    running.start();

    std::vector<std::unique_ptr<PacedReader>> trickles;
    for (int i = 0; i < 5; ++i) {
        const std::string address = "127.0.1." + std::to_string(2 + i % 2);
        trickles.push_back(std::make_unique<PacedReader>(running.port, address.c_str()));
        ASSERT_TRUE(trickles.back()->isConnected()) << i;
        ASSERT_TRUE(trickles.back()->send(get("/api/state"))) << i;
    }
    ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() >= 4; }));
    std::atomic<bool> trickling { true };
    std::vector<bool> ended(trickles.size(), false);
    std::thread pace([&] {
        while (trickling) {
            for (std::size_t i = 0; i < trickles.size(); ++i) {
                if (!ended[i])
                    ended[i] = !trickles[i]->readSome(2048);
            }
            std::this_thread::sleep_for(200ms); // the trickle's pace, not a wait for the server
        }
    });
    // Answers are weighed as they go: one only just begun may not count as held back yet, and the phone
    // is turned away (503) until it does. Each try is bounded; the tries go on until the whole wait's.
    for (int poll = 0; poll < 2; ++poll) {
        SCOPED_TRACE(poll);
        HttpAnswer answer;
        EXPECT_TRUE(waitUntil(
            [&] {
                RawClient phone(running.port, "127.0.0.100");
                phone.send(get("/api/state"));
                answer = parseAnswer(phone.readAll(nullptr, 1s));
                return answer.status == 200;
            },
            5s));
        EXPECT_TRUE(answer.body == body);
    }
    trickling = false;
    pace.join();
    int reset = 0;
    for (std::size_t i = 0; i < trickles.size(); ++i) {
        if (!ended[i])
            trickles[i]->readToEnd(10s);
        reset += trickles[i]->wasReset();
    }
    EXPECT_GE(reset, 1) << "a trickle gave way, in a reset";
    EXPECT_LE(running.server.activeConnectionCount(), 5);
}

// On a slow link the system hands a connection over without its request once its handshake had to be
// sent again (the request follows the last handshake segment a moment later). Taken so, it does not give
// way within its burst: at the cap a newcomer takes the slot of a slow head that came after it, and the
// request that then arrives is answered.
TEST(TeleprompterRemoteServer, AConnectionTakenBeforeItsRequestCameIsAnswered)
{
    TeleprompterRemoteServer::Options options = onlyGivingWayFrees(3);
    options.burstGrace = 60s; // the connection's request "follows" at the test's pace
    RunningServer running(options);
    running.server.publishState(studioState(false));
    HeldCommands commands(studioState(true));
    running.server.setCommandHandler(commands.handler());
    running.start();

    RawClient command(running.port);
    command.send(postCommand(R"({"command":"play"})"));
    ASSERT_TRUE(waitUntil([&] { return commands.count() == 1; }));
    // Sends nothing: the system hands it over once its handshake was sent again, a second on.
    RawClient empty(running.port, "127.0.0.3");
    ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 2; }));
    RawClient slowHead(running.port, "127.0.0.4");
    slowHead.send("GET /api/state HTTP/1.1\r\n");
    ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 3; }));

    RawClient newcomer(running.port, "127.0.0.2");
    newcomer.send(get("/api/state"));
    EXPECT_EQ(parseAnswer(newcomer.readAll()).status, 200);
    bool closed = false;
    EXPECT_TRUE(slowHead.readAll(&closed).isEmpty());
    EXPECT_TRUE(closed) << "the slow head made room";
    ASSERT_TRUE(empty.send(get("/api/state")));
    EXPECT_EQ(parseAnswer(empty.readAll()).status, 200);
    commands.answerAll();
    EXPECT_EQ(parseAnswer(command.readAll()).status, 200);
}

// Requests whose last bytes arrive while the server's thread is busy wait unread in the system. When a
// newcomer is taken before they are read, none of them gives way to it as if it were still slow: at the
// cap the newcomer waits its turn, at its address's share it is turned away, and each of them is
// answered.
TEST(TeleprompterRemoteServer, RequestsWaitingUnreadAreNeverTakenForSlowOnes)
{
    struct Press {
        const char *name;
        int maxConnections;
        int maxConnectionsPerPeer;
        const char *newcomerAddress;
        int newcomerStatus;
    };
    const Press presses[] = {
        { "at the cap", 3, 8, "127.0.0.100", 200 },
        // It waits for its own address's requests to be answered (within the second), then takes a slot.
        { "at the address's share", 64, 2, "127.0.1.2", 200 },
    };
    for (const Press &press : presses) {
        SCOPED_TRACE(press.name);
        TeleprompterRemoteServer::Options options = onlyGivingWayFrees(press.maxConnections);
        options.maxConnectionsPerPeer = press.maxConnectionsPerPeer;
        options.burstGrace = 0ms; // the slow heads are past their burst at once
        RunningServer running(options);
        running.server.publishState(studioState(false));
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        std::atomic<int> asked { 0 };
        HeldCommands commands(studioState(true));
        // The first command holds the server's thread while the others' bytes arrive.
        running.server.setCommandHandler(commands.handler([&] {
            ++asked;
            released.wait_for(zunoTestTime(10s));
        }));
        running.start();

        std::vector<std::unique_ptr<RawClient>> heads;
        for (int i = 0; i < 2; ++i) {
            heads.push_back(std::make_unique<RawClient>(running.port, "127.0.1.2"));
            ASSERT_TRUE(heads.back()->send("GET /api/state HTTP/1.1\r\n")) << i;
            ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == i + 1; })) << i;
        }
        // The command's head is taken first, so that the server last looked for room while no byte
        // waited unread; its body then holds the server's thread.
        RawClient command(running.port);
        const QByteArray request = postCommand(R"({"command":"play"})");
        const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
        ASSERT_TRUE(command.send(request.left(headEnd)));
        ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 3; }));
        ASSERT_TRUE(command.send(request.mid(headEnd)));
        ASSERT_TRUE(waitUntil([&] { return asked.load() == 1; }));
        // The newcomer first, then the heads' ends: the server meets the newcomer before their bytes.
        RawClient newcomer(running.port, press.newcomerAddress);
        ASSERT_TRUE(newcomer.send(get("/api/state")));
        for (const auto &head : heads)
            ASSERT_TRUE(head->send("Host: 127.0.0.1\r\n\r\n"));
        release.set_value();

        EXPECT_EQ(parseAnswer(newcomer.readAll()).status, press.newcomerStatus);
        for (std::size_t i = 0; i < heads.size(); ++i)
            EXPECT_EQ(parseAnswer(heads[i]->readAll()).status, 200) << i;
        commands.answerAll();
        EXPECT_EQ(parseAnswer(command.readAll()).status, 200);
    }
}

// At the cap, the phone alone on its address takes a slot from the address holding the most, whatever
// that connection is doing: here every slot holds a command the studio has not answered yet, from two
// strangers' addresses, and the phone's polls are answered one after the other, each taking the slot of
// a command of the address holding the most (closed unanswered; the studio never sees it answered).
TEST(TeleprompterRemoteServer, ThePhoneTakesASlotOfTheAddressHoldingTheMostWhateverItsStage)
{
    RunningServer running(onlyGivingWayFrees(4));
    running.server.publishState(studioState(false));
    HeldCommands commands(studioState(true));
    running.server.setCommandHandler(commands.handler());
    running.start();

    std::vector<std::unique_ptr<RawClient>> strangers;
    for (int i = 0; i < 4; ++i) {
        strangers.push_back(std::make_unique<RawClient>(running.port, i % 2 ? "127.0.1.3" : "127.0.1.2"));
        strangers.back()->send(postCommand(R"({"command":"play"})"));
        ASSERT_TRUE(waitUntil([&] { return commands.count() == std::size_t(i + 1); })) << i;
    }
    for (int poll = 0; poll < 3; ++poll) {
        SCOPED_TRACE(poll);
        RawClient phone(running.port, "127.0.0.100");
        phone.send(get("/api/state"));
        bool closed = false;
        EXPECT_EQ(parseAnswer(phone.readAll(&closed, 3s)).status, 200);
        EXPECT_TRUE(closed);
    }
    int cut = 0;
    for (const auto &stranger : strangers) {
        bool closed = false;
        cut += stranger->readableWithin(20ms) && stranger->readAll(&closed, 1s).isEmpty() && closed;
    }
    EXPECT_EQ(cut, 1) << "one stranger's command gave way; the phone's next polls found its slot free";
    EXPECT_LE(running.server.activeConnectionCount(), 4);
    commands.answerAll();
}

// A newcomer that finds every slot taken waits for one that frees within a second, rather than being
// answered 503 (which the phone's page shows as offline): here two peers that never read their answers
// hold the cap of two, one from the newcomer's own address, and within a second of their answers' last
// acknowledgement the one gives way and the newcomer is answered.
TEST(TeleprompterRemoteServer, ANewcomerWaitsForASlotThatFreesWithinASecond)
{
    const TeleprompterRemoteState state = lanSizedState();
    const QByteArray body = TeleprompterRemoteProtocol::makeStateResponse(state).body;
    RunningServer running(onlyGivingWayFrees(2));
    running.server.publishState(state);
    running.start();

    std::vector<std::unique_ptr<PacedReader>> silent;
    for (const char *address : { "127.0.1.2", "127.0.1.3" }) {
        silent.push_back(std::make_unique<PacedReader>(running.port, address));
        ASSERT_TRUE(silent.back()->isConnected()) << address;
        ASSERT_TRUE(silent.back()->send(get("/api/state"))) << address;
    }
    ASSERT_TRUE(waitUntil([&] { return running.server.activeConnectionCount() == 2; }));
    RawClient newcomer(running.port, "127.0.1.2");
    newcomer.send(get("/api/state"));
    const HttpAnswer answer = parseAnswer(newcomer.readAll(nullptr, 10s));
    EXPECT_EQ(answer.status, 200) << "waited for the slot instead of a 503";
    EXPECT_TRUE(answer.body == body);
    EXPECT_LE(running.server.activeConnectionCount(), 2);
}

namespace {

// A cap of one slot and a waiting room of one place, the slot held by a stranger's command (from
// 127.0.1.2) that the studio has not answered yet.
struct ACommandInHandAtACapOfOne {
    RunningServer running { onlyGivingWayFrees(1) };
    HeldCommands commands { studioState(true) };
    std::unique_ptr<RawClient> held;

    void start()
    {
        running.server.publishState(studioState(false));
        running.server.setCommandHandler(commands.handler());
        running.start();
        held = std::make_unique<RawClient>(running.port, "127.0.1.2");
        held->send(postCommand(R"({"command":"play"})"));
        ASSERT_TRUE(waitUntil([&] { return commands.count() == 1; }));
    }
    // Whether `client`'s poll comes to wait for the slot.
    bool pollWaits(RawClient &client)
    {
        client.send(get("/api/state"));
        return waitUntil([&] { return running.server.waitingConnectionCount() == 1; });
    }
};

} // namespace

// The newcomers waiting for a slot share the wait by address too: with the waiting room full, the phone
// from an address holding no slot takes the place of a stranger's waiting one whose address holds its
// share, which is turned away (503), and once it has waited its time it takes the slot of the stranger's
// request in hand, rather than the phone being turned away while strangers wait. Each step waits for
// the server to stand where the next one needs it.
TEST(TeleprompterRemoteServer, ThePhoneTakesAStrangersPlaceInTheWaitAndThenItsSlot)
{
    ACommandInHandAtACapOfOne server;
    ASSERT_NO_FATAL_FAILURE(server.start());
    RawClient waiting(server.running.port, "127.0.1.2");
    ASSERT_TRUE(server.pollWaits(waiting)) << "it waits";

    RawClient phone(server.running.port, "127.0.0.100");
    phone.send(get("/api/state"));
    EXPECT_EQ(parseAnswer(waiting.readAll(nullptr, 5s)).status, 503) << "its place went to the phone";
    bool closed = false;
    EXPECT_EQ(parseAnswer(phone.readAll(&closed, 10s)).status, 200);
    EXPECT_TRUE(server.held->readAll(&closed, 5s).isEmpty()) << "the stranger's request in hand gave way";
    EXPECT_TRUE(closed);
    server.commands.answerAll();
}

// A phone waiting for a slot keeps its place in a full waiting room beside a newcomer of an address no
// further below its share than the phone's own: the newcomer is turned away, never the phone, which
// then takes the slot of the request in hand once it has waited its time. (A tie broken across all the
// waiting addresses turned the phone away beside a crowd of strangers holding one connection each.)
TEST(TeleprompterRemoteServer, AWaitingPhoneKeepsItsPlaceBesideANewcomerOfAnEqualAddress)
{
    struct Newcomer {
        const char *name;
        const char *address;
    };
    const Newcomer newcomers[] = {
        { "a stranger new to the remote, holding no slot as the phone", "127.0.1.3" },
        { "a second request of the address holding the slot", "127.0.1.2" },
    };
    for (const Newcomer &newcomer : newcomers) {
        SCOPED_TRACE(newcomer.name);
        ACommandInHandAtACapOfOne server;
        ASSERT_NO_FATAL_FAILURE(server.start());
        RawClient phone(server.running.port, "127.0.0.100");
        ASSERT_TRUE(server.pollWaits(phone)) << "the phone waits";

        RawClient other(server.running.port, newcomer.address);
        other.send(get("/api/state"));
        EXPECT_EQ(parseAnswer(other.readAll(nullptr, 5s)).status, 503) << "the newcomer is turned away";
        bool closed = false;
        EXPECT_EQ(parseAnswer(phone.readAll(&closed, 10s)).status, 200) << "the phone kept its place";
        EXPECT_TRUE(closed);
        server.commands.answerAll();
    }
}

#include "TeleprompterTcpTransport.h"
#include "RemoteTestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

using Connection = TeleprompterTcpTransport::Connection;

// A refused sender that goes on sending is read away up to the linger's bound, not a byte more: a
// drain that reads whole chunks past it would read up to 16 KiB beyond what it promises.
TEST(TeleprompterTcpTransport, ALingeringCloseDrainsExactlyUpToItsBound)
{
    constexpr std::size_t kBound = 256 * 1024;
    TeleprompterTcpTransport transport(QStringLiteral("transport-test"));
    const auto listener = transport.listen(0, true);
    std::mutex mutex;
    std::shared_ptr<Connection> accepted;
    std::atomic<qsizetype> received { -1 };
    std::atomic<bool> lingering { false }, finished { false };
    transport.sync([&] {
        listener->start(
            [&](std::shared_ptr<Connection> connection) {
                {
                    std::lock_guard lock(mutex);
                    accepted = connection;
                }
                // Reads a little of what came, answers, and drains the rest.
                connection->receive(100, [&, connection](const QByteArray &chunk, Connection::ReceiveStatus) {
                    received = chunk.size();
                    connection->sendAndClose(
                        "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", true,
                        [&] { finished = true; }, [&] { lingering = true; });
                });
                return true;
            },
            [](const QString &) {});
    });
    const auto drained = [&] {
        std::lock_guard lock(mutex);
        return accepted ? accepted->drainedBytes() : 0;
    };

    RawClient client(listener->port());
    ASSERT_TRUE(client.send("X\r\n\r\n" + QByteArray(995, 'x')));
    ASSERT_TRUE(waitUntil([&] { return lingering.load() && received >= 0; }));
    // What was sent past the first read is drained first, so the next reads do not line up with the
    // bound; then far more than the bound follows.
    const std::size_t rest = std::size_t(1000 - received);
    ASSERT_TRUE(waitUntil([&] { return drained() == rest; })) << drained() << " of " << rest;
    client.send(QByteArray(320 * 1024, 'y'));
    ASSERT_TRUE(waitUntil([&] { return finished.load(); }));
    EXPECT_EQ(drained(), kBound);
    transport.sync([&] {
        listener->cancel();
        std::lock_guard lock(mutex);
        accepted.reset();
    });
}

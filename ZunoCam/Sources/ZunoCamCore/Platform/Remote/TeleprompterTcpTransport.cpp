// Every asio use of the LAN remote lives in this file: asio is slow to compile and stays out of
// the headers.
#include "TeleprompterTcpTransport.h"

#include "TeleprompterTcpSendStats.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <unordered_map>
#include <vector>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

using asio::ip::tcp;

// How long a closing connection drains what its peer still sends, and how much at most.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 256 * 1024;
// How long an answer being sent may go without its peer acknowledging a byte before its connection is
// reset, unless set otherwise: a phone on a slow link takes a large state for longer than that, byte by
// byte, and keeps it. Past the backstop an answer is reset however it goes.
constexpr auto kSendTimeout = std::chrono::seconds(10);
constexpr auto kSendBackstop = std::chrono::minutes(2);
// How often the peer's acknowledgements of an answer still being sent are looked at.
constexpr auto kAcknowledgementLook = std::chrono::milliseconds(100);
// Pause before accepting again when the process is out of descriptors or memory.
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

bool isResourceShortage(const std::error_code &error)
{
    return error == std::errc::too_many_files_open || error == std::errc::too_many_files_open_in_system
        || error == std::errc::no_buffer_space || error == std::errc::not_enough_memory;
}

// Errors that belong to one incoming connection, not to the listening socket (accept(2)).
bool isConnectionError(const std::error_code &error)
{
    return error == std::errc::connection_aborted || error == std::errc::interrupted
        || error == std::errc::operation_would_block || error == std::errc::resource_unavailable_try_again
        || error == std::errc::protocol_error || error == std::errc::network_down
        || error == std::errc::network_unreachable || error == std::errc::host_unreachable
        || error == std::errc::no_protocol_option || error == std::errc::operation_not_supported
        || error == std::errc::operation_not_permitted || error == std::errc::connection_reset;
}

} // namespace

struct TeleprompterTcpTransport::Impl {
    // Read deadlines are checked by one periodic sweep rather than a timer per connection: most
    // connections are answered within microseconds, and arming and cancelling a timer for each
    // would cost system calls on the busiest path.
    void watchReadDeadline(const std::shared_ptr<Connection::Impl> &connection);
    void unwatchReadDeadline(quint64 id) { readDeadlines.erase(id); }
    void scheduleSweep();
    void sweepReadDeadlines();

    asio::io_context io { 1 };
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::thread thread;
    std::atomic<std::thread::id> threadId;
    std::atomic<quint64> nextConnectionId { 1 };
    std::unordered_map<quint64, std::weak_ptr<Connection::Impl>> readDeadlines;
    asio::steady_timer sweepTimer { io };
    std::chrono::steady_clock::duration sweepPeriod = std::chrono::seconds(1);
    bool sweeping = false;
    std::atomic<std::chrono::milliseconds> sendTimeout { kSendTimeout };
};

struct TeleprompterTcpTransport::Listener::Impl : std::enable_shared_from_this<Listener::Impl> {
    Impl(TeleprompterTcpTransport::Impl &transport)
        : transport(transport)
        , acceptor(transport.io)
        , retry(transport.io)
    {
    }

    void acceptNext();

    TeleprompterTcpTransport::Impl &transport;
    tcp::acceptor acceptor;
    asio::steady_timer retry;
    tcp::endpoint peer; // filled by the pending accept
    AcceptHandler onAccept;
    FailureHandler onFailure;
    bool cancelled = false;
    bool paused = false;
};

struct TeleprompterTcpTransport::Connection::Impl : std::enable_shared_from_this<Connection::Impl> {
    Impl(TeleprompterTcpTransport::Impl &transport, tcp::socket socket, quint64 id, QString peer)
        : transport(transport)
        , socket(std::move(socket))
        , deadline(this->socket.get_executor())
        , id(id)
        , peer(std::move(peer))
        , acknowledgementTimer(this->socket.get_executor())
    {
    }

    // Closes the connection when `timeout` passes, unless another deadline is set or the deadline is
    // cleared first. The token also stops a wait that had already expired but not yet run.
    void setDeadline(std::chrono::steady_clock::duration timeout)
    {
        const quint64 token = ++deadlineToken;
        deadline.expires_after(timeout);
        deadline.async_wait([weak = weak_from_this(), token](const std::error_code &error) {
            const auto self = weak.lock();
            if (error || !self || self->closed || self->deadlineToken != token)
                return;
            self->close();
        });
    }

    void clearDeadline()
    {
        ++deadlineToken;
        deadline.cancel();
    }

    void close()
    {
        if (closed)
            return;
        closed = true;
        onAnswerDeadline = nullptr;
        transport.unwatchReadDeadline(id);
        clearDeadline();
        acknowledgementTimer.cancel();
        if (sending) {
            // The answer is cut short: a reset, not an orderly end after the bytes already queued, which
            // the peer would take for the whole answer.
            const linger abort { 1, 0 };
            setsockopt(socket.native_handle(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        }
        std::error_code ignored;
        socket.close(ignored);
    }

    // Notes when the peer acknowledged more of the answer than at the last look: the bytes handed to
    // the system less those it still holds, unsent or unacknowledged. A peer on a slow link acknowledges
    // as its bytes arrive; one that does not read stops once its receive buffer is full.
    void lookAtAcknowledgements()
    {
        int held = 0;
        if (::ioctl(socket.native_handle(), SIOCOUTQ, &held) == 0 && held >= 0
            && std::uint64_t(held) <= handedOver) {
            const std::uint64_t acknowledged = handedOver - std::uint64_t(held);
            if (acknowledged > acknowledgedBytes) {
                acknowledgedBytes = acknowledged;
                lastAcknowledged = std::chrono::steady_clock::now();
            }
        }
        if (const auto stats = TeleprompterTcpSendStats::read(socket.native_handle())) {
            retransmissionPause = 2 * stats->retransmissionTimeout;
            windowBound = stats->windowBound;
        }
    }

    void watchAcknowledgements()
    {
        acknowledgementTimer.expires_after(kAcknowledgementLook);
        acknowledgementTimer.async_wait([weak = weak_from_this()](const std::error_code &error) {
            const auto self = weak.lock();
            if (error || !self || self->closed || !self->sending)
                return;
            self->lookAtAcknowledgements();
            const auto now = std::chrono::steady_clock::now();
            if (now - self->lastAcknowledged >= self->transport.sendTimeout.load()
                || now - self->sendStartedAt >= kSendBackstop) {
                self->close(); // a reset: the pending write ends, and with it the send
                return;
            }
            self->watchAcknowledgements();
        });
    }

    // Each read asks for no more than what is left of the bound, so the drain stops exactly at it.
    void drain(std::function<void()> completion)
    {
        const std::size_t drained = drainedBytes.load(std::memory_order_relaxed);
        if (drained >= kLingerBytes) {
            close();
            completion();
            return;
        }
        lingerBuffer.resize(std::min<std::size_t>(16384, kLingerBytes - drained));
        socket.async_read_some(asio::buffer(lingerBuffer),
            [self = shared_from_this(), completion = std::move(completion)](
                const std::error_code &error, std::size_t count) mutable {
                self->drainedBytes.fetch_add(count, std::memory_order_relaxed);
                if (!error) {
                    self->drain(std::move(completion));
                    return;
                }
                self->close();
                completion();
            });
    }

    // Waits until bytes (or the end) arrive, then takes them: until the handler runs they stay in the
    // system, where hasUnreadBytes() sees them.
    void receiveSome(std::size_t maximum, ReceiveHandler handler)
    {
        socket.async_wait(tcp::socket::wait_read,
            [self = shared_from_this(), maximum, handler = std::move(handler)](
                const std::error_code &error) mutable {
                if (self->timedOut) {
                    handler({}, ReceiveStatus::timedOut);
                    return;
                }
                if (error || self->closed) {
                    handler({}, ReceiveStatus::failed);
                    return;
                }
                if (auto arrived = self->readArrived(maximum)) {
                    handler(arrived->first, arrived->second);
                    return;
                }
                self->receiveSome(maximum, std::move(handler)); // woken without bytes
            });
    }

    std::optional<std::pair<QByteArray, ReceiveStatus>> readArrived(std::size_t maximum)
    {
        if (closed)
            return std::pair { QByteArray(), ReceiveStatus::failed };
        if (bufferSize < maximum) {
            buffer = std::make_unique_for_overwrite<char[]>(maximum);
            bufferSize = maximum;
        }
        const ssize_t count = ::recv(socket.native_handle(), buffer.get(), maximum, MSG_DONTWAIT);
        if (count > 0)
            return std::pair { QByteArray(buffer.get(), qsizetype(count)), ReceiveStatus::data };
        if (count == 0)
            return std::pair { QByteArray(), ReceiveStatus::peerFinished };
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return std::nullopt;
        return std::pair { QByteArray(), ReceiveStatus::failed };
    }

    // Writes what is left of an answer; room made in the send buffer is bytes the peer acknowledged.
    void writeRest(
        std::shared_ptr<QByteArray> rest, qsizetype offset, std::function<void(const std::error_code &)> done)
    {
        socket.async_write_some(asio::buffer(rest->constData() + offset, std::size_t(rest->size() - offset)),
            [self = shared_from_this(), rest, offset, done = std::move(done)](
                const std::error_code &error, std::size_t count) mutable {
                if (count > 0) {
                    self->handedOver += count;
                    self->lookAtAcknowledgements();
                }
                const qsizetype next = offset + qsizetype(count);
                if (error || next >= rest->size()) {
                    self->sending = false;
                    done(error);
                    return;
                }
                self->writeRest(std::move(rest), next, std::move(done));
            });
    }

    TeleprompterTcpTransport::Impl &transport;
    tcp::socket socket;
    asio::steady_timer deadline;
    quint64 deadlineToken = 0;
    std::chrono::steady_clock::time_point readDeadline;
    std::function<void()> onAnswerDeadline; // set: the deadline waits for an answer, not for bytes
    quint64 id;
    QString peer;
    // Not zero-filled: a connection usually reads one small request into it.
    std::unique_ptr<char[]> buffer;
    std::size_t bufferSize = 0;
    std::vector<char> lingerBuffer;
    std::atomic<std::size_t> drainedBytes { 0 };
    bool timedOut = false;
    bool closed = false;
    // An answer the system did not take at once is being sent: the bytes handed to the system so far,
    // how many of them the peer acknowledged at the last look, and when that grew.
    bool sending = false;
    asio::steady_timer acknowledgementTimer;
    std::uint64_t handedOver = 0;
    std::uint64_t acknowledgedBytes = 0;
    std::chrono::steady_clock::time_point sendStartedAt;
    std::chrono::steady_clock::time_point lastAcknowledged;
    std::chrono::steady_clock::duration retransmissionPause {};
    bool windowBound = false;
};

TeleprompterTcpTransport::TeleprompterTcpTransport(const QString &threadName)
    : d(std::make_unique<Impl>())
{
    std::promise<void> started;
    auto ready = started.get_future();
    d->thread = std::thread([impl = d.get(), &started] {
        impl->threadId = std::this_thread::get_id();
        started.set_value();
        // A handler that throws must not take the remote down with it.
        for (;;) {
            try {
                impl->io.run();
                return;
            } catch (...) {
            }
        }
    });
    ready.wait();
    const QByteArray name = threadName.toUtf8().right(15);
    pthread_setname_np(d->thread.native_handle(), name.constData());
}

TeleprompterTcpTransport::~TeleprompterTcpTransport()
{
    shutdown();
}

void TeleprompterTcpTransport::shutdown()
{
    d->work.reset();
    d->io.stop();
    if (d->thread.joinable())
        d->thread.join();
}

void TeleprompterTcpTransport::setSendTimeout(std::chrono::milliseconds timeout)
{
    d->sendTimeout = timeout;
}

void TeleprompterTcpTransport::post(std::function<void()> task)
{
    asio::post(d->io, std::move(task));
}

void TeleprompterTcpTransport::postAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    asio::post(d->io, [impl = d.get(), delay, task = std::move(task)]() mutable {
        auto timer = std::make_shared<asio::steady_timer>(impl->io, delay);
        timer->async_wait([timer, task = std::move(task)](const std::error_code &error) {
            if (!error)
                task();
        });
    });
}

void TeleprompterTcpTransport::sync(const std::function<void()> &task)
{
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    asio::post(d->io, [&] {
        task();
        done.set_value();
    });
    finished.wait();
}

bool TeleprompterTcpTransport::isCurrent() const
{
    return std::this_thread::get_id() == d->threadId.load();
}

std::shared_ptr<TeleprompterTcpTransport::Listener> TeleprompterTcpTransport::listen(
    quint16 port, bool loopbackOnly)
{
    auto impl = std::make_unique<Listener::Impl>(*d);
    const auto openOn = [&](const tcp &protocol) {
        std::error_code error;
        tcp::acceptor &acceptor = impl->acceptor;
        acceptor.open(protocol, error);
        if (!error && protocol == tcp::v6())
            acceptor.set_option(asio::ip::v6_only(false), error);
        if (!error)
            acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        if (!error) {
            const tcp::endpoint endpoint = loopbackOnly
                ? tcp::endpoint(asio::ip::address_v4::loopback(), port)
                : tcp::endpoint(protocol, port);
            acceptor.bind(endpoint, error);
        }
        if (!error) {
            // The system hands over a connection only once its first bytes came: the request is
            // read at once instead of after another wait, and silent connections hold no slot.
            const int deferSeconds = 1;
            setsockopt(
                acceptor.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof(deferSeconds));
            acceptor.listen(asio::socket_base::max_listen_connections, error);
        }
        if (error) {
            std::error_code ignored;
            acceptor.close(ignored);
        }
        return error;
    };
    // Dual-stack first; machines with IPv6 switched off get IPv4 only.
    if (loopbackOnly) {
        if (const std::error_code error = openOn(tcp::v4()))
            throw std::system_error(error);
    } else if (openOn(tcp::v6())) {
        if (const std::error_code error = openOn(tcp::v4()))
            throw std::system_error(error);
    }
    return std::make_shared<Listener>(std::move(impl));
}

TeleprompterTcpTransport::Listener::Listener(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

TeleprompterTcpTransport::Listener::~Listener() = default;

quint16 TeleprompterTcpTransport::Listener::port() const
{
    std::error_code error;
    const tcp::endpoint endpoint = d->acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

void TeleprompterTcpTransport::Listener::start(AcceptHandler onAccept, FailureHandler onFailure)
{
    if (d->cancelled)
        return;
    d->onAccept = std::move(onAccept);
    d->onFailure = std::move(onFailure);
    d->acceptNext();
}

void TeleprompterTcpTransport::Listener::Impl::acceptNext()
{
    acceptor.async_accept(
        peer, [self = shared_from_this()](const std::error_code &error, tcp::socket socket) {
            if (self->cancelled)
                return;
            if (!error) {
                const quint64 id = self->transport.nextConnectionId++;
                asio::ip::address address = self->peer.address();
                if (address.is_v6() && address.to_v6().is_v4_mapped())
                    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
                auto connection = std::make_shared<Connection>(std::make_shared<Connection::Impl>(
                    self->transport, std::move(socket), id, QString::fromStdString(address.to_string())));
                const bool more = self->onAccept(std::move(connection));
                if (self->cancelled)
                    return;
                if (more)
                    self->acceptNext();
                else
                    self->paused = true;
                return;
            }
            if (error == asio::error::operation_aborted)
                return;
            if (isConnectionError(error)) {
                self->acceptNext();
                return;
            }
            if (isResourceShortage(error)) {
                self->retry.expires_after(kAcceptRetryDelay);
                self->retry.async_wait([self](const std::error_code &waitError) {
                    if (!waitError && !self->cancelled)
                        self->acceptNext();
                });
                return;
            }
            self->cancelled = true;
            const FailureHandler onFailure = std::move(self->onFailure);
            self->onAccept = nullptr;
            self->onFailure = nullptr;
            std::error_code ignored;
            self->acceptor.close(ignored);
            if (onFailure)
                onFailure(QString::fromStdString(error.message()));
        });
}

void TeleprompterTcpTransport::Listener::resume()
{
    if (!d->paused || d->cancelled)
        return;
    d->paused = false;
    d->acceptNext();
}

void TeleprompterTcpTransport::Listener::cancel()
{
    d->cancelled = true;
    d->onAccept = nullptr;
    d->onFailure = nullptr;
    d->retry.cancel();
    std::error_code ignored;
    d->acceptor.close(ignored);
}

TeleprompterTcpTransport::Connection::Connection(std::shared_ptr<Impl> impl)
    : d(std::move(impl))
{
}

TeleprompterTcpTransport::Connection::~Connection() = default;

quint64 TeleprompterTcpTransport::Connection::identity() const
{
    return d->id;
}

const QString &TeleprompterTcpTransport::Connection::peerAddress() const
{
    return d->peer;
}

void TeleprompterTcpTransport::Impl::watchReadDeadline(const std::shared_ptr<Connection::Impl> &connection)
{
    readDeadlines[connection->id] = connection;
    scheduleSweep();
}

void TeleprompterTcpTransport::Impl::scheduleSweep()
{
    if (sweeping)
        return;
    sweeping = true;
    sweepTimer.expires_after(sweepPeriod);
    sweepTimer.async_wait([this](const std::error_code &error) {
        sweeping = false;
        if (!error)
            sweepReadDeadlines();
    });
}

void TeleprompterTcpTransport::Impl::sweepReadDeadlines()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<Connection::Impl>> expired;
    for (auto it = readDeadlines.begin(); it != readDeadlines.end();) {
        const auto connection = it->second.lock();
        if (!connection || connection->closed) {
            it = readDeadlines.erase(it);
            continue;
        }
        if (connection->readDeadline <= now)
            expired.push_back(connection);
        ++it;
    }
    // Closing ends the pending receive, which then reports timedOut.
    for (const auto &connection : expired) {
        if (auto onAnswerDeadline = std::move(connection->onAnswerDeadline)) {
            connection->onAnswerDeadline = nullptr;
            readDeadlines.erase(connection->id);
            onAnswerDeadline();
            continue;
        }
        connection->timedOut = true;
        connection->close();
    }
    if (!readDeadlines.empty())
        scheduleSweep();
}

void TeleprompterTcpTransport::Connection::armReadDeadline(std::chrono::milliseconds timeout)
{
    d->onAnswerDeadline = nullptr;
    d->readDeadline = std::chrono::steady_clock::now() + timeout;
    // Checked a few times per timeout, at most once a second and at least every 10 ms.
    const auto period = std::clamp<std::chrono::steady_clock::duration>(
        timeout / 4, std::chrono::milliseconds(10), std::chrono::seconds(1));
    d->transport.sweepPeriod = std::min(d->transport.sweepPeriod, period);
    d->transport.watchReadDeadline(d);
}

void TeleprompterTcpTransport::Connection::armAnswerDeadline(
    std::chrono::milliseconds timeout, std::function<void()> expired)
{
    if (d->closed)
        return;
    armReadDeadline(timeout);
    d->onAnswerDeadline = std::move(expired);
}

void TeleprompterTcpTransport::Connection::disarmReadDeadline()
{
    d->onAnswerDeadline = nullptr;
    d->transport.unwatchReadDeadline(d->id);
}

void TeleprompterTcpTransport::Connection::receive(std::size_t maximum, ReceiveHandler handler)
{
    d->receiveSome(maximum, std::move(handler));
}

std::optional<std::pair<QByteArray, TeleprompterTcpTransport::Connection::ReceiveStatus>>
TeleprompterTcpTransport::Connection::receiveArrived(std::size_t maximum)
{
    return d->readArrived(maximum);
}

bool TeleprompterTcpTransport::Connection::hasUnreadBytes() const
{
    if (d->closed)
        return false;
    std::error_code ignored;
    return d->socket.available(ignored) > 0;
}

std::optional<TeleprompterTcpTransport::Connection::SendProgress>
TeleprompterTcpTransport::Connection::sendProgress() const
{
    if (!d->sending || d->closed)
        return std::nullopt;
    return SendProgress { d->lastAcknowledged, d->acknowledgedBytes, d->retransmissionPause, d->windowBound };
}

void TeleprompterTcpTransport::Connection::sendAndClose(
    QByteArray bytes, bool drainPeer, std::function<void()> completion, std::function<void()> lingering)
{
    disarmReadDeadline();
    d->clearDeadline();
    // Most answers fit the socket's send buffer: write at once and skip the asynchronous round.
    std::error_code error;
    std::size_t written = 0;
    if (!d->closed) {
        // MSG_DONTWAIT rather than switching the socket's mode: one system call instead of two.
        const ssize_t sent = ::send(d->socket.native_handle(), bytes.constData(), std::size_t(bytes.size()),
            MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0)
            written = std::size_t(sent);
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            error = std::error_code(errno, std::generic_category());
    }
    // Bytes already here and unread would turn the close into a reset just the same.
    if (!drainPeer && !d->closed) {
        std::error_code ignored;
        drainPeer = d->socket.available(ignored) > 0;
    }
    const auto finish = [self = d, drainPeer, lingering = std::move(lingering)](
                            std::function<void()> completion, const std::error_code &sendError) {
        if (sendError || self->closed || !drainPeer) {
            self->close();
            asio::post(self->socket.get_executor(), std::move(completion));
            return;
        }
        std::error_code ignored;
        self->socket.shutdown(tcp::socket::shutdown_send, ignored);
        self->setDeadline(kLingerTime);
        self->drain(std::move(completion));
        if (lingering)
            lingering();
    };
    if (d->closed || error || written == std::size_t(bytes.size())) {
        finish(std::move(completion), d->closed ? asio::error::bad_descriptor : error);
        return;
    }
    d->sending = true;
    d->handedOver = written;
    d->sendStartedAt = d->lastAcknowledged = std::chrono::steady_clock::now();
    d->lookAtAcknowledgements();
    d->watchAcknowledgements();
    // The answer itself, not a copy of its rest: an answer of a large state is hundreds of KB.
    d->writeRest(std::make_shared<QByteArray>(std::move(bytes)), qsizetype(written),
        [finish, completion = std::move(completion)](
            const std::error_code &sendError) mutable { finish(std::move(completion), sendError); });
}

std::size_t TeleprompterTcpTransport::Connection::drainedBytes() const
{
    return d->drainedBytes.load(std::memory_order_relaxed);
}

void TeleprompterTcpTransport::Connection::cancel()
{
    d->close();
}

#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The LAN remote's network layer: one thread (the remote's serial queue) running every listener
// and connection, over standalone asio kept out of this header. Listener and Connection members
// must be called on that thread, and their handlers run there.
class TeleprompterTcpTransport {
public:
    class Listener;
    class Connection;

    // Starts the thread, named `threadName` (cut to its last 15 bytes).
    explicit TeleprompterTcpTransport(const QString &threadName);
    ~TeleprompterTcpTransport();
    // Stops the thread and joins it; handlers not yet run are dropped when the transport goes.
    // Idempotent; not from the transport's own thread.
    void shutdown();
    TeleprompterTcpTransport(const TeleprompterTcpTransport &) = delete;
    TeleprompterTcpTransport &operator=(const TeleprompterTcpTransport &) = delete;

    // How long an answer being sent may go without its peer acknowledging a byte before its connection
    // is reset (10 s unless set; two minutes in all at most). Set before the first answer is sent.
    void setSendTimeout(std::chrono::milliseconds timeout);

    // Queues a task on the thread; from any thread.
    void post(std::function<void()> task);
    // Runs a task on the thread once `delay` has passed, unless the transport shut down first.
    void postAfter(std::chrono::milliseconds delay, std::function<void()> task);
    // Runs a task on the thread and waits for it; inline when already there.
    void sync(const std::function<void()> &task);
    bool isCurrent() const;

    // A listening socket on every interface (IPv6 accepting IPv4 too, else IPv4 only), or on
    // 127.0.0.1 only, with local address reuse. From any thread; throws std::system_error when it
    // cannot bind or listen.
    std::shared_ptr<Listener> listen(quint16 port, bool loopbackOnly);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class TeleprompterTcpTransport::Listener {
public:
    // Returns whether to accept the next connection at once; false pauses accepting until resume(),
    // leaving further connections waiting in the system's listen backlog.
    using AcceptHandler = std::function<bool(std::shared_ptr<Connection>)>;
    using FailureHandler = std::function<void(const QString &description)>;

    ~Listener();
    quint16 port() const;
    // Accepts until cancelled. Running out of descriptors or memory pauses accepting briefly;
    // any other error ends it and reports the error's text once.
    void start(AcceptHandler onAccept, FailureHandler onFailure);
    // Accepts again after the accept handler paused it; nothing when not paused.
    void resume();
    // Closes the socket; no handler runs afterwards.
    void cancel();

    struct Impl;
    explicit Listener(std::unique_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> d;
};

class TeleprompterTcpTransport::Connection {
public:
    enum class ReceiveStatus { data, peerFinished, failed, timedOut };
    using ReceiveHandler = std::function<void(const QByteArray &chunk, ReceiveStatus status)>;

    ~Connection();
    // Distinct per connection for the life of the transport.
    quint64 identity() const;
    // The peer's address as numeric text; an IPv4 peer of a dual-stack listener in dotted form.
    const QString &peerAddress() const;
    // Closes the connection when `timeout` passes before disarmReadDeadline(); a pending receive
    // then completes with timedOut.
    void armReadDeadline(std::chrono::milliseconds timeout);
    // Runs `expired` (on the transport's thread) when `timeout` passes before an answer is sent
    // with sendAndClose, the deadline is disarmed or the connection closes. It replaces a read
    // deadline; both are checked by the same sweep, so they fire up to a quarter of the timeout
    // (at most a second) late.
    void armAnswerDeadline(std::chrono::milliseconds timeout, std::function<void()> expired);
    void disarmReadDeadline();
    // Reads between 1 and `maximum` bytes; the handler runs once. The bytes are taken from the
    // system only as the handler runs, so until then hasUnreadBytes() sees them.
    void receive(std::size_t maximum, ReceiveHandler handler);
    // What already arrived, up to `maximum` bytes, read at once without waiting; none when nothing
    // has (nor the peer's end). Not while a receive() is pending.
    std::optional<std::pair<QByteArray, ReceiveStatus>> receiveArrived(std::size_t maximum);
    // Whether bytes arrived that no read has taken yet.
    bool hasUnreadBytes() const;
    // How an answer the system did not take at once is going. The peer's acknowledgements are looked
    // at every 100 ms while it is sent, not when the socket turns writable again (on a slow link that
    // waits until half the send buffer drained, seconds after the peer last took a byte).
    struct SendProgress {
        // When the peer last acknowledged bytes of the answer (the start of the send at first).
        std::chrono::steady_clock::time_point lastAcknowledged;
        // Bytes of the answer the peer acknowledged so far.
        std::uint64_t acknowledged = 0;
        // Twice the connection's retransmission time-out before any back-off: how long a lost segment
        // may keep a peer that reads from acknowledging anything.
        std::chrono::steady_clock::duration retransmissionPause {};
        // The peer's receive window held the send back at least half the time it was busy.
        bool windowBound = false;
    };
    // While an answer is still being sent (more than the system took at once); none otherwise.
    std::optional<SendProgress> sendProgress() const;
    // Sends everything and closes, then runs `completion` (later, on the transport's thread) whether
    // sending succeeded or not. A connection closed before its answer was all handed to the system
    // (cancel(), the send time-out) is reset, so that the peer never takes a cut answer for a whole one.
    // The send times out only when the peer acknowledges nothing for the send time-out: a slow link
    // that takes a byte now and then keeps its answer (two minutes at most). With `drainPeer` (a peer
    // still sending when it is answered: a refused request), or when unread bytes wait on the socket,
    // the close lingers: the sending side is ended first and what the peer still sends is read away, up
    // to 256 KiB (never a byte more) within 2 s, so that closing with unread bytes does not reset the
    // answer away. `lingering`, when set, runs once the whole answer is out and the close starts to
    // linger; cancel() ends the linger at once.
    void sendAndClose(QByteArray bytes, bool drainPeer, std::function<void()> completion,
        std::function<void()> lingering = {});
    // Bytes a lingering close has read away so far; from any thread.
    std::size_t drainedBytes() const;
    // Closes at once; pending handlers complete with failed.
    void cancel();

    struct Impl;
    explicit Connection(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> d;
};

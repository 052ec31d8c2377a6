#pragma once

#include "TeleprompterNetworkInterfaces.h"
#include "TeleprompterRemoteCommand.h"
#include "TeleprompterRemoteCommandReply.h"
#include "TeleprompterRemoteState.h"
#include "ZunoLanguage.h"

#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

class ZunoAppLogger;

// What the remote server reports to its owner.
struct TeleprompterRemoteServerEvent {
    enum class Kind { started, failed, stopped };

    static TeleprompterRemoteServerEvent started(const QString &url, quint16 port)
    {
        return { Kind::started, url, port, {} };
    }
    static TeleprompterRemoteServerEvent failed(const QString &message)
    {
        return { Kind::failed, {}, 0, message };
    }
    static TeleprompterRemoteServerEvent stopped() { return { Kind::stopped, {}, 0, {} }; }

    Kind kind = Kind::stopped;
    QString url; // started
    quint16 port = 0; // started
    QString message; // failed

    // The enumerator's name, for test failures and logs.
    friend std::ostream &operator<<(std::ostream &out, Kind kind);
    friend bool operator==(const TeleprompterRemoteServerEvent &, const TeleprompterRemoteServerEvent &)
        = default;
};

class TeleprompterRemoteServerError : public std::exception {
public:
    enum class Code { invalidPort, listenerSetupFailed };

    static TeleprompterRemoteServerError invalidPort(int port) { return { Code::invalidPort, port, {} }; }
    // `systemError`: the errno behind it, 0 when none; it is said in the language asked for.
    static TeleprompterRemoteServerError listenerSetupFailed(const QString &description, int systemError = 0)
    {
        TeleprompterRemoteServerError error { Code::listenerSetupFailed, 0, description };
        error.m_systemError = systemError;
        return error;
    }

    Code code() const { return m_code; }
    int port() const { return m_port; }
    QString detail() const { return m_detail; }
    int systemError() const { return m_systemError; }
    // In English, for the log.
    QString errorDescription() const;
    // In `language`, its errno too; the network library's own words (no errno) are English only, so
    // another language says what reported them instead.
    QString description(ZunoLanguage language) const;
    const char *what() const noexcept override { return m_what.constData(); }

    // The enumerator's name, for test failures and logs.
    friend std::ostream &operator<<(std::ostream &out, Code code);
    friend bool operator==(const TeleprompterRemoteServerError &a, const TeleprompterRemoteServerError &b)
    {
        return a.m_code == b.m_code && a.m_port == b.m_port && a.m_detail == b.m_detail;
    }

private:
    TeleprompterRemoteServerError(Code code, int port, QString detail);

    Code m_code;
    int m_port;
    QString m_detail;
    int m_systemError = 0;
    QByteArray m_what;
};

// The LAN remote's HTTP server: one request per connection, answered through the protocol layer
// and closed. All sockets run on the server's own thread ("remote-server"), which never waits on
// the owner. The state comes from the newest snapshot the owner published, answered on the
// server's thread; before the first snapshot, from the state provider. The provider and the
// command handler get a completion that the owner calls later, from any thread, exactly once.
// Requests are answered independently, so a slow owner delays only its own connection, and an
// owner that has not completed within the owner timeout gets its request answered with 503 (later
// completions are ignored, and a command not yet claimed is cancelled: it is never applied).
// Each device gets its turn: a request's head must arrive within the head timeout and the whole
// request within the read timeout. When a newcomer finds no free slot, TeleprompterRemoteSlotJudge
// says who gives way: first connections that hold nothing a request needs (answered ones that only
// linger; from an address holding at least as many slots, answers their peer stopped taking and requests
// still arriving), then, at `maxConnections`, a newcomer whose address holds fewer than its fair share
// (the cap over the addresses holding slots) takes the least useful connection of the address holding
// the most, whatever its stage or link; at `maxConnectionsPerPeer`, only the address's own. Every
// address counts as one of its own, IPv6 ones too. A burst from one address is let in up to twice its share
// and judged as it ages. A newcomer that may take no slot waits for one up to a second (at most
// `maxConnections` of them, `maxConnectionsPerPeer` per address), then is turned away: answered 503 when its
// request came whole, closed otherwise; one for which nothing can end or give way within the second is turned
// away at once. With the waiting room full, a newcomer of an address below its share of slots
// takes the place of one whose address holds its share; equals trade places only with an address that
// held slots a second longer lately (TeleprompterRemoteSlotUse). Accepting never pauses for the slots. A head
// still arriving is answered 431 as soon as it holds one header line more than the budget allows. Only peers
// of the local network are answered: a connection from any other address is closed at once, unanswered, and
// logged once per address (for a bounded number of addresses). A request's head is read once, as it ends, and
// every request is held to TeleprompterRemoteRequestBudget before any part is parsed (431, 414, 413);
// a refused request is answered with a lingering close, so a sender still sending reads it. Requests
// whose Host names another computer, and commands from another web page's Origin, get 403 without
// reaching the owner (TeleprompterRemoteRequestGuard); this computer's names are kept and gathered
// again at most once a second, when a Host names none of them (TeleprompterRemoteHostNames).
class TeleprompterRemoteServer {
public:
    using StateCompletion = std::function<void(const TeleprompterRemoteState &)>;
    using StateProvider = std::function<void(StateCompletion)>;
    using CommandHandler
        = std::function<void(const TeleprompterRemoteCommand &, TeleprompterRemoteCommandReply)>;
    using EventHandler = std::function<void(const TeleprompterRemoteServerEvent &)>;

    struct Options {
        // A request's head must arrive within this time after the connection opens...
        std::chrono::milliseconds headTimeout { 3000 };
        // ...and the whole request, body included, within this time.
        std::chrono::milliseconds readTimeout { 10000 };
        // The state provider and the command handler together must complete within this time.
        std::chrono::milliseconds ownerTimeout { 5000 };
        // An answer whose peer acknowledges none of it for this long is reset (a slow link that takes
        // bytes keeps it, two minutes at most).
        std::chrono::milliseconds sendTimeout { 10000 };
        // A connection younger than this is not yet slow: a burst of quick requests from one device (a
        // page loading, a benchmark) opens several at once, and their requests arrive a moment after
        // the accept.
        std::chrono::milliseconds burstGrace { 100 };
        int maxConnections = 64;
        int maxConnectionsPerPeer = 8;
        // Listen on 127.0.0.1 only instead of every interface (tests, local demos).
        bool loopbackOnly = false;
        // Whether a peer, by its address as numeric text, is answered; others are closed unanswered.
        // Empty: the peers of the local network (TeleprompterRemotePeerFilter over this computer's
        // interfaces, walked again at most once a second when a peer is in none of the fixed ranges).
        std::function<bool(const QString &peerAddress)> answersPeer;
        // This computer's interface addresses, for the peer rule above and the Host check. Empty: the
        // system's (TeleprompterNetworkInterfaces::allAddresses). Called on the server's thread.
        std::function<std::optional<QList<TeleprompterNetworkInterfaceAddress>>()> interfaces;
    };

    // Logs under the category "remote", commands folded (ZunoLogFolder) so that a flood costs the
    // log a few lines; a null logger logs nothing.
    explicit TeleprompterRemoteServer(std::shared_ptr<ZunoAppLogger> logger);
    TeleprompterRemoteServer(std::shared_ptr<ZunoAppLogger> logger, Options options);
    // Stops silently and joins the server's thread; completions called later are ignored.
    ~TeleprompterRemoteServer();
    TeleprompterRemoteServer(const TeleprompterRemoteServer &) = delete;
    TeleprompterRemoteServer &operator=(const TeleprompterRemoteServer &) = delete;

    // Listens on `port` on every interface (127.0.0.1 only when `loopbackOnly`) and returns the
    // address to show, addressFor(port). A running listener is first stopped silently. Throws
    // TeleprompterRemoteServerError.
    QString start(quint16 port);
    // Stops listening and drops every connection; a running server that is not stopped silently
    // logs and reports `stopped` on the calling thread.
    void stop(bool silent);

    bool isRunning() const;
    quint16 boundPort() const;
    std::optional<QString> remoteURLString() const;
    // The address a start on `port` shows: this computer's LAN address (127.0.0.1 without one), or
    // 127.0.0.1 for a loopback-only server, which serves nothing else.
    QString addressFor(quint16 port) const;
    // Connections accepted and not yet closed.
    int activeConnectionCount() const;
    // Newcomers waiting for a slot.
    int waitingConnectionCount() const;

    // The state GET /api/state answers from now on, from any thread. Costs the caller a copy of the
    // state (its script list is shared); the answer's bytes are built once per snapshot, on the
    // server's thread, by the first request for it.
    void publishState(const TeleprompterRemoteState &state);

    // Set before the first start. Called on the server's thread; they must not block it.
    void setStateProvider(StateProvider provider);
    void setCommandHandler(CommandHandler handler);
    // `started` and `failed` arrive on the server's thread, `stopped` on the thread calling stop().
    void setOnEvent(EventHandler handler);

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

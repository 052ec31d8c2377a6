#include "TeleprompterRemoteServer.h"

#include "TeleprompterHTTPRequestReader.h"
#include "TeleprompterRemoteHostNames.h"
#include "TeleprompterRemotePeerFilter.h"
#include "TeleprompterRemoteProtocol.h"
#include "TeleprompterRemoteRequestGuard.h"
#include "TeleprompterRemoteSlotJudge.h"
#include "TeleprompterRemoteSlotUse.h"
#include "TeleprompterTcpTransport.h"
#include "ZunoAppLogger.h"
#include "ZunoLogFolder.h"
#include "ZunoText.h"

#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <ostream>
#include <ranges>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Connection = TeleprompterTcpTransport::Connection;
using Listener = TeleprompterTcpTransport::Listener;

constexpr std::size_t kReceiveChunkBytes = 16384;

// The errno behind a listener's failure, 0 when there is none. The network library files the system's
// errors under a category of its own ("asio.system"), whose values are errnos too.
int errnoOf(const std::error_code &code)
{
    if (code.category() == std::generic_category() || code.category() == std::system_category()
        || std::string_view(code.category().name()) == "asio.system")
        return code.value();
    const std::error_condition condition = code.default_error_condition();
    return condition.category() == std::generic_category() ? condition.value() : 0;
}

const QString kQueueLabel = QStringLiteral("com.quarnwell.zunocam.remote-server");
const QString kLogCategory = QStringLiteral("remote");
// How long the answer to a command the owner claimed (is applying) is awaited past the owner timeout.
constexpr std::chrono::seconds kClaimedCommandGrace(10);
// A flood of commands costs the log a few lines per window: each command's first line, then a count.
constexpr std::chrono::seconds kCommandLogWindow(10);
constexpr int kCommandLogMessages = 16;
// How many foreign addresses are logged, each once; past them one line says that the rest are not.
constexpr std::size_t kLoggedForeignPeers = 256;
// How long a newcomer that finds no slot waits for one before it is answered 503 (or closed), and how
// often the slots are looked at again for it meanwhile: a poll that is let in within a second is one the
// phone's page never shows as offline. The wait is a second and two looks, as the peers' acknowledgements
// are themselves looked at every 100 ms.
constexpr std::chrono::milliseconds kSlotWait(1000);
constexpr std::chrono::milliseconds kWaitingLook(100);
constexpr std::chrono::milliseconds kWaitLimit = kSlotWait + 2 * kWaitingLook;
// Equals trade places in a full waiting room only with an address that held slots this much longer
// lately: a newcomer of an address that held none never pushes out a phone whose polls held a few.
constexpr double kEqualsTradeAfterSeconds = 1.0;
// How often the interfaces' subnets are walked again, at most, for peers outside the fixed ranges.
constexpr std::chrono::seconds kSubnetRefresh(1);
// One connection's request as it arrives.
struct Incoming {
    TeleprompterHTTPRequestReader reader;
    std::chrono::steady_clock::time_point acceptedAt = std::chrono::steady_clock::now();
    bool headArrived = false;
};

// The newest state the owner published. The answer to GET /api/state is built once, by the first
// request that needs it, on the server's thread: a publish costs the owner's thread no encoding of a
// script list that may hold thousands of scripts, however often the scroll publishes.
class Snapshot {
public:
    explicit Snapshot(TeleprompterRemoteState state)
        : state(std::move(state))
    {
    }

    const QByteArray &answer() const
    {
        std::call_once(
            m_built, [this] { m_answer = TeleprompterRemoteProtocol::serializedStateResponse(state); });
        return m_answer;
    }

    // The acknowledgement of `command` carrying this state, built once per kind of command: a flood
    // of commands that leave the state as it is shares one answer instead of copying the state into
    // each.
    QByteArray acknowledgement(const TeleprompterRemoteCommand &command) const
    {
        std::lock_guard lock(m_acksMutex);
        auto [it, made] = m_acks.try_emplace(command.kind());
        if (made)
            it->second = TeleprompterRemoteProtocol::serializedCommandAck(command, state);
        return it->second;
    }

    const TeleprompterRemoteState state;

private:
    mutable std::once_flag m_built;
    mutable QByteArray m_answer;
    mutable std::mutex m_acksMutex;
    mutable std::map<TeleprompterRemoteCommand::Kind, QByteArray> m_acks;
};

// The address the server serves: a phone on the LAN reaches this computer's LAN address, but a
// loopback-only listener answers at 127.0.0.1 alone.
QString shownURL(const TeleprompterRemoteServer::Options &options, quint16 port)
{
    if (options.loopbackOnly)
        return TeleprompterRemoteProtocol::buildRemoteURL(port, QStringLiteral("127.0.0.1"));
    return TeleprompterRemoteProtocol::buildRemoteURL(port);
}

} // namespace

std::ostream &operator<<(std::ostream &out, TeleprompterRemoteServerEvent::Kind kind)
{
    using Kind = TeleprompterRemoteServerEvent::Kind;
    switch (kind) {
    case Kind::started:
        return out << "started";
    case Kind::failed:
        return out << "failed";
    case Kind::stopped:
        return out << "stopped";
    }
    return out << "Kind(" << static_cast<int>(kind) << ')';
}

std::ostream &operator<<(std::ostream &out, TeleprompterRemoteServerError::Code code)
{
    using Code = TeleprompterRemoteServerError::Code;
    switch (code) {
    case Code::invalidPort:
        return out << "invalidPort";
    case Code::listenerSetupFailed:
        return out << "listenerSetupFailed";
    }
    return out << "Code(" << static_cast<int>(code) << ')';
}

TeleprompterRemoteServerError::TeleprompterRemoteServerError(Code code, int port, QString detail)
    : m_code(code)
    , m_port(port)
    , m_detail(std::move(detail))
{
    m_what = errorDescription().toUtf8();
}

QString TeleprompterRemoteServerError::errorDescription() const
{
    switch (m_code) {
    case Code::invalidPort:
        return QStringLiteral("Invalid remote server port: %1. Use a port between 1024 and 65535.")
            .arg(m_port);
    case Code::listenerSetupFailed:
        return QStringLiteral("Failed to start LAN teleprompter remote server: ") + m_detail;
    }
    return {};
}

QString TeleprompterRemoteServerError::description(ZunoLanguage language) const
{
    switch (m_code) {
    case Code::invalidPort:
        return zunoText(QStringLiteral("Invalid remote server port: %1. Use a port between 1024 and 65535."),
            QStringLiteral("Geçersiz kumanda sunucusu bağlantı noktası: %1. 1024 ile 65535 arasında bir "
                           "bağlantı noktası kullanın."),
            language)
            .arg(m_port);
    case Code::listenerSetupFailed: {
        const QString lead = zunoText(QStringLiteral("Failed to start LAN teleprompter remote server: "),
            QStringLiteral("LAN teleprompter kumanda sunucusu başlatılamadı: "), language);
        if (m_systemError != 0)
            return lead + zunoText(ZunoWords::systemError(m_systemError), language);
        // The network library's own words are English only: another language says what reported it.
        return zunoText(lead + m_detail,
            QStringLiteral(
                "LAN teleprompter kumanda sunucusu başlatılamadı: ağ kitaplığı bir hata bildirdi."),
            language);
    }
    }
    return {};
}

struct TeleprompterRemoteServer::Core : std::enable_shared_from_this<Core> {
    Core(std::shared_ptr<ZunoAppLogger> logger, Options options)
        : logger(std::move(logger))
        , options(options)
        , transport(kQueueLabel)
        , hostNames([this] { return gatherLocalNames(); })
        , commandLog(this->logger, kLogCategory, kCommandLogWindow, kCommandLogMessages,
              [this](std::chrono::milliseconds delay) {
                  transport.postAfter(delay, [weak = weak_from_this()] {
                      if (const auto core = weak.lock())
                          core->commandLog.flush();
                  });
              })
    {
        transport.setSendTimeout(options.sendTimeout);
    }

    void logInfo(const QString &message);
    void logError(const QString &message);

    // Queues a task on the server's thread unless the server is going away.
    void post(std::function<void()> task)
    {
        std::lock_guard lock(mutex);
        if (!closing)
            transport.post(std::move(task));
    }

    void listenerStarted(
        quint64 listenerGeneration, const std::shared_ptr<Listener> &listener, quint16 requestedPort);
    void listenerFailed(quint64 listenerGeneration, const QString &description);
    void stop(bool silent, std::optional<quint64> onlyGeneration = std::nullopt);

    // Whether to accept the next connection at once.
    bool accept(quint64 listenerGeneration, const std::shared_ptr<Connection> &connection);
    // Whether the peer is answered at all; a refused one is logged once. On the server's thread.
    bool answers(const QString &peerAddress);
    // Where a newcomer from the share key `key` stands, under `mutex`.
    struct Admission {
        enum class Kind { admit, wait, refuse };
        Kind kind = Kind::admit;
        std::optional<quint64> victim; // admit: the slot that gives way to it
    };
    // How long a newcomer has waited: not yet (it has just come), a while, or all its wait (a fair share
    // may then take a request in hand for it).
    enum class Waited { not_yet, a_while, all_its_wait };
    // `waitLeft`: how much longer it would wait.
    Admission judgeNewcomer(const QString &key, std::chrono::steady_clock::time_point now, Waited waited,
        std::chrono::steady_clock::duration waitLeft) const;
    // A connection let in: its slot is booked under `mutex`, then this starts reading or answering it.
    void begin(const std::shared_ptr<Connection> &connection, const std::shared_ptr<Incoming> &incoming,
        TeleprompterHTTPRequestReader::Progress progress,
        std::optional<Connection::ReceiveStatus> arrivedStatus);
    // Lets in the waiting newcomers a slot can now be found for, in their order, and turns away those
    // whose wait is over.
    void admitWaiting();
    // While newcomers wait, looks again every kWaitingLook.
    void lookWhileWaiting();
    void receiveNext(
        const std::shared_ptr<Connection> &connection, const std::shared_ptr<Incoming> &incoming);
    void received(const std::shared_ptr<Connection> &connection, const std::shared_ptr<Incoming> &incoming,
        const QByteArray &chunk, Connection::ReceiveStatus status);
    // Goes on with a request once a chunk of it was appended to its reader.
    void proceed(const std::shared_ptr<Connection> &connection, const std::shared_ptr<Incoming> &incoming,
        TeleprompterHTTPRequestReader::Progress progress, Connection::ReceiveStatus status);
    // A connection for which there is no slot: answered 503 when its whole request came (and nothing
    // more), so that the page asks again; closed otherwise.
    void turnAway(const std::shared_ptr<Connection> &connection, bool wholeRequest);
    // Whether the connection is still tracked; notes that bytes of its request came.
    bool noteBytes(quint64 identity);
    // Answers the request the reader holds, whole or cut short by the peer.
    void dispatch(const std::shared_ptr<Connection> &connection, const TeleprompterHTTPRequestReader &reader);
    // Whether the request's Host names this computer (the shown address, an interface address, the
    // host name, its ".local" name or loopback).
    bool addressedHere(const TeleprompterHTTPRequest &request);
    QSet<QString> gatherLocalNames() const;
    // This computer's interface addresses: the options' list, else the system's.
    std::optional<QList<TeleprompterNetworkInterfaceAddress>> localInterfaces() const
    {
        return options.interfaces ? options.interfaces() : TeleprompterNetworkInterfaces::allAddresses();
    }
    // The owner did not complete in time: 503, and whatever it completes later is ignored.
    void ownerTimedOut(const std::shared_ptr<Connection> &connection);
    // `armDeadline` when no owner deadline runs yet for this request.
    void respond(const std::shared_ptr<Connection> &connection, const TeleprompterHTTPRequest &request,
        const TeleprompterRemoteState &state, const CommandHandler &handler, bool armDeadline);
    void armOwnerDeadline(const std::shared_ptr<Connection> &connection);
    // Every refused request is answered here: the peer may still be sending what was not read, so its
    // bytes are drained before the close (a close with unread bytes would reset the answer away).
    void refuse(const std::shared_ptr<Connection> &connection, TeleprompterHTTPHead::Verdict verdict);
    // `drainPeer` when the peer may still be sending.
    void send(const std::shared_ptr<Connection> &connection, const TeleprompterHTTPResponse &response,
        bool drainPeer = false);
    void sendBytes(const std::shared_ptr<Connection> &connection, QByteArray bytes, bool drainPeer = false);
    // The acknowledgement's bytes, shared with the published snapshot's when `updated` is its state.
    QByteArray acknowledgement(
        const TeleprompterRemoteCommand &command, const TeleprompterRemoteState &updated);
    void forget(quint64 identity);
    bool isActive(quint64 identity) const;
    // A completion the owner may call from any thread, once; later calls and calls after the
    // connection went are ignored. `then` runs on the server's thread.
    StateCompletion completionOnQueue(const std::shared_ptr<Connection> &connection,
        std::function<void(Core &, const std::shared_ptr<Connection> &, const TeleprompterRemoteState &)>
            then);

    const std::shared_ptr<ZunoAppLogger> logger;
    const Options options;
    TeleprompterTcpTransport transport;

    // Held while a listener event is checked against the generation and delivered, and while a
    // stop moves the generation on: an event is either delivered before the stop or never.
    // Recursive, so that an event handler may stop or restart the server.
    std::recursive_mutex eventMutex;
    mutable std::mutex mutex;
    std::shared_ptr<Listener> listener;
    // Where a connection is, from its accept to its close.
    using Stage = TeleprompterRemoteSlotJudge::Slot::Stage;
    struct Tracked {
        std::shared_ptr<Connection> connection;
        QString shareKey; // its peer address's, TeleprompterRemoteSlotJudge::shareKey
        Stage stage = Stage::readingHead;
        std::chrono::steady_clock::time_point acceptedAt;
        // The claim of a command handed to the owner; cancelled when a 503 goes out.
        std::shared_ptr<std::atomic<int>> commandClaim;
        // Taken before a byte of its request came.
        bool nothingReceived = false;

        bool isReceiving() const { return stage == Stage::readingHead || stage == Stage::readingBody; }
    };
    // By identity, which grows with every accept: oldest first.
    std::map<quint64, Tracked> activeConnections;
    // Connection identities per share key (one per address), oldest first.
    std::unordered_map<QString, std::vector<quint64>> connectionsByPeer;
    // Newcomers that found no slot, waiting at most kSlotWait for one, oldest first; at most
    // maxConnections of them, and maxConnectionsPerPeer per share key.
    struct Waiting {
        std::shared_ptr<Connection> connection;
        std::shared_ptr<Incoming> incoming;
        TeleprompterHTTPRequestReader::Progress progress;
        std::optional<Connection::ReceiveStatus> arrivedStatus; // none: nothing had arrived
        QString shareKey;
        std::chrono::steady_clock::time_point until;
        bool nothingReceived = false;
    };
    std::vector<Waiting> waiting;
    bool waitingLookDue = false;
    // Under `mutex`: whether a newcomer from `key` may wait. Its address's waiting ones have a share too:
    // at most maxConnectionsPerPeer, and with maxConnections waiting, the newcomer takes the place
    // (`displaced`, to turn away) of the one whose address stands first of all to go (TurnAwayRank): an
    // address at or over its share of slots before one below it, and among alike, the address waiting
    // with the most, then the one that held slots the longest lately, its newest. A newcomer of an address
    // below its share of slots takes the place of any of an address at or over it; else only of one
    // whose address waits with more after the trade, or, trading places between equals, held slots a
    // second longer lately than its own: a tie turns the newcomer away, never one that waits already.
    bool makeRoomToWait(
        const QString &key, std::chrono::steady_clock::time_point now, std::optional<Waiting> &displaced);
    // Under `mutex`: whether `key` holds at least its fair share of the slots (the cap over the addresses
    // holding slots, its own counted), as TeleprompterRemoteSlotJudge weighs it.
    bool holdsItsShare(const QString &key) const;
    // Under `mutex`: the seconds of slot `key` held lately, its open connections' counted.
    double slotSecondsLately(const QString &key, std::chrono::steady_clock::time_point now) const;
    // Under `mutex`: the slot time of every connection closed, by address.
    TeleprompterRemoteSlotUse slotUse;
    std::shared_ptr<const Snapshot> snapshot;
    bool runningState = false;
    quint16 currentPort = TeleprompterRemoteProtocol::defaultPort;
    std::optional<QString> currentURLString;
    // Bumped by every start and stop; listener events of an older generation are ignored.
    quint64 generation = 0;
    bool closing = false;
    StateProvider stateProvider;
    CommandHandler commandHandler;
    EventHandler onEvent;
    TeleprompterRemoteHostNames hostNames;
    // The server's thread alone: this computer's interfaces as last walked, and the foreign
    // addresses logged so far.
    QList<TeleprompterNetworkInterfaceAddress> interfaces;
    std::optional<std::chrono::steady_clock::time_point> interfacesWalkedAt;
    std::unordered_set<QString> loggedForeignPeers;
    // The commands' lines, folded; counts still held are written when the server stops.
    ZunoLogFolder commandLog;

    // Under `mutex`: books a slot for a connection let in.
    // Its stage follows what of its request was read already: a whole one is in hand at once, so that
    // no newcomer judged before it is dispatched takes it for a slow head.
    void track(const std::shared_ptr<Connection> &connection, const QString &key,
        std::chrono::steady_clock::time_point now, TeleprompterHTTPRequestReader::Progress progress,
        bool nothingReceived);
    // Under `mutex`: drops a connection from the books and hands it back.
    std::shared_ptr<Connection> untrack(quint64 identity);
    // Under `mutex`: every connection as TeleprompterRemoteSlotJudge weighs it.
    std::vector<TeleprompterRemoteSlotJudge::Slot> slotsAt(std::chrono::steady_clock::time_point now) const;
    TeleprompterRemoteSlotJudge::Rules rules() const
    {
        return { options.burstGrace, std::max(options.maxConnections, 1) };
    }
    // Under `mutex`: asks a tracked connection whether bytes wait unread on it, each once per probe made.
    TeleprompterRemoteSlotJudge::UnreadProbe unreadProbe() const
    {
        auto asked = std::make_shared<std::unordered_map<std::uint64_t, bool>>();
        return [this, asked](std::uint64_t id) {
            const auto [it, fresh] = asked->try_emplace(id, false);
            if (fresh)
                it->second = activeConnections.at(id).connection->hasUnreadBytes();
            return it->second;
        };
    }
    // Moves a tracked connection to `stage`; one that now only lingers may let a waiting newcomer in.
    void enter(quint64 identity, Stage stage);
};

void TeleprompterRemoteServer::Core::logInfo(const QString &message)
{
    if (logger)
        logger->info(message, kLogCategory);
}

void TeleprompterRemoteServer::Core::logError(const QString &message)
{
    if (logger)
        logger->error(message, kLogCategory);
}

void TeleprompterRemoteServer::Core::listenerStarted(
    quint64 listenerGeneration, const std::shared_ptr<Listener> &startedListener, quint16 requestedPort)
{
    {
        std::lock_guard lock(mutex);
        if (listenerGeneration != generation)
            return;
    }
    const std::weak_ptr<Core> weak = weak_from_this();
    startedListener->start(
        [weak, listenerGeneration](std::shared_ptr<Connection> connection) {
            if (const auto core = weak.lock())
                return core->accept(listenerGeneration, connection);
            connection->cancel();
            return false;
        },
        [weak, listenerGeneration](const QString &description) {
            if (const auto core = weak.lock())
                core->listenerFailed(listenerGeneration, description);
        });
    const quint16 actualPort = startedListener->port() ? startedListener->port() : requestedPort;
    const QString url = shownURL(options, actualPort);
    // Written before the event lock: start() and stop() on the owner's thread take it, and must not
    // wait on the log's file.
    logInfo(QStringLiteral("Teleprompter LAN remote server listening at ") + url);
    std::lock_guard events(eventMutex);
    EventHandler handler;
    {
        std::lock_guard lock(mutex);
        if (listenerGeneration != generation)
            return;
        currentPort = actualPort;
        currentURLString = url;
        runningState = true;
        handler = onEvent;
    }
    if (handler)
        handler(TeleprompterRemoteServerEvent::started(url, actualPort));
}

void TeleprompterRemoteServer::Core::listenerFailed(quint64 listenerGeneration, const QString &description)
{
    {
        std::lock_guard lock(mutex);
        if (listenerGeneration != generation)
            return;
    }
    // Written before the event lock, as in listenerStarted.
    logError(QStringLiteral("Teleprompter LAN remote server failed: ") + description);
    std::lock_guard events(eventMutex);
    EventHandler handler;
    {
        std::lock_guard lock(mutex);
        if (listenerGeneration != generation)
            return;
        handler = onEvent;
    }
    stop(true, listenerGeneration);
    if (handler)
        handler(TeleprompterRemoteServerEvent::failed(description));
}

void TeleprompterRemoteServer::Core::stop(bool silent, std::optional<quint64> onlyGeneration)
{
    std::shared_ptr<Listener> oldListener;
    std::vector<std::shared_ptr<Connection>> connections;
    bool wasRunning = false;
    EventHandler handler;
    {
        // Once the generation moves on, no event of the old listener can be delivered.
        std::lock_guard events(eventMutex);
        std::lock_guard lock(mutex);
        if (onlyGeneration && *onlyGeneration != generation)
            return;
        ++generation;
        oldListener = std::move(listener);
        listener.reset();
        connections.reserve(activeConnections.size());
        for (auto &entry : activeConnections)
            connections.push_back(std::move(entry.second.connection));
        activeConnections.clear();
        connectionsByPeer.clear();
        for (auto &entry : waiting)
            connections.push_back(std::move(entry.connection));
        waiting.clear();
        wasRunning = runningState;
        runningState = false;
        currentURLString.reset();
        handler = onEvent;
    }
    if (oldListener || !connections.empty()) {
        // Sockets belong to the server's thread; release them there too.
        transport.sync([&] {
            if (oldListener)
                oldListener->cancel();
            for (const auto &connection : connections)
                connection->cancel();
            oldListener.reset();
            connections.clear();
        });
    }
    commandLog.finish();
    if (wasRunning && !silent) {
        logInfo(QStringLiteral("Teleprompter LAN remote server stopped."));
        if (handler)
            handler(TeleprompterRemoteServerEvent::stopped());
    }
}

bool TeleprompterRemoteServer::Core::answers(const QString &peerAddress)
{
    if (options.answersPeer) {
        if (options.answersPeer(peerAddress))
            return true;
    } else {
        using TeleprompterRemotePeerFilter::isLocalNetworkPeer;
        if (isLocalNetworkPeer(peerAddress, {}))
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (!interfacesWalkedAt || now - *interfacesWalkedAt >= kSubnetRefresh) {
            interfacesWalkedAt = now;
            interfaces = localInterfaces().value_or(interfaces);
        }
        if (isLocalNetworkPeer(peerAddress, interfaces))
            return true;
    }
    if (loggedForeignPeers.size() < kLoggedForeignPeers && loggedForeignPeers.insert(peerAddress).second) {
        logInfo(QStringLiteral("LAN remote refused a connection from %1: not on the local network.")
                    .arg(peerAddress));
        if (loggedForeignPeers.size() == kLoggedForeignPeers)
            logInfo(QStringLiteral("LAN remote refuses further addresses outside the local network without "
                                   "logging them."));
    }
    return false;
}

bool TeleprompterRemoteServer::Core::accept(
    quint64 listenerGeneration, const std::shared_ptr<Connection> &connection)
{
    // Closed unanswered, holding no slot; the next connection is taken as this one would have been.
    if (!answers(connection->peerAddress())) {
        connection->cancel();
        return true;
    }
    // What came with the connection is read at once: a request that arrived whole is answered without
    // another turn, no later accept takes it for a slow one, and one turned away is told so.
    const auto incoming = std::make_shared<Incoming>();
    const auto arrived = connection->receiveArrived(kReceiveChunkBytes);
    using Progress = TeleprompterHTTPRequestReader::Progress;
    const Progress progress = arrived ? incoming->reader.append(arrived->first) : Progress::head;
    const bool nothingReceived = !arrived || arrived->first.isEmpty();
    const auto arrivedStatus
        = arrived ? std::optional<Connection::ReceiveStatus>(arrived->second) : std::nullopt;
    const QString key = TeleprompterRemoteSlotJudge::shareKey(connection->peerAddress());
    const auto now = std::chrono::steady_clock::now();
    std::shared_ptr<Connection> evicted;
    std::optional<Waiting> displaced;
    bool admitted = false;
    bool refused = false;
    bool waits = false;
    {
        std::lock_guard lock(mutex);
        if (listenerGeneration == generation) {
            const Admission admission = judgeNewcomer(key, now, Waited::not_yet, kSlotWait);
            if (admission.kind == Admission::Kind::wait) {
                waits = makeRoomToWait(key, now, displaced);
                if (waits) {
                    waiting.push_back(Waiting { connection, incoming, progress, arrivedStatus, key,
                        now + kWaitLimit, nothingReceived });
                }
            }
            refused = admission.kind != Admission::Kind::admit && !waits;
            if (admission.kind == Admission::Kind::admit) {
                if (admission.victim)
                    evicted = untrack(*admission.victim);
                track(connection, key, now, progress, nothingReceived);
                admitted = true;
            }
        }
    }
    if (evicted)
        evicted->cancel();
    if (displaced)
        turnAway(displaced->connection, displaced->progress == Progress::complete);
    if (waits) {
        lookWhileWaiting();
        return true;
    }
    if (refused) {
        turnAway(connection, progress == Progress::complete);
        return true;
    }
    if (!admitted) {
        connection->cancel();
        return false;
    }
    begin(connection, incoming, progress, arrivedStatus);
    return true;
}

TeleprompterRemoteServer::Core::Admission TeleprompterRemoteServer::Core::judgeNewcomer(const QString &key,
    std::chrono::steady_clock::time_point now, Waited waited,
    std::chrono::steady_clock::duration waitLeft) const
{
    using TeleprompterRemoteSlotJudge::Pressure;
    using Kind = Admission::Kind;
    const auto share = static_cast<std::size_t>(std::max(options.maxConnectionsPerPeer, 1));
    const auto cap = static_cast<std::size_t>(std::max(options.maxConnections, 1));
    // No slot now: the newcomer waits when one can give way to it within the wait, or when a request in
    // hand (awaiting the studio, or being answered) may end within it; else it is turned away at once.
    const auto unread = unreadProbe();
    auto judged = rules();
    judged.takeRequestsInHand = waited == Waited::all_its_wait;
    judged.mayWait = waited == Waited::all_its_wait ? std::chrono::steady_clock::duration::zero() : waitLeft;
    const auto waitOrRefuse
        = [&](const std::vector<TeleprompterRemoteSlotJudge::Slot> &all, Pressure pressure) {
              if (waited != Waited::not_yet)
                  return Admission { Kind::wait, std::nullopt };
              using namespace TeleprompterRemoteSlotJudge;
              if (mayEndSoon(all, pressure == Pressure::share ? key : QString(), unread)
                  || givesWayWithin(all, key, pressure, judged, unread, kSlotWait))
                  return Admission { Kind::wait, std::nullopt };
              return Admission { Kind::refuse, std::nullopt };
          };
    // An address at its share makes room among its own. A burst from one device (a page loading) is let
    // in whole, up to twice the share, and judged as it ages; past that, or with none of its own able to
    // give way, the share holds and the newcomer waits for one of its own or is turned away.
    if (const auto ids = connectionsByPeer.find(key);
        ids != connectionsByPeer.end() && ids->second.size() >= share) {
        const auto all = slotsAt(now);
        if (const auto victim
            = TeleprompterRemoteSlotJudge::giveWay(all, key, Pressure::share, judged, unread))
            return { Kind::admit, victim };
        const bool inBurst = std::ranges::any_of(ids->second, [&](quint64 id) {
            const Tracked &tracked = activeConnections.at(id);
            return tracked.isReceiving() && now - tracked.acceptedAt < options.burstGrace;
        });
        if (!inBurst || ids->second.size() >= 2 * share)
            return waitOrRefuse(all, Pressure::share);
    }
    // At the cap, whoever gives way to this newcomer makes room; with none, it waits or is turned away.
    if (activeConnections.size() >= cap) {
        const auto all = slotsAt(now);
        if (const auto victim = TeleprompterRemoteSlotJudge::giveWay(all, key, Pressure::cap, judged, unread))
            return { Kind::admit, victim };
        return waitOrRefuse(all, Pressure::cap);
    }
    return { Kind::admit, std::nullopt };
}

bool TeleprompterRemoteServer::Core::holdsItsShare(const QString &key) const
{
    const auto cap = static_cast<std::size_t>(std::max(options.maxConnections, 1));
    const auto own = connectionsByPeer.find(key);
    const std::size_t held = own == connectionsByPeer.end() ? 0 : own->second.size();
    const std::size_t holders = connectionsByPeer.size() + (held == 0 ? 1 : 0);
    return held * holders >= cap;
}

double TeleprompterRemoteServer::Core::slotSecondsLately(
    const QString &key, std::chrono::steady_clock::time_point now) const
{
    double seconds = slotUse.at(key, now);
    if (const auto ids = connectionsByPeer.find(key); ids != connectionsByPeer.end()) {
        for (const quint64 id : ids->second)
            seconds += std::chrono::duration<double>(now - activeConnections.at(id).acceptedAt).count();
    }
    return seconds;
}

bool TeleprompterRemoteServer::Core::makeRoomToWait(
    const QString &key, std::chrono::steady_clock::time_point now, std::optional<Waiting> &displaced)
{
    std::unordered_map<QString, int> alike;
    for (const Waiting &entry : waiting)
        ++alike[entry.shareKey];
    const int own = alike[key];
    if (own >= std::max(options.maxConnectionsPerPeer, 1))
        return false;
    if (waiting.size() < static_cast<std::size_t>(std::max(options.maxConnections, 1)))
        return true;
    // How an address's waiting ones stand to go, first to go greatest; the place in the wait (newest
    // greatest) tells its own apart.
    struct TurnAwayRank {
        bool holdsItsShare;
        int waitingWith;
        double slotSeconds;
    };
    std::unordered_map<QString, TurnAwayRank> ranks;
    const auto rankOf = [&](const QString &address) -> const TurnAwayRank & {
        const auto [it, fresh] = ranks.try_emplace(address);
        if (fresh)
            it->second = { holdsItsShare(address), alike[address], slotSecondsLately(address, now) };
        return it->second;
    };
    const auto order = [](const TurnAwayRank &rank) {
        return std::tuple(rank.holdsItsShare, rank.waitingWith, rank.slotSeconds);
    };
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (waiting[i].shareKey == key)
            continue;
        if (!first || order(rankOf(waiting[i].shareKey)) >= order(rankOf(waiting[*first].shareKey)))
            first = i;
    }
    if (!first)
        return false;
    const TurnAwayRank &theirs = rankOf(waiting[*first].shareKey);
    const TurnAwayRank mine { holdsItsShare(key), own + 1, slotSecondsLately(key, now) };
    const bool takes = theirs.holdsItsShare != mine.holdsItsShare ? theirs.holdsItsShare
                                                                  : theirs.waitingWith > mine.waitingWith
            || (theirs.waitingWith == mine.waitingWith
                && theirs.slotSeconds >= mine.slotSeconds + kEqualsTradeAfterSeconds);
    if (!takes)
        return false;
    displaced = std::move(waiting[*first]);
    waiting.erase(waiting.begin() + std::ptrdiff_t(*first));
    return true;
}

void TeleprompterRemoteServer::Core::track(const std::shared_ptr<Connection> &connection, const QString &key,
    std::chrono::steady_clock::time_point now, TeleprompterHTTPRequestReader::Progress progress,
    bool nothingReceived)
{
    using Progress = TeleprompterHTTPRequestReader::Progress;
    const bool whole = progress == Progress::complete || progress == Progress::tooLarge;
    const Stage stage = whole        ? Stage::awaitingStudio
        : progress == Progress::body ? Stage::readingBody
                                     : Stage::readingHead;
    connectionsByPeer[key].push_back(connection->identity());
    activeConnections.emplace(
        connection->identity(), Tracked { connection, key, stage, now, nullptr, nothingReceived });
}

void TeleprompterRemoteServer::Core::begin(const std::shared_ptr<Connection> &connection,
    const std::shared_ptr<Incoming> &incoming, TeleprompterHTTPRequestReader::Progress progress,
    std::optional<Connection::ReceiveStatus> arrivedStatus)
{
    incoming->acceptedAt = std::chrono::steady_clock::now();
    connection->armReadDeadline(std::min(options.headTimeout, options.readTimeout));
    if (arrivedStatus)
        proceed(connection, incoming, progress, *arrivedStatus);
    else
        receiveNext(connection, incoming);
}

void TeleprompterRemoteServer::Core::admitWaiting()
{
    struct Admitted {
        Waiting entry;
        std::shared_ptr<Connection> evicted;
    };
    std::vector<Admitted> admitted;
    std::vector<Waiting> expired;
    {
        std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = waiting.begin(); it != waiting.end();) {
            const Admission admission = judgeNewcomer(it->shareKey, now,
                now >= it->until ? Waited::all_its_wait : Waited::a_while, it->until - now);
            if (admission.kind == Admission::Kind::admit) {
                std::shared_ptr<Connection> evicted;
                if (admission.victim)
                    evicted = untrack(*admission.victim);
                track(it->connection, it->shareKey, now, it->progress, it->nothingReceived);
                admitted.push_back({ std::move(*it), std::move(evicted) });
                it = waiting.erase(it);
            } else if (now >= it->until) {
                expired.push_back(std::move(*it));
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Waiting &entry : expired)
        turnAway(entry.connection, entry.progress == TeleprompterHTTPRequestReader::Progress::complete);
    for (Admitted &entry : admitted) {
        if (entry.evicted)
            entry.evicted->cancel();
        begin(entry.entry.connection, entry.entry.incoming, entry.entry.progress, entry.entry.arrivedStatus);
    }
}

void TeleprompterRemoteServer::Core::lookWhileWaiting()
{
    {
        std::lock_guard lock(mutex);
        if (waitingLookDue || waiting.empty())
            return;
        waitingLookDue = true;
    }
    transport.postAfter(kWaitingLook, [weak = weak_from_this()] {
        const auto core = weak.lock();
        if (!core)
            return;
        {
            std::lock_guard lock(core->mutex);
            core->waitingLookDue = false;
        }
        core->admitWaiting();
        core->lookWhileWaiting();
    });
}

void TeleprompterRemoteServer::Core::turnAway(
    const std::shared_ptr<Connection> &connection, bool wholeRequest)
{
    // More than one request's bytes would make the close linger, holding a socket outside every slot.
    if (!wholeRequest || connection->hasUnreadBytes()) {
        connection->cancel();
        return;
    }
    connection->sendAndClose(
        TeleprompterRemoteProtocol::makeErrorResponse(503, QStringLiteral("Service Unavailable"),
            QStringLiteral("The remote is busy with other devices; ask again in a moment."))
            .serialized(),
        false, [] {});
}

std::vector<TeleprompterRemoteSlotJudge::Slot> TeleprompterRemoteServer::Core::slotsAt(
    std::chrono::steady_clock::time_point now) const
{
    using Slot = TeleprompterRemoteSlotJudge::Slot;
    std::vector<Slot> all;
    all.reserve(activeConnections.size());
    for (const auto &[id, tracked] : activeConnections) {
        Slot slot;
        slot.id = id;
        slot.address = tracked.shareKey;
        slot.stage = tracked.stage;
        slot.held = now - tracked.acceptedAt;
        if (tracked.isReceiving()) {
            slot.nothingReceived = tracked.nothingReceived;
        } else if (tracked.stage == Stage::answering) {
            if (const auto progress = tracked.connection->sendProgress()) {
                slot.answer = Slot::Answer { now - progress->lastAcknowledged, progress->retransmissionPause,
                    progress->acknowledged, progress->windowBound };
            }
        }
        all.push_back(std::move(slot));
    }
    return all;
}

void TeleprompterRemoteServer::Core::enter(quint64 identity, Stage stage)
{
    bool newcomersWait = false;
    {
        std::lock_guard lock(mutex);
        const auto it = activeConnections.find(identity);
        if (it == activeConnections.end())
            return;
        it->second.stage = stage;
        // Not as its answer starts: until the send begins it looks answered whole.
        newcomersWait = !waiting.empty() && stage == Stage::lingering;
    }
    // A newcomer waiting may take this slot now.
    if (newcomersWait)
        admitWaiting();
}

void TeleprompterRemoteServer::Core::receiveNext(
    const std::shared_ptr<Connection> &connection, const std::shared_ptr<Incoming> &incoming)
{
    connection->receive(kReceiveChunkBytes,
        [weak = weak_from_this(), connection, incoming](
            const QByteArray &chunk, Connection::ReceiveStatus status) {
            if (const auto core = weak.lock())
                core->received(connection, incoming, chunk, status);
            else
                connection->cancel();
        });
}

void TeleprompterRemoteServer::Core::received(const std::shared_ptr<Connection> &connection,
    const std::shared_ptr<Incoming> &incoming, const QByteArray &chunk, Connection::ReceiveStatus status)
{
    // Stopped or pushed out meanwhile: the connection is already cancelled and forgotten.
    if (!(chunk.isEmpty() ? isActive(connection->identity()) : noteBytes(connection->identity())))
        return;
    if (status == Connection::ReceiveStatus::timedOut) {
        connection->cancel();
        forget(connection->identity());
        return;
    }
    proceed(connection, incoming, incoming->reader.append(chunk), status);
}

bool TeleprompterRemoteServer::Core::noteBytes(quint64 identity)
{
    std::lock_guard lock(mutex);
    const auto it = activeConnections.find(identity);
    if (it == activeConnections.end())
        return false;
    it->second.nothingReceived = false;
    return true;
}

void TeleprompterRemoteServer::Core::proceed(const std::shared_ptr<Connection> &connection,
    const std::shared_ptr<Incoming> &incoming, TeleprompterHTTPRequestReader::Progress progress,
    Connection::ReceiveStatus status)
{
    using Progress = TeleprompterHTTPRequestReader::Progress;
    if (progress == Progress::tooLarge) {
        dispatch(connection, incoming->reader);
        return;
    }
    if (progress == Progress::complete) {
        dispatch(connection, incoming->reader);
        return;
    }
    if (status == Connection::ReceiveStatus::data) {
        if (progress == Progress::body && !incoming->headArrived) {
            // The head came in time; the body gets what is left of the read timeout.
            incoming->headArrived = true;
            enter(connection->identity(), Stage::readingBody);
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - incoming->acceptedAt);
            connection->armReadDeadline(std::max(options.readTimeout - spent, std::chrono::milliseconds(1)));
        }
        receiveNext(connection, incoming);
        return;
    }
    // The peer finished or the connection failed before a whole request came.
    if (!incoming->reader.bytes().isEmpty()) {
        dispatch(connection, incoming->reader);
        return;
    }
    connection->cancel();
    forget(connection->identity());
}

TeleprompterRemoteServer::StateCompletion TeleprompterRemoteServer::Core::completionOnQueue(
    const std::shared_ptr<Connection> &connection,
    std::function<void(Core &, const std::shared_ptr<Connection> &, const TeleprompterRemoteState &)> then)
{
    auto called = std::make_shared<std::atomic_bool>(false);
    return [weak = weak_from_this(), weakConnection = std::weak_ptr<Connection>(connection), called,
               then = std::move(then)](const TeleprompterRemoteState &state) {
        if (called->exchange(true))
            return;
        const auto core = weak.lock();
        if (!core)
            return;
        const auto answer = [weak, weakConnection, then, state] {
            const auto core = weak.lock();
            const auto connection = weakConnection.lock();
            if (core && connection && core->isActive(connection->identity()))
                then(*core, connection, state);
        };
        // An owner that answers at once, on the server's thread, needs no second trip through the queue.
        if (core->transport.isCurrent())
            answer();
        else
            core->post(answer);
    };
}

void TeleprompterRemoteServer::Core::dispatch(
    const std::shared_ptr<Connection> &connection, const TeleprompterHTTPRequestReader &reader)
{
    connection->disarmReadDeadline();
    enter(connection->identity(), Stage::awaitingStudio);
    // The head was read once, as it arrived; the budget refuses before any part is parsed further.
    const auto request = reader.request();
    if (!request) {
        refuse(connection, reader.verdict());
        return;
    }
    if (!addressedHere(*request)) {
        send(connection,
            TeleprompterRemoteProtocol::makeErrorResponse(403, QStringLiteral("Forbidden"),
                QStringLiteral("This remote answers only requests addressed to this computer.")));
        return;
    }
    if (TeleprompterRemoteRequestGuard::hasForeignOrigin(*request)) {
        send(connection,
            TeleprompterRemoteProtocol::makeErrorResponse(403, QStringLiteral("Forbidden"),
                QStringLiteral("Commands are accepted only from the remote's own page.")));
        return;
    }
    StateProvider provider;
    CommandHandler handler;
    std::shared_ptr<const Snapshot> published;
    {
        std::lock_guard lock(mutex);
        provider = stateProvider;
        handler = commandHandler;
        published = snapshot;
    }
    if (published) {
        // The common case, and the phone's poll: answered here without waiting on the owner.
        if (request->method == u"GET" && request->path == u"/api/state") {
            sendBytes(connection, published->answer());
            return;
        }
        respond(connection, *request, published->state, handler, true);
        return;
    }
    if (!provider) {
        respond(connection, *request, TeleprompterRemoteState::fallback(), handler, true);
        return;
    }
    armOwnerDeadline(connection);
    provider(completionOnQueue(connection,
        [request = *request, handler](
            Core &core, const auto &connection, const TeleprompterRemoteState &state) {
            core.respond(connection, request, state, handler, false);
        }));
}

void TeleprompterRemoteServer::Core::armOwnerDeadline(const std::shared_ptr<Connection> &connection)
{
    connection->armAnswerDeadline(options.ownerTimeout,
        [weak = weak_from_this(), weakConnection = std::weak_ptr<Connection>(connection)] {
            const auto core = weak.lock();
            const auto connection = weakConnection.lock();
            if (core && connection)
                core->ownerTimedOut(connection);
        });
}

bool TeleprompterRemoteServer::Core::addressedHere(const TeleprompterHTTPRequest &request)
{
    return TeleprompterRemoteRequestGuard::hasAllowedHost(
        request, [this](const QString &host) { return hostNames.contains(host); });
}

QSet<QString> TeleprompterRemoteServer::Core::gatherLocalNames() const
{
    QString shown;
    {
        std::lock_guard lock(mutex);
        if (currentURLString)
            shown = currentURLString->mid(QStringLiteral("http://").size());
    }
    // Every address of this computer: a second network, IPv6, or one that changed since the start.
    QList<QString> ipv4, ipv6;
    if (const auto interfaces = localInterfaces()) {
        for (const TeleprompterNetworkInterfaceAddress &entry : *interfaces)
            (entry.isIPv6 ? ipv6 : ipv4).append(entry.address);
    }
    return TeleprompterRemoteRequestGuard::localNames(QSysInfo::machineHostName(), shown, ipv4, ipv6);
}

void TeleprompterRemoteServer::Core::ownerTimedOut(const std::shared_ptr<Connection> &connection)
{
    std::shared_ptr<std::atomic<int>> claim;
    {
        std::lock_guard lock(mutex);
        const auto it = activeConnections.find(connection->identity());
        if (it == activeConnections.end())
            return;
        claim = it->second.commandClaim;
    }
    if (claim && !TeleprompterRemoteCommandReply::cancel(*claim)) {
        // The owner is applying the command right now: its answer comes, and a 503 would be a lie.
        // Should it still not come, the connection is closed without an answer.
        connection->armAnswerDeadline(kClaimedCommandGrace,
            [weak = weak_from_this(), weakConnection = std::weak_ptr<Connection>(connection)] {
                const auto core = weak.lock();
                const auto connection = weakConnection.lock();
                if (core && connection) {
                    connection->cancel();
                    core->forget(connection->identity());
                }
            });
        return;
    }
    // The command, if any, is cancelled before the 503 goes out: whatever the owner does later
    // neither answers nor applies it.
    send(connection,
        TeleprompterRemoteProtocol::makeErrorResponse(503, QStringLiteral("Service Unavailable"),
            QStringLiteral("The studio did not answer in time.")));
    forget(connection->identity());
}

void TeleprompterRemoteServer::Core::respond(const std::shared_ptr<Connection> &connection,
    const TeleprompterHTTPRequest &request, const TeleprompterRemoteState &state,
    const CommandHandler &handler, bool armDeadline)
{
    const TeleprompterRemoteRouteResult result = TeleprompterRemoteProtocol::route(request, state);
    if (result.command) {
        const TeleprompterRemoteCommand command = *result.command;
        commandLog.info(QStringLiteral("LAN remote command: ") + command.wireName());
        if (handler) {
            auto claim = std::make_shared<std::atomic<int>>(TeleprompterRemoteCommandReply::kOpen);
            {
                std::lock_guard lock(mutex);
                const auto it = activeConnections.find(connection->identity());
                if (it == activeConnections.end())
                    return;
                it->second.commandClaim = claim;
            }
            if (armDeadline)
                armOwnerDeadline(connection);
            handler(command,
                TeleprompterRemoteCommandReply(completionOnQueue(connection,
                                                   [command](Core &core, const auto &connection,
                                                       const TeleprompterRemoteState &updated) {
                                                       core.sendBytes(connection,
                                                           core.acknowledgement(command, updated));
                                                   }),
                    claim));
            return;
        }
    }
    send(connection, result.response);
}

void TeleprompterRemoteServer::Core::refuse(
    const std::shared_ptr<Connection> &connection, TeleprompterHTTPHead::Verdict verdict)
{
    send(connection, TeleprompterRemoteProtocol::makeRefusalResponse(verdict), true);
}

void TeleprompterRemoteServer::Core::send(
    const std::shared_ptr<Connection> &connection, const TeleprompterHTTPResponse &response, bool drainPeer)
{
    sendBytes(connection, response.serialized(), drainPeer);
}

QByteArray TeleprompterRemoteServer::Core::acknowledgement(
    const TeleprompterRemoteCommand &command, const TeleprompterRemoteState &updated)
{
    std::shared_ptr<const Snapshot> published;
    {
        std::lock_guard lock(mutex);
        published = snapshot;
    }
    // The owner publishes what a command changed before it answers, so the answer's state is usually
    // the newest snapshot's (its script list shared, compared by address).
    if (published && published->state == updated)
        return published->acknowledgement(command);
    return TeleprompterRemoteProtocol::serializedCommandAck(command, updated);
}

void TeleprompterRemoteServer::Core::sendBytes(
    const std::shared_ptr<Connection> &connection, QByteArray bytes, bool drainPeer)
{
    const quint64 identity = connection->identity();
    enter(identity, Stage::answering);
    connection->sendAndClose(
        std::move(bytes), drainPeer,
        [weak = weak_from_this(), identity] {
            if (const auto core = weak.lock())
                core->forget(identity);
        },
        [weak = weak_from_this(), identity] {
            if (const auto core = weak.lock())
                core->enter(identity, Stage::lingering);
        });
}

void TeleprompterRemoteServer::Core::forget(quint64 identity)
{
    std::shared_ptr<Connection> released;
    bool newcomersWait = false;
    {
        std::lock_guard lock(mutex);
        released = untrack(identity);
        if (!released)
            return;
        newcomersWait = !waiting.empty();
    }
    // A newcomer waiting takes the slot.
    if (newcomersWait)
        admitWaiting();
}

std::shared_ptr<Connection> TeleprompterRemoteServer::Core::untrack(quint64 identity)
{
    const auto it = activeConnections.find(identity);
    if (it == activeConnections.end())
        return nullptr;
    std::shared_ptr<Connection> connection = std::move(it->second.connection);
    const QString key = std::move(it->second.shareKey);
    const auto now = std::chrono::steady_clock::now();
    slotUse.add(key, now - it->second.acceptedAt, now);
    activeConnections.erase(it);
    if (const auto peer = connectionsByPeer.find(key); peer != connectionsByPeer.end()) {
        std::erase(peer->second, identity);
        if (peer->second.empty())
            connectionsByPeer.erase(peer);
    }
    return connection;
}

bool TeleprompterRemoteServer::Core::isActive(quint64 identity) const
{
    std::lock_guard lock(mutex);
    return activeConnections.count(identity) > 0;
}

TeleprompterRemoteServer::TeleprompterRemoteServer(std::shared_ptr<ZunoAppLogger> logger)
    : TeleprompterRemoteServer(std::move(logger), Options())
{
}

TeleprompterRemoteServer::TeleprompterRemoteServer(std::shared_ptr<ZunoAppLogger> logger, Options options)
    : m_core(std::make_shared<Core>(std::move(logger), options))
{
}

TeleprompterRemoteServer::~TeleprompterRemoteServer()
{
    m_core->stop(true);
    {
        std::lock_guard lock(m_core->mutex);
        m_core->closing = true;
    }
    m_core->transport.shutdown();
}

QString TeleprompterRemoteServer::start(quint16 port)
{
    if (port < 1024)
        throw TeleprompterRemoteServerError::invalidPort(port);
    m_core->stop(true);
    // The address shown may change with the start.
    m_core->hostNames.reset();
    std::shared_ptr<Listener> listener;
    try {
        listener = m_core->transport.listen(port, m_core->options.loopbackOnly);
    } catch (const std::system_error &error) {
        // The log's words in English whatever the process's locale says.
        const int systemError = errnoOf(error.code());
        const QString description = systemError != 0 ? ZunoWords::systemError(systemError).english()
                                                     : QString::fromStdString(error.code().message());
        m_core->logError(
            QStringLiteral("Failed to create LAN remote listener on port %1: ").arg(port) + description);
        throw TeleprompterRemoteServerError::listenerSetupFailed(description, systemError);
    }
    const QString url = shownURL(m_core->options, port);
    quint64 listenerGeneration = 0;
    {
        std::lock_guard lock(m_core->mutex);
        listenerGeneration = ++m_core->generation;
        m_core->listener = listener;
        m_core->runningState = true;
        m_core->currentPort = port;
        m_core->currentURLString = url;
    }
    m_core->logInfo(QStringLiteral("Teleprompter LAN remote server starting at ") + url);
    m_core->post([weak = std::weak_ptr<Core>(m_core), listener, listenerGeneration, port] {
        if (const auto core = weak.lock())
            core->listenerStarted(listenerGeneration, listener, port);
    });
    return url;
}

void TeleprompterRemoteServer::stop(bool silent)
{
    m_core->stop(silent);
}

bool TeleprompterRemoteServer::isRunning() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->runningState;
}

quint16 TeleprompterRemoteServer::boundPort() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->currentPort;
}

QString TeleprompterRemoteServer::addressFor(quint16 port) const
{
    return shownURL(m_core->options, port);
}

std::optional<QString> TeleprompterRemoteServer::remoteURLString() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->currentURLString;
}

int TeleprompterRemoteServer::activeConnectionCount() const
{
    std::lock_guard lock(m_core->mutex);
    return static_cast<int>(m_core->activeConnections.size());
}

int TeleprompterRemoteServer::waitingConnectionCount() const
{
    std::lock_guard lock(m_core->mutex);
    return static_cast<int>(m_core->waiting.size());
}

void TeleprompterRemoteServer::publishState(const TeleprompterRemoteState &state)
{
    auto published = std::make_shared<const Snapshot>(state);
    std::lock_guard lock(m_core->mutex);
    m_core->snapshot = std::move(published);
}

void TeleprompterRemoteServer::setStateProvider(StateProvider provider)
{
    std::lock_guard lock(m_core->mutex);
    m_core->stateProvider = std::move(provider);
}

void TeleprompterRemoteServer::setCommandHandler(CommandHandler handler)
{
    std::lock_guard lock(m_core->mutex);
    m_core->commandHandler = std::move(handler);
}

void TeleprompterRemoteServer::setOnEvent(EventHandler handler)
{
    std::lock_guard lock(m_core->mutex);
    m_core->onEvent = std::move(handler);
}

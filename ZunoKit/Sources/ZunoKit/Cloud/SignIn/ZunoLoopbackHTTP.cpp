#include "ZunoLoopbackHTTP.h"

#include "ZunoCreditsError.h"
#include "ZunoHttpErrorBody.h"
#include "ZunoText.h"
#include "ZunoUtf8.h"

#include <QMap>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Closes on every way out unless released.
class UniqueFD {
public:
    // The default of -1 owns nothing, so an empty UniqueFD closes nothing.
    explicit UniqueFD(int fd = -1)
        : m_fd(fd)
    {
    }
    ~UniqueFD()
    {
        // A negative value means nothing is owned, so a failed socket() result or a released
        // descriptor is never passed to close.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is deleted so that two owners can never close one descriptor twice.
    UniqueFD(const UniqueFD &) = delete;
    UniqueFD &operator=(const UniqueFD &) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor out and leaves -1 behind, so the destructor no longer closes it and the
    // caller owns it from here.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Throws a sign-in failure whose message is zunoText's choice between the two given texts, so it
// never returns.
[[noreturn]] void failWith(const QString &en, const QString &tr)
{
    throw ZunoCreditsError::signInFailed(zunoText(en, tr));
}

// The ampersand is replaced first so that the ampersands of the later entities are not escaped a
// second time; for example "a<b&c" becomes "a&lt;b&amp;c".
QString escaped(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    result.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    result.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return result;
}

// Splits the limit into seconds and microseconds and sets it as both the receive and the send
// timeout; for example 2500 ms gives tv_sec 2 and tv_usec 500000.
void setTimeouts(int fd, milliseconds limit)
{
    timeval value {};
    value.tv_sec = static_cast<time_t>(limit.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

// Errors accept(2) reports for one connection that failed before it was taken: try the next one.
bool isConnectionError(int error)
{
    switch (error) {
    case EINTR:
    // EWOULDBLOCK gets its own case only where it differs from EAGAIN, because two equal case
    // labels would not compile.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

// Running short of descriptors or memory passes: wait a little and try again.
bool isResourceError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Name-to-value pairs of the query; items without "=" are skipped, the last of a name wins. A value is
// form-encoded, as browsers write a query: "+" is a space there (an encoded plus is "%2B").
QMap<QString, QString> queryItems(const QUrl &url)
{
    QMap<QString, QString> items;
    // The query is taken fully encoded, so a "%26" or "%3D" inside a value stays encoded and
    // cannot split an item before decoding.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // Only the value has "+" turned into a space, and the name is decoded as it is; for
        // example "state=a+b%2Bc" gives the state "a b+c".
        QByteArray value = item.mid(equals + 1).toUtf8();
        value.replace('+', ' ');
        // QMap::insert replaces an earlier entry with the same name, which is how the last of a
        // name wins.
        items.insert(QUrl::fromPercentEncoding(item.left(equals).toUtf8()), QUrl::fromPercentEncoding(value));
    }
    return items;
}

// Writes a complete HTML result page to the client; accent becomes the colour of the page's
// heading.
void answer(int clientFD, int status, const char *accent, const QString &title, const QString &message)
{
    ZunoLoopbackHTTP::writeRawResponse(
        clientFD, ZunoLoopbackHTTP::resultResponse(status, QLatin1String(accent), title, message));
}

// Heading colours passed to answer, one for each kind of outcome.
constexpr char kSuccessAccent[] = "#3ee6a8";
constexpr char kWarningAccent[] = "#ffb84d";
constexpr char kFailureAccent[] = "#ff647c";

// Clients read at once; past this the longest-waiting one is dropped for the newcomer.
constexpr std::size_t kMaxClients = 32;

// A client whose request line is still arriving.
struct PendingClient {
    // The deadline is fixed when the client is accepted; once it has passed, the loop handles
    // whatever bytes have arrived.
    explicit PendingClient(int fd, Clock::time_point deadline)
        : fd(fd)
        , deadline(deadline)
    {
    }
    // Owns the client socket, so the socket closes when the client is erased unless handle has
    // released it into the hit.
    UniqueFD fd;
    Clock::time_point deadline;
    QByteArray bytes;
    // Set when recv reports end of stream or an error, so the client is handled at once instead of
    // being polled again.
    bool ended = false;

    // Whether the request line is whole (or can grow no more).
    bool isComplete() const
    {
        // A CRLF alone is not enough while the bytes end inside a cut UTF-8 sequence, because
        // requestTargetIn would reject them; reading then goes on until the size limit, the end of
        // the stream or the deadline.
        return ended || bytes.size() >= ZunoLoopbackHTTP::kMaxRequestBytes
            || (bytes.contains("\r\n") && ZunoUtf8::isValid(bytes));
    }

    // Takes what has arrived, without waiting.
    void readAvailable()
    {
        // Each recv asks for no more than the room left, so bytes never grows past
        // kMaxRequestBytes.
        char chunk[ZunoLoopbackHTTP::kMaxRequestBytes];
        for (;;) {
            const qsizetype room = ZunoLoopbackHTTP::kMaxRequestBytes - bytes.size();
            if (room <= 0)
                return;
            // MSG_DONTWAIT makes this call return EAGAIN instead of waiting, whatever the socket's
            // own mode is.
            const ssize_t got = ::recv(fd.get(), chunk, static_cast<size_t>(room), MSG_DONTWAIT);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // Zero means the peer closed, and any other error also ends reading, so the partial
            // bytes go to handle.
            if (got <= 0) {
                ended = true;
                return;
            }
            bytes.append(chunk, got);
            if (isComplete())
                return;
        }
    }
};

} // namespace

namespace ZunoLoopbackHTTP {

// Returns the listening descriptor, which the caller now owns, and its port in host byte order.
// Port 0 in bind asks the kernel for a free port, which getsockname then reports. Any failure
// throws, and UniqueFD closes the socket on the way out.
std::pair<int, quint16> bindEphemeralLoopback()
{
    // Non-blocking so that accept never waits after poll has reported the listener ready;
    // close-on-exec keeps the socket out of child processes.
    UniqueFD fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        failWith(QStringLiteral("Could not open local loopback socket."),
            QStringLiteral("Yerel bağlantı soketi açılamadı."));
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // INADDR_LOOPBACK limits the listener to connections from this machine.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        failWith(QStringLiteral("Could not bind loopback callback port."),
            QStringLiteral("Yerel geri çağrı portu bağlanamadı."));
    if (::listen(fd.get(), 8) != 0)
        failWith(QStringLiteral("Could not listen on loopback callback port."),
            QStringLiteral("Yerel geri çağrı portu dinlenemedi."));
    sockaddr_in bound {};
    socklen_t length = sizeof bound;
    // A reported port of 0 counts as a failure too, since no usable port was assigned.
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&bound), &length) != 0
        || ntohs(bound.sin_port) == 0)
        failWith(QStringLiteral("Could not determine assigned loopback port."),
            QStringLiteral("Atanan yerel port okunamadı."));
    const quint16 port = ntohs(bound.sin_port);
    return { fd.release(), port };
}

// The blocking form for a single client: it polls and reads until the line has a CRLF and is valid
// UTF-8, the buffer is full, the peer closes or the deadline passes. It then extracts the target
// with requestTargetIn.
std::optional<QString> readRequestTarget(int clientFD, milliseconds limit)
{
    // One deadline for the whole request: a client dribbling a byte at a time cannot hold the loop.
    const auto deadline = Clock::now() + limit;
    QByteArray bytes;
    char chunk[kMaxRequestBytes];
    while (bytes.size() < kMaxRequestBytes) {
        const auto remaining = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            break;
        pollfd entry { clientFD, POLLIN, 0 };
        const int ready = ::poll(&entry, 1, static_cast<int>(remaining.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A result of 0 means the deadline passed inside poll, and a negative result other than
        // EINTR is a poll error; both stop reading.
        if (ready <= 0)
            break;
        // Asks for at most the room left, so bytes stops at kMaxRequestBytes and the loop
        // condition ends the reading.
        const ssize_t got = ::recv(clientFD, chunk, static_cast<size_t>(kMaxRequestBytes - bytes.size()), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(chunk, got);
        if (bytes.contains("\r\n") && ZunoUtf8::isValid(bytes))
            break;
    }
    // Whatever ended the loop, the bytes are judged only by requestTargetIn.
    return requestTargetIn(bytes);
}

// Returns the second space-separated word of the first line; for example "GET /cb?code=x
// HTTP/1.1\r\n" gives "/cb?code=x".
std::optional<QString> requestTargetIn(const QByteArray &bytes)
{
    if (!ZunoUtf8::isValid(bytes))
        return std::nullopt;
    // A request line cut off by the deadline or the size limit is no request: its code could be cut too.
    const QString text = QString::fromUtf8(bytes);
    const qsizetype lineEnd = text.indexOf(QStringLiteral("\r\n"));
    if (lineEnd < 0)
        return std::nullopt;
    const QString requestLine = text.left(lineEnd);
    // SkipEmptyParts makes repeated spaces count as one separator, and a line with fewer than two
    // words has no target.
    const QStringList pieces = requestLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    return pieces[1];
}

// Sends until every byte is out, looping over partial sends, and stops without any report on an
// error or a zero-byte send. MSG_NOSIGNAL keeps a peer that has already closed from raising
// SIGPIPE. The SO_SNDTIMEO set by setTimeouts bounds how long each send can block.
void writeRawResponse(int clientFD, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::send(
            clientFD, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        sent += written;
    }
}

// The title fills both %1 places, the page title and the heading; accent fills %2 and message
// fills %3. Title and message are HTML-escaped first.
QByteArray resultResponse(int status, const QString &accent, const QString &title, const QString &message)
{
    const QString body = QStringLiteral(
        "<!doctype html>\n"
        "<html lang=\"en\">\n"
        "<head><meta charset=\"utf-8\"><title>%1</title></head>\n"
        "<body style=\"font-family:-apple-system,BlinkMacSystemFont,system-ui,sans-serif;"
        "background:#0d0e1a;color:#f8fafc;padding:48px;text-align:center;line-height:1.5\">\n"
        "<div style=\"max-width:460px;margin:0 auto;padding:28px;border-radius:16px;"
        "background:rgba(255,255,255,0.06);border:1px solid rgba(255,255,255,0.14)\">\n"
        "<h2 style=\"color:%2;margin:0 0 12px 0\">%1</h2>\n"
        "<p style=\"color:rgba(255,255,255,0.78);margin:0\">%3</p>\n"
        "</div>\n"
        "</body>\n"
        "</html>")
                             .arg(escaped(title), accent, escaped(message));
    // Content-Length counts the bytes of the UTF-8 body, not its characters, so non-ASCII text is
    // sized correctly.
    const QByteArray bytes = body.toUtf8();
    // Any status other than 200 gets the reason phrase "Bad Request".
    const QByteArray reason = status == 200 ? "OK" : "Bad Request";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(bytes.size())
        + "\r\nConnection: close\r\n\r\n" + bytes;
}

// Returns the code and the client descriptor of the first matching callback, and the caller must
// answer that client and close it. Every other client is answered and closed here. A
// timeoutSeconds below zero counts as zero, so the first turn throws a timeout unless sign-in is
// already cancelled.
ZunoLoopbackCallbackHit blockingAcceptLoop(int listenFD, const QString &expectedState, double timeoutSeconds,
    ZunoLoopbackCancelSignal &cancel, const LoopOptions &options)
{
    const auto deadline = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    // The language is read once, so every page of this sign-in uses the same one.
    const ZunoLanguage language = ZunoLanguages::current();
    const auto text = [language](const char *en, const char *tr) {
        return zunoText(QString::fromUtf8(en), QString::fromUtf8(tr), language);
    };
    // When options.accept is set it replaces accept4, and its result and errno are treated the
    // same way.
    const auto acceptOne = [&options](int fd) {
        return options.accept ? options.accept(fd) : ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    };

    // What one whole request line gets: an answer, and the hit when it is our own callback.
    const auto handle = [&](PendingClient &client) -> std::optional<ZunoLoopbackCallbackHit> {
        // A line with no target (cut off, not UTF-8, or a single word) gets no answer, and the
        // client is then erased and closed.
        const std::optional<QString> target = requestTargetIn(client.bytes);
        if (!target)
            return std::nullopt;
        const int fd = client.fd.get();
        // The target is joined to a loopback origin so that QUrl can parse its path and query;
        // StrictMode turns malformed input into an invalid URL instead of a corrected one.
        const QUrl url(QStringLiteral("http://127.0.0.1") + *target, QUrl::StrictMode);
        if (!url.isValid()) {
            answer(fd, 400, kFailureAccent, text("Invalid request", "Geçersiz istek"),
                text(
                    "You can close this tab and try again.", "Bu sekmeyi kapatıp yeniden deneyebilirsiniz."));
            return std::nullopt;
        }
        // Requests the browser makes by itself get an empty 204, so they neither count as the
        // callback nor show a page.
        if (url.path() == QLatin1String("/favicon.ico") || url.path() == QLatin1String("/robots.txt")) {
            writeRawResponse(fd, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
            return std::nullopt;
        }
        const QMap<QString, QString> items = queryItems(url);
        const QString code = items.value(QStringLiteral("code")).trimmed();
        const QString state = items.value(QStringLiteral("state")).trimmed();
        // A missing or blank state never matches.
        const bool stateMatches = !state.isEmpty() && state == expectedState;
        const auto answerMismatch = [&] {
            answer(fd, 400, kFailureAccent, text("Connection verification failed", "Bağlantı doğrulanamadı"),
                text("Security state mismatch. Please close this tab and try again.",
                    "Güvenlik durumu uyuşmadı. Bu sekmeyi kapatıp yeniden deneyebilirsiniz."));
        };
        if (const QString error = items.value(QStringLiteral("error")); !error.isEmpty()) {
            // Any page the browser runs can call this port; only our own connect page knows the state.
            if (!stateMatches) {
                answerMismatch();
                return std::nullopt;
            }
            // Any page may call with any words: they reach the page and the account sheet as a body would.
            // The code and the state of the callback are hidden too, should the words repeat them.
            const QString description = ZunoHttpErrorBody::readableMessage(
                items.value(QStringLiteral("error_description"), error), { code, state });
            answer(fd, 400, kFailureAccent, text("Connection declined", "Bağlantı reddedildi"), description);
            // The page is answered before the throw, because the exception ends the loop and
            // destroying clients closes this client too.
            throw ZunoCreditsError::signInFailed(description);
        }
        // A request with neither an error nor a code gets a warning page, and the loop keeps
        // waiting; it does not end sign-in.
        if (code.isEmpty()) {
            answer(fd, 400, kWarningAccent, text("Missing authorization code", "Yetkilendirme kodu eksik"),
                text("You can close this tab and try connecting again.",
                    "Bu sekmeyi kapatıp yeniden bağlanmayı deneyebilirsiniz."));
            return std::nullopt;
        }
        if (!stateMatches) {
            // A callback without a state never came from our own connect page.
            answerMismatch();
            throw ZunoCreditsError::signInFailed(text("OAuth state mismatch during loopback sign-in.",
                "Geri çağrı güvenlik doğrulaması başarısız oldu."));
        }
        // release hands the descriptor to the hit, so the later destruction of clients cannot
        // close it.
        return ZunoLoopbackCallbackHit { code, client.fd.release() };
    };

    // Checked before the first poll, so a sign-in that is already cancelled accepts no connection.
    if (cancel.isCancelled())
        throw ZunoCreditsError::signInCancelled();
    // Every client is read under the one poll, each within its own limit: a silent one holds nobody up.
    std::vector<std::unique_ptr<PendingClient>> clients;
    // entries mirrors clients at an offset of two: slot 0 is the listener, slot 1 is the cancel
    // descriptor and slot i+2 is client i.
    std::vector<pollfd> entries;
    for (;;) {
        const auto now = Clock::now();
        const auto remaining = std::chrono::duration_cast<milliseconds>(deadline - now);
        if (remaining.count() <= 0)
            throw ZunoCreditsError::signInTimedOut();
        // Poll wakes at the earliest of the overall deadline and any client's deadline. One
        // millisecond is added so that the moment has passed on waking, and the wait is clamped to
        // 1..60000 ms. For example, a client due in 250 ms with the deadline 90 s away gives a 251
        // ms wait.
        auto wake = deadline;
        for (const auto &client : clients)
            wake = std::min(wake, client->deadline);
        const auto untilWake = std::chrono::duration_cast<milliseconds>(wake - now) + milliseconds(1);
        const int wait = static_cast<int>(std::clamp<qint64>(untilWake.count(), 1, 60000));

        entries.clear();
        entries.push_back({ listenFD, POLLIN, 0 });
        const bool watchesCancel = cancel.readFD() >= 0;
        // With no cancel descriptor the slot holds -1, which poll ignores, so the clients still
        // start at slot 2.
        entries.push_back({ watchesCancel ? cancel.readFD() : -1, POLLIN, 0 });
        for (const auto &client : clients)
            entries.push_back({ client->fd.get(), POLLIN, 0 });
        const int ready = ::poll(entries.data(), static_cast<nfds_t>(entries.size()), wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw ZunoCreditsError::signInFailed(QStringLiteral("Loopback poll error (%1).").arg(errno));
        }
        // Cancellation counts whether it is shown by the flag or by any readiness of the cancel
        // descriptor, hang-up included.
        if (cancel.isCancelled() || (watchesCancel && (entries[1].revents & (POLLIN | POLLERR | POLLHUP))))
            throw ZunoCreditsError::signInCancelled();

        // Clients first, in arrival order: a request already here is not kept waiting by new arrivals.
        const auto checked = Clock::now();
        // A client is handled when its line is complete or its deadline has passed. It then either
        // yields the hit or is erased, which closes its socket. Its entry is erased in step, so
        // slot i+2 keeps naming client i.
        for (std::size_t i = 0; i < clients.size();) {
            PendingClient &client = *clients[i];
            if (entries[i + 2].revents & (POLLIN | POLLERR | POLLHUP))
                client.readAvailable();
            if (!client.isComplete() && checked < client.deadline) {
                ++i;
                continue;
            }
            if (std::optional<ZunoLoopbackCallbackHit> hit = handle(client))
                return *hit;
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i + 2));
        }
        // A cancellation that arrived while the clients were being handled stops the loop before
        // another connection is accepted.
        if (cancel.isCancelled())
            throw ZunoCreditsError::signInCancelled();
        // At most one connection is accepted per turn; any others still waiting keep the listener
        // readable, so the next poll returns at once.
        if (!(entries[0].revents & POLLIN))
            continue;

        const int accepted = acceptOne(listenFD);
        if (accepted < 0) {
            const int error = errno;
            // On a descriptor or memory shortage the loop sleeps up to 100 ms, less if the
            // deadline is nearer, and retries instead of spinning on a listener that stays
            // readable.
            if (isResourceError(error)) {
                const auto pause = std::min<milliseconds>(
                    milliseconds(100), std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
                if (pause.count() > 0)
                    std::this_thread::sleep_for(pause);
            } else if (!isConnectionError(error)) {
                throw ZunoCreditsError::signInFailed(
                    QStringLiteral("Loopback accept error (%1).").arg(error));
            }
            continue;
        }
        // Bounds each blocking send when this client is answered, and also each call on the
        // descriptor if it is returned in the hit.
        setTimeouts(accepted, options.clientLimit);
        // Clients are kept in arrival order, so at kMaxClients erasing the front closes the oldest
        // before the newcomer is appended.
        if (clients.size() >= kMaxClients)
            clients.erase(clients.begin());
        clients.push_back(std::make_unique<PendingClient>(accepted, Clock::now() + options.clientLimit));
    }
}

} // namespace ZunoLoopbackHTTP

#include "ZunoAgentBrowserBridge.h"

#include "ZunoFileGate.h"
#include "ZunoHttpError.h"
#include "ZunoHttpErrorBody.h"
#include "ZunoHttpSession.h"
#include "ZunoJsonReply.h"
#include "ZunoUtf8.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The gate refuses a token file over this size, and `noTokenWords` names that refusal.
constexpr qint64 kMaxTokenFileBytes = 64 * 1024;
// A reply holds at most a page's snapshot as compact text, far below this (half a million words); at this
// size even a reply of tiny values costs the reader well under 200 MB.
constexpr std::int64_t kMaxReplyBytes = 2 * 1024 * 1024;
// {"ok":true,"version":"…"}
constexpr std::int64_t kMaxHealthBytes = 64 * 1024;
// `tokenIn` counts the token in Unicode code points through `toUcs4`, so a token of 16 non-BMP
// characters passes even though it takes 32 UTF-16 units.
constexpr qsizetype kMinTokenLength = 16;
// Sent as the "aiClient" member of every open request.
constexpr char kAIClient[] = "vadezuzi";

// Converts seconds to milliseconds, capped at one day.
std::chrono::milliseconds timeoutOf(double seconds)
{
    // A time-out that is not a positive number leaves none to wait: the request fails at once.
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::chrono::milliseconds(1);
    // For example, 1.5 gives 1500 ms and 100000 is capped to 86400 s, which gives 86400000 ms.
    return std::chrono::milliseconds(std::llround(std::min(seconds, 86400.0) * 1000.0));
}

// Gives an empty string when the key is absent or its value is not a string; callers treat empty
// as absent.
QString stringMember(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                       : QString();
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The token in the file the gate read, or none.
std::optional<QString> tokenIn(const ZunoFileRead &file)
{
    const QByteArray &bytes = file.bytes;
    // A missing or refused file, or bytes that are not valid UTF-8, yields no token.
    if (!file || !ZunoUtf8::isValid(bytes))
        return std::nullopt;
    // Trimming drops surrounding whitespace, such as the newline a written token file usually ends
    // with, before the length check.
    const QString token = QString::fromUtf8(bytes).trimmed();
    if (token.toUcs4().size() < kMinTokenLength)
        return std::nullopt;
    return token;
}

// Why a call has no token: a file that is there but was refused (a FIFO, a folder, one too large) is
// named as such, not as missing.
QString noTokenWords(const ZunoFileRead &file)
{
    // A refused file carries the gate's reason, which goes into the message.
    if (file.refused())
        return QStringLiteral("ZunoAgentBrowser API token could not be read (~/.zunoagentbrowser/token): %1.")
            .arg(file.reason);
    return QStringLiteral("ZunoAgentBrowser API token not found (~/.zunoagentbrowser/token).");
}

} // namespace

// Without a session the bridge uses the process-wide one. Without a directory it uses the user's
// home directory.
ZunoAgentBrowserBridge::ZunoAgentBrowserBridge(
    int port, const std::optional<QString> &baseDirectory, std::shared_ptr<ZunoHttpSession> session)
    : m_port(port)
    , m_baseDirectory(baseDirectory.value_or(QDir::homePath() + QStringLiteral("/.zunoagentbrowser")))
    , m_session(session ? std::move(session) : ZunoHttpSession::shared())
{
}

ZunoAgentBrowserBridge::~ZunoAgentBrowserBridge()
{
    // The worker's stop token also cancels the transfer in flight, so the join is prompt.
    if (m_releaseWorker.joinable()) {
        m_releaseWorker.request_stop();
        m_releaseWorker.join();
    }
}

ZunoAgentBrowserBridge &ZunoAgentBrowserBridge::shared()
{
    // A function-local static is built once, thread-safely. Its destructor runs at process exit
    // and joins the release worker.
    static ZunoAgentBrowserBridge bridge(kDefaultPort);
    return bridge;
}

QString ZunoAgentBrowserBridge::tokenFilePath() const
{
    return QDir(m_baseDirectory).filePath(QStringLiteral("token"));
}

void ZunoAgentBrowserBridge::setListenerTableReader(ZunoLoopbackListener::FileReader reader)
{
    m_tableReader = std::move(reader);
}

std::optional<QString> ZunoAgentBrowserBridge::readToken() const
{
    // Nothing is cached, so a rewritten token file takes effect on the next call.
    return tokenIn(ZunoFileGate::read(tokenFilePath(), kMaxTokenFileBytes));
}

ZunoAgentBrowserBridge::Health ZunoAgentBrowserBridge::checkHealth(std::stop_token stop) const
{
    Health health;
    // A port the strict URL parser rejects makes the URL invalid, and the health stays not
    // running.
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/health").arg(m_port), QUrl::StrictMode);
    if (!url.isValid())
        return health;
    ZunoHttpRequest request;
    request.method = "GET";
    request.url = url;
    // A fixed 1.5 s keeps the probe short whatever the caller's own time-outs are.
    request.timeout = timeoutOf(1.5);
    request.maxBodyBytes = kMaxHealthBytes;
    ZunoJsonReply::Answer answer;
    try {
        // Transport failures, including cancellation through `stop`, count as not running.
        answer = ZunoJsonReply::send(*m_session, request, stop);
    } catch (const ZunoHttpError &) {
        return health;
    }
    // A refused reply is not running, in the same words as a lookup's.
    if (answer.refused()) {
        qDebug("ZunoAgentBrowser's health reply could not be read: %s",
            qPrintable(ZunoJsonReply::refusalWords(answer.reading)));
        return health;
    }
    // Only exactly 200 counts; other 2xx codes do not.
    if (answer.response.statusCode != 200)
        return health;
    const nlohmann::json &reply = answer.reading.value;
    if (!reply.is_object())
        return health;
    const auto ok = reply.find("ok");
    const bool running = ok != reply.end()
        && ((ok->is_boolean() && ok->get<bool>()) || (ok->is_number() && ok->get<double>() == 1.0));
    if (!running)
        return health;
    health.running = true;
    const auto version = reply.find("version");
    if (version != reply.end() && version->is_string())
        health.version = QString::fromStdString(version->get<std::string>());
    return health;
}

void ZunoAgentBrowserBridge::checkPortOwner() const
{
    // Every uid the listener table reports for the port must equal the process's real uid. If no
    // owner is found, the check passes.
    const uid_t self = getuid();
    for (const unsigned owner : ZunoLoopbackListener::ownerUids(quint16(m_port), m_tableReader)) {
        if (owner != self)
            throw ZunoAgentBrowserBridgeError(403,
                QStringLiteral("ZunoAgentBrowser port is held by another user; the token was not sent."));
    }
}

ZunoAgentBrowserBridge::Json ZunoAgentBrowserBridge::call(const QString &path, const QString &method,
    const std::optional<Json> &body, double timeoutSeconds, std::stop_token stop) const
{
    // `send` makes the request, and `replyOf` judges its answer.
    return replyOf(send(path, method, body, timeoutSeconds, std::move(stop)));
}

ZunoAgentBrowserBridge::Exchange ZunoAgentBrowserBridge::send(const QString &path, const QString &method,
    const std::optional<Json> &body, double timeoutSeconds, std::stop_token stop) const
{
    const ZunoFileRead tokenFile = ZunoFileGate::read(tokenFilePath(), kMaxTokenFileBytes);
    const std::optional<QString> token = tokenIn(tokenFile);
    if (!token)
        throw ZunoAgentBrowserBridgeError(401, noTokenWords(tokenFile));
    // A missing leading slash is added, so "api/health" becomes "/api/health".
    const QString fullPath = path.startsWith(u'/') ? path : u'/' + path;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + fullPath, QUrl::StrictMode);
    if (!url.isValid() || url.host() != QLatin1String("127.0.0.1") || url.port() != m_port)
        throw ZunoAgentBrowserBridgeError(400, QStringLiteral("Invalid ZunoAgentBrowser endpoint path."));

    ZunoHttpRequest request;
    request.method = method.toUtf8();
    request.url = url;
    request.timeout = timeoutOf(timeoutSeconds);
    request.maxBodyBytes = kMaxReplyBytes;
    request.setHeader("Authorization", "Bearer " + token->toUtf8());
    request.setHeader("Content-Type", "application/json");
    // The method is compared exactly, so only "GET" goes without a body.
    if (body && method != QLatin1String("GET")) {
        // Throws the writer's own error for text it cannot write.
        const std::string encoded = body->dump();
        request.body = QByteArray::fromStdString(encoded);
    }

    // The owner check comes after the token and URL checks and just before sending, so a port held
    // by another uid yields 403 and the token never leaves the process.
    checkPortOwner();
    try {
        // The token is collected as a secret here so that error text drawn from the reply can be
        // scrubbed of it.
        return { ZunoJsonReply::send(*m_session, request, stop), ZunoHttpErrorBody::secretsOf(request) };
    } catch (const ZunoHttpError &error) {
        // Only a missing HTTP response is mapped to 502; time-outs, cancellation and other
        // transport errors pass through unchanged.
        if (error.kind() == ZunoHttpError::Kind::badServerResponse)
            throw ZunoAgentBrowserBridgeError(502, QStringLiteral("No HTTP response from ZunoAgentBrowser."));
        throw;
    }
}

bool ZunoAgentBrowserBridge::isSuccess(const ZunoJsonReply::Answer &answer)
{
    return answer.response.statusCode >= 200 && answer.response.statusCode <= 299;
}

bool ZunoAgentBrowserBridge::isUnread(const ZunoJsonReply::Answer &answer)
{
    // A failure status whose body the reader refused is not unread; it falls through to the "HTTP
    // <code>" text. For example, a 500 with an HTML body ends as "HTTP 500".
    return answer.stoppedAtCap() || (answer.refused() && isSuccess(answer));
}

ZunoAgentBrowserBridge::Json ZunoAgentBrowserBridge::replyOf(const Exchange &exchange)
{
    const ZunoJsonReply::Answer &answer = exchange.answer;
    const ZunoHttpResponse &response = answer.response;
    const bool success = isSuccess(answer);
    // A reply that was not read whole is a failed call; a failure's own body only lends its words, so
    // there the status says enough.
    if (isUnread(answer))
        throw ZunoAgentBrowserBridgeError(502,
            QStringLiteral("The reply of ZunoAgentBrowser could not be read: ")
                + ZunoJsonReply::refusalWords(answer.reading) + u'.');
    // A readable body that is not a JSON object, such as an array or null, is replaced by an empty
    // object.
    const Json reply = answer.reading.value.is_object() ? answer.reading.value : Json::object();
    if (success)
        return reply;
    // A string "error" member supplies the message after `readableWords` has seen the sent
    // secrets. Without one, the status code alone is used.
    const auto error = reply.find("error");
    const QString description = error != reply.end() && error->is_string()
        ? ZunoHttpErrorBody::readableWords(
            QString::fromStdString(error->get<std::string>()), response.body, exchange.sent)
        : QStringLiteral("HTTP %1").arg(response.statusCode);
    throw ZunoAgentBrowserBridgeError(response.statusCode, description);
}

QString ZunoAgentBrowserBridge::ephemeralWebLookup(
    const QString &url, const QString &agentId, std::stop_token stop)
{
    const Exchange exchange = send(QStringLiteral("/api/agent/open"), QStringLiteral("POST"),
        Json { { "agentId", utf8(agentId) }, { "url", utf8(url) }, { "ephemeral", true },
            { "snapshot", true }, { "tokenMode", "max" }, { "focus", false }, { "aiClient", kAIClient } },
        30.0, stop);
    Json opened;
    try {
        opened = replyOf(exchange);
    } catch (...) {
        // An open whose reply was not read whole may still have left a profile behind.
        if (isUnread(exchange.answer))
            scheduleRelease(agentId);
        throw;
    }

    // From here on the profile is released however the lookup ends; not from a destructor, where a
    // failure to schedule it during an unwinding error would end the process.
    QString text;
    try {
        text = pageText(opened, url, agentId, stop);
    } catch (...) {
        scheduleRelease(agentId);
        throw;
    }
    // A release is scheduled on success too, and the text is returned without waiting for it.
    scheduleRelease(agentId);
    return text;
}

QString ZunoAgentBrowserBridge::pageText(
    const Json &opened, const QString &url, const QString &agentId, std::stop_token stop) const
{
    // The open reply's `snapshot.compactText` is used first. Next comes a snapshot call's
    // "compactText", then its "text", then a fixed sentence naming the URL. For example, a
    // snapshot reply of {"text":"abc"} gives "abc".
    const auto snapshot = opened.find("snapshot");
    if (snapshot != opened.end() && snapshot->is_object()) {
        const QString compact = stringMember(*snapshot, "compactText");
        if (!compact.isEmpty())
            return compact;
    }
    // Failures of this call propagate, and `ephemeralWebLookup` then schedules the release.
    const Json reply = call(QStringLiteral("/api/agent/snapshot"), QStringLiteral("POST"),
        Json { { "agentId", utf8(agentId) }, { "format", "compact" } }, 30.0, stop);
    const QString compact = stringMember(reply, "compactText");
    if (!compact.isEmpty())
        return compact;
    const QString text = stringMember(reply, "text");
    if (!text.isEmpty())
        return text;
    return QStringLiteral("Loaded ") + url + QStringLiteral(" via ZunoAgentBrowser.");
}

void ZunoAgentBrowserBridge::scheduleRelease(const QString &agentId) noexcept
{
    // If thread creation throws, `m_releaseWorker` stays unjoinable, so the next call tries to
    // start it again. An id already pushed stays queued until then.
    try {
        {
            std::lock_guard lock(m_releasesMutex);
            m_pendingReleases.push_back(agentId);
            if (!m_releaseWorker.joinable())
                m_releaseWorker = std::jthread([this](std::stop_token stop) { runReleases(stop); });
        }
        // Waking happens after the lock is released, so the worker can take the lock at once.
        m_releasesChanged.notify_all();
    } catch (...) {
        try {
            qWarning("The release of agent browser profile %s could not be started now; a queued release "
                     "goes out with the next lookup's",
                qPrintable(agentId));
        } catch (...) {
            // Out of memory even for the message: nothing more can be done here.
        }
    }
}

void ZunoAgentBrowserBridge::runReleases(std::stop_token stop)
{
    for (;;) {
        QString agentId;
        {
            std::unique_lock lock(m_releasesMutex);
            // Clearing the flag and notifying lets `waitForReleases` see that the previous release
            // has ended.
            m_releaseInFlight = false;
            m_releasesChanged.notify_all();
            // The wait returns false, ending the worker, only when a stop was requested and the
            // queue is still empty.
            if (!m_releasesChanged.wait(lock, stop, [this] { return !m_pendingReleases.empty(); }))
                return;
            agentId = std::move(m_pendingReleases.front());
            m_pendingReleases.pop_front();
            // The flag is set in the same locked step as the pop. `waitForReleases` therefore
            // never sees an empty queue while a release is still being sent.
            m_releaseInFlight = true;
        }
        try {
            // The worker's stop token is passed on, so the destructor's stop request cancels this
            // transfer. The release also asks for the profile to be deleted.
            call(QStringLiteral("/api/agent/release"), QStringLiteral("POST"),
                Json { { "agentId", utf8(agentId) }, { "deleteProfile", true } }, 30.0, stop);
        } catch (const std::exception &error) {
            // Nobody waits for the clean-up; the agent browser drops stale profiles itself.
            qDebug("Agent browser profile %s was not released: %s", qPrintable(agentId), error.what());
        } catch (...) {
            qDebug("Agent browser profile %s was not released", qPrintable(agentId));
        }
    }
}

bool ZunoAgentBrowserBridge::waitForReleases(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_releasesMutex);
    // If the worker never started, the queue is empty and the flag is false, so this returns true
    // at once. At the time-out it returns the predicate's value.
    return m_releasesChanged.wait_for(
        lock, timeout, [this] { return m_pendingReleases.empty() && !m_releaseInFlight; });
}

bool ZunoAgentBrowserBridge::openExternalLink(
    const QString &url, const QString &agentId, bool bringToFront, std::stop_token stop)
{
    // Checking health first means that when the app is not running, the call returns false without
    // reading or sending the token.
    if (!checkHealth(stop).running)
        return false;
    try {
        call(QStringLiteral("/api/agent/open"), QStringLiteral("POST"),
            Json { { "agentId", utf8(agentId) }, { "url", utf8(url) }, { "focus", bringToFront },
                { "aiClient", kAIClient } },
            8.0, stop);
    } catch (...) {
        return false;
    }
    try {
        // This release does not ask for the profile to be deleted, unlike a lookup's release, and
        // it gets a shorter time-out.
        call(QStringLiteral("/api/agent/release"), QStringLiteral("POST"),
            Json { { "agentId", utf8(agentId) } }, 4.0, stop);
    } catch (...) {
        // The link is open; a failed release changes nothing for the caller.
    }
    return true;
}

#include "TeleprompterRemoteProtocol.h"

#include "TeleprompterRemoteJson.h"
#include "ZunoBoundedJson.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <atomic>
#include <limits>
#include <utility>

namespace {

const QString kJsonContentType = QStringLiteral("application/json; charset=utf-8");

struct HeaderSplit {
    qsizetype headerEnd = -1; // bytes of the header block
    qsizetype bodyStart = -1;
};

// The first "\r\n\r\n" anywhere in the buffer, else the first "\n\n".
HeaderSplit findHeaderEnd(const QByteArray &data)
{
    qsizetype at = data.indexOf("\r\n\r\n");
    if (at >= 0)
        return { at, at + 4 };
    at = data.indexOf("\n\n");
    if (at >= 0)
        return { at, at + 2 };
    return {};
}

// A 404 names the path it did not find, but never more than its beginning: escaped as JSON, a path of
// control characters would otherwise buy an answer six times the request, and a flood of such requests
// would hold every connection in the sending of its answer.
constexpr qsizetype kEchoedPathCharacters = 128;

QString echoedPath(const QString &path)
{
    if (path.size() <= kEchoedPathCharacters)
        return path;
    qsizetype cut = kEchoedPathCharacters;
    // Never half of a surrogate pair.
    if (path.at(cut - 1).isHighSurrogate())
        --cut;
    return path.left(cut) + QChar(0x2026);
}

bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (!isContinuationByte(bytes[i + k]))
                return false;
        }
        i += length;
    }
    return true;
}

std::optional<QString> decodeUtf8(const char *data, qsizetype size)
{
    if (!isValidUtf8(data, size))
        return std::nullopt;
    return QString::fromUtf8(data, size);
}

// Decimal text with an optional sign and nothing else; out of range is no integer.
std::optional<qint64> readInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate negatively so that the minimum value fits.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == kMin)
            return std::nullopt;
        value = -value;
    }
    return value;
}

QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.sliced(begin, end - begin);
}

// A header name is an HTTP token: no white space, no separators, not empty.
bool isHeaderName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c))
            return false;
    }
    return true;
}

// The lines of a header block, split at "\n" with a "\r" right before it dropped.
class HeaderLines {
public:
    explicit HeaderLines(QByteArrayView block)
        : m_block(block)
    {
    }

    bool next(QByteArrayView &line)
    {
        if (m_at > m_block.size())
            return false;
        const qsizetype end = m_block.indexOf('\n', m_at);
        m_ended = end >= 0;
        if (end < 0) {
            line = m_block.sliced(m_at);
            m_at = m_block.size() + 1;
            return true;
        }
        line = m_block.sliced(m_at, end - m_at);
        if (line.endsWith('\r'))
            line.chop(1);
        m_at = end + 1;
        return true;
    }

    // Whether the line last handed out ended in "\n" (the last piece of the block does not).
    bool lineEnded() const { return m_ended; }

private:
    QByteArrayView m_block;
    qsizetype m_at = 0;
    bool m_ended = false;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoding that fails on a malformed escape or on bytes that are not UTF-8.
std::optional<QString> percentDecoded(QStringView text)
{
    if (!text.contains(u'%'))
        return text.toString();
    const QByteArray utf8 = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            decoded += utf8[i];
            continue;
        }
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(utf8[i + 1]);
        const int low = hexValue(utf8[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decodeUtf8(decoded.constData(), decoded.size());
}

// The next word of `text` separated by spaces, taken off its front; empty when none is left.
QByteArrayView nextWord(QByteArrayView &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && text[begin] == ' ')
        ++begin;
    qsizetype end = begin;
    while (end < text.size() && text[end] != ' ')
        ++end;
    const QByteArrayView word = text.sliced(begin, end - begin);
    text = text.sliced(end);
    return word;
}

// Splits at the first "=" that follows a non-empty part, dropping empty parts: "a=b=c" gives
// (a, b=c), "k=" and "k" give (k), "=v" gives (v), "=" gives nothing.
QList<QStringView> splitFirstEquals(QStringView piece)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (piece[i] != u'=')
            continue;
        if (i > start) {
            parts.append(piece.sliced(start, i - start));
            start = i + 1;
            break;
        }
        start = i + 1;
    }
    if (start < piece.size())
        parts.append(piece.sliced(start));
    return parts;
}

std::atomic<quint64> queryDecodeCount { 0 };

QMap<QString, QString> parseQueryString(QStringView text)
{
    queryDecodeCount.fetch_add(1, std::memory_order_relaxed);
    QMap<QString, QString> fields;
    for (const QStringView piece : text.split(u'&', Qt::SkipEmptyParts)) {
        const QList<QStringView> parts = splitFirstEquals(piece);
        if (parts.isEmpty())
            continue;
        const QString key = percentDecoded(parts[0]).value_or(parts[0].toString());
        const QString value
            = parts.size() > 1 ? percentDecoded(parts[1]).value_or(parts[1].toString()) : QString();
        fields.insert(key, value);
    }
    return fields;
}

std::optional<QString> firstOf(
    const QMap<QString, QString> &fields, const QString &key, const QString &alternative)
{
    auto it = fields.constFind(key);
    if (it != fields.constEnd())
        return *it;
    it = fields.constFind(alternative);
    if (it != fields.constEnd())
        return *it;
    return std::nullopt;
}

struct CommandRequestPayload {
    std::optional<QString> command;
    std::optional<QString> action;
    std::optional<QString> scriptId;
    std::optional<QString> id;
    std::optional<qint64> delta;
};

// None when the body is not a JSON object (too deep or trailed by more counts as none) or a known key
// has the wrong type.
std::optional<CommandRequestPayload> decodePayload(QByteArrayView body)
{
    const nlohmann::json json
        = ZunoBoundedJson::parse(TeleprompterRemoteRequestBudget::withoutByteOrderMark(body),
            TeleprompterRemoteRequestBudget::maxBodyBytes);
    if (!json.is_object())
        return std::nullopt;
    using namespace TeleprompterRemoteJson;
    bool valid = true;
    CommandRequestPayload payload;
    payload.command = optionalString(json, "command", valid);
    payload.action = optionalString(json, "action", valid);
    payload.scriptId = optionalString(json, "scriptId", valid);
    payload.id = optionalString(json, "id", valid);
    payload.delta = optionalInteger(json, "delta", valid);
    if (!valid)
        return std::nullopt;
    return payload;
}

// A fresh compact dump with sorted keys, or the fixed fallback when encoding fails.
QByteArray encode(const nlohmann::json &json, const char *fallback)
{
    try {
        return QByteArray::fromStdString(json.dump());
    } catch (const nlohmann::json::exception &) {
        return QByteArray(fallback);
    }
}

TeleprompterHTTPResponse jsonResponse(QByteArray body)
{
    return { 200, QStringLiteral("OK"), kJsonContentType, std::move(body) };
}

// An acknowledgement in the sorted keys' order, command, ok, state: `opening` up to the state's
// bytes, which follow as they are (their script list encoded once for every answer), then kAckEnd.
const QByteArray kAckFallback = R"({"ok":true})";
const QByteArray kAckEnd = "}";

struct CommandAck {
    QByteArray opening;
    std::optional<TeleprompterRemoteState::Encoded> state;

    // None when the state cannot be written as JSON: the whole acknowledgement then falls back.
    static std::optional<CommandAck> make(
        const TeleprompterRemoteCommand &command, const std::optional<TeleprompterRemoteState> &updatedState)
    {
        CommandAck ack;
        if (updatedState) {
            ack.state = updatedState->encoded();
            if (!ack.state)
                return std::nullopt;
        }
        const QByteArray name = encode(nlohmann::json(command.wireName().toStdString()), "");
        if (name.isEmpty())
            return std::nullopt;
        ack.opening = R"({"command":)" + name + R"(,"ok":true)";
        if (ack.state)
            ack.opening += R"(,"state":)";
        return ack;
    }
};

const QByteArray &pageBytes()
{
    static const QByteArray bytes = TeleprompterRemoteProtocol::remoteWebPageHTML().toUtf8();
    return bytes;
}

bool isPrivateIPv4(const QString &address)
{
    if (address.startsWith(u"192.168.") || address.startsWith(u"10."))
        return true;
    QList<qint64> numbers;
    for (const QStringView piece : QStringView(address).split(u'.', Qt::SkipEmptyParts)) {
        if (const auto number = readInteger(piece))
            numbers.append(*number);
    }
    return numbers.size() == 4 && numbers[0] == 172 && numbers[1] >= 16 && numbers[1] <= 31;
}

// Linux interface names: wired (eth*, en*: eno1, enp3s0, ens33, enx...) first, then wireless
// (wl*) and mobile broadband (ww*), then names we do not know, and last the bridges, container
// links, tunnels and virtual adapters, whose addresses a phone on the LAN cannot reach.
int interfaceScore(const QString &name)
{
    static const char *const kVirtualPrefixes[] = {
        "br",
        "virbr",
        "docker",
        "veth",
        "vnet",
        "vmnet",
        "vboxnet",
        "lxc",
        "lxd",
        "incus",
        "podman",
        "cni",
        "flannel",
        "cali",
        "cilium",
        "weave",
        "kube",
        "vxlan",
        "tun",
        "tap",
        "wg",
        "tailscale",
        "zt",
        "utun",
        "ppp",
        "ipsec",
        "gpd",
        "nordlynx",
        "proton",
        "dummy",
        "ifb",
    };
    for (const char *prefix : kVirtualPrefixes) {
        if (name.startsWith(QLatin1String(prefix)))
            return 50;
    }
    if (name.startsWith(u"eth") || name.startsWith(u"en"))
        return 0;
    if (name.startsWith(u"wl"))
        return 10;
    if (name.startsWith(u"ww"))
        return 20;
    return 30;
}

} // namespace

bool TeleprompterRemoteProtocol::isCompleteHTTPRequest(const QByteArray &data)
{
    const HeaderSplit split = findHeaderEnd(data);
    if (split.headerEnd < 0)
        return headerLinesOverflow(data);
    return data.size() - split.bodyStart
        >= readHead(QByteArrayView(data).first(split.headerEnd)).announcedBodyLength();
}

bool TeleprompterRemoteProtocol::headerLinesOverflow(QByteArrayView data)
{
    HeaderLines lines(data);
    QByteArrayView line;
    lines.next(line);
    int headerLines = 0;
    // Only lines that ended count: the last piece may still be arriving.
    while (lines.next(line) && lines.lineEnded()) {
        if (!line.isEmpty() && ++headerLines > TeleprompterRemoteRequestBudget::maxHeaderLines)
            return true;
    }
    return false;
}

TeleprompterHTTPHead TeleprompterRemoteProtocol::readHead(QByteArrayView headerBlock)
{
    using Verdict = TeleprompterHTTPHead::Verdict;
    TeleprompterHTTPHead refused;
    HeaderLines lines(headerBlock);
    QByteArrayView line;
    lines.next(line);
    // The method and the target, found in the bytes; whatever follows (the version) is not read.
    QByteArrayView rest = line;
    const QByteArrayView method = nextWord(rest);
    const QByteArrayView target = nextWord(rest);
    if (target.isEmpty())
        return refused;
    // The query's pairs are counted before any byte is decoded ("&" is never part of a longer UTF-8
    // sequence), and decoded only by a route that reads them.
    const qsizetype question = target.indexOf('?');
    namespace Budget = TeleprompterRemoteRequestBudget;
    if (question >= 0
        && Budget::pairCount(target.sliced(question + 1), Budget::maxQueryPairs) > Budget::maxQueryPairs) {
        refused.verdict = Verdict::tooManyQueryPairs;
        return refused;
    }
    if (!isValidUtf8(line.data(), line.size()))
        return refused;

    TeleprompterHTTPHead head;
    head.verdict = Verdict::request;
    TeleprompterHTTPRequest &request = head.request;
    request.method = QString::fromUtf8(method).toUpper();
    if (question >= 0) {
        request.path = QString::fromUtf8(target.first(question));
        request.queryString = QString::fromUtf8(target.sliced(question + 1));
    } else {
        request.path = QString::fromUtf8(target);
    }

    // A line that is not "name: value" refuses the whole request: skipping it would read the request
    // otherwise than a proxy or the browser in front of us does. So does a second Host, Origin or
    // Content-Length line: which computer, page or body is meant stays open (HTTP/1.1 answers two
    // Host lines 400, and two lengths are how a request hides another behind a proxy).
    int headerLines = 0;
    bool sawHost = false, sawOrigin = false, sawLength = false;
    while (lines.next(line)) {
        if (line.isEmpty())
            continue;
        if (++headerLines > TeleprompterRemoteRequestBudget::maxHeaderLines) {
            refused.verdict = Verdict::tooManyHeaderLines;
            return refused;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || !isHeaderName(line.first(colon)) || !isValidUtf8(line.data(), line.size()))
            return refused;
        QString key = QString::fromLatin1(line.first(colon)).toLower();
        bool *const seen = key == u"host" ? &sawHost
            : key == u"origin"            ? &sawOrigin
            : key == u"content-length"    ? &sawLength
                                          : nullptr;
        if (seen && std::exchange(*seen, true))
            return refused;
        const QString value = QString::fromUtf8(line.sliced(colon + 1));
        request.headers.insert(std::move(key), trimSpacesAndTabs(value).toString());
    }
    const auto length = request.headers.constFind(QStringLiteral("content-length"));
    if (length != request.headers.constEnd())
        head.contentLength = readInteger(*length);
    if (head.contentLength && *head.contentLength > TeleprompterRemoteRequestBudget::maxBodyBytes) {
        refused.verdict = Verdict::tooLarge;
        return refused;
    }
    return head;
}

TeleprompterHTTPRequest TeleprompterRemoteProtocol::withBody(
    const TeleprompterHTTPHead &head, QByteArray body)
{
    TeleprompterHTTPRequest request = head.request;
    if (head.contentLength && *head.contentLength >= 0 && *head.contentLength < body.size())
        body.truncate(*head.contentLength);
    request.body = std::move(body);
    return request;
}

std::optional<TeleprompterHTTPRequest> TeleprompterRemoteProtocol::parseHTTPRequest(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > TeleprompterRemoteRequestBudget::maxRequestBytes)
        return std::nullopt;
    const HeaderSplit split = findHeaderEnd(data);
    if (split.headerEnd < 0)
        return std::nullopt;
    const TeleprompterHTTPHead head = readHead(QByteArrayView(data).first(split.headerEnd));
    if (head.verdict != TeleprompterHTTPHead::Verdict::request)
        return std::nullopt;
    TeleprompterHTTPRequest request = withBody(head, data.sliced(split.bodyStart));
    if (bodyVerdict(request.body) != TeleprompterHTTPHead::Verdict::request)
        return std::nullopt;
    return request;
}

TeleprompterHTTPHead::Verdict TeleprompterRemoteProtocol::bodyVerdict(QByteArrayView body)
{
    namespace Budget = TeleprompterRemoteRequestBudget;
    if (body.size() > Budget::maxBodyBytes)
        return TeleprompterHTTPHead::Verdict::tooLarge;
    if (!Budget::bodyFieldsFit(body))
        return TeleprompterHTTPHead::Verdict::tooManyBodyFields;
    return TeleprompterHTTPHead::Verdict::request;
}

quint64 TeleprompterRemoteProtocol::queryDecodes()
{
    return queryDecodeCount.load(std::memory_order_relaxed);
}

QMap<QString, QString> TeleprompterRemoteProtocol::queryFields(const TeleprompterHTTPRequest &request)
{
    return parseQueryString(request.queryString);
}

std::optional<TeleprompterRemoteCommand> TeleprompterRemoteProtocol::parseCommand(
    const TeleprompterHTTPRequest &request)
{
    const QString kCommand = QStringLiteral("command"), kAction = QStringLiteral("action");
    const QString kScriptId = QStringLiteral("scriptId"), kId = QStringLiteral("id");
    std::optional<QString> name;
    std::optional<QString> scriptId;
    std::optional<qint64> delta;

    using BodyKind = TeleprompterRemoteRequestBudget::BodyKind;
    const BodyKind kind = TeleprompterRemoteRequestBudget::bodyKind(request.body);
    if (kind == BodyKind::json) {
        // A body that fails as JSON only means there is no JSON: the query is still read, but the
        // body is never read a second way, as a form or as text.
        if (const auto payload = decodePayload(request.body)) {
            name = payload->command ? payload->command : payload->action;
            scriptId = payload->scriptId ? payload->scriptId : payload->id;
            delta = payload->delta;
        }
    }
    if (!name && !request.queryString.isEmpty()) {
        const QMap<QString, QString> query = queryFields(request);
        name = firstOf(query, kCommand, kAction);
        if (!scriptId)
            scriptId = firstOf(query, kScriptId, kId);
        if (!delta) {
            const auto it = query.constFind(QStringLiteral("delta"));
            if (it != query.constEnd())
                delta = readInteger(*it);
        }
    }
    if (!name && kind != BodyKind::json) {
        const auto text = decodeUtf8(request.body.constData(), request.body.size());
        if (!text)
            return std::nullopt;
        const QString trimmed = text->trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        if (!trimmed.contains(u'=')) {
            name = trimmed;
        } else {
            const QMap<QString, QString> form = parseQueryString(trimmed);
            name = firstOf(form, kCommand, kAction);
            if (!scriptId)
                scriptId = firstOf(form, kScriptId, kId);
        }
    }
    if (!name)
        return std::nullopt;
    return TeleprompterRemoteCommand::make(*name, scriptId, delta);
}

TeleprompterRemoteRouteResult TeleprompterRemoteProtocol::route(
    const TeleprompterHTTPRequest &request, const TeleprompterRemoteState &currentState)
{
    const QString &method = request.method;
    const QString &path = request.path;
    if (method == u"OPTIONS")
        return { { 204, QStringLiteral("No Content"), QStringLiteral("text/plain; charset=utf-8"), {} },
            std::nullopt };
    if (method == u"GET" && (path == u"/" || path == u"/index.html"))
        return { { 200, QStringLiteral("OK"), QStringLiteral("text/html; charset=utf-8"), pageBytes() },
            std::nullopt };
    if (method == u"GET" && path == u"/api/state")
        return { makeStateResponse(currentState), std::nullopt };
    if (method == u"POST" && path == u"/api/command") {
        if (const auto command = parseCommand(request))
            return { makeCommandAckResponse(*command, std::nullopt), command };
        return { makeErrorResponse(400, QStringLiteral("Bad Request"),
                     QStringLiteral("Invalid or missing teleprompter command.")),
            std::nullopt };
    }
    return { makeErrorResponse(
                 404, QStringLiteral("Not Found"), QStringLiteral("Endpoint not found: ") + echoedPath(path)),
        std::nullopt };
}

TeleprompterHTTPResponse TeleprompterRemoteProtocol::makeStateResponse(const TeleprompterRemoteState &state)
{
    const auto encoded = state.encoded();
    return jsonResponse(encoded ? encoded->joined() : QByteArray("{}"));
}

TeleprompterHTTPResponse TeleprompterRemoteProtocol::makeCommandAckResponse(
    const TeleprompterRemoteCommand &command, const std::optional<TeleprompterRemoteState> &updatedState)
{
    const auto ack = CommandAck::make(command, updatedState);
    if (!ack)
        return jsonResponse(kAckFallback);
    if (!ack->state)
        return jsonResponse(ack->opening + kAckEnd);
    return jsonResponse(ack->opening + ack->state->joined() + kAckEnd);
}

QByteArray TeleprompterRemoteProtocol::serializedStateResponse(const TeleprompterRemoteState &state)
{
    const auto encoded = state.encoded();
    if (!encoded)
        return jsonResponse("{}").serialized();
    return jsonResponse({}).serializedWith({ encoded->before, encoded->scripts, encoded->after });
}

QByteArray TeleprompterRemoteProtocol::serializedCommandAck(
    const TeleprompterRemoteCommand &command, const std::optional<TeleprompterRemoteState> &updatedState)
{
    const auto ack = CommandAck::make(command, updatedState);
    if (!ack)
        return jsonResponse(kAckFallback).serialized();
    if (!ack->state)
        return jsonResponse({}).serializedWith({ ack->opening, kAckEnd });
    return jsonResponse({}).serializedWith(
        { ack->opening, ack->state->before, ack->state->scripts, ack->state->after, kAckEnd });
}

TeleprompterHTTPResponse TeleprompterRemoteProtocol::makeErrorResponse(
    int statusCode, const QString &reason, const QString &message)
{
    const nlohmann::json json { { "ok", false }, { "error", message.toStdString() } };
    return { statusCode, reason, kJsonContentType, encode(json, R"({"ok":false})") };
}

TeleprompterHTTPResponse TeleprompterRemoteProtocol::makeRefusalResponse(
    TeleprompterHTTPHead::Verdict verdict)
{
    using Verdict = TeleprompterHTTPHead::Verdict;
    switch (verdict) {
    case Verdict::tooManyHeaderLines:
        return makeErrorResponse(
            431, QStringLiteral("Request Header Fields Too Large"), QStringLiteral("Too many header lines."));
    case Verdict::tooManyQueryPairs:
        return makeErrorResponse(
            414, QStringLiteral("URI Too Long"), QStringLiteral("Too many query fields."));
    case Verdict::tooLarge:
        return makeErrorResponse(413, QStringLiteral("Payload Too Large"),
            QStringLiteral("Request exceeded maximum allowed size."));
    case Verdict::tooManyBodyFields:
        return makeErrorResponse(
            413, QStringLiteral("Payload Too Large"), QStringLiteral("Too many fields in the request body."));
    case Verdict::request:
    case Verdict::malformed:
        break;
    }
    return makeErrorResponse(400, QStringLiteral("Bad Request"), QStringLiteral("Malformed HTTP request."));
}

std::optional<QString> TeleprompterRemoteProtocol::discoverLocalLANIPv4()
{
    const auto interfaces = TeleprompterNetworkInterfaces::ipv4Addresses();
    if (!interfaces)
        return std::nullopt;
    return pickLocalLANIPv4(*interfaces);
}

std::optional<QString> TeleprompterRemoteProtocol::pickLocalLANIPv4(
    const QList<TeleprompterNetworkInterfaceAddress> &interfaces)
{
    std::optional<QString> best;
    int bestScore = std::numeric_limits<int>::max();
    for (const TeleprompterNetworkInterfaceAddress &entry : interfaces) {
        if (!entry.isUp || !entry.isRunning || entry.isLoopback)
            continue;
        if (entry.address.startsWith(u"169.254.") || entry.address.startsWith(u"127."))
            continue;
        const int score = (isPrivateIPv4(entry.address) ? 0 : 100) + interfaceScore(entry.name);
        if (score < bestScore) {
            bestScore = score;
            best = entry.address;
        }
    }
    return best;
}

QString TeleprompterRemoteProtocol::buildRemoteURL(quint16 port, const std::optional<QString> &host)
{
    const QString shownHost = host ? *host : discoverLocalLANIPv4().value_or(QStringLiteral("127.0.0.1"));
    return QStringLiteral("http://") + shownHost + u':' + QString::number(port);
}

#pragma once

#include "TeleprompterHTTPHead.h"
#include "TeleprompterHTTPRequest.h"
#include "TeleprompterHTTPResponse.h"
#include "TeleprompterNetworkInterfaces.h"
#include "TeleprompterRemoteCommand.h"
#include "TeleprompterRemoteRequestBudget.h"
#include "TeleprompterRemoteRouteResult.h"
#include "TeleprompterRemoteState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The LAN remote's stateless protocol layer: when a buffer holds a whole request, parsing, reading
// a command, routing, response building, the page and the address shown to the user. Pure
// functions, callable from any thread.
namespace TeleprompterRemoteProtocol {

inline constexpr quint16 defaultPort = 8791;

// Whether the bytes received so far hold a whole request (header block, and the body its head
// announces), or a head that is refused before it ends (headerLinesOverflow).
bool isCompleteHTTPRequest(const QByteArray &data);
// Whether bytes holding no header end yet already hold more ended header lines than the budget's
// maxHeaderLines: such a head is answered 431 as that line arrives, not when (or if) the head ends.
bool headerLinesOverflow(QByteArrayView data);
// Reads a header block (the bytes before its blank line) in one pass: the request line and the
// header lines, stopping at the first line it refuses or past the budget's maxHeaderLines. Refused: a
// block that is not UTF-8, a request line without a method and a target, more than one Host, Origin
// or Content-Length line (a later one would silently replace the first), and a header line that is
// not "name: value" (folded onto the line before, without a colon, a name that is empty or holds
// white space); over the budget, a query of more pairs than it allows (counted, not decoded) and a
// Content-Length above its body bytes.
TeleprompterHTTPHead readHead(QByteArrayView headerBlock);
// The request of a head read as one, with `body` cut to a valid Content-Length.
TeleprompterHTTPRequest withBody(const TeleprompterHTTPHead &head, QByteArray body);
// The budget's verdict on a body cut to its length: its bytes, then its fields as its kind reads them.
TeleprompterHTTPHead::Verdict bodyVerdict(QByteArrayView body);
// The request in `data` (at most the budget's maxRequestBytes); none when it holds no header end,
// or readHead or bodyVerdict refuses it.
std::optional<TeleprompterHTTPRequest> parseHTTPRequest(const QByteArray &data);
// The decoded pairs of the request's query string; a later key replaces an earlier one.
QMap<QString, QString> queryFields(const TeleprompterHTTPRequest &request);
// How many query strings and form bodies were decoded in this process: a route that reads none (the
// phone's poll) must decode none, whatever its query holds.
quint64 queryDecodes();
// The command of a request, from its JSON body, query string, plain-text body or form body, in
// that order; none when it carries no acceptable command. A body read as JSON
// (TeleprompterRemoteRequestBudget::bodyKind) that is not an object of the expected types gives no
// fields, and the query is read as for a request without a body; it is never read again as a form
// or as text.
std::optional<TeleprompterRemoteCommand> parseCommand(const TeleprompterHTTPRequest &request);
// The answer to a request and the command it carries. A 404 names the path, cut to its first 128
// characters and an ellipsis, so that no request buys an answer many times its own size.
TeleprompterRemoteRouteResult route(
    const TeleprompterHTTPRequest &request, const TeleprompterRemoteState &currentState);

// The state's answer and a command's acknowledgement. Both splice the state's script list from its
// shared bytes (TeleprompterRemoteScripts), encoding only the fields around it.
TeleprompterHTTPResponse makeStateResponse(const TeleprompterRemoteState &state);
TeleprompterHTTPResponse makeCommandAckResponse(
    const TeleprompterRemoteCommand &command, const std::optional<TeleprompterRemoteState> &updatedState);
// Their serialized() bytes, written in one pass: the script list is copied once, straight into the
// answer, however many scripts it holds.
QByteArray serializedStateResponse(const TeleprompterRemoteState &state);
QByteArray serializedCommandAck(
    const TeleprompterRemoteCommand &command, const std::optional<TeleprompterRemoteState> &updatedState);
TeleprompterHTTPResponse makeErrorResponse(int statusCode, const QString &reason, const QString &message);
// The answer to a refused request: 400, 413, 414 or 431 with its words. Not for Verdict::request.
TeleprompterHTTPResponse makeRefusalResponse(TeleprompterHTTPHead::Verdict verdict);

// The self-contained control page served at "/" and "/index.html".
QString remoteWebPageHTML();

// The computer's best local-network IPv4 address, or none.
std::optional<QString> discoverLocalLANIPv4();
// The pick behind discoverLocalLANIPv4 over a given interface list: up, running, not loopback,
// not link-local or 127.x; private addresses before others, wired and wireless interfaces before
// unknown ones, and those before bridges, containers, tunnels and virtual links; the first listed
// wins a tie.
std::optional<QString> pickLocalLANIPv4(const QList<TeleprompterNetworkInterfaceAddress> &interfaces);
// "http://" + (host, else the discovered address, else "127.0.0.1") + ":" + port.
QString buildRemoteURL(quint16 port, const std::optional<QString> &host = std::nullopt);

} // namespace TeleprompterRemoteProtocol

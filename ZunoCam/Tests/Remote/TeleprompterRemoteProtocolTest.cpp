/*
 * Tests the remote's request and response functions on their own, with no socket involved. The
 * bytes a client sends pass through isCompleteHTTPRequest, which decides when reading can stop,
 * and then through readHead and parseHTTPRequest, which turn them into a request or refuse them.
 * parseCommand and queryFields read a command from that request, and route pairs it with a
 * published state to build the response and any command to run. Later tests cover how responses
 * and the remote page are serialized, and how the LAN address shown in the URL is chosen.
 */
#include "TeleprompterRemoteProtocol.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using Command = TeleprompterRemoteCommand;
using namespace TeleprompterRemoteProtocol;
using TeleprompterRemoteRequestBudget::maxHeaderLines;
using TeleprompterRemoteRequestBudget::maxRequestBytes;

namespace {

// Records a non-fatal failure, showing the first 200 bytes of the request, when parsing fails. It
// then returns an empty request so that the calling test still runs its remaining checks.
TeleprompterHTTPRequest parsed(const QByteArray &bytes)
{
    const auto request = parseHTTPRequest(bytes);
    EXPECT_TRUE(request) << bytes.left(200).constData();
    return request.value_or(TeleprompterHTTPRequest {});
}

// Content-Length always matches the body given. extraHeaders go in before it, so each of them must
// already end in CRLF.
QByteArray post(const QByteArray &target, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\n" + extraHeaders
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// at() throws when the JSON body has no "error" field, and that fails the test that called it.
std::string errorText(const TeleprompterHTTPResponse &response)
{
    return nlohmann::json::parse(response.body.toStdString()).at("error").get<std::string>();
}

} // namespace

// A request counts as complete once its head has ended, by CRLF or bare LF, and the announced body
// has arrived. A Content-Length that cannot be read also makes the request complete, so reading
// stops instead of waiting. The "+3" case shows that the header name is matched in any case and
// the value is read as 3 despite its sign and spaces, so two body bytes are not yet enough.
TEST(TeleprompterRemoteProtocol, Completeness)
{
    const QByteArray fortyBody(40, 'a');
    const std::pair<QByteArray, bool> cases[] = {
        { "GET / HTTP/1.1\r\n\r\n", true },
        { "GET / HTTP/1.1\nHost: x\n\n", true },
        { "GET / HTTP/1.1\r\nHost: x\r\n", false },
        { "", false },
        { "POST /api/command HTTP/1.1\r\nContent-Length: 40\r\n\r\n" + QByteArray(10, 'a'), false },
        { "POST /api/command HTTP/1.1\r\nContent-Length: 40\r\n\r\n" + fortyBody, true },
        { "POST /api/command HTTP/1.1\r\nContent-Length: 40\r\n\r\n" + fortyBody + "more", true },
        { "POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", true },
        { "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", true },
        { "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", true },
        { "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", true },
        { "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", true },
        { "POST / HTTP/1.1\r\nCONTENT-LENGTH:  +3 \r\n\r\nab", false },
        // A head the parser refuses waits for no body.
        { "POST / HTTP/1.1\r\nContent-Length: 40\r\nGarbage\r\n\r\n", true },
        { "POST / HTTP/1.1\r\nContent-Length : 40\r\n\r\n", true },
        // A header block that is not UTF-8 is complete; the parser rejects it.
        { "GET /\xff HTTP/1.1\r\nContent-Length: 10\r\n\r\n", true },
    };
    // Each case prints its bytes when it fails, so the case can be found.
    for (const auto &[bytes, complete] : cases)
        EXPECT_EQ(isCompleteHTTPRequest(bytes), complete) << bytes.constData();
}

// Methods come out in upper case and header names in lower case, and values are trimmed of spaces
// and tabs. Of two X-A lines the later one wins, because only Host, Origin and Content-Length
// refuse a repeat, as the next test shows.
TEST(TeleprompterRemoteProtocol, ParsesRequests)
{
    const TeleprompterHTTPRequest simple = parsed("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(simple.method, "GET");
    EXPECT_EQ(simple.path, "/");
    EXPECT_TRUE(simple.queryString.isEmpty());
    EXPECT_TRUE(simple.headers.isEmpty());
    EXPECT_TRUE(simple.body.isEmpty());

    // Bare LF line ends and a lower-case method are accepted too.
    const TeleprompterHTTPRequest bare = parsed("get /api/state\nHost:\t example \nX-A: 1\nx-a: 2\n\n");
    EXPECT_EQ(bare.method, "GET");
    EXPECT_EQ(bare.path, "/api/state");
    EXPECT_EQ(bare.headers.value("host"), "example");
    EXPECT_EQ(bare.headers.value("x-a"), "2");
    EXPECT_EQ(bare.headers.size(), 2);

    // The body is cut to Content-Length: 40 bytes are kept and "surplus" is dropped.
    EXPECT_EQ(parsed(post("/api/command", QByteArray(40, 'b')) + "surplus").body, QByteArray(40, 'b'));
    // When Content-Length cannot be read, the body is everything after the head.
    for (const QByteArray length : { "abc", "-1", "" }) {
        const QByteArray bytes = "POST / HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\nwhole body";
        EXPECT_EQ(parsed(bytes).body, "whole body") << length.constData();
    }
}

// The size cap is inclusive: a request of exactly maxRequestBytes parses, and one byte more does
// not.
TEST(TeleprompterRemoteProtocol, RejectsWhatIsNoRequest)
{
    const QByteArray head = "GET / HTTP/1.1\r\nX: ";
    const QByteArray tail = "\r\n\r\n";
    // The filler length is chosen so that head, filler and tail together make exactly
    // maxRequestBytes, which the assert pins to 65536.
    const QByteArray exactly = head + QByteArray(maxRequestBytes - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(exactly.size(), 65536);
    EXPECT_TRUE(parseHTTPRequest(exactly));
    EXPECT_FALSE(parseHTTPRequest(exactly + "b"));

    // Refused cases: a head with no blank line, a request line without target or version, an empty
    // or leading blank line, a target that is not valid UTF-8, repeats of Host, Origin or
    // Content-Length in any case, and header lines that are not a plain "name: value".
    const QByteArray rejected[] = {
        "",
        "GET / HTTP/1.1\r\n",
        "GET\r\n\r\n",
        "\r\n\r\n",
        "\nGET / HTTP/1.1\n\n",
        "GET /\xc3\x28 HTTP/1.1\r\n\r\n",
        "GET /\xed\xa0\x80 HTTP/1.1\r\n\r\n",
        // Which computer is meant stays open.
        "GET / HTTP/1.1\r\nHost: evil.example\r\nHost: 127.0.0.1\r\n\r\n",
        "GET / HTTP/1.1\nhost: 127.0.0.1\nX: 1\nHOST: 127.0.0.1\n\n",
        // Which page sent it stays open too.
        "POST / HTTP/1.1\r\nOrigin: http://evil.example\r\nOrigin: http://127.0.0.1\r\n\r\n",
        "POST / HTTP/1.1\norigin: http://127.0.0.1\nX: 1\nORIGIN: http://127.0.0.1\n\n",
        // And so does where the body ends.
        "POST / HTTP/1.1\r\nContent-Length: 4\r\nContent-Length: 40\r\n\r\nplay",
        "POST / HTTP/1.1\ncontent-length: 4\nCONTENT-LENGTH: 4\n\nplay",
        // Lines that are not "name: value": refused, not skipped, as a proxy in front may read them
        // otherwise. A line folded onto the one before...
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:8791\r\n evil.example\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:8791\r\n\tevil.example\r\n\r\n",
        "GET / HTTP/1.1\r\n Host: 127.0.0.1\r\n\r\n",
        // ...one without a colon...
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nGarbage\r\n\r\n",
        "GET / HTTP/1.1\nGarbage\n\n",
        // ...and names that are empty or hold white space.
        "GET / HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\n",
        "GET / HTTP/1.1\r\nHost\t: 127.0.0.1\r\n\r\n",
        "GET / HTTP/1.1\r\n: x\r\n\r\n",
        "GET / HTTP/1.1\r\nX Forwarded: x\r\n\r\n",
        "GET / HTTP/1.1\r\nX-\xc3\xbc: x\r\n\r\n",
    };
    // Percent-encoding makes control bytes and line ends readable in the failure message.
    for (const QByteArray &bytes : rejected)
        EXPECT_FALSE(parseHTTPRequest(bytes)) << bytes.toPercentEncoding().constData();
}

// readHead gives one verdict for a head: request, tooManyHeaderLines or malformed. Lines are
// checked in order, so a bad line at a50 is reported as malformed even though the head later
// passes the cap. A head without a request line is malformed however many lines follow it.
TEST(TeleprompterRemoteProtocol, CapsTheHeaderLinesAndReadsTheHeadOnce)
{
    using Verdict = TeleprompterHTTPHead::Verdict;
    // `lines` header lines after the request line: a Content-Length, then "aN: b" lines.
    const auto headOf = [](int lines, const QByteArray &requestLine = "POST /api/command HTTP/1.1") {
        // Content-Length is the first header line, so headOf(3) gives Content-Length, a1 and a2:
        // three lines. The head has no blank line at its end.
        QByteArray head = requestLine + "\r\nContent-Length: 4";
        for (int i = 1; i < lines; ++i)
            head += "\r\na" + QByteArray::number(i) + ": b";
        return head;
    };
    struct Case {
        const char *name;
        QByteArray head;
        Verdict verdict;
    };
    const Case cases[] = {
        { "one line", headOf(1), Verdict::request },
        { "at the cap", headOf(maxHeaderLines), Verdict::request },
        { "blank lines do not count", headOf(maxHeaderLines).replace("\r\na1:", "\n\r\na1:"),
            Verdict::request },
        { "one past the cap", headOf(maxHeaderLines + 1), Verdict::tooManyHeaderLines },
        { "six thousand names", headOf(6000), Verdict::tooManyHeaderLines },
        { "a refused line before the cap", headOf(6000).replace("a50: b", "a50 b"), Verdict::malformed },
        { "no request line", headOf(6000, ""), Verdict::malformed },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only a head the parser accepts yields headers and waits for a body.
        const bool readable = c.verdict == Verdict::request;
        const TeleprompterHTTPHead head = readHead(c.head);
        EXPECT_EQ(head.verdict, c.verdict);
        // Each header line holds exactly one ": ", so counting them gives the number of headers
        // expected. A refused head carries none.
        EXPECT_EQ(head.request.headers.size(), readable ? c.head.count(": ") : 0);
        // A refused head is answered at once: it waits for no body.
        EXPECT_EQ(head.announcedBodyLength(), readable ? 4 : 0);
        const QByteArray bytes = c.head + "\r\n\r\n";
        ASSERT_LE(bytes.size(), maxRequestBytes);
        // The inversion is deliberate. An accepted head still waits for its 4 announced body
        // bytes, so it is not complete yet, while a refused head is complete as it stands.
        EXPECT_EQ(isCompleteHTTPRequest(bytes), !readable);
        const auto request = parseHTTPRequest(bytes + "body");
        EXPECT_EQ(request.has_value(), readable);
        if (request) {
            // Parsing the whole request must equal the head from readHead with the body added, so
            // both paths read the head the same way.
            EXPECT_EQ(*request, withBody(head, "body"));
        }
    }
}

// While the head is still arriving, it counts as complete as soon as one full line past the cap
// has come, so the server can refuse it without waiting for the blank line. headerLinesOverflow
// must agree with that in every case. Without a blank line, parsing always fails.
TEST(TeleprompterRemoteProtocol, AHeadStillArrivingIsCompleteOnceItHoldsOneLineTooMany)
{
    // `lines` header lines after the request line, each ended, and no blank line after them.
    const auto unended = [](int lines, const QByteArray &separator = "\r\n") {
        // unended(2) gives "POST /api/command HTTP/1.1\r\na1: b\r\na2: b\r\n": every line is
        // ended, and no blank line follows.
        QByteArray head = "POST /api/command HTTP/1.1" + separator;
        for (int i = 1; i <= lines; ++i)
            head += "a" + QByteArray::number(i) + ": b" + separator;
        return head;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        bool complete;
    };
    const Case cases[] = {
        { "at the cap", unended(maxHeaderLines), false },
        { "one past the cap", unended(maxHeaderLines + 1), true },
        { "bare newlines one past the cap", unended(maxHeaderLines + 1, "\n"), true },
        { "the last line not ended yet", unended(maxHeaderLines) + "a101: b", false },
        { "blank lines do not count", unended(maxHeaderLines).replace("\r\na7:", "\n\r\na7:"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isCompleteHTTPRequest(c.bytes), c.complete);
        EXPECT_EQ(headerLinesOverflow(c.bytes), c.complete);
        EXPECT_FALSE(parseHTTPRequest(c.bytes));
    }
}

// Keys and values are both percent-decoded as UTF-8, and an escape that is not valid or is an
// unfinished sequence (a, i) stays as written. "+" stays "+" rather than becoming a space, and
// only the first "=" splits a pair (d). A key without "=" gets an empty value, an empty pair is
// dropped, and of two equal keys the later one wins (h).
TEST(TeleprompterRemoteProtocol, DecodesQueryFields)
{
    const TeleprompterHTTPRequest request = parsed(
        "GET /api/state?a=%ZZ&b=x+y&c=%C3%BC&d=1=2&e=&f&=g&=&&h=1&h=2&%41=%42&i=%E2%82 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(request.path, "/api/state");
    const QMap<QString, QString> expected {
        { "a", "%ZZ" },
        { "b", "x+y" },
        { "c", QString::fromUtf8("ü") },
        { "d", "1=2" },
        { "e", "" },
        { "f", "" },
        { "g", "" },
        { "h", "2" },
        { "A", "B" },
        { "i", "%E2%82" },
    };
    // queryFields returns an ordered map, so the comparison does not depend on the order of the
    // query.
    EXPECT_EQ(queryFields(request), expected);
    // The path is not decoded.
    EXPECT_EQ(parsed("GET /a%20b?x HTTP/1.1\r\n\r\n").path, "/a%20b");
}

TEST(TeleprompterRemoteProtocol, ReadsCommandsInOrder)
{
    struct Case {
        const char *name;
        QByteArray request;
        std::optional<Command> expected;
    };
    // Where things are read from, in order: a JSON body beats the query, "command" beats "action",
    // and "scriptId" beats "id". Once JSON names the command, a delta in the query is ignored. A
    // form body gives a name and a script id but no delta. A delta that is missing or cannot be
    // read falls back, as with font_up giving 2, while a delta of 500 for wpm_down comes out as
    // 60. Plain bodies are matched in any case and trimmed, and JSON values of the wrong type or
    // nested too deeply give no command.
    const Case cases[] = {
        { "query with delta", post("/api/command?command=wpm_up&delta=25", ""), Command::wpmUp(25) },
        { "query action", post("/api/command?action=font_up&delta=x", ""), Command::fontUp(2) },
        { "json beats query", post("/api/command?command=reset", R"({"command":"toggle"})"),
            Command::toggle() },
        { "json id with query name", post("/api/command?command=select_script&id=Y", R"({"id":"X"})"),
            Command::selectScript("X") },
        { "json command beats action", post("/api/command", R"({"command":"pause","action":"play"})"),
            Command::pause() },
        { "json scriptId beats id",
            post("/api/command", R"({"command":"select_script","scriptId":"S","id":"I"})"),
            Command::selectScript("S") },
        { "json delta", post("/api/command", R"({"command":"wpm_down","delta":500})"), Command::wpmDown(60) },
        { "json nulls are absent", post("/api/command?command=play", R"({"command":null,"delta":null})"),
            Command::play() },
        { "json name stops gathering", post("/api/command?delta=5", R"({"command":"font_up"})"),
            Command::fontUp(2) },
        { "form delta is not read", post("/api/command", "command=font_up&delta=5"), Command::fontUp(2) },
        { "query delta is read", post("/api/command?command=font_up&delta=5", ""), Command::fontUp(5) },
        { "form script id", post("/api/command", "action=select_script&scriptId=%20Z%20"),
            Command::selectScript("Z") },
        { "plain body", post("/api/command", "Play\n"), Command::play() },
        { "string delta is not json", post("/api/command", R"({"command":"wpm_up","delta":"5"})"),
            std::nullopt },
        { "numeric command is not json", post("/api/command", R"({"command":5})"), std::nullopt },
        { "json without name", post("/api/command", R"({"delta":5})"), std::nullopt },
        { "form without name", post("/api/command", "delta=5"), std::nullopt },
        { "empty body", post("/api/command", ""), std::nullopt },
        { "white body", post("/api/command", " \r\n "), std::nullopt },
        { "body not utf-8",
            post("/api/command",
                "pl\xff"
                "ay"),
            std::nullopt },
        { "unknown name", post("/api/command", "start"), std::nullopt },
        { "json nesting past the reader's bound",
            post("/api/command",
                R"({"command":"play","x":)" + QByteArray(200, '[') + QByteArray(200, ']') + "}"),
            std::nullopt },
        { "empty query name", post("/api/command?command=", "play"), std::nullopt },
    };
    // Each command is read from a request that first has to parse, so a parse failure shows up in
    // parsed's own message.
    for (const Case &c : cases)
        EXPECT_EQ(parseCommand(parsed(c.request)), c.expected) << c.name;
}

// A body that starts as JSON is read only as JSON. A form tacked on after it, or an array, gives
// no command. When the JSON fails, only the query can still name the command and its delta; a form
// inside the failed body is never read.
TEST(TeleprompterRemoteProtocol, AJsonBodyIsReadOnlyAsJsonAndTheQueryStillNamesTheCommand)
{
    struct Case {
        const char *name;
        QByteArray request;
        std::optional<Command> expected;
    };
    const QByteArray mark = "\xEF\xBB\xBF";
    // The three bytes of the UTF-8 byte-order mark are skipped, together with any white space
    // after them, before the JSON object.
    const Case cases[] = {
        { "byte-order mark before an object", post("/api/command", mark + R"({"command":"pause"})"),
            Command::pause() },
        { "byte-order mark and white space", post("/api/command", mark + " \r\n{\"action\":\"reset\"}"),
            Command::reset() },
        { "byte-order mark before JSON followed by a form",
            post("/api/command", mark + R"({"command":"pause"}&command=play)"), std::nullopt },
        { "byte-order mark before an array", post("/api/command", mark + R"(["play"])"), std::nullopt },
        { "failed JSON, the query names the command", post("/api/command?command=pause", "{not json"),
            Command::pause() },
        { "failed JSON holding a form, the query names the command",
            post("/api/command?command=pause", "{x&command=play"), Command::pause() },
        { "failed JSON holding a form, no query", post("/api/command", "{x&command=play"), std::nullopt },
        { "failed JSON, the query's delta",
            post("/api/command?command=wpm_up&delta=7", R"({"command":"wpm_up","delta":"5"})"),
            Command::wpmUp(7) },
        { "failed JSON, a query without a name", post("/api/command?delta=7", "[play"), std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseCommand(parsed(c.request)), c.expected) << c.name;
}

// OPTIONS is answered with 204 on any path. GET serves the page at "/" and "/index.html", and
// serves the state at "/api/state" whatever the query. Paths are matched exactly, so upper case or
// a trailing slash gives a 404. "/api/command" takes only POST, and HEAD is not routed. Only an
// accepted POST carries a command out of route.
TEST(TeleprompterRemoteProtocol, Routes)
{
    const TeleprompterRemoteState state = TeleprompterRemoteState::fallback();
    struct Case {
        QByteArray request;
        int status;
        const char *contentType;
        std::optional<Command> command;
        const char *error;
    };
    const char *json = "application/json; charset=utf-8";
    const Case cases[] = {
        { "OPTIONS /anything HTTP/1.1\r\n\r\n", 204, "text/plain; charset=utf-8", {}, nullptr },
        { "GET / HTTP/1.1\r\n\r\n", 200, "text/html; charset=utf-8", {}, nullptr },
        { "GET /index.html HTTP/1.1\r\n\r\n", 200, "text/html; charset=utf-8", {}, nullptr },
        { "GET /api/state?x=1 HTTP/1.1\r\n\r\n", 200, json, {}, nullptr },
        { post("/api/command", "toggle"), 200, json, Command::toggle(), nullptr },
        { post("/api/command", "nonsense"), 400, json, {}, "Invalid or missing teleprompter command." },
        { "GET /API/STATE HTTP/1.1\r\n\r\n", 404, json, {}, "Endpoint not found: /API/STATE" },
        { "GET /api/state/ HTTP/1.1\r\n\r\n", 404, json, {}, "Endpoint not found: /api/state/" },
        { post("/", "play"), 404, json, {}, "Endpoint not found: /" },
        { "GET /api/command?command=play HTTP/1.1\r\n\r\n", 404, json, {},
            "Endpoint not found: /api/command" },
        { "HEAD / HTTP/1.1\r\n\r\n", 404, json, {}, "Endpoint not found: /" },
    };
    for (const Case &c : cases) {
        // route returns both the response and the command for the studio. The command stays empty
        // for every answer that is not an accepted command.
        const TeleprompterRemoteRouteResult result = route(parsed(c.request), state);
        SCOPED_TRACE(c.request.constData());
        EXPECT_EQ(result.response.statusCode, c.status);
        EXPECT_EQ(result.response.contentType, c.contentType);
        EXPECT_EQ(result.command, c.command);
        if (c.error) {
            EXPECT_EQ(errorText(result.response), c.error);
        }
    }
    // The routed answers must equal the responses built directly from the same inputs.
    EXPECT_EQ(route(parsed("GET /api/state HTTP/1.1\r\n\r\n"), state).response, makeStateResponse(state));
    EXPECT_EQ(route(parsed("GET / HTTP/1.1\r\n\r\n"), state).response.body, remoteWebPageHTML().toUtf8());
    EXPECT_EQ(route(parsed(post("/api/command", "play")), state).response,
        makeCommandAckResponse(Command::play(), std::nullopt));
}

// A 404 names the path it did not find by its beginning only: escaped as JSON, a path of control
// characters would otherwise buy an answer six times the request.
TEST(TeleprompterRemoteProtocol, ANotFoundAnswerNamesThePathsBeginningAndStaysSmall)
{
    // "/" plus 127 characters makes 128, the longest path a 404 names whole.
    const QString a127(127, u'a');
    // U+2026, added in place of whatever is cut.
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char *name;
        QString path;
        QString named;
    };
    // The surrogate-pair case: "/" and 126 a's make 127 UTF-16 units, and the emoji would take
    // units 128 and 129. The whole pair is dropped rather than split, leaving 127 units and the
    // ellipsis. The longer cases are cut to 128 units, whatever their content.
    const Case cases[] = {
        { "short", QStringLiteral("/nowhere"), QStringLiteral("/nowhere") },
        { "128 characters, whole", QStringLiteral("/") + a127, QStringLiteral("/") + a127 },
        { "129 characters, cut", QStringLiteral("/") + a127 + QStringLiteral("b"),
            QStringLiteral("/") + a127 + ellipsis },
        { "a pair that would be split",
            QStringLiteral("/") + QString(126, u'a') + QStringLiteral("\U0001F600"),
            QStringLiteral("/") + QString(126, u'a') + ellipsis },
        { "60,000 control characters", QStringLiteral("/") + QString(60000, QChar(1)),
            QStringLiteral("/") + QString(127, QChar(1)) + ellipsis },
        { "20,000 two-byte characters", QStringLiteral("/") + QString(20000, QChar(0xE9)),
            QStringLiteral("/") + QString(127, QChar(0xE9)) + ellipsis },
    };
    const TeleprompterRemoteState state = TeleprompterRemoteState::fallback();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray request = "GET " + c.path.toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\n";
        const TeleprompterRemoteRouteResult result = route(parsed(request), state);
        EXPECT_EQ(result.response.statusCode, 404);
        EXPECT_EQ(QString::fromStdString(errorText(result.response)),
            QStringLiteral("Endpoint not found: ") + c.named);
        // Never many times the request: at most its size, or a kilobyte for a short one.
        EXPECT_LE(result.response.serialized().size(), std::max<qsizetype>(request.size(), 1024));
    }
}

// Any status line and headers are written in this fixed order, and every answer closes the
// connection. route needs no real state for OPTIONS, so a default-built one is passed.
TEST(TeleprompterRemoteProtocol, SerializesTheResponseHead)
{
    const QByteArray options = route(parsed("OPTIONS / HTTP/1.1\r\n\r\n"), {}).response.serialized();
    EXPECT_EQ(options,
        "HTTP/1.1 204 No Content\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: 0\r\n"
        "Cache-Control: no-store, no-cache, must-revalidate\r\n"
        "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
        "Access-Control-Allow-Headers: Content-Type\r\n"
        "X-Frame-Options: DENY\r\n"
        "Content-Security-Policy: frame-ancestors 'none'\r\n"
        "Connection: close\r\n"
        "\r\n");
    // An error response has a JSON content type, a Content-Length taken from its body, and its
    // body right after the blank line.
    const TeleprompterHTTPResponse error
        = makeErrorResponse(413, "Payload Too Large", "Request exceeded maximum allowed size.");
    const QByteArray wire = error.serialized();
    EXPECT_TRUE(
        wire.startsWith("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json; charset=utf-8\r\n"
                        "Content-Length: "
            + QByteArray::number(error.body.size()) + "\r\n"));
    EXPECT_TRUE(wire.endsWith("\r\n\r\n" + error.body));
    // Script titles must not be readable from other origins.
    EXPECT_FALSE(wire.contains("Access-Control-Allow-Origin"));
}

TEST(TeleprompterRemoteProtocol, PageIsSelfContainedAndCarriesItsControls)
{
    const QString page = remoteWebPageHTML();
    for (const char *id : { "subtitle", "langBtn", "stateDot", "stateLabel", "connPill", "activeTitle",
             "progressFill", "progressLabel", "progressPct", "toggleBtn", "resetBtn", "resetLabel",
             "wpmTitle", "wpmDown", "wpmVal", "wpmUp", "fontTitle", "fontDown", "fontVal", "fontUp",
             "scriptsTitle", "scriptsCount", "scriptsList" })
        EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(id))) << id;
    EXPECT_TRUE(page.contains("<title>ZunoCam Remote</title>"));
    EXPECT_TRUE(page.contains(QString::fromUtf8("Teleprompter LAN Kumandası")));
    EXPECT_FALSE(page.contains("http://"));
    EXPECT_FALSE(page.contains("https://"));
    EXPECT_FALSE(page.contains("innerHTML"));
}

// pickLocalLANIPv4 returns the first interface among equals, and prefers wired names to wireless
// ones. Bridge and container interfaces lose, and a private address beats a public one, even on a
// tunnel. 172.32 lies outside the private range, and link-local, loopback, down or not-running
// interfaces are never picked. An interface with the last flag set is left out too. With nothing
// left, the result is nullopt.
TEST(TeleprompterRemoteAddress, PicksTheBestLocalAddress)
{
    using Entry = TeleprompterNetworkInterfaceAddress;
    // An interface that is up and running, with the last flag false.
    const auto up = [](const char *name, const char *address) {
        return Entry { name, address, true, true, false };
    };
    struct Case {
        const char *name;
        QList<Entry> interfaces;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { "first of equals", { up("en0", "192.168.1.20"), up("en1", "10.0.0.5") }, "192.168.1.20" },
        { "wired before wireless", { up("wlp2s0", "192.168.1.20"), up("enp3s0", "192.168.1.30") },
            "192.168.1.30" },
        { "bridge loses", { up("br0", "192.168.2.1"), up("en5", "172.20.0.3") }, "172.20.0.3" },
        { "container loses", { up("docker0", "172.17.0.1"), up("wlan0", "192.168.0.4") }, "192.168.0.4" },
        { "public loses to tunnel", { up("eth0", "100.64.0.1"), up("tun0", "10.1.1.1") }, "10.1.1.1" },
        { "172.32 is not private", { up("eth0", "172.32.0.1"), up("wg0", "172.31.0.1") }, "172.31.0.1" },
        { "link-local and loopback", { up("eth0", "169.254.3.4"), up("lo1", "127.0.0.2") }, std::nullopt },
        { "down or not running",
            { Entry { "eth0", "192.168.1.2", false, true, false },
                Entry { "eth1", "192.168.1.3", true, false, false },
                Entry { "eth2", "192.168.1.4", true, true, true } },
            std::nullopt },
        { "nothing", {}, std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(pickLocalLANIPv4(c.interfaces), c.expected) << c.name;
}

TEST(TeleprompterRemoteAddress, BuildsTheShownURL)
{
    EXPECT_EQ(buildRemoteURL(8791, QStringLiteral("10.0.0.9")), "http://10.0.0.9:8791");
    EXPECT_EQ(buildRemoteURL(1024, QString()), "http://:1024");
    const QString discovered = buildRemoteURL(8791);
    // The expected URL is built from the same discovery, so the check holds on any machine's
    // network.
    EXPECT_EQ(discovered, "http://" + discoverLocalLANIPv4().value_or("127.0.0.1") + ":8791");
}

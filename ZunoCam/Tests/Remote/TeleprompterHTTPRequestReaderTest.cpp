/*
 * Checks TeleprompterHTTPRequestReader, which takes a request in pieces. At every split, its
 * progress must agree with TeleprompterRemoteProtocol's check of the whole buffer, and the request
 * it hands on must equal the one parsed from all the bytes. Further tests bound the bytes it
 * examines for a dripped 60 KB head and pin its size limit. They also fix the order in which caps
 * on header lines, malformed lines and query pairs decide, and require that its enums and the
 * server's print by name in failed expectations.
 */
#include "TeleprompterHTTPRequestReader.h"
#include "TeleprompterRemoteProtocol.h"
#include "TeleprompterRemoteServer.h"

#include <QList>

#include <gtest/gtest.h>

#include <string>
#include <utility>

using Progress = TeleprompterHTTPRequestReader::Progress;

TEST(TeleprompterHTTPRequestReader, AgreesWithTheWholeBufferCheckAtEverySplit)
{
    // manyLines holds the Content-Length line plus maxHeaderLines more lines, one header line over
    // the cap, so the cases built on it end refused.
    QByteArray manyLines = "POST / HTTP/1.1\r\nContent-Length: 4";
    for (int i = 0; i < TeleprompterRemoteRequestBudget::maxHeaderLines; ++i)
        manyLines += "\r\na" + QByteArray::number(i) + ": b";
    struct Case {
        const char *name;
        QByteArray request;
    };
    const Case cases[] = {
        { "get", "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" },
        { "bare newlines", "GET / HTTP/1.1\nHost: a\n\n" },
        { "body", "POST /api/command HTTP/1.1\r\nContent-Length: 9\r\n\r\ncommand=p" },
        { "last length wins", "POST / HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 5\r\n\r\nabcde" },
        { "bare newlines then a crlf end in the body",
            "POST / HTTP/1.1\nContent-Length: 30\n\nbody\r\n\r\nContent-Length: 2\r\n\r\nxy" },
        { "zero and negative lengths", "POST / HTTP/1.1\r\nContent-Length: -4\r\n\r\n" },
        { "unreadable length", "POST / HTTP/1.1\r\nContent-Length: 1e3\r\n\r\nabc" },
        { "head not utf-8", "POST / HTTP/1.1\r\nX: \xff\r\nContent-Length: 9\r\n\r\n" },
        { "no end yet", "GET / HTTP/1.1\r\nHost: a\r\n\r" },
        { "too many lines", manyLines + "\r\n\r\nbody" },
        { "too many lines, the head not ended", manyLines + "\r\nmore: c\r\n" },
        { "two origins", "POST / HTTP/1.1\r\nOrigin: http://a\r\nOrigin: http://b\r\n\r\n" },
    };
    for (const Case &c : cases) {
        // Each request is fed in chunks of 1, 2, 3, 5 and 64 bytes; with chunk 3, a 45-byte
        // request takes 15 appends, the last possibly shorter.
        for (qsizetype chunk : { 1, 2, 3, 5, 64 }) {
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
            TeleprompterHTTPRequestReader reader;
            for (qsizetype at = 0; at < c.request.size(); at += chunk) {
                const Progress progress = reader.append(
                    QByteArrayView(c.request).sliced(at, std::min(chunk, c.request.size() - at)));
                const bool complete = TeleprompterRemoteProtocol::isCompleteHTTPRequest(reader.bytes());
                // The ASSERT ends this case at the first split where the reader and the
                // whole-buffer check disagree, naming how many bytes were in so far.
                ASSERT_EQ(progress == Progress::complete, complete) << "after " << reader.bytes().size();
                if (complete)
                    break;
                // While the request is incomplete, Progress::body is expected exactly when the
                // reader reports that it has its head.
                EXPECT_EQ(progress == Progress::body, reader.hasHead());
            }
            // The request handed on is the one the whole buffer holds, from the head read as it came.
            EXPECT_EQ(reader.request(), TeleprompterRemoteProtocol::parseHTTPRequest(reader.bytes()));
        }
    }
}

TEST(TeleprompterHTTPRequestReader, ADrippedSixtyKilobyteHeadIsReadInLinearWork)
{
    // Long lines: a head of more lines than the budget's is refused before it ends.
    QByteArray head = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // Each filler line is 712 bytes with its CRLF, so the head passes 60 KB in about 88 lines.
    while (head.size() < 60 * 1024)
        head += "X-Filler: " + QByteArray(700, 'a') + "\r\n";
    head += "\r\n";
    ASSERT_LE(head.size(), TeleprompterRemoteRequestBudget::maxRequestBytes);
    // With chunk 1, append runs once per byte, over 61,000 times, which is where any rereading of
    // the head per chunk would show.
    for (qsizetype chunk : { 1, 3, 48 }) {
        SCOPED_TRACE(chunk);
        TeleprompterHTTPRequestReader reader;
        Progress progress = Progress::head;
        for (qsizetype at = 0; at < head.size(); at += chunk)
            progress = reader.append(QByteArrayView(head).sliced(at, std::min(chunk, head.size() - at)));
        EXPECT_EQ(progress, Progress::complete);
        // Searching each chunk with a few bytes of overlap and reading the head once: a small
        // multiple of its size, where reading it again per chunk would be thousands of times that.
        EXPECT_LE(reader.examinedBytes(), 8 * head.size());
    }

    // A buffer of exactly maxRequestBytes with no head end still waits, and one byte more gives
    // tooLarge, so the limit itself is allowed.
    TeleprompterHTTPRequestReader oversized;
    EXPECT_EQ(
        oversized.append(QByteArray(TeleprompterRemoteRequestBudget::maxRequestBytes, 'a')), Progress::head);
    EXPECT_EQ(oversized.append("a"), Progress::tooLarge);
}

TEST(TeleprompterHTTPRequestReader, AHeadIsRefusedAsItsHundredAndFirstLineArrives)
{
    using Verdict = TeleprompterHTTPHead::Verdict;
    // A request line, then `lines` header lines, each ended, the head not ended.
    const auto dripped = [](const QByteArray &requestLine, int lines, const QByteArray &lineTwo = "a2: b") {
        QList<QByteArray> pieces { requestLine + "\r\n" };
        for (int i = 1; i <= lines; ++i)
            pieces.append((i == 2 ? lineTwo : "a" + QByteArray::number(i) + ": b") + "\r\n");
        return pieces;
    };
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
        Progress last;
        Verdict verdict;
    };
    const QByteArray post = "POST /api/command HTTP/1.1";
    // An unended head of 100 lines keeps waiting and reports malformed, and the 101st line is
    // refused at once. A colonless line earlier decides before the line cap does, and so does a
    // query of "a&" repeated 40 times.
    const Case cases[] = {
        { "a hundred lines wait for the rest", dripped(post, 100), Progress::head, Verdict::malformed },
        { "the hundred and first is refused", dripped(post, 101), Progress::complete,
            Verdict::tooManyHeaderLines },
        { "a line refused before the cap decides", dripped(post, 101, "a2 b"), Progress::complete,
            Verdict::malformed },
        { "a query over its cap decides",
            dripped("GET /api/state?" + QByteArray("a&").repeated(40) + " HTTP/1.1", 101), Progress::complete,
            Verdict::tooManyQueryPairs },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TeleprompterHTTPRequestReader reader;
        Progress progress = Progress::head;
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            progress = reader.append(c.pieces[i]);
            // Every piece before the last must leave the reader waiting for more of the head, so
            // the refusal comes exactly as the last line arrives.
            if (i + 1 < c.pieces.size()) {
                ASSERT_EQ(progress, Progress::head) << "piece " << i;
            }
        }
        EXPECT_EQ(progress, c.last);
        EXPECT_EQ(reader.verdict(), c.verdict);
        // No case hands on a request, whichever verdict it ends with.
        EXPECT_FALSE(reader.request());
    }
}

TEST(TeleprompterHTTPRequestReader, VerdictsPrintByName)
{
    using Verdict = TeleprompterHTTPHead::Verdict;
    // Each Verdict must print through PrintToString as its enumerator's name.
    const std::pair<Verdict, const char *> cases[] = {
        { Verdict::request, "request" },
        { Verdict::malformed, "malformed" },
        { Verdict::tooManyHeaderLines, "tooManyHeaderLines" },
        { Verdict::tooManyQueryPairs, "tooManyQueryPairs" },
        { Verdict::tooLarge, "tooLarge" },
        { Verdict::tooManyBodyFields, "tooManyBodyFields" },
    };
    for (const auto &[verdict, name] : cases)
        EXPECT_EQ(testing::PrintToString(verdict), name);
}

// Failed expectations in any test name these values, not their bytes.
TEST(TeleprompterHTTPRequestReader, ProgressAndTheServersEventsAndErrorsPrintByName)
{
    using Kind = TeleprompterRemoteServerEvent::Kind;
    using Code = TeleprompterRemoteServerError::Code;
    // The Progress values and the server's event kinds and error codes are printed first, then
    // each is compared with its name.
    const std::pair<std::string, const char *> cases[] = {
        { testing::PrintToString(Progress::head), "head" },
        { testing::PrintToString(Progress::body), "body" },
        { testing::PrintToString(Progress::complete), "complete" },
        { testing::PrintToString(Progress::tooLarge), "tooLarge" },
        { testing::PrintToString(Kind::started), "started" },
        { testing::PrintToString(Kind::failed), "failed" },
        { testing::PrintToString(Kind::stopped), "stopped" },
        { testing::PrintToString(Code::invalidPort), "invalidPort" },
        { testing::PrintToString(Code::listenerSetupFailed), "listenerSetupFailed" },
    };
    for (const auto &[printed, name] : cases)
        EXPECT_EQ(printed, name);
}

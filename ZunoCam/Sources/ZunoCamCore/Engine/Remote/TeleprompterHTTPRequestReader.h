#pragma once

#include "TeleprompterHTTPHead.h"

#include <QByteArray>
#include <QByteArrayView>

#include <iosfwd>
#include <optional>

// Collects one request's bytes as they arrive and tells when they hold a whole request, with the
// same verdict as TeleprompterRemoteProtocol::isCompleteHTTPRequest over everything received. Each
// byte is looked at once: the search for the header end resumes where it stopped, and the header
// block is read (TeleprompterRemoteProtocol::readHead) only when its end is found, at most twice (a
// "\n\n" end may give way to a later "\r\n\r\n"), or once when a head still arriving holds more
// header lines than the budget allows (it is refused then, not when it ends); the request handed on
// comes from that reading. A slow client dripping a large head costs linear work, not quadratic.
// Not thread-safe; one per connection.
class TeleprompterHTTPRequestReader {
public:
    enum class Progress { head, body, complete, tooLarge };
    // The enumerator's name, for test failures and logs.
    friend std::ostream &operator<<(std::ostream &out, Progress progress);

    Progress append(QByteArrayView chunk);
    const QByteArray &bytes() const { return m_bytes; }
    // Whether the header block has ended (the request may still wait for its body).
    bool hasHead() const { return m_head.has_value(); }
    // The header block as read when it ended; none before.
    const std::optional<TeleprompterHTTPHead> &head() const { return m_head; }
    // The verdict on the bytes received so far: malformed before the head ends, tooLarge past the
    // request's cap, else the head's refusal or the body's (TeleprompterRemoteProtocol::bodyVerdict).
    TeleprompterHTTPHead::Verdict verdict() const;
    // The request with the body received so far, as TeleprompterRemoteProtocol::parseHTTPRequest
    // reads these bytes: none unless the verdict is Verdict::request.
    std::optional<TeleprompterHTTPRequest> request() const;
    // Bytes examined so far by the header-end search and by reading header blocks.
    qint64 examinedBytes() const { return m_examined; }

private:
    void findHeaderEnd();
    // Counts the header lines that ended, before the head did; past the budget's maxHeaderLines the
    // head is read (and refused) at once.
    void countHeaderLines();

    QByteArray m_bytes;
    qsizetype m_searchFrom = 0; // where the "\r\n\r\n" search resumes
    qsizetype m_lfSearchFrom = 0; // where the "\n\n" search resumes, until one is found
    qsizetype m_lfEnd = -1; // the first "\n\n", when no "\r\n\r\n" was found yet
    qsizetype m_headerEnd = -1;
    qsizetype m_bodyStart = -1;
    std::optional<TeleprompterHTTPHead> m_head;
    qsizetype m_lineFrom = 0; // where the count of header lines resumes
    qsizetype m_lineStart = 0; // where the line being counted starts
    int m_headerLines = 0;
    qint64 m_examined = 0;
};

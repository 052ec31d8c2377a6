/*
 * Buffers one request as its bytes arrive and tells, after each chunk, whether the head has ended,
 * whether the body is complete, or whether the bytes are too many. append stores the chunk, checks
 * the byte cap, resumes the header-end search and, while no head exists, the header-line count.
 * verdict and request then judge the buffer with readHead, withBody and bodyVerdict, the same
 * pieces the one-shot parser uses. The offsets kept between calls let each call resume where the
 * last one stopped.
 */
#include "TeleprompterHTTPRequestReader.h"

#include "TeleprompterRemoteProtocol.h"

#include <algorithm>
#include <ostream>

std::ostream &operator<<(std::ostream &out, TeleprompterHTTPRequestReader::Progress progress)
{
    using Progress = TeleprompterHTTPRequestReader::Progress;
    switch (progress) {
    case Progress::head:
        return out << "head";
    case Progress::body:
        return out << "body";
    case Progress::complete:
        return out << "complete";
    case Progress::tooLarge:
        return out << "tooLarge";
    }
    // Reached only for a value outside the four enumerators, such as a cast integer: 7 prints
    // "Progress(7)".
    return out << "Progress(" << static_cast<int>(progress) << ')';
}

TeleprompterHTTPRequestReader::Progress TeleprompterHTTPRequestReader::append(QByteArrayView chunk)
{
    m_bytes.append(chunk);
    if (m_bytes.size() > TeleprompterRemoteRequestBudget::maxRequestBytes)
        return Progress::tooLarge;
    findHeaderEnd();
    if (!m_head)
        countHeaderLines();
    if (!m_head)
        return Progress::head;
    // Complete once the bytes after the head reach the announced length. For example, with
    // bodyStart 100 and an announced length of 20, a size of 115 gives body and a size of 120
    // gives complete.
    return m_bytes.size() - m_bodyStart >= m_head->announcedBodyLength() ? Progress::complete
                                                                         : Progress::body;
}

void TeleprompterHTTPRequestReader::findHeaderEnd()
{
    // A "\r\n\r\n" anywhere wins over an earlier "\n\n", so the search for it goes on until found.
    if (m_searchFrom < 0)
        return;
    const qsizetype size = m_bytes.size();
    qsizetype at = m_bytes.indexOf("\r\n\r\n", m_searchFrom);
    // When the pattern is found, the count stops at its last byte, not at the end of the buffer.
    // The up to three bytes re-read after a resume are counted again.
    const qsizetype crlfScanned = (at >= 0 ? at + 4 : size) - m_searchFrom;
    m_examined += std::max<qsizetype>(crlfScanned, 0);
    if (at >= 0) {
        m_searchFrom = -1;
        m_headerEnd = at;
        m_bodyStart = at + 4;
    } else {
        // The pattern may straddle this chunk and the next.
        m_searchFrom = std::max<qsizetype>(size - 3, 0);
        // Once a "\n\n" end has been read, a later "\r\n\r\n" replaces headerEnd, bodyStart and
        // the head. This is the second reading that the class allows.
        if (m_lfEnd < 0) {
            const qsizetype lf = m_bytes.indexOf("\n\n", m_lfSearchFrom);
            m_examined += std::max<qsizetype>((lf >= 0 ? lf + 2 : size) - m_lfSearchFrom, 0);
            if (lf < 0) {
                // Keeps one byte back, for a "\n" whose partner arrives in the next chunk.
                m_lfSearchFrom = std::max<qsizetype>(size - 1, 0);
                return;
            }
            m_lfEnd = lf;
            m_headerEnd = lf;
            m_bodyStart = lf + 2;
        } else {
            return; // the "\n\n" end stands, its length already read
        }
    }
    // Adds the bytes that readHead walks through in the header block.
    m_examined += m_headerEnd;
    m_head = TeleprompterRemoteProtocol::readHead(QByteArrayView(m_bytes).first(m_headerEnd));
}

void TeleprompterHTTPRequestReader::countHeaderLines()
{
    const qsizetype size = m_bytes.size();
    const char *const bytes = m_bytes.constData();
    for (qsizetype at = m_lineFrom; at < size; ++at) {
        ++m_examined;
        if (bytes[at] != '\n')
            continue;
        // Empty lines (a lone "\r" among them) are not header lines, as readHead reads them.
        const qsizetype length = at - m_lineStart - (at > m_lineStart && bytes[at - 1] == '\r' ? 1 : 0);
        // The first line is the request line and never counts against maxHeaderLines.
        const bool isRequestLine = m_lineStart == 0;
        m_lineStart = at + 1;
        if (isRequestLine || length == 0)
            continue;
        if (++m_headerLines > TeleprompterRemoteRequestBudget::maxHeaderLines) {
            // The head is refused as soon as it holds one line too many, not when (or if) it ends:
            // the lines read so far give the verdict readHead gives the whole head.
            m_searchFrom = -1;
            // The head is cut at this line's "\n", so readHead sees one line too many and refuses
            // it. Setting m_head stops any further count, and a m_searchFrom of -1 stops any
            // further end search.
            m_head = TeleprompterRemoteProtocol::readHead(QByteArrayView(m_bytes).first(at));
            m_examined += at;
            return;
        }
    }
    // The next call resumes after the bytes already scanned. m_lineStart keeps the start of a line
    // that is still unfinished.
    m_lineFrom = size;
}

TeleprompterHTTPHead::Verdict TeleprompterHTTPRequestReader::verdict() const
{
    using Verdict = TeleprompterHTTPHead::Verdict;
    // Checked first, so the byte cap wins over any verdict on the head or the body.
    if (m_bytes.size() > TeleprompterRemoteRequestBudget::maxRequestBytes)
        return Verdict::tooLarge;
    if (!m_head)
        return Verdict::malformed;
    if (m_head->verdict != Verdict::request)
        return m_head->verdict;
    return TeleprompterRemoteProtocol::bodyVerdict(
        TeleprompterRemoteProtocol::withBody(*m_head, m_bytes.sliced(m_bodyStart)).body);
}

std::optional<TeleprompterHTTPRequest> TeleprompterHTTPRequestReader::request() const
{
    // The same gates as verdict: a request is handed on only where verdict would give
    // Verdict::request.
    if (!m_head || m_head->verdict != TeleprompterHTTPHead::Verdict::request
        || m_bytes.size() > TeleprompterRemoteRequestBudget::maxRequestBytes)
        return std::nullopt;
    TeleprompterHTTPRequest request
        = TeleprompterRemoteProtocol::withBody(*m_head, m_bytes.sliced(m_bodyStart));
    if (TeleprompterRemoteProtocol::bodyVerdict(request.body) != TeleprompterHTTPHead::Verdict::request)
        return std::nullopt;
    return request;
}

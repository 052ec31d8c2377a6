/*
 * Writes a response onto the wire. serialized passes its one body to serializedWith, which adds up
 * the parts' sizes for Content-Length, writes the status line and the fixed headers, then appends
 * each part in order.
 */
#include "TeleprompterHTTPResponse.h"

QByteArray TeleprompterHTTPResponse::serialized() const
{
    return serializedWith({ body });
}

QByteArray TeleprompterHTTPResponse::serializedWith(std::initializer_list<QByteArrayView> bodyParts) const
{
    qsizetype bodySize = 0;
    for (const QByteArrayView part : bodyParts)
        bodySize += part.size();
    QByteArray out;
    // Reserves room for the head plus the body, so the appends below do not reallocate the buffer
    // for every part.
    out.reserve(400 + bodySize);
    out += "HTTP/1.1 ";
    out += QByteArray::number(statusCode);
    out += ' ';
    // The reason phrase and the content type are written as UTF-8, as given.
    out += reasonPhrase.toUtf8();
    out += "\r\nContent-Type: ";
    out += contentType.toUtf8();
    out += "\r\nContent-Length: ";
    out += QByteArray::number(bodySize);
    out += "\r\nCache-Control: no-store, no-cache, must-revalidate"
           "\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS"
           "\r\nAccess-Control-Allow-Headers: Content-Type"
           "\r\nX-Frame-Options: DENY"
           "\r\nContent-Security-Policy: frame-ancestors 'none'"
           "\r\nConnection: close"
           "\r\n\r\n";
    for (const QByteArrayView part : bodyParts)
        out += part;
    return out;
}

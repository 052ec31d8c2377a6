#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>

// A response of the LAN remote before it goes on the wire.
struct TeleprompterHTTPResponse {
    int statusCode = 200;
    QString reasonPhrase;
    QString contentType;
    QByteArray body;

    // Status line, nine fixed header lines, a blank line and the body. Every connection is
    // closed after one response. No Access-Control-Allow-Origin: the state carries script titles and
    // the page is served from the same origin, so no other origin may read it. Every answer forbids
    // being shown in another page's frame (X-Frame-Options and the CSP's frame-ancestors, which
    // restricts nothing else), so no site can lay the remote's buttons under a lure.
    QByteArray serialized() const;
    // What serialized() gives for a body made of `bodyParts`, one after the other, written straight
    // into the answer: a large body spliced from shared pieces is copied once, not joined first.
    QByteArray serializedWith(std::initializer_list<QByteArrayView> bodyParts) const;

    friend bool operator==(const TeleprompterHTTPResponse &, const TeleprompterHTTPResponse &) = default;
};

#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// A parsed request of the LAN remote.
struct TeleprompterHTTPRequest {
    QString method; // upper-cased
    QString path; // the target before its first "?", not percent-decoded
    // The target after its first "?", as sent: decoded only by a route that reads it
    // (TeleprompterRemoteProtocol::queryFields), its pairs already counted against the budget.
    QString queryString;
    QMap<QString, QString> headers; // keys lower-cased, keys and values trimmed
    QByteArray body; // cut to a valid content-length

    friend bool operator==(const TeleprompterHTTPRequest &, const TeleprompterHTTPRequest &) = default;
};

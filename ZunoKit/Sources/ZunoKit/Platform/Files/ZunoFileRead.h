#pragma once

#include <QByteArray>
#include <QString>

#include <iosfwd>

// What reading one file through `ZunoFileGate` gave: its bytes, or why there are none. Callers that
// treat a missing file apart from a damaged one (a document set aside, a token left as it is) tell them
// apart here.
struct ZunoFileRead {
    enum class Outcome { read, missing, notRegular, tooLarge, unreadable };

    Outcome outcome = Outcome::missing;
    QByteArray bytes; // empty unless read
    QString reason; // in words, for a log line or a message; empty when read or missing

    explicit operator bool() const { return outcome == Outcome::read; }
    // A file is there but was refused.
    bool refused() const { return outcome != Outcome::read && outcome != Outcome::missing; }

    // The outcome's name ("notRegular"), so a failed expectation names it.
    friend std::ostream &operator<<(std::ostream &out, Outcome outcome);
};

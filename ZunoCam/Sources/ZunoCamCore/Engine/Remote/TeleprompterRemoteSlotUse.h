#pragma once

#include <QHash>
#include <QString>

#include <chrono>

// How much slot time each address held lately: the seconds of every closed connection, halved every
// ten seconds, per share key. What an address held the others cannot fake away, and a phone whose
// polls take a few milliseconds each holds next to none of it beside a peer that keeps its slots for
// seconds; the waiting room weighs equals by it. Holds at most a few thousand addresses (the least
// used quarter goes when full). Not thread-safe: the server keeps it under its lock.
class TeleprompterRemoteSlotUse {
public:
    using Clock = std::chrono::steady_clock;

    // A connection of `key` held its slot for `held`, up to `now`.
    void add(const QString &key, Clock::duration held, Clock::time_point now);
    // The seconds `key` held lately, as they stand at `now`.
    double at(const QString &key, Clock::time_point now) const;
    qsizetype size() const { return m_use.size(); }

private:
    struct Use {
        double seconds = 0;
        Clock::time_point at;
    };
    static double decayed(const Use &use, Clock::time_point now);
    void makeRoom(Clock::time_point now);

    QHash<QString, Use> m_use;
};

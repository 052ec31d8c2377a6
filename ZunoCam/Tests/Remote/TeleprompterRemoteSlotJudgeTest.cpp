#include "TeleprompterRemoteSlotJudge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using TeleprompterRemoteSlotJudge::Pressure;
using Slot = TeleprompterRemoteSlotJudge::Slot;
using Stage = Slot::Stage;

namespace {

const TeleprompterRemoteSlotJudge::Rules kRules { 100ms };

Slot slot(std::uint64_t id, const char *address, Stage stage, std::chrono::milliseconds held)
{
    Slot made;
    made.id = id;
    made.address = QString::fromLatin1(address);
    made.stage = stage;
    made.held = held;
    return made;
}

Slot receiving(std::uint64_t id, const char *address, std::chrono::milliseconds held,
    Stage stage = Stage::readingHead, bool nothingReceived = false)
{
    Slot made = slot(id, address, stage, held);
    made.nothingReceived = nothingReceived;
    return made;
}

// Bytes wait unread on the connections `ids`.
TeleprompterRemoteSlotJudge::UnreadProbe unreadOn(std::vector<std::uint64_t> ids)
{
    return [ids](std::uint64_t id) { return std::ranges::find(ids, id) != ids.end(); };
}

// An answer being sent: `sinceAcknowledged` since its peer last took bytes, `acknowledged` bytes in all.
Slot answering(std::uint64_t id, const char *address, std::chrono::milliseconds held,
    std::chrono::milliseconds sinceAcknowledged, std::uint64_t acknowledged, bool windowBound,
    std::chrono::milliseconds retransmissionPause = 400ms)
{
    Slot made = slot(id, address, Stage::answering, held);
    made.answer = Slot::Answer { sinceAcknowledged, retransmissionPause, acknowledged, windowBound };
    return made;
}

// A peer that takes 2 KB a second through a window it keeps nearly shut.
Slot trickle(std::uint64_t id, const char *address, std::chrono::milliseconds held)
{
    return answering(id, address, held, 100ms, std::uint64_t(2 * held.count()), true);
}

struct Case {
    const char *name;
    std::vector<Slot> taken;
    const char *newcomer;
    Pressure pressure;
    std::optional<std::uint64_t> givesWay;
    std::vector<std::uint64_t> unread {};
};

} // namespace

TEST(TeleprompterRemoteSlotJudge, WhoGivesWayToANewcomer)
{
    const Case cases[] = {
        { "a lingering one goes first, whatever its age",
            { answering(1, "a", 5000ms, 2000ms, 9000, false), slot(2, "b", Stage::lingering, 1ms) }, "c",
            Pressure::cap, 2 },
        { "so does an answer the system took whole",
            { answering(1, "a", 5000ms, 2000ms, 9000, false), slot(2, "b", Stage::answering, 1ms) }, "c",
            Pressure::cap, 2 },
        { "an answer whose peer took nothing more for a second",
            { answering(1, "a", 3000ms, 1100ms, 9000, false) }, "c", Pressure::cap, 1 },
        { "an answer whose peer took bytes within the second keeps its slot",
            { answering(1, "a", 3000ms, 900ms, 9000, false) }, "c", Pressure::cap, std::nullopt },
        { "a reader on a slow link keeps it for twice its retransmission time-out",
            { answering(1, "a", 9000ms, 2500ms, 9000, false, 3000ms) }, "c", Pressure::cap, std::nullopt },
        { "a peer that acknowledged none of its answer goes after twice its retransmission time-out",
            { answering(1, "a", 500ms, 500ms, 0, false, 400ms) }, "c", Pressure::cap, 1 },
        { "...not before", { answering(1, "a", 300ms, 300ms, 0, false, 400ms) }, "c", Pressure::cap,
            std::nullopt },
        { "a request with bytes not yet read never gives way",
            { receiving(1, "a", 5000ms), receiving(2, "a", 5000ms, Stage::readingBody) }, "c", Pressure::cap,
            std::nullopt, { 1, 2 } },
        { "...the next slow one does", { receiving(1, "a", 5000ms), receiving(2, "a", 4000ms) }, "c",
            Pressure::cap, 2, { 1 } },
        { "a connection that had no byte yet keeps its slot within its burst",
            { receiving(1, "a", 50ms, Stage::readingHead, true) }, "c", Pressure::cap, std::nullopt },
        { "...and is a slow head past it", { receiving(1, "a", 150ms, Stage::readingHead, true) }, "c",
            Pressure::cap, 1 },
        { "past their burst before within it, heads before bodies, oldest first",
            { receiving(1, "a", 50ms), receiving(2, "a", 900ms, Stage::readingBody), receiving(3, "b", 200ms),
                receiving(4, "b", 300ms) },
            "c", Pressure::cap, 3 },
        { "within its burst only at the cap", { receiving(1, "a", 50ms), receiving(2, "a", 60ms) }, "a",
            Pressure::share, std::nullopt },
        { "at the share, only the address's own",
            { answering(1, "b", 5000ms, 3000ms, 9000, false), receiving(2, "a", 500ms) }, "a",
            Pressure::share, 2 },
        { "a whole request awaiting the studio keeps its slot",
            { slot(1, "a", Stage::awaitingStudio, 9000ms), slot(2, "a", Stage::awaitingStudio, 9000ms) }, "c",
            Pressure::cap, std::nullopt },
        { "a trickle of the address holding the most gives way to one holding none: the least for its time",
            { trickle(1, "a", 3000ms), answering(2, "a", 2000ms, 100ms, 1000, true), trickle(3, "a", 1000ms),
                trickle(4, "b", 3000ms), answering(5, "b", 3000ms, 100ms, 10, true) },
            "c", Pressure::cap, 2 },
        { "a trickle that has just begun gives way to an address holding two fewer",
            { trickle(1, "a", 50ms), trickle(2, "a", 60ms) }, "c", Pressure::cap, 1 },
        { "an address holding one fewer takes only from an answer held a second",
            { trickle(1, "a", 900ms), trickle(2, "a", 950ms), trickle(3, "b", 900ms) }, "b", Pressure::cap,
            std::nullopt },
        { "...and takes from one held longer",
            { trickle(1, "a", 900ms), trickle(2, "a", 1200ms), trickle(3, "b", 900ms) }, "b", Pressure::cap,
            2 },
        { "an address holding as many takes nothing", { trickle(1, "a", 5000ms), trickle(2, "b", 5000ms) },
            "b", Pressure::cap, std::nullopt },
        { "an answer whose peer takes what its link brings is never weighed",
            { answering(1, "a", 9000ms, 300ms, 1000, false), answering(2, "a", 9000ms, 300ms, 1000, false),
                answering(3, "a", 9000ms, 300ms, 1000, false) },
            "c", Pressure::cap, std::nullopt },
        { "at the share, its own trickle gives way to its newcomer",
            { trickle(1, "a", 300ms), trickle(2, "b", 300ms), trickle(3, "b", 300ms),
                trickle(4, "b", 300ms) },
            "a", Pressure::share, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TeleprompterRemoteSlotJudge::giveWay(
                      c.taken, QString::fromLatin1(c.newcomer), c.pressure, kRules, unreadOn(c.unread)),
            c.givesWay);
    }
}

TEST(TeleprompterRemoteSlotJudge, ANewcomerWaitsOnlyWhileEverySlotHoldsARequest)
{
    struct Holding {
        const char *name;
        std::vector<Slot> taken;
        std::vector<std::uint64_t> unread;
        bool waits;
    };
    const Holding cases[] = {
        { "requests awaiting the studio and unread",
            { slot(1, "a", Stage::awaitingStudio, 1000ms), receiving(2, "b", 1000ms, Stage::readingBody) },
            { 2 }, true },
        { "a connection waiting for its first byte: a timer, not a request in hand",
            { slot(1, "a", Stage::awaitingStudio, 1000ms),
                receiving(2, "b", 30ms, Stage::readingHead, true) },
            {}, false },
        { "an answer its peer takes as its link brings it",
            { slot(1, "a", Stage::awaitingStudio, 1000ms), answering(2, "b", 900ms, 100ms, 50000, false) },
            {}, true },
        { "an answer held back by its peer's window",
            { slot(1, "a", Stage::awaitingStudio, 1000ms), trickle(2, "b", 100ms) }, {}, false },
        { "an answer not acknowledged at all",
            { slot(1, "a", Stage::awaitingStudio, 1000ms), answering(2, "b", 200ms, 200ms, 0, false) }, {},
            false },
        { "a slow head", { slot(1, "a", Stage::awaitingStudio, 1000ms), receiving(2, "b", 30ms) }, {},
            false },
    };
    for (const Holding &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TeleprompterRemoteSlotJudge::everySlotHoldsARequest(c.taken, unreadOn(c.unread)), c.waits);
    }
}

/*
 * Exercises TeleprompterRemoteSlotJudge: which held connection slot, by id, gives way to a
 * newcomer's address, whether a held request may end on its own, how soon a slot frees within a
 * horizon, and under which key an address counts toward its share. Each test builds Slot values
 * with the helpers below and lists its cases in a table. Each case runs under SCOPED_TRACE, so a
 * failure names its case. The UnreadProbe from unreadOn tells the judge which connections have
 * bytes waiting. Rules are built from a 100 ms duration and, where needed, a cap; some tests also
 * set mayWait or takeRequestsInHand.
 */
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

// Rules with only the 100 ms duration given, the rest at their defaults; the cases read it as the
// burst: a connection 50 ms in is within it, one 150 ms in is past it.
const TeleprompterRemoteSlotJudge::Rules kRules { 100ms };

// Builds a slot with only id, address, stage and held set; every other field keeps Slot's default,
// so answer stays unset unless answering fills it. The address is read as Latin-1, which suits the
// plain ASCII literals the cases pass.
Slot slot(std::uint64_t id, const char *address, Stage stage, std::chrono::milliseconds held)
{
    Slot made;
    made.id = id;
    made.address = QString::fromLatin1(address);
    made.stage = stage;
    made.held = held;
    return made;
}

// Defaults to the head stage; nothingReceived marks a connection that had no byte yet, which the
// cases treat as a slow head once it is past the burst.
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
    // The ids are captured by value, so the probe stays valid after the argument vector is gone;
    // an empty list means no connection has unread bytes.
    return [ids](std::uint64_t id) { return std::ranges::find(ids, id) != ids.end(); };
}

// An answer being sent: `sinceAcknowledged` since its peer last took bytes, `acknowledged` bytes in all.
Slot answering(std::uint64_t id, const char *address, std::chrono::milliseconds held,
    std::chrono::milliseconds sinceAcknowledged, std::uint64_t acknowledged, bool windowBound,
    std::chrono::milliseconds retransmissionPause = 400ms)
{
    Slot made = slot(id, address, Stage::answering, held);
    // The Answer aggregate takes sinceAcknowledged, retransmissionPause, acknowledged, windowBound
    // in that order, which differs from this helper's parameter order, so keep the two matched
    // when editing either.
    made.answer = Slot::Answer { sinceAcknowledged, retransmissionPause, acknowledged, windowBound };
    return made;
}

// A peer that takes 2 KB a second through a window it keeps nearly shut.
Slot trickle(std::uint64_t id, const char *address, std::chrono::milliseconds held)
{
    // Acknowledged bytes are 2 per millisecond held, so 3000 ms held gives 6000 bytes; the last
    // acknowledgement was 100 ms ago and the window is bound.
    return answering(id, address, held, 100ms, std::uint64_t(2 * held.count()), true);
}

// One row of the main table: the slots held, the newcomer's address, the pressure it arrives
// under, and the id expected to give way, or nullopt when none should.
struct Case {
    const char *name;
    std::vector<Slot> taken;
    const char *newcomer;
    Pressure pressure;
    std::optional<std::uint64_t> givesWay;
    // Ids whose connections report unread bytes; most rows leave it empty.
    std::vector<std::uint64_t> unread {};
};

} // namespace

TEST(TeleprompterRemoteSlotJudge, WhoGivesWayToANewcomer)
{
    // Rows are independent; names beginning with "..." change one value of the row above. For
    // example, 1100 ms against 900 ms since the last acknowledgement brackets the one-second
    // limit, an 1800 ms retransmission pause still keeps its answer at 1500 ms, and a 9000 ms
    // pause is held only to 2000 ms.
    const Case cases[] = {
        { "a lingering one goes first, whatever its age",
            { answering(1, "a", 5000ms, 2000ms, 9000, false), slot(2, "b", Stage::lingering, 1ms) }, "c",
            Pressure::cap, 2 },
        { "so does an answer the system took whole",
            { answering(1, "a", 5000ms, 2000ms, 9000, false), slot(2, "b", Stage::answering, 1ms) }, "c",
            Pressure::cap, 2 },
        // From here on the newcomer's address holds its fair share: only what gives way for nothing goes.
        { "an answer whose peer took nothing more for a second",
            { answering(1, "a", 3000ms, 1100ms, 9000, false) }, "a", Pressure::cap, 1 },
        { "an answer whose peer took bytes within the second keeps its slot",
            { answering(1, "a", 3000ms, 900ms, 9000, false) }, "a", Pressure::cap, std::nullopt },
        { "a reader on a slow link keeps it for twice its retransmission time-out",
            { answering(1, "a", 9000ms, 1500ms, 9000, false, 1800ms) }, "a", Pressure::cap, std::nullopt },
        { "...up to the studio's ceiling of two seconds, whatever its time-out",
            { answering(1, "a", 9000ms, 2000ms, 9000, false, 9000ms) }, "a", Pressure::cap, 1 },
        { "a peer that acknowledged none of its answer keeps it two seconds, whatever its time-out: a slow "
          "link's first acknowledgement may wait behind its own queue",
            { answering(1, "a", 1900ms, 1900ms, 0, false, 400ms) }, "a", Pressure::cap, std::nullopt },
        { "...and gives way then", { answering(1, "a", 2000ms, 2000ms, 0, false, 400ms) }, "a", Pressure::cap,
            1 },
        { "a lost peer that acknowledged its handshake late: its 9 s time-out counts up to two seconds",
            { answering(1, "a", 2000ms, 2000ms, 0, false, 9000ms) }, "a", Pressure::cap, 1 },
        { "an address holding fewer does not take what stalls from one holding fewer still",
            { answering(1, "a", 3000ms, 1100ms, 9000, false), slot(2, "b", Stage::awaitingStudio, 10ms),
                slot(3, "b", Stage::awaitingStudio, 10ms) },
            "b", Pressure::cap, std::nullopt },
        // A phone behind a lossy link: its acknowledgements pause past the ceiling while its window is
        // open, as a lost peer's do. That pause alone never puts it before a stranger's request.
        { "a paused answer goes after a stranger's request that brought nothing yet, even within its burst",
            { answering(1, "phone", 6000ms, 2500ms, 40000, false, 1800ms), receiving(2, "b", 30ms) }, "c",
            Pressure::cap, 2 },
        { "...and after a stranger's answer whose peer shut its window",
            { answering(1, "phone", 6000ms, 2500ms, 40000, false, 1800ms),
                answering(2, "b", 3000ms, 2500ms, 9000, true) },
            "c", Pressure::cap, 2 },
        { "...and after a lost peer's, which took nothing of its answer",
            { answering(1, "phone", 6000ms, 2500ms, 40000, false, 1800ms),
                answering(2, "b", 3000ms, 2100ms, 0, false, 9000ms) },
            "c", Pressure::cap, 2 },
        { "its own newcomer at the share still takes it", { answering(1, "a", 6000ms, 2500ms, 40000, false) },
            "a", Pressure::share, 1 },
        { "a request with bytes not yet read never gives way for nothing",
            { receiving(1, "a", 5000ms), receiving(2, "a", 5000ms, Stage::readingBody) }, "a", Pressure::cap,
            std::nullopt, { 1, 2 } },
        { "...the next slow one does", { receiving(1, "a", 5000ms), receiving(2, "a", 4000ms) }, "c",
            Pressure::cap, 2, { 1 } },
        { "a connection that had no byte yet keeps its slot within its burst",
            { receiving(1, "a", 50ms, Stage::readingHead, true) }, "a", Pressure::cap, std::nullopt },
        { "...and is a slow head past it", { receiving(1, "a", 150ms, Stage::readingHead, true) }, "a",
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
        { "a whole request awaiting the studio keeps its slot from an address at its fair share",
            { slot(1, "a", Stage::awaitingStudio, 9000ms), slot(2, "b", Stage::awaitingStudio, 9000ms) }, "b",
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
        { "an answer its peer takes at its link's pace gives way to an address holding none: the least "
          "for its time",
            { answering(1, "a", 9000ms, 300ms, 9000, false), answering(2, "a", 9000ms, 300ms, 1000, false),
                answering(3, "a", 9000ms, 300ms, 5000, false) },
            "c", Pressure::cap, 2 },
        { "an answer just begun has had no time to show its worth: a judged one of as many goes first",
            { answering(1, "b", 3000ms, 50ms, 30000, false), answering(2, "b", 3000ms, 50ms, 30000, false),
                answering(5, "phone", 100ms, 50ms, 0, false), slot(6, "phone", Stage::awaitingStudio, 20ms) },
            "c", Pressure::cap, 1 },
        { "at the share, its own trickle gives way to its newcomer",
            { trickle(1, "a", 300ms), trickle(2, "b", 300ms), trickle(3, "b", 300ms),
                trickle(4, "b", 300ms) },
            "a", Pressure::share, 1 },
    };
    // Each row gets a fresh probe from its own unread list, and SCOPED_TRACE attaches the row's
    // name to any failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TeleprompterRemoteSlotJudge::giveWay(
                      c.taken, QString::fromLatin1(c.newcomer), c.pressure, kRules, unreadOn(c.unread)),
            c.givesWay);
    }
}

TEST(TeleprompterRemoteSlotJudge, ANewcomerWaitsWhileARequestMayEndOnItsOwn)
{
    // Row for mayEndSoon: the slots held, the ids with unread bytes, the address to look at, and
    // whether a held request may still end without giving way.
    struct Holding {
        const char *name;
        std::vector<Slot> taken;
        std::vector<std::uint64_t> unread;
        const char *address; // "": any address's
        bool mayEnd;
    };
    // The last row passes "b": the awaiting request of "a", which makes the first row true, is not
    // counted, and the only request of "b" is a head 300 ms in.
    const Holding cases[] = {
        { "a request awaiting the studio", { slot(1, "a", Stage::awaitingStudio, 1000ms) }, {}, "", true },
        { "a request whose bytes wait unread", { receiving(1, "b", 1000ms, Stage::readingBody) }, { 1 }, "",
            true },
        { "an answer being sent", { answering(1, "b", 900ms, 100ms, 50000, false) }, {}, "", true },
        { "slow heads and answered ones end only by giving way",
            { receiving(1, "a", 30ms), receiving(2, "b", 300ms, Stage::readingHead, true),
                slot(3, "b", Stage::lingering, 10ms) },
            {}, "", false },
        { "at the share, only its own address's",
            { slot(1, "a", Stage::awaitingStudio, 1000ms), receiving(2, "b", 300ms) }, {}, "b", false },
    };
    for (const Holding &c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike giveWay, mayEndSoon takes neither pressure nor rules; only the address and the
        // probe narrow what it looks at.
        EXPECT_EQ(TeleprompterRemoteSlotJudge::mayEndSoon(
                      c.taken, QString::fromLatin1(c.address), unreadOn(c.unread)),
            c.mayEnd);
    }
}

namespace {

// The same 100 ms duration with a cap of 64 as the second Rules field, matching the 64 stranger
// slots these tests build.
const TeleprompterRemoteSlotJudge::Rules kCapOf64 { 100ms, 64 };

// What a stranger's connection is doing while it holds its slot.
enum class Holding {
    linkPaced, // taking a large answer at 6 KB/s, as its own 50 kbit/s link brings it
    lostLate, // an answer of which nothing arrives, its time-out made 9 s by a handshake acknowledged late
    // A whole request held 3 s while awaiting the studio, which the crowd test expects to be taken
    // only once takeRequestsInHand is set.
    awaitingStudio,
};

// `count` connections spread over `addresses` stranger addresses (10.0.0.1, ...).
std::vector<Slot> strangers(int addresses, int count, Holding holding)
{
    std::vector<Slot> taken;
    // All names are built before any slot is made and never change afterwards, so each c_str
    // pointer stays valid while slot copies it into a QString.
    std::vector<std::string> names;
    for (int i = 0; i < addresses; ++i)
        names.push_back("10.0.0." + std::to_string(i + 1));
    for (int i = 0; i < count; ++i) {
        // Addresses are dealt round-robin: with 64 slots over 60 addresses the first four hold two
        // each, and over 8 addresses each holds eight, the first taking ids 1, 9, 17 and so on.
        const char *address = names[std::size_t(i % addresses)].c_str();
        const auto id = std::uint64_t(i + 1);
        switch (holding) {
        case Holding::linkPaced:
            // Adding id to the 18000 acknowledged bytes makes every answer differ, so within one
            // address the lowest id has taken the least.
            taken.push_back(answering(id, address, 3000ms, 50ms, 18000 + id, false));
            break;
        case Holding::lostLate:
            // Nothing acknowledged in all of its 1500 ms held, behind a 9000 ms retransmission
            // pause.
            taken.push_back(answering(id, address, 1500ms, 1500ms, 0, false, 9000ms));
            break;
        case Holding::awaitingStudio:
            taken.push_back(slot(id, address, Stage::awaitingStudio, 3000ms));
            break;
        }
    }
    return taken;
}

int heldBy(const std::vector<Slot> &taken, const QString &address)
{
    // Counts by exact address string, not by shareKey, so callers pass addresses in the same form
    // the slots hold.
    return int(std::ranges::count_if(taken, [&](const Slot &slot) { return slot.address == address; }));
}

} // namespace

// Every crowd fills a 64-slot cap with strangers, so the phone's own address holds none and sits
// below any fair share.
TEST(TeleprompterRemoteSlotJudge, AnAddressBelowItsFairShareAlwaysGetsASlotAtTheCap)
{
    struct Crowd {
        const char *name;
        int addresses;
        Holding holding;
    };
    const Crowd crowds[] = {
        { "one address at its link's pace", 1, Holding::linkPaced },
        { "8 addresses at their link's pace", 8, Holding::linkPaced },
        { "16 addresses at their link's pace", 16, Holding::linkPaced },
        { "60 addresses at their link's pace", 60, Holding::linkPaced },
        { "63 addresses at their link's pace", 63, Holding::linkPaced },
        { "8 addresses of lost peers that acknowledged late", 8, Holding::lostLate },
        { "16 addresses of lost peers that acknowledged late", 16, Holding::lostLate },
        { "8 addresses awaiting the studio, once the phone waited its second", 8, Holding::awaitingStudio },
    };
    const QString phone = QStringLiteral("192.168.1.50");
    for (const Crowd &crowd : crowds) {
        SCOPED_TRACE(crowd.name);
        // Exactly 64 slots against a cap of 64: the crowd holds every slot.
        const std::vector<Slot> taken = strangers(crowd.addresses, 64, crowd.holding);
        auto rules = kCapOf64;
        // Requests awaiting the studio are checked first without takeRequestsInHand, expecting
        // nothing; the flag is then set on this row's copy of the rules only, so kCapOf64 stays
        // unchanged for later rows.
        if (crowd.holding == Holding::awaitingStudio) {
            EXPECT_EQ(TeleprompterRemoteSlotJudge::giveWay(taken, phone, Pressure::cap, rules, unreadOn({})),
                std::nullopt)
                << "requests in hand are taken only once the newcomer has waited for one to end";
            rules.takeRequestsInHand = true;
        }
        const auto given
            = TeleprompterRemoteSlotJudge::giveWay(taken, phone, Pressure::cap, rules, unreadOn({}));
        ASSERT_TRUE(given.has_value()) << "the phone alone on its address is never locked out";
        // Finds the victim by projecting each slot on its id; the ASSERT above ends the row first
        // if nothing was given.
        const auto victim = std::ranges::find(taken, *given, &Slot::id);
        int most = 0;
        // most is the largest count any address holds; the victim's address is compared against
        // that count rather than against one chosen address, so ties in count pass.
        for (const Slot &slot : taken)
            most = std::max(most, heldBy(taken, slot.address));
        EXPECT_EQ(heldBy(taken, victim->address), most) << "taken from the address holding the most";
        // Only link-paced crowds carry answers, so only they are checked for the victim having the
        // fewest acknowledged bytes of its address; the other holdings leave answer unset.
        if (crowd.holding == Holding::linkPaced) {
            for (const Slot &slot : taken) {
                if (slot.address == victim->address) {
                    EXPECT_LE(victim->answer->acknowledged, slot.answer->acknowledged) << "its least useful";
                }
            }
        }
    }
}

TEST(TeleprompterRemoteSlotJudge, AnAddressAtItsFairShareTakesNothingButWhatGivesWayForNothing)
{
    // 64 addresses, one slot each: a 65th address holding none takes one at once, one of them nothing.
    std::vector<Slot> taken = strangers(64, 64, Holding::linkPaced);
    // Only whether the optional has a value is checked: a 65th address, holding none, gets a slot.
    EXPECT_TRUE(TeleprompterRemoteSlotJudge::giveWay(
        taken, QStringLiteral("10.0.1.1"), Pressure::cap, kCapOf64, unreadOn({})));
    // An address already holding its one slot is at its fair share, and link-paced answers do not
    // give way for nothing, so it gets none.
    EXPECT_EQ(TeleprompterRemoteSlotJudge::giveWay(
                  taken, QStringLiteral("10.0.0.7"), Pressure::cap, kCapOf64, unreadOn({})),
        std::nullopt);
    // Equals trade places only for a connection held a second: 62 addresses, two of them holding two.
    taken = strangers(62, 64, Holding::linkPaced);
    // With 62 addresses the round-robin puts ids 63 and 64 on the first two addresses; setting
    // every slot to 900 ms keeps all of them short of a second held.
    for (Slot &slot : taken)
        slot.held = 900ms;
    EXPECT_EQ(TeleprompterRemoteSlotJudge::giveWay(
                  taken, QStringLiteral("10.0.0.9"), Pressure::cap, kCapOf64, unreadOn({})),
        std::nullopt);
    // taken[62] is id 63, since 62 mod 62 is 0; raising it to 1000 ms makes it the one expected to
    // give way to the ninth address, which holds one slot.
    taken[62].held = 1000ms; // 10.0.0.1's second
    EXPECT_EQ(TeleprompterRemoteSlotJudge::giveWay(
                  taken, QStringLiteral("10.0.0.9"), Pressure::cap, kCapOf64, unreadOn({})),
        63u);
}

TEST(TeleprompterRemoteSlotJudge, AWaveOfNonReadersIsCutBeforeASlowReader)
{
    // A phone reading its poll at 2 KB/s, and its command being answered fast, as a wave of strangers that
    // never read comes: one took what its receive buffer holds and shut its window; one's answer has just
    // begun; one still awaits the studio.
    const Slot phone = answering(1, "phone", 6000ms, 100ms, 12000, false);
    // windowShut, justBegun and awaiting all use id 2 on "b"; each row below holds at most one of
    // them, so an expected id of 2 names a single slot.
    const Slot windowShut = answering(2, "b", 300ms, 250ms, 64000, true);
    const Slot justBegun = answering(2, "b", 200ms, 150ms, 8000, false);
    const Slot awaiting = slot(2, "b", Stage::awaitingStudio, 100ms);
    const Slot fast = answering(3, "d", 3000ms, 50ms, 90000, false);
    const Slot phonesCommand = answering(4, "phone", 3000ms, 50ms, 90000, false);
    // Each row sets its own cap and how long the newcomer may still wait; the rows with 0 ms are
    // the newcomer that has waited its time.
    struct Case {
        const char *name;
        std::vector<Slot> taken;
        const char *newcomer;
        int cap;
        std::chrono::milliseconds mayWait;
        std::optional<std::uint64_t> givesWay;
    };
    // With cap 2 or 3 and every slot held, "e" holds none; in the cap 64 rows "d" already holds
    // fast, making it an equal of "b", while "e" holds two fewer than the phone.
    const Case cases[] = {
        { "an answer its peer's window holds back goes before a reader's, however young",
            { phone, windowShut, fast }, "e", 3, 1000ms, 2 },
        { "more addresses than slots: each holding more than the newcomer's is over its share",
            { phone, phonesCommand, windowShut }, "e", 3, 1000ms, 2 },
        { "beside an answer too young to show whether its peer reads, a newcomer that may still wait cuts "
          "no reader",
            { phone, justBegun, fast }, "e", 3, 1000ms, std::nullopt },
        { "...nor beside a request awaiting the studio", { phone, awaiting, fast }, "e", 3, 1000ms,
            std::nullopt },
        { "...once it has waited its time, the least for its time goes", { phone, justBegun, fast }, "e", 3,
            0ms, 1 },
        { "nothing young beside: the least for its time goes at once", { phone, fast }, "e", 2, 1000ms, 1 },
        { "equals trading places wait alike", { phone, phonesCommand, justBegun, fast }, "d", 64, 1000ms,
            std::nullopt },
        { "...and then trade", { phone, phonesCommand, justBegun, fast }, "d", 64, 0ms, 1 },
        { "an address below its share against one holding two more takes at once",
            { phone, phonesCommand, justBegun }, "e", 64, 1000ms, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cap is the second Rules field; mayWait is then overwritten with the row's value.
        auto rules = TeleprompterRemoteSlotJudge::Rules { 100ms, c.cap };
        rules.mayWait = c.mayWait;
        EXPECT_EQ(TeleprompterRemoteSlotJudge::giveWay(
                      c.taken, QString::fromLatin1(c.newcomer), Pressure::cap, rules, unreadOn({})),
            c.givesWay);
    }
}

TEST(TeleprompterRemoteSlotJudge, EveryAddressIsOneOfItsOwnIPv6OnesToo)
{
    struct Case {
        const char *address;
        const char *key;
    };
    // A full IPv6 address keeps its form, a long-hand one comes back lowercase and compressed, a
    // zone suffix is kept, an IPv4-mapped one becomes plain IPv4, and text that is no address
    // comes back unchanged.
    const Case cases[] = {
        { "2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2:aaaa:bbbb:cccc:dddd" },
        { "2001:db8:1:2::1", "2001:db8:1:2::1" },
        { "2001:0DB8:0001:0002:0000:0000:0000:0001", "2001:db8:1:2::1" },
        { "fe80::1c2d:3e4f%wlan0", "fe80::1c2d:3e4f%wlan0" },
        { "fd00:1:2:3:4:5:6:7", "fd00:1:2:3:4:5:6:7" },
        { "::ffff:192.168.1.5", "192.168.1.5" },
        { "192.168.1.5", "192.168.1.5" },
        { "not an address", "not an address" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(TeleprompterRemoteSlotJudge::shareKey(QString::fromLatin1(c.address)),
            QString::fromLatin1(c.key));
    }
}

// A home network's devices share one IPv6 /64: one of them holding its share of eight slow requests
// leaves a phone of the same /64 below its own, so that at the cap the phone takes one of them at once.
TEST(TeleprompterRemoteSlotJudge, ANeighboursSlowRequestsLeaveAnIPv6PhoneItsShare)
{
    // Wraps shareKey so the Latin-1 literals below become keys.
    const auto key = [](const char *address) {
        return TeleprompterRemoteSlotJudge::shareKey(QString::fromLatin1(address));
    };
    const QString neighbour = key("fd00::2");
    const QString phone = key("fd00::3");
    ASSERT_NE(neighbour, phone) << "two devices of one /64 are two addresses";
    std::vector<Slot> taken;
    for (std::uint64_t id = 1; id <= 8; ++id) {
        // Slots are made with an empty address and then given the neighbour's key, so every
        // comparison below is between keys.
        taken.push_back(receiving(id, "", 2000ms, Stage::readingBody));
        taken.back().address = neighbour;
    }
    EXPECT_EQ(heldBy(taken, phone), 0) << "the neighbour's eight are not the phone's share";
    // Eight slots against a cap of 8, all under one key, while the phone's key holds none.
    const auto given = TeleprompterRemoteSlotJudge::giveWay(
        taken, phone, Pressure::cap, TeleprompterRemoteSlotJudge::Rules { 100ms, 8 }, unreadOn({}));
    ASSERT_TRUE(given.has_value()) << "the phone's address holds none of the eight";
    // All eight read their bodies, are held 2000 ms alike and have no unread bytes; the row
    // expects the lowest id.
    EXPECT_EQ(*given, 1u) << "the neighbour's oldest slow request";
}

// An answer whose peer stopped acknowledging behind an open window may be a lost peer's or a phone's
// whose lossy link holds its acknowledgements back: it gives way for nothing to its own address's
// newcomer only. A stranger at its fair share takes nothing for it; one below its share weighs it as
// any answer, by what it took.
TEST(TeleprompterRemoteSlotJudge, AnAnswerPausedBehindAnOpenWindowGivesWayForNothingOnlyToItsOwnAddress)
{
    // 2500 ms since the last acknowledgement, 50000 bytes taken, window open; "a" and "b" each
    // hold two of the four slots, so "b" is at its fair share.
    const Slot paused = answering(1, "a", 5000ms, 2500ms, 50000, false);
    const std::vector<Slot> taken { paused, slot(2, "a", Stage::awaitingStudio, 5000ms),
        slot(3, "b", Stage::awaitingStudio, 5000ms), slot(4, "b", Stage::awaitingStudio, 5000ms) };
    struct Case {
        const char *name;
        const char *newcomer;
        Pressure pressure;
        std::optional<std::uint64_t> givesWay;
    };
    const Case cases[] = {
        { "its own address's newcomer at the cap", "a", Pressure::cap, 1 },
        { "its own address's newcomer at its share", "a", Pressure::share, 1 },
        { "a stranger holding its fair share, at the cap", "b", Pressure::cap, std::nullopt },
        { "a stranger at its own share", "b", Pressure::share, std::nullopt },
    };
    // A cap of 4, equal to the four slots held.
    const TeleprompterRemoteSlotJudge::Rules rules { 100ms, 4 };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TeleprompterRemoteSlotJudge::giveWay(
                      taken, QString::fromLatin1(c.newcomer), c.pressure, rules, unreadOn({})),
            c.givesWay);
    }
}

TEST(TeleprompterRemoteSlotJudge, ANewcomerWaitsWhenASlotGivesWayWithinASecond)
{
    struct Case {
        const char *name;
        std::vector<Slot> taken;
        const char *newcomer;
        Pressure pressure;
        std::optional<std::chrono::milliseconds> within;
    };
    // Expected waits are what is left of each limit: 1000 minus 950 is 50 ms for the equal's
    // trickle, 1000 minus 700 is 300 ms for the unacknowledged answer, 2000 minus 1500 is 500 ms
    // at the ceiling, and 100 minus 60 is 40 ms and 100 minus 30 is 70 ms for heads against the
    // 100 ms burst.
    const Case cases[] = {
        { "one free now", { slot(1, "a", Stage::lingering, 10ms) }, "a", Pressure::cap, 0ms },
        { "an equal's connection held a second in 50 ms",
            { trickle(1, "a", 900ms), trickle(2, "a", 950ms), trickle(3, "b", 900ms) }, "b", Pressure::cap,
            50ms },
        { "an answer not acknowledged for a second in 300 ms",
            { answering(1, "a", 500ms, 700ms, 9000, false, 400ms) }, "a", Pressure::cap, 300ms },
        { "a lost peer's answer at the studio's ceiling, whatever its 9 s time-out",
            { answering(1, "a", 1500ms, 1500ms, 0, false, 9000ms) }, "a", Pressure::cap, 500ms },
        { "a connection without its first byte past its burst",
            { receiving(1, "a", 60ms, Stage::readingHead, true) }, "a", Pressure::cap, 40ms },
        { "at the share, its own slow head past its burst",
            { receiving(1, "a", 30ms), receiving(2, "b", 30ms) }, "a", Pressure::share, 70ms },
        { "nothing within the second: requests awaiting the studio",
            { slot(1, "a", Stage::awaitingStudio, 10ms), slot(2, "b", Stage::awaitingStudio, 10ms) }, "b",
            Pressure::cap, std::nullopt },
        { "nothing within the second: an answer its time-out keeps for 1.8 s",
            { answering(1, "a", 3000ms, 100ms, 9000, false, 1900ms) }, "a", Pressure::cap, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the horizon; a slot that gives way only after it gives nullopt,
        // like the answer whose time-out keeps it past the second.
        const auto within = TeleprompterRemoteSlotJudge::givesWayWithin(
            c.taken, QString::fromLatin1(c.newcomer), c.pressure, kRules, unreadOn({}), 1000ms);
        // The expected milliseconds become a steady_clock::duration so the optional compares
        // against the result's own type.
        if (c.within)
            EXPECT_EQ(within, std::optional<std::chrono::steady_clock::duration>(*c.within));
        else
            EXPECT_EQ(within, std::nullopt);
    }
}

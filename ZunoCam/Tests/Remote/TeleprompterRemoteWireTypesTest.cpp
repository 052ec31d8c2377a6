/*
 * Exercises the remote's wire types: TeleprompterRemoteState clamps progress when constructed,
 * encodes to compact JSON with sorted keys and decodes strictly, while TeleprompterRemoteCommand
 * turns a name, an optional id and an optional amount into a clamped command or nothing. The
 * protocol helpers build state, acknowledgement and error responses. The splicing test holds every
 * spliced encoding byte-for-byte to the whole-dump builders from RemoteWholeDump.h, across
 * edge-case states and three command shapes.
 */
#include "RemoteWholeDump.h"
#include "TeleprompterRemoteCommand.h"
#include "TeleprompterRemoteProtocol.h"
#include "TeleprompterRemoteState.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using Command = TeleprompterRemoteCommand;
using namespace TeleprompterRemoteProtocol;

namespace {

// Builds a state that is playing, not visible, at 150 wpm and font size 32, titled "Intro", with
// two scripts; only progress and the active id vary.
TeleprompterRemoteState sampleState(double progress, std::optional<QString> activeId = QStringLiteral("A1"))
{
    return TeleprompterRemoteState(true, false, 150, 32, progress, activeId, QStringLiteral("Intro"),
        { { QStringLiteral("A1"), QStringLiteral("Intro"), 42 },
            { QStringLiteral("B2"), QStringLiteral("Outro"), 7 } });
}

} // namespace

TEST(TeleprompterRemoteState, ProgressIsClampedByTheInitializerOnly)
{
    // Each pair is a given progress and what the constructor stores: values outside 0..1,
    // infinities included, are pinned to the nearer end, while NaN passes through as the next
    // check shows.
    const std::pair<double, double> cases[]
        = { { 1.7, 1 }, { -0.2, 0 }, { 0, 0 }, { 0.5, 0.5 }, { 1, 1 }, { INFINITY, 1 }, { -INFINITY, 0 } };
    for (const auto &[given, expected] : cases)
        EXPECT_EQ(sampleState(given).progress, expected) << given;
    EXPECT_TRUE(std::isnan(sampleState(NAN).progress));

    // Decoding keeps what it received.
    nlohmann::json json = sampleState(0.3).toJson();
    // Set after construction so no clamp can apply; fromJson must hand back the 1.7 it received.
    json["progress"] = 1.7;
    EXPECT_EQ(TeleprompterRemoteState::fromJson(json)->progress, 1.7);
}

TEST(TeleprompterRemoteState, EncodesCompactWithSortedKeys)
{
    // Keys come out in alphabetical order in every object, script summaries included, with no
    // spaces between tokens.
    EXPECT_EQ(makeStateResponse(sampleState(0.25)).body,
        R"({"activeScriptId":"A1","activeScriptTitle":"Intro","fontSize":32,"isPlaying":true,)"
        R"("isVisible":false,"progress":0.25,"scripts":[{"id":"A1","title":"Intro","wordCount":42},)"
        R"({"id":"B2","title":"Outro","wordCount":7}],"wpm":150})");
    // No selection: the key is left out, not written as null.
    const QByteArray noSelection = makeStateResponse(sampleState(0.25, std::nullopt)).body;
    EXPECT_FALSE(noSelection.contains("activeScriptId")) << noSelection.constData();
}

// The poll and the acknowledgements splice the script list's shared bytes between the fields around
// it: the bytes on the wire are still those of one whole dump, whatever the fields hold.
TEST(TeleprompterRemoteState, SplicedAnswersAreTheBytesOfAWholeDump)
{
    // Gives ids ID-0, ID-1 and so on with running word counts, so three titles get 17, 34 and 51.
    const auto listOf = [](std::initializer_list<QString> titles) {
        QList<TeleprompterRemoteScriptSummary> list;
        qint64 words = 0;
        for (const QString &title : titles)
            list.append({ QStringLiteral("ID-%1").arg(list.size()), title, words += 17 });
        return TeleprompterRemoteScripts(list);
    };
    QList<TeleprompterRemoteScriptSummary> many;
    // Each id is the index as eight zero-padded hex digits plus a fixed tail, so i = 255 gives
    // 000000ff-0000-4000-8000-000000000000; word counts are i * 131.
    for (int i = 0; i < 1000; ++i)
        many.append({ QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0')),
            QStringLiteral("Script %1 \u00e7").arg(i), i * 131 });
    // Packs quotes, backslashes, a slash, control characters, DEL, the two Unicode line separators
    // and a closing script tag into one string, so every escaping rule is hit in ids and titles.
    const QString escapes = QStringLiteral("\"quoted\" \\back\\ /slash\nline\ttab\r\x01\x1f\x7f"
                                           "\u2028\u2029</script>");
    struct Case {
        const char *name;
        TeleprompterRemoteState state;
    };
    const Case cases[] = {
        { "the fallback", TeleprompterRemoteState::fallback() },
        { "an empty list with a selection",
            TeleprompterRemoteState(true, true, 135, 24, 0.5, QStringLiteral("A"), QStringLiteral("A"), {}) },
        { "the sample", sampleState(0.25) },
        { "no selection", sampleState(0.25, std::nullopt) },
        { "unicode titles",
            TeleprompterRemoteState(false, true, 150, 32, 1.0 / 3, QStringLiteral("Güneş ışığı"),
                QStringLiteral("Güneş ışığı"),
                listOf({ QStringLiteral("Güneş ışığı"), QStringLiteral("日本語の台本"),
                    QStringLiteral("🎬 Take 1"), QStringLiteral("e\u0301te\u0301") })) },
        { "escapes in every string",
            TeleprompterRemoteState(
                true, false, 60, 16, 1e-7, escapes, escapes, listOf({ escapes, QString(), escapes })) },
        { "a lone surrogate",
            TeleprompterRemoteState(true, true, 100, 20, 0.5, std::nullopt, QString(QChar(0xD800)),
                listOf({ QString(QChar(0xDC00)) + QStringLiteral("x") })) },
        { "progress not finite", sampleState(NAN) },
        { "progress at its ends", sampleState(1) },
        { "extreme numbers",
            TeleprompterRemoteState(false, false, std::numeric_limits<qint64>::min(),
                std::numeric_limits<qint64>::max(), 0.1, QString(), QString(),
                TeleprompterRemoteScripts({ { QString(), QString(), -1 },
                    { QStringLiteral("x"), QStringLiteral("y"), std::numeric_limits<qint64>::max() } })) },
        { "a thousand scripts",
            TeleprompterRemoteState(true, true, 300, 44, 0.999,
                QStringLiteral("00000000-0000-4000-8000-000000000000"), QStringLiteral("Script 0"),
                TeleprompterRemoteScripts(many)) },
    };
    // One command with an amount, one with an id and one with neither.
    const Command commands[]
        = { Command::wpmUp(10), Command::selectScript(QStringLiteral("A")), Command::reset() };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Twice: once encoding the list, once splicing what the first encoded.
        for (int round = 0; round < 2; ++round) {
            // Both the body and the full serialized response must equal what one dump of the whole
            // state yields.
            EXPECT_EQ(makeStateResponse(c.state).body, wholeStateDump(c.state));
            EXPECT_EQ(serializedStateResponse(c.state), wholeWire(wholeStateDump(c.state)));
            for (const Command &command : commands) {
                EXPECT_EQ(makeCommandAckResponse(command, c.state).body, wholeAckDump(command, c.state));
                EXPECT_EQ(serializedCommandAck(command, c.state), wholeWire(wholeAckDump(command, c.state)));
            }
        }
        // The tree from toJson must dump to the same text as the tree the whole-dump builder
        // makes.
        EXPECT_EQ(c.state.toJson().dump(), wholeStateTree(c.state).dump());
    }
    // Without a state the acknowledgement has no state object, and that path must match the whole
    // dump too.
    for (const Command &command : commands) {
        EXPECT_EQ(makeCommandAckResponse(command, std::nullopt).body, wholeAckDump(command, std::nullopt));
        EXPECT_EQ(
            serializedCommandAck(command, std::nullopt), wholeWire(wholeAckDump(command, std::nullopt)));
    }
}

// NaN progress is written as 0, so the body still parses and decodes with both scripts intact.
TEST(TeleprompterRemoteState, NonFiniteProgressIsServedAsZero)
{
    const QByteArray body = makeStateResponse(sampleState(NAN)).body;
    EXPECT_TRUE(body.contains(R"("progress":0)")) << body.constData();
    const auto decoded = TeleprompterRemoteState::fromJson(nlohmann::json::parse(body.toStdString()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->progress, 0);
    EXPECT_EQ(decoded->scripts.size(), 2);
    // Inside an acknowledgement too.
    EXPECT_TRUE(makeCommandAckResponse(Command::play(), sampleState(NAN)).body.contains(R"("progress":0)"));
}

// Each encoded state must decode to an equal one, including a state with no selection and the
// fallback.
TEST(TeleprompterRemoteState, RoundTripsAndDecodesStrictly)
{
    for (const auto &state :
        { sampleState(0.75), sampleState(0, std::nullopt), TeleprompterRemoteState::fallback() }) {
        const auto decoded = TeleprompterRemoteState::fromJson(state.toJson());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, state);
    }
    const nlohmann::json valid = sampleState(0.75).toJson();
    struct Case {
        const char *name;
        std::function<void(nlohmann::json &)> change;
        bool decodes;
    };
    // A missing key, a value of the wrong JSON type, or a fractional number where an integer
    // belongs makes fromJson return nothing; 12.0 still counts as an integer, null means no
    // selection and unknown keys are ignored.
    const Case cases[] = {
        { "missing wpm", [](auto &j) { j.erase("wpm"); }, false },
        { "missing scripts", [](auto &j) { j.erase("scripts"); }, false },
        { "wpm as text", [](auto &j) { j["wpm"] = "150"; }, false },
        { "fractional font size", [](auto &j) { j["fontSize"] = 12.5; }, false },
        { "integral float font size", [](auto &j) { j["fontSize"] = 12.0; }, true },
        { "playing as number", [](auto &j) { j["isPlaying"] = 1; }, false },
        { "null script id", [](auto &j) { j["activeScriptId"] = nullptr; }, true },
        { "numeric script id", [](auto &j) { j["activeScriptId"] = 5; }, false },
        { "summary without word count", [](auto &j) { j["scripts"][0].erase("wordCount"); }, false },
        { "extra key", [](auto &j) { j["extra"] = true; }, true },
    };
    for (const Case &c : cases) {
        nlohmann::json json = valid;
        c.change(json);
        EXPECT_EQ(TeleprompterRemoteState::fromJson(json).has_value(), c.decodes) << c.name;
    }
}

TEST(TeleprompterRemoteCommand, NamesDefaultsAndClamps)
{
    struct Case {
        const char *name;
        std::optional<QString> id;
        std::optional<qint64> delta;
        std::optional<Command> expected;
    };
    // Select ids are trimmed and capped at 128 characters: these 128 plain letters pass and 129
    // fail, while 128 accented letters pass at 256 code units, so the cap does not count code
    // units; blank or absent ids fail.
    const QString id128(128, u'x');
    // 128 user-perceived characters of two code units each.
    const QString accented128 = QString(128, u'e').replace(QStringLiteral("e"), QStringLiteral("e\u0301"));
    // Names are trimmed and matched ignoring case, with underscores only; wpm amounts are pinned
    // to 1..60 with a default of 10, font amounts to 1..12 with a default of 2, and argument-free
    // commands ignore any id or amount.
    const Case cases[] = {
        { " Wpm_Up ", {}, 0, Command::wpmUp(1) },
        { " Wpm_Up ", {}, 500, Command::wpmUp(60) },
        { " Wpm_Up ", {}, {}, Command::wpmUp(10) },
        { "wpm_down", {}, 25, Command::wpmDown(25) },
        { "wpm_down", {}, std::numeric_limits<qint64>::min(), Command::wpmDown(1) },
        { "font_down", {}, -3, Command::fontDown(1) },
        { "font_down", {}, {}, Command::fontDown(2) },
        { "font_up", {}, 13, Command::fontUp(12) },
        { "\tPLAY\n", {}, {}, Command::play() },
        { "pause", QStringLiteral("x"), 5, Command::pause() },
        { "toggle", {}, {}, Command::toggle() },
        { "reset", {}, {}, Command::reset() },
        { "wpm-up", {}, {}, std::nullopt },
        { "start", {}, {}, std::nullopt },
        { "   ", {}, {}, std::nullopt },
        { "", {}, {}, std::nullopt },
        { "select_script", QStringLiteral("  Ab-1 "), {}, Command::selectScript(QStringLiteral("Ab-1")) },
        { "select_script", id128, {}, Command::selectScript(id128) },
        { "select_script", id128 + u'x', {}, std::nullopt },
        { "select_script", QString(accented128), {}, Command::selectScript(accented128) },
        { "select_script", accented128 + u'e', {}, std::nullopt },
        { "select_script", QStringLiteral("    "), {}, std::nullopt },
        { "select_script", {}, {}, std::nullopt },
    };
    // A rejected input must yield an empty optional, not some default command.
    for (const Case &c : cases)
        EXPECT_EQ(Command::make(QString::fromUtf8(c.name), c.id, c.delta), c.expected) << c.name;
}

TEST(TeleprompterRemoteCommand, WireNames)
{
    const std::pair<Command, const char *> cases[] = {
        { Command::wpmUp(1), "wpm_up" },
        { Command::wpmDown(1), "wpm_down" },
        { Command::fontUp(1), "font_up" },
        { Command::fontDown(1), "font_down" },
        { Command::selectScript("a"), "select_script" },
        { Command::play(), "play" },
        { Command::pause(), "pause" },
        { Command::toggle(), "toggle" },
        { Command::reset(), "reset" },
    };
    for (const auto &[command, name] : cases) {
        EXPECT_EQ(command.wireName(), name);
        // Each wire name parses back to a command of the same kind, given an id and an amount
        // every kind either uses or ignores.
        EXPECT_EQ(Command::make(command.wireName(), QStringLiteral("a"), 1)->kind(), command.kind());
    }
}

TEST(TeleprompterRemoteDocuments, AcknowledgementsAndErrors)
{
    // Without a state, an acknowledgement holds only the command name and ok.
    EXPECT_EQ(
        makeCommandAckResponse(Command::toggle(), std::nullopt).body, R"({"command":"toggle","ok":true})");
    const QByteArray withState = makeCommandAckResponse(Command::reset(), sampleState(0.5)).body;
    // With a state, it nests under "state" after "ok", following the sorted key order.
    EXPECT_TRUE(withState.startsWith(R"({"command":"reset","ok":true,"state":{"activeScriptId":"A1",)"))
        << withState.constData();

    // The message's quotes are escaped in the body, which carries ok as false.
    const TeleprompterHTTPResponse error = makeErrorResponse(404, "Not Found", "Endpoint not found: /\"x\"");
    EXPECT_EQ(error.statusCode, 404);
    EXPECT_EQ(error.reasonPhrase, "Not Found");
    EXPECT_EQ(error.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(error.body, R"({"error":"Endpoint not found: /\"x\"","ok":false})");
}

/*
 * Checks the value and record types the agent stores and sends. AnySendableValue tests cover
 * reading from a parsed JSON tree and its nesting limit. They also cover its string, bool and
 * integer views, its equality, and the wrapped one-key form it encodes to and decodes from,
 * including coding paths on failure. Record tests cover a tool definition in its function
 * dictionary form and chat messages with steps round-tripping through JSON. Times are stored as
 * seconds after a reference date and are refused outside the range of 64-bit milliseconds.
 */
#include "AnySendableValue.h"
#include "ZunoAgentChatMessage.h"
#include "ZunoAgentCoding.h"
#include "ZunoAgentToolDefinition.h"
#include "ZunoDecodingError.h"
#include "ZunoEncodingError.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using Json = nlohmann::json;
using V = AnySendableValue;

TEST(AnySendableValue, FromTheGenericTree)
{
    // big is the largest unsigned 64-bit integer; it must come through as a number rather than
    // overflow.
    const Json parsed = Json::parse(R"({"flag":true,"two":2,"ratio":1.5,"text":"2","zero":0,"none":null,
        "list":[1,"a",[false]],"big":18446744073709551615})");
    const V value = V::fromJson(parsed);
    ASSERT_EQ(value.kind(), V::Kind::object);
    const auto &m = value.members();
    EXPECT_EQ(m.at("flag"), V::boolean(true));
    EXPECT_EQ(m.at("two"), V::number(2));
    EXPECT_EQ(m.at("ratio"), V::number(1.5));
    EXPECT_EQ(m.at("text"), V::string("2"));
    EXPECT_EQ(m.at("zero"), V::number(0)); // numbers and booleans stay apart
    EXPECT_EQ(m.at("none"), V::null());
    EXPECT_EQ(m.at("list"), V::array({ V::number(1), V::string("a"), V::array({ V::boolean(false) }) }));
    // It is kept as the nearest double, 2^64.
    EXPECT_EQ(m.at("big"), V::number(18446744073709551615.0));
    EXPECT_EQ(
        value.toJson(), Json::parse(R"({"flag":true,"two":2.0,"ratio":1.5,"text":"2","zero":0.0,"none":null,
        "list":[1.0,"a",[false]],"big":18446744073709551615.0})"));
}

TEST(AnySendableValue, NestingDeeperThanTheReaderAllowsBecomesNull)
{
    // Nesting levels of arrays and objects, from outside in, as fromJson keeps them.
    const auto levels = [](const V &value) {
        int count = 0;
        // Follows the first element or first member down, adding one for each array or object
        // passed.
        for (const V *at = &value; at->kind() == V::Kind::array || at->kind() == V::Kind::object; ++count)
            at = at->kind() == V::Kind::array ? &at->elements().front() : &at->members().begin()->second;
        return count;
    };
    // depth counts the outer arrays plus the innermost object, so nested(128) is 127 arrays around
    // {"k":1}.
    const auto nested = [](int depth) {
        return Json::parse(std::string(depth - 1, '[') + R"({"k":1})" + std::string(depth - 1, ']'));
    };
    // All 128 levels are kept.
    EXPECT_EQ(levels(V::fromJson(nested(128))), 128);
    // At 129, the container past the limit becomes null, so the count stays at 128.
    EXPECT_EQ(levels(V::fromJson(nested(129))), 128);
    // Far deeper than the stack would take, one call per level.
    EXPECT_EQ(levels(V::fromJson(nested(100000))), 128);
    // objectFromJson counts the outer object as the first level, so the member under it keeps only
    // 127.
    EXPECT_EQ(levels(V::objectFromJson(Json { { "a", nested(128) } }).at("a")), 127);
}

TEST(AnySendableValue, Views)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        V value;
        std::optional<QString> string;
        std::optional<bool> flag;
        std::optional<qint64> integer;
    };
    // Numbers have a text view in shortest form, with -0 as 0. Their integer view truncates toward
    // zero and is empty outside qint64: -2^63 still fits, but 2^63 does not. Their bool view is
    // empty.
    const Case cases[] = {
        { V::number(3), "3", std::nullopt, 3 },
        { V::number(3.5), "3.5", std::nullopt, 3 },
        { V::number(-0.0), "0", std::nullopt, 0 },
        { V::number(2.9), "2.9", std::nullopt, 2 },
        { V::number(-2.9), "-2.9", std::nullopt, -2 },
        { V::number(0.1), "0.1", std::nullopt, 0 },
        { V::number(1e20), "1e+20", std::nullopt, std::nullopt },
        { V::number(-9223372036854775808.0), "-9223372036854775808", std::nullopt,
            std::numeric_limits<qint64>::min() },
        { V::number(9223372036854775808.0), "9223372036854775808", std::nullopt, std::nullopt },
        { V::number(inf), "inf", std::nullopt, std::nullopt },
        { V::number(-inf), "-inf", std::nullopt, std::nullopt },
        { V::number(std::nan("")), "nan", std::nullopt, std::nullopt },
        { V::boolean(false), "false", false, std::nullopt },
        { V::boolean(true), "true", true, std::nullopt },
        { V::string("YES"), "YES", true, std::nullopt },
        { V::string("no"), "no", false, std::nullopt },
        { V::string(" true"), " true", false, std::nullopt },
        { V::string("1"), "1", true, 1 },
        { V::string("+7"), "+7", false, 7 },
        { V::string("-12"), "-12", false, -12 },
        { V::string("7.0"), "7.0", false, std::nullopt },
        { V::string(" 7"), " 7", false, std::nullopt },
        { V::string("+"), "+", false, std::nullopt },
        { V::string("+-7"), "+-7", false, std::nullopt },
        { V::string(""), "", false, std::nullopt },
        { V::string("9223372036854775808"), "9223372036854775808", false, std::nullopt },
        { V::string("٣"), "٣", false, std::nullopt },
        { V::null(), std::nullopt, std::nullopt, std::nullopt },
        { V::array({}), std::nullopt, std::nullopt, std::nullopt },
        { V::object({}), std::nullopt, std::nullopt, std::nullopt },
    };
    // Every string has a bool view: true for forms such as YES or 1, false for anything else,
    // padded text included. A string's integer view takes an optional sign and ASCII digits only,
    // and is empty on overflow. Null, arrays and objects have no views.
    for (const Case &c : cases) {
        // Each case is named by its JSON dump in failure messages.
        const std::string name = c.value.toJson().dump();
        EXPECT_EQ(c.value.stringValue(), c.string) << name;
        EXPECT_EQ(c.value.boolValue(), c.flag) << name;
        EXPECT_EQ(c.value.intValue(), c.integer) << name;
    }
}

TEST(AnySendableValue, Equality)
{
    // NaN never equals itself, as with plain doubles.
    EXPECT_NE(V::number(std::nan("")), V::number(std::nan("")));
    // Zero and negative zero compare equal.
    EXPECT_EQ(V::number(0.0), V::number(-0.0));
    EXPECT_NE(V::number(1), V::boolean(true));
    EXPECT_NE(V::string(""), V::null());
    // Strings compare after Unicode normalization: precomposed é equals e followed by a combining
    // accent.
    EXPECT_EQ(V::string(QStringLiteral("caf\u00e9")), V::string(QStringLiteral("cafe\u0301")));
    // Arrays of different lengths differ, even when the extra element is null.
    EXPECT_NE(V::array({ V::number(1) }), V::array({ V::number(1), V::null() }));
    EXPECT_NE(V::object({ { "a", V::null() } }), V::object({ { "b", V::null() } }));
}

TEST(AnySendableValue, WrappedForm)
{
    const V nested
        = V::object({ { "name", V::string("x") }, { "n", V::number(2.5) }, { "flag", V::boolean(true) },
            { "none", V::null() }, { "list", V::array({ V::number(1), V::object({}) }) } });
    // A round trip through the wrapped form restores the same value.
    EXPECT_EQ(V::decoded(nested.encoded()), nested);
    // Each value is a one-key object named for its kind, with the payload under _0; null has an
    // empty body.
    EXPECT_EQ(V::string("x").encoded(), Json::parse(R"({"string":{"_0":"x"}})"));
    EXPECT_EQ(V::null().encoded(), Json::parse(R"({"null":{}})"));
    EXPECT_EQ(V::object({ { "k", V::string("v") } }).encoded(),
        Json::parse(R"({"object":{"_0":{"k":{"string":{"_0":"v"}}}}})"));
    EXPECT_EQ(V::decoded(Json::parse(R"({"null":{}})")), V::null());
    // Unknown keys are ignored, both beside the kind key and beside _0, but two known kind keys
    // are refused.
    EXPECT_EQ(V::decoded(Json::parse(R"({"other":1,"number":{"_0":3,"extra":true}})")), V::number(3));
    // Non-finite numbers cannot be encoded, even when nested in an array.
    EXPECT_THROW(V::number(std::numeric_limits<double>::infinity()).encoded(), ZunoEncodingError);
    EXPECT_THROW(V::array({ V::number(std::nan("")) }).encoded(), ZunoEncodingError);

    struct Failure {
        const char *json;
        std::string path;
        std::string description; // empty: any
    };
    // Paths name the keys and indexes walked, so array._0[1] is the second element. An empty path
    // is the top level.
    const Failure failures[] = {
        { R"({"string":{"_0":"x"},"bool":{"_0":true}})", "", "Invalid number of keys found, expected one." },
        { R"({})", "", "Invalid number of keys found, expected one." },
        { R"({"array":{"_0":[{"number":{"_0":1}},{}]}})", "array._0[1]",
            "Invalid number of keys found, expected one." },
        { R"({"string":{}})", "string._0", "" },
        { R"({"number":{"_0":"1"}})", "number._0", "" },
        { R"({"bool":{"_0":1}})", "bool._0", "" },
        { R"({"object":{"_0":{"k":{"null":1}}}})", "object._0.k.null", "" },
        { R"(["string"])", "", "" },
    };
    for (const Failure &f : failures) {
        try {
            V::decoded(Json::parse(f.json));
            ADD_FAILURE() << f.json;
        } catch (const ZunoDecodingError &error) {
            EXPECT_EQ(error.codingPath(), f.path) << f.json;
            // An empty description accepts any text.
            if (!f.description.empty()) {
                EXPECT_EQ(error.description(), f.description) << f.json;
            }
        }
    }
}

TEST(ZunoAgentRecords, ToolEntryAndCoding)
{
    // Empty parameters are written as an empty object.
    const ZunoAgentToolDefinition bare { "clock", "Tells the time.", {} };
    EXPECT_EQ(bare.toOpenAIDictionary(),
        Json::parse(
            R"({"type":"function","function":{"name":"clock","description":"Tells the time.","parameters":{}}})"));
    const ZunoAgentToolDefinition add { "add", "Adds.",
        { { "type", V::string("object") }, { "required", V::array({ V::string("a") }) } } };
    EXPECT_EQ(add.toOpenAIDictionary()["function"]["parameters"],
        Json::parse(R"({"type":"object","required":["a"]})"));

    // 2001-01-02T00:00:00.5Z is 86400.5 seconds after the reference date.
    const QDateTime when
        = QDateTime::fromString(QStringLiteral("2001-01-02T00:00:00.500Z"), Qt::ISODateWithMs);
    const ZunoAgentStepRecord step { QUuid::createUuid(), "add", "add(a=2, b=3)", true, when };
    const ZunoAgentChatMessage message { QUuid::createUuid(), ZunoAgentChatMessage::Role::assistant, "5",
        { step, step }, false, when };
    // Times are written as seconds after the reference date, and ids in upper case without braces.
    const Json json = message.toJson();
    EXPECT_EQ(json["timestamp"], 86400.5);
    EXPECT_EQ(json["steps"][0]["timestamp"], 86400.5);
    EXPECT_EQ(json["role"], "assistant");
    EXPECT_EQ(QString::fromStdString(json["id"].get<std::string>()),
        message.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(ZunoAgentChatMessage::fromJson(json), message);

    Json lowerId = json;
    // Reading also accepts a lower-case id.
    lowerId["id"] = QString::fromStdString(json["id"].get<std::string>()).toLower().toStdString();
    EXPECT_EQ(ZunoAgentChatMessage::fromJson(lowerId).id, message.id);

    const auto without = [&](const char *key) {
        Json copy = json;
        copy.erase(key);
        return copy;
    };
    // Each altered copy must be refused: a missing steps or isError key, a role in the wrong case,
    // a braced id, a non-boolean ok in a step, or a time written as ISO text.
    Json badRole = json;
    badRole["role"] = "User";
    Json badId = json;
    badId["id"] = "{" + json["id"].get<std::string>() + "}";
    Json badStep = json;
    badStep["steps"][1]["ok"] = "yes";
    Json isoTime = json;
    isoTime["timestamp"] = "2001-01-02T00:00:00Z";
    for (const Json &bad : { without("steps"), without("isError"), badRole, badId, badStep, isoTime })
        EXPECT_THROW(ZunoAgentChatMessage::fromJson(bad), ZunoDecodingError) << bad.dump();
    // Raw role names match case-sensitively.
    EXPECT_EQ(ZunoAgentChatMessage::roleFromRawValue("user"), ZunoAgentChatMessage::Role::user);
    EXPECT_FALSE(ZunoAgentChatMessage::roleFromRawValue("Assistant"));
}

// A stored time is seconds after 2001-01-01 as a double; near the ends of the 64-bit range of
// milliseconds it is refused, never wrapped into another date.
TEST(ZunoAgentRecords, TimesAtTheEdgesOfTheRange)
{
    const struct {
        const char *name;
        double seconds;
        bool valid;
    } rows[] = {
        { "the reference date", 0, true },
        { "the issue's 9.2e15 s", 9.2e15, true },
        { "just below the last millisecond", 9.2233710585475e15, true },
        { "just past the last millisecond", 9.2233710585476e15, false },
        { "far past it", 1e300, false },
        { "just after the first millisecond", -9.2233720368547e15, true },
        { "just before the first millisecond", -9.2233720368548e15, false },
        { "infinity", std::numeric_limits<double>::infinity(), false },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), false },
    };
    for (const auto &row : rows) {
        // A valid date comes back in UTC and converts back to about the same seconds, within a
        // relative error of 1e-12.
        const QDateTime date = ZunoAgentCoding::dateFromReferenceSeconds(row.seconds);
        EXPECT_EQ(date.isValid(), row.valid) << row.name << ": " << date.toMSecsSinceEpoch();
        if (date.isValid()) {
            EXPECT_EQ(date.timeSpec(), Qt::UTC) << row.name;
            EXPECT_NEAR(ZunoAgentCoding::referenceSeconds(date), row.seconds, std::abs(row.seconds) * 1e-12)
                << row.name;
        }
    }
    // The reference date lies 978307200000 ms after the Unix epoch.
    EXPECT_EQ(ZunoAgentCoding::dateFromReferenceSeconds(0).toMSecsSinceEpoch(), 978'307'200'000);

    // A record holding such a time is refused at that member.
    const ZunoAgentChatMessage message { QUuid::createUuid(), ZunoAgentChatMessage::Role::user, "hi", {},
        false, ZunoAgentCoding::dateFromReferenceSeconds(0) };
    // A valid message is stored, then its timestamp is replaced with the first refused value from
    // the rows.
    Json stored = message.toJson();
    stored["timestamp"] = 9.2233710585476e15;
    try {
        ZunoAgentChatMessage::fromJson(stored);
        ADD_FAILURE() << "a time past the range was read";
    } catch (const ZunoDecodingError &error) {
        // The error points at the member and carries a fixed description.
        EXPECT_EQ(error.codingPath(), "timestamp");
        EXPECT_EQ(error.description(), "Date is out of range.");
    }
}

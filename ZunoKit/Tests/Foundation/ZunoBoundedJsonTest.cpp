/*
 * Tests of ZunoBoundedJson, which reads one JSON value from bytes only within a byte cap, a
 * nesting depth and a value count. read() returns a Reading that holds the refusal, the value
 * (discarded when refused) and a reason in words; parse() returns the value alone, and
 * checkBounds() gives the same bounds verdict without parsing. The helpers build inputs of an
 * exact shape and size, so each case lands just inside or just past one bound.
 */
#include "ZunoBoundedJson.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Refusal = ZunoBoundedJson::Refusal;

QByteArray nested(int depth, const QByteArray &inside = QByteArray())
{
    // nested(3, "x") gives "[[[x]]]": each opening bracket is one level of depth.
    return QByteArray(depth, '[') + inside + QByteArray(depth, ']');
}

// An array of `count` copies of `element`.
QByteArray arrayOf(qsizetype count, const QByteArray &element)
{
    // Each element takes its own bytes plus one separator, and one more byte holds '['. The buffer
    // starts as all commas, so only the elements are copied in and the last comma becomes ']'. For
    // count 3 and "0": 1 + 3 * 2 = 7 bytes, "[0,0,0]". The max with 1 gives count 0 two bytes,
    // "[]".
    QByteArray bytes(1 + std::max<qsizetype>(count * (element.size() + 1), 1), ',');
    bytes[0] = '[';
    for (qsizetype index = 0; index < count; ++index)
        std::memcpy(bytes.data() + 1 + index * (element.size() + 1), element.constData(), element.size());
    bytes.back() = ']';
    return bytes;
}

// An array of as many copies of `element` as fit in `size` bytes.
QByteArray arrayFilling(qsizetype size, const QByteArray &element)
{
    // The largest count whose array still fits, since an array of n elements takes 1 + n * (size +
    // 1) bytes. For size 10 and "[]": 9 / 3 = 3 elements, exactly 10 bytes.
    return arrayOf((size - 1) / (element.size() + 1), element);
}

// An object of `count` distinct members "k0": 0, "k1": 0, …
QByteArray objectOf(qsizetype count)
{
    QByteArray bytes = "{";
    for (qsizetype index = 0; index < count; ++index)
        bytes += (index > 0 ? ",\"k" : "\"k") + QByteArray::number(index) + "\":0";
    return bytes + '}';
}

} // namespace

TEST(ZunoBoundedJson, ReadsExactlyOneValueWithinItsCaps)
{
    using namespace Qt::StringLiterals;
    struct Case {
        const char *name;
        QByteArray bytes;
        qsizetype maxBytes;
        Refusal refusal;
    };
    // 2000 members, read at exactly its own size, are expected to pass: the keys do not count as
    // values.
    const QByteArray members = objectOf(2000);
    const std::vector<Case> cases = {
        { "an object", R"({"a":[1,2]})"_ba, 100, Refusal::none },
        { "whitespace around the value", " \t\r\n{}\n "_ba, 100, Refusal::none },
        { "exactly the cap", R"("abc")"_ba, 5, Refusal::none },
        { "one byte over the cap", R"("abcd")"_ba, 5, Refusal::tooLarge },
        { "as deep as allowed", nested(ZunoBoundedJson::kMaxDepth), 1000, Refusal::none },
        { "one level deeper", nested(ZunoBoundedJson::kMaxDepth + 1), 1000, Refusal::tooDeep },
        { "brackets inside a string", R"([")"_ba + QByteArray(500, '[') + R"("])"_ba, 1000, Refusal::none },
        { "40,000 brackets", nested(40000), 100000, Refusal::tooDeep },
        { "a second value", "{} {}"_ba, 100, Refusal::malformed },
        { "garbage after the value", "{}x"_ba, 100, Refusal::malformed },
        { "a NUL and garbage after the value", QByteArray("{}\0garbage", 10), 100, Refusal::malformed },
        { "a NUL alone after the value", QByteArray("{}\0", 3), 100, Refusal::malformed },
        { "a NUL inside a string", QByteArray("[\"a\0b\"]", 7), 100, Refusal::malformed },
        { "nothing", ""_ba, 100, Refusal::malformed },
        { "not JSON", "{broken"_ba, 100, Refusal::malformed },
        { "escapes, a surrogate pair and UTF-8 in a string", R"(["\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00 é 😀"])"_ba,
            100, Refusal::none },
        { "an unterminated string", R"(["abc)"_ba, 100, Refusal::malformed },
        { "a control byte in a string", "[\"a\tb\"]"_ba, 100, Refusal::malformed },
        { "an unknown escape", R"(["\x41"])"_ba, 100, Refusal::malformed },
        { "a short unicode escape", R"(["\u12"])"_ba, 100, Refusal::malformed },
        { "a lone high surrogate", R"(["\ud83d"])"_ba, 100, Refusal::malformed },
        { "a lone low surrogate", R"(["\ude00"])"_ba, 100, Refusal::malformed },
        { "bytes that are not UTF-8", "[\"\xff\xfe\"]"_ba, 100, Refusal::malformed },
        { "an overlong UTF-8 form", "[\"\xc0\xaf\"]"_ba, 100, Refusal::malformed },
        { "a UTF-8 surrogate", "[\"\xed\xa0\x80\"]"_ba, 100, Refusal::malformed },
        { "as many values as allowed", arrayOf(ZunoBoundedJson::kMinValues - 1, "0"), 8000, Refusal::none },
        { "one value more", arrayOf(ZunoBoundedJson::kMinValues, "0"), 8000, Refusal::tooManyValues },
        { "keys are not values", members, members.size(), Refusal::none },
        { "brackets and commas inside strings",
            arrayOf(4, '"' + QByteArray(1000, ',') + QByteArray(500, '[') + '"'), 10000, Refusal::none },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is checked five ways that must agree: the refusal, the bool, the discarded
        // value, parse() and whether the reason is empty.
        const ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(c.bytes, c.maxBytes);
        EXPECT_EQ(reading.refusal, c.refusal);
        EXPECT_EQ(bool(reading), c.refusal == Refusal::none);
        EXPECT_EQ(reading.value.is_discarded(), c.refusal != Refusal::none);
        EXPECT_EQ(ZunoBoundedJson::parse(c.bytes, c.maxBytes).is_discarded(), c.refusal != Refusal::none);
        EXPECT_EQ(reading.reason().empty(), c.refusal == Refusal::none);
    }
}

// What a DOM node costs the parser (16 to 100 bytes) is bounded by the cap: a text that fills any cap
// with small values is refused before a value is built, and the same bounds are checked without parsing.
TEST(ZunoBoundedJson, RefusesAValueBombAtEveryCap)
{
    struct Bomb {
        const char *name;
        QByteArray element;
    };
    const std::vector<Bomb> bombs = {
        { "zeros", "0" },
        { "empty arrays", "[]" },
        { "empty strings", R"("")" },
        { "empty objects", "{}" },
    };
    // The caps run past kMaxBytes to twice it, so the count bound is checked where it can no
    // longer grow with the cap.
    for (const qsizetype cap : { qsizetype(64 * 1024), qsizetype(1024 * 1024), qsizetype(4 * 1024 * 1024),
             ZunoBoundedJson::kMaxBytes, 2 * ZunoBoundedJson::kMaxBytes }) {
        for (const Bomb &bomb : bombs) {
            SCOPED_TRACE(std::string(bomb.name) + " filling " + std::to_string(cap) + " bytes");
            // The array fills the cap without passing it, so the size check passes and only the
            // value count can refuse it. With "0" at 64 KiB that is 65535 / 2 = 32767 zeros.
            const QByteArray bytes = arrayFilling(cap, bomb.element);
            const std::string words
                = "holds more than " + std::to_string(ZunoBoundedJson::maxValues(cap)) + " values";
            const ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(bytes, cap);
            EXPECT_EQ(reading.refusal, Refusal::tooManyValues);
            EXPECT_TRUE(reading.value.is_discarded());
            EXPECT_EQ(reading.reason(), words);
            EXPECT_TRUE(reading.exceedsBounds());
            // checkBounds() must give word for word the reason that the full read gives.
            EXPECT_EQ(ZunoBoundedJson::checkBounds(bytes, cap).reason(), words);
        }
    }
    // Even at twice kMaxBytes the value bound stays at or below kMaxValues.
    EXPECT_LE(ZunoBoundedJson::maxValues(2 * ZunoBoundedJson::kMaxBytes), ZunoBoundedJson::kMaxValues);
}

TEST(ZunoBoundedJson, SaysWhyInWords)
{
    // With no cap given, 200 levels are refused for depth, and the reason names 128 levels.
    EXPECT_EQ(ZunoBoundedJson::read(nested(200)).reason(), "nests deeper than 128 levels");
    // "[1]" is 3 bytes against a cap of 2.
    EXPECT_EQ(ZunoBoundedJson::read("[1]", 2).reason(), "is larger than 2 bytes");
    EXPECT_EQ(ZunoBoundedJson::read("{").reason(), "is not one well-formed JSON value");
    // 9000 zeros take 18001 bytes, well inside 64 KiB, so the count alone refuses them.
    EXPECT_EQ(ZunoBoundedJson::read(arrayOf(9000, "0"), 64 * 1024).reason(), "holds more than 8192 values");
}

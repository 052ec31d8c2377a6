#include "ZunoBoundedJson.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Refusal = ZunoBoundedJson::Refusal;

QByteArray nested(int depth, const QByteArray &inside = QByteArray())
{
    return QByteArray(depth, '[') + inside + QByteArray(depth, ']');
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(c.bytes, c.maxBytes);
        EXPECT_EQ(reading.refusal, c.refusal);
        EXPECT_EQ(bool(reading), c.refusal == Refusal::none);
        EXPECT_EQ(reading.value.is_discarded(), c.refusal != Refusal::none);
        EXPECT_EQ(ZunoBoundedJson::parse(c.bytes, c.maxBytes).is_discarded(), c.refusal != Refusal::none);
        EXPECT_EQ(reading.reason().empty(), c.refusal == Refusal::none);
    }
}

TEST(ZunoBoundedJson, SaysWhyInWords)
{
    EXPECT_EQ(ZunoBoundedJson::read(nested(200)).reason(), "nests deeper than 128 levels");
    EXPECT_EQ(ZunoBoundedJson::read("[1]", 2).reason(), "is larger than 2 bytes");
    EXPECT_EQ(ZunoBoundedJson::read("{").reason(), "is not one well-formed JSON value");
}

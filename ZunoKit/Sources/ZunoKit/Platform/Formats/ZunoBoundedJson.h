#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <string>

// JSON from outside (the network, AI replies, page scripts, packs, documents on disk), read with a cap
// on size, on nesting and on the number of values: a small answer of thousands of opening brackets
// would otherwise become as many heap objects, and every recursive walk of it a stack overflow; a long
// `[0,0,…]` costs a DOM node of 16 to 100 bytes for every two bytes read. The bounds (and the strings,
// whose refusal by nlohmann copies them many times) are checked in one pass over the bytes before any
// value is built, so a refusal costs no more than that pass. The text
// must be exactly one value: anything but whitespace after it makes it unreadable, a NUL byte included
// (nlohmann alone stops reading at a NUL and takes what came before). Never throws.
namespace ZunoBoundedJson {

// Deeper than any answer we read, shallow enough that a hostile one stays cheap.
constexpr int kMaxDepth = 128;
// Beyond every whole input we read (the largest: an HTTP body at its default cap, the model catalog's
// cache); callers that know their input is smaller pass their own cap.
constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;
// Values (scalars, arrays, objects; not keys) allowed per byte of the cap: one per 8 bytes fits what we
// read, pretty-printed or not, and refuses a value bomb that fills any cap.
constexpr qsizetype kBytesPerValue = 8;
// The budget of values whatever the cap: at ~100 bytes a node at worst (an object member), about 50 MB
// and half a second.
constexpr qsizetype kMaxValues = 500'000;
// Below this the count never matters; a tiny cap still reads a small value.
constexpr qsizetype kMinValues = 1024;

// How many values a text within `maxBytes` may hold.
qsizetype maxValues(qsizetype maxBytes);

enum class Refusal { none, tooLarge, tooDeep, tooManyValues, malformed };

struct Reading {
    nlohmann::json value = nlohmann::json(nlohmann::json::value_t::discarded);
    Refusal refusal = Refusal::none;
    qsizetype maxBytes = kMaxBytes;

    explicit operator bool() const { return refusal == Refusal::none; }
    // Refused for its size, depth or count of values alone: well-formed or not, it was never read.
    bool exceedsBounds() const
    {
        return refusal == Refusal::tooLarge || refusal == Refusal::tooDeep
            || refusal == Refusal::tooManyValues;
    }
    // Why it was refused, in words that follow "the JSON …": "nests deeper than 128 levels".
    std::string reason() const;
};

// The value in `bytes`, or the refusal and its reason.
Reading read(QByteArrayView bytes, qsizetype maxBytes = kMaxBytes);
// The parsed value, or a discarded one (`is_discarded()`) when `bytes` is refused.
nlohmann::json parse(QByteArrayView bytes, qsizetype maxBytes = kMaxBytes);
// What read() checks before it parses (size, depth, values, and that every string is one), without
// parsing: for a writer that must never write what its reader would refuse. The value is discarded.
Reading checkBounds(QByteArrayView bytes, qsizetype maxBytes = kMaxBytes);

} // namespace ZunoBoundedJson

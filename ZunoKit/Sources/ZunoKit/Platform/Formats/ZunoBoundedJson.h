#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <string>

// JSON from outside (the network, AI replies, page scripts, packs, documents on disk), read with a cap
// on size and on nesting: a small answer of thousands of opening brackets would otherwise become as
// many heap objects, and every recursive walk of it a stack overflow. The text must be exactly one
// value: anything but whitespace after it makes it unreadable, a NUL byte included (nlohmann alone
// stops reading at a NUL and takes what came before). Never throws.
namespace ZunoBoundedJson {

// Deeper than any answer we read, shallow enough that a hostile one stays cheap.
constexpr int kMaxDepth = 128;
// Beyond every whole input we read; callers that know their input is smaller pass their own cap.
constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;

enum class Refusal { none, tooLarge, tooDeep, malformed };

struct Reading {
    nlohmann::json value = nlohmann::json(nlohmann::json::value_t::discarded);
    Refusal refusal = Refusal::none;
    qsizetype maxBytes = kMaxBytes;

    explicit operator bool() const { return refusal == Refusal::none; }
    // Refused for its size or its depth alone: well-formed or not, it was never read.
    bool exceedsBounds() const { return refusal == Refusal::tooLarge || refusal == Refusal::tooDeep; }
    // Why it was refused, in words that follow "the JSON …": "nests deeper than 128 levels".
    std::string reason() const;
};

// The value in `bytes`, or the refusal and its reason.
Reading read(QByteArrayView bytes, qsizetype maxBytes = kMaxBytes);
// The parsed value, or a discarded one (`is_discarded()`) when `bytes` is refused.
nlohmann::json parse(QByteArrayView bytes, qsizetype maxBytes = kMaxBytes);

} // namespace ZunoBoundedJson

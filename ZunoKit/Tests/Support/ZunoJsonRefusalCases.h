#pragma once

#include "ZunoBoundedJson.h"

#include <QtGlobal>

#include <string>
#include <vector>

// The ways the bounded JSON reader refuses a text from outside, each with the words that tell it. Tests
// of every door that reads such a text run this table, so each cause is shown reaching the user.
struct ZunoJsonRefusalCase {
    const char *name;
    // `object` (a JSON object's text, starting with '{') spoiled this way, for a door whose cap is `cap`.
    std::string (*spoil)(const std::string &object, qsizetype cap);
    // What follows "the JSON " at that cap.
    std::string (*words)(qsizetype cap);
};

inline const std::vector<ZunoJsonRefusalCase> &zunoJsonRefusalCases()
{
    static const auto notOneValue
        = [](qsizetype) { return std::string("is not one well-formed JSON value"); };
    static const std::vector<ZunoJsonRefusalCase> cases {
        { "too deep",
            [](const std::string &object, qsizetype) {
                return "{\"deep\":" + std::string(200, '[') + std::string(200, ']') + "," + object.substr(1);
            },
            [](qsizetype) { return std::string("nests deeper than 128 levels"); } },
        { "a NUL after it",
            [](const std::string &object, qsizetype) { return object + std::string(1, '\0'); }, notOneValue },
        { "text after it", [](const std::string &object, qsizetype) { return object + " and more"; },
            notOneValue },
        { "a second value", [](const std::string &object, qsizetype) { return object + " " + object; },
            notOneValue },
        { "too many values",
            [](const std::string &object, qsizetype cap) {
                std::string many = "{\"many\":[0";
                for (qsizetype value = 1; value <= ZunoBoundedJson::maxValues(cap); ++value)
                    many += ",0";
                return many + "]," + object.substr(1);
            },
            [](qsizetype cap) {
                return "holds more than " + std::to_string(ZunoBoundedJson::maxValues(cap)) + " values";
            } },
        { "too large",
            [](const std::string &object, qsizetype cap) {
                return "{\"pad\":\"" + std::string(std::size_t(cap), 'x') + "\"," + object.substr(1);
            },
            [](qsizetype cap) { return "is larger than " + std::to_string(cap) + " bytes"; } },
    };
    return cases;
}

// The case of that name; null when there is none.
inline const ZunoJsonRefusalCase *zunoJsonRefusalCase(const std::string &name)
{
    for (const ZunoJsonRefusalCase &refusal : zunoJsonRefusalCases())
        if (refusal.name == name)
            return &refusal;
    return nullptr;
}

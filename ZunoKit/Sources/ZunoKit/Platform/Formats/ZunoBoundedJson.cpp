#include "ZunoBoundedJson.h"

#include <algorithm>

namespace {

bool isTokenByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+'
        || c == '.';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of the `\uXXXX` escape at `at` (its backslash), or -1.
int escapedUnit(QByteArrayView bytes, qsizetype at)
{
    if (at + 6 > bytes.size() || bytes[at] != '\\' || bytes[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (qsizetype index = at + 2; index < at + 6; ++index) {
        const int digit = hexValue(bytes[index]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// The length of the UTF-8 sequence at `at`, or 0 when it is not one (overlong forms, surrogates and
// code points past U+10FFFF included).
qsizetype utf8Length(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype index) { return index < bytes.size() ? uchar(bytes[index]) : 0; };
    const auto within = [](uchar c, uchar low, uchar high) { return c >= low && c <= high; };
    const uchar lead = byte(at);
    qsizetype length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (within(lead, 0xC2, 0xDF))
        length = 2;
    else if (within(lead, 0xE0, 0xEF))
        length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (within(lead, 0xF0, 0xF4))
        length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    if (!within(byte(at + 1), low, high))
        return 0;
    for (qsizetype index = at + 2; index < at + length; ++index) {
        if (!within(byte(index), 0x80, 0xBF))
            return 0;
    }
    return length;
}

// Where the string whose opening quote is at `at` ends (just past its closing quote), or -1 when it is
// not a JSON string: unterminated, a control byte, a bad escape, a lone surrogate, bytes that are not
// UTF-8. Checked here because nlohmann's refusal of a long string copies it into its message many times.
qsizetype stringEnd(QByteArrayView bytes, qsizetype at)
{
    qsizetype index = at + 1;
    while (index < bytes.size()) {
        const uchar c = uchar(bytes[index]);
        if (c == '"')
            return index + 1;
        if (c < 0x20)
            return -1;
        if (c < 0x80 && c != '\\') {
            ++index;
            continue;
        }
        if (c >= 0x80) {
            const qsizetype length = utf8Length(bytes, index);
            if (length == 0)
                return -1;
            index += length;
            continue;
        }
        if (index + 1 >= bytes.size())
            return -1;
        const char escape = bytes[index + 1];
        if (escape != 'u') {
            if (!QByteArrayView("\"\\/bfnrt").contains(escape))
                return -1;
            index += 2;
            continue;
        }
        const int unit = escapedUnit(bytes, index);
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
            return -1;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int next = escapedUnit(bytes, index + 6);
            if (next < 0xDC00 || next > 0xDFFF)
                return -1;
            index += 6;
        }
        index += 6;
    }
    return -1;
}

// One pass over `bytes`: whether any array or object nests deeper than kMaxDepth, the text holds more
// than `maxValues` values (a string before a colon is a key, not a value), or a string is not one.
ZunoBoundedJson::Refusal scanBounds(QByteArrayView bytes, qsizetype maxValues)
{
    using ZunoBoundedJson::Refusal;
    int depth = 0;
    qsizetype values = 0;
    bool inToken = false;
    qsizetype index = 0;
    while (index < bytes.size()) {
        const char c = bytes[index];
        const bool tokenByte = isTokenByte(c);
        bool starts = false;
        if (c == '"') {
            const qsizetype end = stringEnd(bytes, index);
            if (end < 0)
                return Refusal::malformed;
            index = end;
            inToken = false;
            if (++values > maxValues)
                return Refusal::tooManyValues;
            continue;
        }
        if (c == '[' || c == '{') {
            if (++depth > ZunoBoundedJson::kMaxDepth)
                return Refusal::tooDeep;
            starts = true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ':' && values > 0) {
            --values; // the string before it was a key, held by its member
        } else if (tokenByte && !inToken) {
            starts = true; // a number, true, false or null
        }
        inToken = tokenByte;
        if (starts && ++values > maxValues)
            return Refusal::tooManyValues;
        ++index;
    }
    return Refusal::none;
}

} // namespace

namespace ZunoBoundedJson {

qsizetype maxValues(qsizetype maxBytes)
{
    return std::clamp(maxBytes / kBytesPerValue, kMinValues, kMaxValues);
}

std::string Reading::reason() const
{
    switch (refusal) {
    case Refusal::none:
        break;
    case Refusal::tooLarge:
        return "is larger than " + std::to_string(maxBytes) + " bytes";
    case Refusal::tooDeep:
        return "nests deeper than " + std::to_string(kMaxDepth) + " levels";
    case Refusal::tooManyValues:
        return "holds more than " + std::to_string(ZunoBoundedJson::maxValues(maxBytes)) + " values";
    case Refusal::malformed:
        return "is not one well-formed JSON value";
    }
    return {};
}

Reading checkBounds(QByteArrayView bytes, qsizetype maxBytes)
{
    Reading reading;
    reading.maxBytes = maxBytes;
    reading.refusal = bytes.size() > maxBytes ? Refusal::tooLarge : scanBounds(bytes, maxValues(maxBytes));
    return reading;
}

Reading read(QByteArrayView bytes, qsizetype maxBytes)
{
    Reading reading = checkBounds(bytes, maxBytes);
    if (!reading)
        return reading;
    // A NUL is never part of JSON text (not even inside a string), and nlohmann would end the text there.
    if (!bytes.contains('\0'))
        reading.value = nlohmann::json::parse(bytes.data(), bytes.data() + bytes.size(), nullptr, false);
    if (reading.value.is_discarded())
        reading.refusal = Refusal::malformed;
    return reading;
}

nlohmann::json parse(QByteArrayView bytes, qsizetype maxBytes)
{
    return read(bytes, maxBytes).value;
}

} // namespace ZunoBoundedJson

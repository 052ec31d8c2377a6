#include "ZunoBoundedJson.h"

namespace {

// Whether no array or object in `bytes` nests deeper than `maxDepth` (brackets inside strings do not
// count).
bool withinDepth(QByteArrayView bytes, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

} // namespace

namespace ZunoBoundedJson {

std::string Reading::reason() const
{
    switch (refusal) {
    case Refusal::none:
        break;
    case Refusal::tooLarge:
        return "is larger than " + std::to_string(maxBytes) + " bytes";
    case Refusal::tooDeep:
        return "nests deeper than " + std::to_string(kMaxDepth) + " levels";
    case Refusal::malformed:
        return "is not one well-formed JSON value";
    }
    return {};
}

Reading read(QByteArrayView bytes, qsizetype maxBytes)
{
    Reading reading;
    reading.maxBytes = maxBytes;
    if (bytes.size() > maxBytes) {
        reading.refusal = Refusal::tooLarge;
        return reading;
    }
    if (!withinDepth(bytes, kMaxDepth)) {
        reading.refusal = Refusal::tooDeep;
        return reading;
    }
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

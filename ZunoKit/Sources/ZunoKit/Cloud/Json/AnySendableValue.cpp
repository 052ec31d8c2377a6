/*
 * Converts between nlohmann JSON and the immutable `AnySendableValue` tree, in two forms. The
 * plain form goes through `toJson`/`fromJson`; the wrapped form through `encoded`/`decoded`, which
 * names each case and puts its payload under "_0". Arrays and objects are held through shared
 * pointers to const containers, so copies share their nested values, and the accessors hand back
 * static empty containers when the kind does not match. `fromJson` counts nesting depth as it
 * recurses and turns containers past the bounded reader's limit into null. Lenient string, bool
 * and integer views and a canonical-equivalence equality complete the type.
 */
#include "AnySendableValue.h"

#include "ZunoBoundedJson.h"
#include "ZunoDecodingError.h"
#include "ZunoEncodingError.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

using Json = nlohmann::json;

namespace {

// 2^63: the first double beyond the signed 64-bit range.
constexpr double kInt64Limit = 9223372036854775808.0;

bool withinInt64(double value)
{
    // The upper bound is exclusive because 2^63 overflows qint64 while -2^63 fits; NaN and
    // infinities fail `isfinite`, and 9.3e18 is out of range.
    return std::isfinite(value) && value >= -kInt64Limit && value < kInt64Limit;
}

const AnySendableValue::Array &emptyArray()
{
    // A static empty container lets `elements()` and `members()` return a reference even for
    // values that hold none.
    static const AnySendableValue::Array empty;
    return empty;
}

const AnySendableValue::Object &emptyObject()
{
    static const AnySendableValue::Object empty;
    return empty;
}

std::string joined(const std::string &path, const std::string &next)
{
    // Builds dotted coding paths: "" and "string" give "string", "array._0" and "key" give
    // "array._0.key".
    return path.empty() ? next : path + "." + next;
}

// The six case keys `decoded` accepts; every one is counted, so their order here does not matter.
constexpr const char *kCaseNames[] = { "string", "number", "bool", "array", "object", "null" };

AnySendableValue converted(const Json &json, int depth);

// `depth`: how many arrays and objects hold the members, `json` included.
AnySendableValue::Object convertedMembers(const Json &json, int depth)
{
    // Members get `depth` unchanged because the caller has already counted this object; if two
    // keys convert to the same QString, `emplace` keeps the first.
    AnySendableValue::Object members;
    for (const auto &[key, value] : json.items())
        members.emplace(QString::fromStdString(key), converted(value, depth));
    return members;
}

// `depth`: how many arrays and objects hold `json`. Deeper than any JSON the bounded reader lets in,
// an array or object becomes null, so that no value can drive the recursion past the stack.
AnySendableValue converted(const Json &json, int depth)
{
    // Scalars are returned before the depth check, so a string at the limit survives while an
    // array or object there becomes null; integers turn into doubles, and those above 2^53 can
    // lose precision.
    if (json.is_string())
        return AnySendableValue::string(QString::fromStdString(json.get<std::string>()));
    if (json.is_boolean())
        return AnySendableValue::boolean(json.get<bool>());
    if (json.is_number())
        return AnySendableValue::number(json.get<double>());
    if (depth >= ZunoBoundedJson::kMaxDepth)
        return AnySendableValue::null();
    if (json.is_array()) {
        AnySendableValue::Array elements;
        // The element count is known in advance, so the list is sized once.
        elements.reserve(static_cast<qsizetype>(json.size()));
        for (const Json &element : json)
            elements.append(converted(element, depth + 1));
        return AnySendableValue::array(std::move(elements));
    }
    if (json.is_object())
        return AnySendableValue::object(convertedMembers(json, depth + 1));
    // JSON null and any other kind nlohmann can hold end up here.
    return AnySendableValue::null();
}

} // namespace

bool canonicallyEqual(const QString &a, const QString &b)
{
    // Identical text skips normalization; otherwise the NFC forms are compared, so a precomposed
    // "é" equals "e" followed by a combining acute.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// Default construction gives null, since `m_kind` starts as `Kind::null`.
AnySendableValue::AnySendableValue() = default;

AnySendableValue AnySendableValue::string(const QString &text)
{
    AnySendableValue value;
    value.m_kind = Kind::string;
    value.m_text = text;
    return value;
}

AnySendableValue AnySendableValue::number(double number)
{
    AnySendableValue value;
    value.m_kind = Kind::number;
    value.m_number = number;
    return value;
}

AnySendableValue AnySendableValue::boolean(bool flag)
{
    AnySendableValue value;
    value.m_kind = Kind::boolean;
    value.m_bool = flag;
    return value;
}

AnySendableValue AnySendableValue::array(Array elements)
{
    AnySendableValue value;
    value.m_kind = Kind::array;
    // The elements are frozen behind a shared const pointer, so copying the value never copies the
    // list.
    value.m_array = std::make_shared<const Array>(std::move(elements));
    return value;
}

AnySendableValue AnySendableValue::object(Object members)
{
    AnySendableValue value;
    value.m_kind = Kind::object;
    value.m_object = std::make_shared<const Object>(std::move(members));
    return value;
}

const AnySendableValue::Array &AnySendableValue::elements() const
{
    // Values that are not arrays read as an empty list rather than failing.
    return m_array ? *m_array : emptyArray();
}

const AnySendableValue::Object &AnySendableValue::members() const
{
    return m_object ? *m_object : emptyObject();
}

nlohmann::json AnySendableValue::toJson() const
{
    switch (m_kind) {
    case Kind::string:
        return m_text.toStdString();
    case Kind::number:
        return m_number;
    case Kind::boolean:
        return m_bool;
    case Kind::array: {
        Json array = Json::array();
        for (const AnySendableValue &element : elements())
            array.push_back(element.toJson());
        return array;
    }
    case Kind::object:
        return objectToJson(members());
    case Kind::null:
        break;
    }
    // Null, and any kind outside the cases above, becomes JSON null.
    return nullptr;
}

AnySendableValue AnySendableValue::fromJson(const nlohmann::json &json)
{
    // The root is held by no container, so counting starts at zero.
    return converted(json, 0);
}

AnySendableValue::Object AnySendableValue::objectFromJson(const nlohmann::json &json)
{
    // The object itself counts as one level, matching the depth `fromJson` would give its members;
    // anything but an object gives an empty map.
    return json.is_object() ? convertedMembers(json, 1) : Object();
}

nlohmann::json AnySendableValue::objectToJson(const Object &members)
{
    Json object = Json::object();
    for (const auto &[key, value] : members)
        object[key.toStdString()] = value.toJson();
    return object;
}

std::optional<QString> AnySendableValue::stringValue() const
{
    switch (m_kind) {
    case Kind::string:
        return m_text;
    case Kind::boolean:
        return m_bool ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::number: {
        // NaN is checked first because it fails every comparison that follows.
        if (std::isnan(m_number))
            return QStringLiteral("nan");
        if (std::isinf(m_number))
            return m_number > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
        // Whole numbers in range print without a fraction: 3.0 gives "3", and -0.0 gives "0"
        // through the integer cast.
        if (std::trunc(m_number) == m_number && withinInt64(m_number))
            return QString::number(static_cast<qint64>(m_number));
        char buffer[64];
        // Other finite numbers use the shortest round-trip form, e.g. 0.1 gives "0.1" and 1e20
        // gives "1e+20"; 64 bytes is more than any double needs.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_number);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> AnySendableValue::boolValue() const
{
    if (m_kind == Kind::boolean)
        return m_bool;
    if (m_kind == Kind::string) {
        const QString lower = m_text.toLower();
        // Any other string, such as "no" or "2", gives false rather than no value.
        return lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("yes");
    }
    return std::nullopt;
}

std::optional<qint64> AnySendableValue::intValue() const
{
    if (m_kind == Kind::number) {
        // Out-of-range or non-finite numbers give no value; others truncate toward zero, so 2.9
        // gives 2 and -2.9 gives -2.
        if (!withinInt64(m_number))
            return std::nullopt;
        return static_cast<qint64>(std::trunc(m_number));
    }
    if (m_kind != Kind::string)
        return std::nullopt;
    const QByteArray latin = m_text.toLatin1();
    if (m_text.size() != latin.size() || latin.isEmpty())
        return std::nullopt;
    // A lone sign is refused, and the loop then accepts only ASCII digits, so " 12", "1e3" and
    // "0x10" give no value.
    qsizetype start = latin.front() == '+' || latin.front() == '-' ? 1 : 0;
    if (start == latin.size())
        return std::nullopt;
    for (qsizetype i = start; i < latin.size(); ++i) {
        if (latin[i] < '0' || latin[i] > '9')
            return std::nullopt;
    }
    // from_chars takes a minus but no plus.
    const char *begin = latin.constData() + (latin.front() == '+' ? 1 : 0);
    // The plus is skipped before parsing, so "+5" gives 5 and "-0" gives 0.
    const char *end = latin.constData() + latin.size();
    qint64 value = 0;
    const auto [stopped, error] = std::from_chars(begin, end, value);
    // A value past the 64-bit range, such as "9223372036854775808", makes `from_chars` report an
    // error and gives no value.
    if (error != std::errc() || stopped != end)
        return std::nullopt;
    return value;
}

nlohmann::json AnySendableValue::encoded() const
{
    // Each case wraps its payload, e.g. "hi" becomes {"string":{"_0":"hi"}}; arrays and objects
    // wrap every nested value too.
    Json payload = Json::object();
    switch (m_kind) {
    case Kind::string:
        payload["_0"] = m_text.toStdString();
        return Json { { "string", payload } };
    case Kind::number:
        // JSON has no literal for NaN or infinity, so such a number throws, and the throw also
        // ends the encoding of any array or object that holds it.
        if (!std::isfinite(m_number))
            throw ZunoEncodingError("number: a non-finite value cannot be written as JSON");
        payload["_0"] = m_number;
        return Json { { "number", payload } };
    case Kind::boolean:
        payload["_0"] = m_bool;
        return Json { { "bool", payload } };
    case Kind::array: {
        Json array = Json::array();
        for (const AnySendableValue &element : elements())
            array.push_back(element.encoded());
        payload["_0"] = std::move(array);
        return Json { { "array", payload } };
    }
    case Kind::object: {
        Json object = Json::object();
        for (const auto &[key, value] : members())
            object[key.toStdString()] = value.encoded();
        payload["_0"] = std::move(object);
        return Json { { "object", payload } };
    }
    case Kind::null:
        break;
    }
    // Null carries no payload, so its container is empty with no "_0".
    return Json { { "null", Json::object() } };
}

AnySendableValue AnySendableValue::decoded(const nlohmann::json &json, const std::string &codingPath)
{
    // The outer value must be an object holding exactly one known case key; unknown keys beside it
    // are ignored, so {"bool":{"_0":true},"x":1} still decodes.
    if (!json.is_object())
        throw ZunoDecodingError(codingPath, "Expected to decode a keyed container but found another value.");
    const char *caseName = nullptr;
    int found = 0;
    for (const char *name : kCaseNames) {
        if (json.contains(name)) {
            caseName = name;
            ++found;
        }
    }
    if (found != 1)
        throw ZunoDecodingError(codingPath, "Invalid number of keys found, expected one.");
    const std::string casePath = joined(codingPath, caseName);
    const Json &container = json.at(caseName);
    if (!container.is_object())
        throw ZunoDecodingError(casePath, "Expected to decode a keyed container but found another value.");
    const std::string name = caseName;
    // The null case needs its container to be an object but never reads its contents.
    if (name == "null")
        return null();
    const std::string payloadPath = joined(casePath, "_0");
    const auto payload = container.find("_0");
    if (payload == container.end())
        throw ZunoDecodingError(payloadPath, "No value associated with key \"_0\".");
    // Every type mismatch is reported at the payload's path, e.g. "number._0".
    const auto mismatch = [&](const char *expected) {
        return ZunoDecodingError(
            payloadPath, std::string("Expected to decode ") + expected + " but found another value.");
    };
    if (name == "string") {
        if (!payload->is_string())
            throw mismatch("a string");
        return string(QString::fromStdString(payload->get<std::string>()));
    }
    if (name == "number") {
        if (!payload->is_number())
            throw mismatch("a number");
        return number(payload->get<double>());
    }
    if (name == "bool") {
        if (!payload->is_boolean())
            throw mismatch("a bool");
        return boolean(payload->get<bool>());
    }
    if (name == "array") {
        if (!payload->is_array())
            throw mismatch("an array");
        Array elements;
        // Each element's path carries its index, so a bad first element of a top-level array is
        // reported under "array._0[0]".
        for (std::size_t i = 0; i < payload->size(); ++i)
            elements.append(decoded((*payload)[i], payloadPath + "[" + std::to_string(i) + "]"));
        return array(std::move(elements));
    }
    // After the five cases above, only "object" remains.
    if (!payload->is_object())
        throw mismatch("a keyed container");
    Object members;
    for (const auto &[key, value] : payload->items())
        members.emplace(QString::fromStdString(key), decoded(value, joined(payloadPath, key)));
    return object(std::move(members));
}

bool operator==(const AnySendableValue &a, const AnySendableValue &b)
{
    // Kinds must match first, so the number 1 never equals the string "1" or true.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case AnySendableValue::Kind::string:
        return canonicallyEqual(a.m_text, b.m_text);
    case AnySendableValue::Kind::number:
        return a.m_number == b.m_number;
    case AnySendableValue::Kind::boolean:
        return a.m_bool == b.m_bool;
    case AnySendableValue::Kind::array:
        // Arrays compare element by element through this same operator, so strings nested inside
        // them are compared canonically too.
        return a.elements() == b.elements();
    case AnySendableValue::Kind::object: {
        const auto &left = a.members();
        const auto &right = b.members();
        if (left.size() != right.size())
            return false;
        // Objects need the same count and an equal value for each key; keys are found by exact
        // QString comparison, unlike string values, which compare by NFC.
        for (const auto &[key, value] : left) {
            const auto found = right.find(key);
            if (found == right.end() || !(found->second == value))
                return false;
        }
        return true;
    }
    case AnySendableValue::Kind::null:
        return true;
    }
    // Reached only for a `Kind` value outside its enumerators.
    return false;
}

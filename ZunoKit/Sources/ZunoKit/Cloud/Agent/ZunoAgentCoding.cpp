/*
 * Reads typed fields out of a JSON object and converts dates to and from seconds since 2001-01-01
 * UTC. Each reader takes the coding path of its container and throws ZunoDecodingError with that
 * path extended by the key, so the error names the field. required is the shared first step: a
 * missing key and an explicit null both count as no value. The typed readers build on required,
 * and uuid builds on string.
 */
#include "ZunoAgentCoding.h"

#include "ZunoDecodingError.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cmath>

namespace ZunoAgentCoding {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 kReferenceMsecs = 978'307'200'000;

ZunoDecodingError mismatch(const std::string &codingPath, const char *expected)
{
    return ZunoDecodingError(
        codingPath, std::string("Expected to decode ") + expected + " but found another value.");
}

} // namespace

std::string path(const std::string &container, const char *key)
{
    // An empty container path gives the bare key; otherwise "items" and "id" give "items.id".
    return container.empty() ? std::string(key) : container + "." + key;
}

const nlohmann::json &object(const nlohmann::json &json, const std::string &codingPath)
{
    if (!json.is_object())
        throw mismatch(codingPath, "a keyed container");
    return json;
}

const nlohmann::json &required(const nlohmann::json &object, const char *key, const std::string &codingPath)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        throw ZunoDecodingError(path(codingPath, key), "No value associated with this key.");
    return *found;
}

QString string(const nlohmann::json &object, const char *key, const std::string &codingPath)
{
    const nlohmann::json &value = required(object, key, codingPath);
    if (!value.is_string())
        throw mismatch(path(codingPath, key), "a string");
    return QString::fromStdString(value.get<std::string>());
}

bool boolean(const nlohmann::json &object, const char *key, const std::string &codingPath)
{
    const nlohmann::json &value = required(object, key, codingPath);
    if (!value.is_boolean())
        throw mismatch(path(codingPath, key), "a bool");
    return value.get<bool>();
}

QUuid uuid(const nlohmann::json &object, const char *key, const std::string &codingPath)
{
    const QString text = string(object, key, codingPath);
    // Only the 36-character form is parsed, so braced or otherwise sized text is rejected. The nil
    // UUID text also parses to a null QUuid, so it is let through by comparing the text.
    const QUuid value = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    if (value.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        throw ZunoDecodingError(path(codingPath, key), "Attempted to decode UUID from invalid UUID string.");
    return value;
}

QDateTime date(const nlohmann::json &object, const char *key, const std::string &codingPath)
{
    const nlohmann::json &value = required(object, key, codingPath);
    // Integers pass too and are read as doubles; NaN and infinity are reported as not a number.
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw mismatch(path(codingPath, key), "a number");
    const QDateTime date = dateFromReferenceSeconds(value.get<double>());
    if (!date.isValid())
        throw ZunoDecodingError(path(codingPath, key), "Date is out of range.");
    return date;
}

double referenceSeconds(const QDateTime &date)
{
    // In doubles: a date near the ends of the 64-bit range would overflow the difference.
    return (static_cast<double>(date.toMSecsSinceEpoch()) - static_cast<double>(kReferenceMsecs)) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Only a count of milliseconds inside the 64-bit range is converted (every double below 2^63 is,
    // 2^63 itself is not), and the sum with the reference is checked too.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // 12.5 seconds becomes 12500 ms, and added to the reference it gives 978307212500.
    const double rounded = std::round(seconds * 1000.0);
    qint64 msecs = 0;
    // Any failure returns an invalid QDateTime, which date reports as out of range.
    if (!std::isfinite(rounded) || rounded < -kLimit || rounded >= kLimit
        || __builtin_add_overflow(static_cast<qint64>(rounded), kReferenceMsecs, &msecs))
        return {};
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

} // namespace ZunoAgentCoding

/*
 * Reads and writes the studio document's JSON. The Reader specializations each check one value's
 * JSON type and convert it, throwing CamDecodingError with a "context.key: problem" message;
 * readOptional and readRequired look a key up in an object and hand its value to the right Reader.
 * Each from_json starts from a default-constructed value, overwrites only the keys present and not
 * null, and assigns to the output at the end, so a throw leaves the target untouched. Each to_json
 * writes every field and throws CamEncodingError for a non-finite number or a date that cannot be
 * stored. Dates and ids go through the regex-checked helpers in CamModelsJson.
 */
#include "CamModelsJson.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <limits>

using nlohmann::json;

namespace {

// For example, fail("camera", "saturation", "expected a number") throws "camera.saturation:
// expected a number"; being noreturn lets a Reader end on it without a return.
[[noreturn]] void fail(const char *context, const char *key, const char *problem)
{
    throw CamDecodingError(std::string(context) + "." + key + ": " + problem);
}

// Declared but never defined, so reading a type with no specialization fails to compile instead of
// at run time.
template <typename T> struct Reader;

template <> struct Reader<bool> {
    static bool read(const json &value, const char *context, const char *key)
    {
        if (!value.is_boolean())
            fail(context, key, "expected true or false");
        return value.get<bool>();
    }
};

template <> struct Reader<double> {
    static double read(const json &value, const char *context, const char *key)
    {
        if (!value.is_number())
            fail(context, key, "expected a number");
        // An integer literal such as 2 is a number too, and converts to 2.0 here.
        const double number = value.get<double>();
        // The parser turns an out-of-range literal such as 1e400 into infinity.
        if (!std::isfinite(number))
            fail(context, key, "number out of range");
        return number;
    }
};

template <> struct Reader<qint64> {
    static qint64 read(const json &value, const char *context, const char *key)
    {
        // nlohmann stores a parsed non-negative integer as unsigned, so this branch takes negative
        // integers and signed values set in code.
        if (value.is_number_integer() && !value.is_number_unsigned())
            return value.get<std::int64_t>();
        if (value.is_number_unsigned()) {
            const std::uint64_t number = value.get<std::uint64_t>();
            // 9223372036854775807 passes, while 9223372036854775808 is one past qint64's maximum
            // and fails.
            if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                fail(context, key, "integer out of range");
            return static_cast<qint64>(number);
        }
        if (value.is_number_float()) {
            // "3.0" is the integer 3; a fraction or a value beyond 64 bits is not an integer.
            const double number = value.get<double>();
            // 2^63 is exact as a double while qint64's maximum is not, so the upper test is >=
            // 2^63 and the lower one < -2^63 still lets the minimum through.
            constexpr double kLimit = 9223372036854775808.0; // 2^63
            // 3.0 gives 3, 3.5 fails the truncation test, and 1e19 fails the range test.
            if (!std::isfinite(number) || number != std::trunc(number) || number < -kLimit
                || number >= kLimit)
                fail(context, key, "expected an integer");
            return static_cast<qint64>(number);
        }
        // Strings, booleans, null, arrays and objects all end here.
        fail(context, key, "expected an integer");
    }
};

template <> struct Reader<QString> {
    static QString read(const json &value, const char *context, const char *key)
    {
        if (!value.is_string())
            fail(context, key, "expected a string");
        // get_ref reads the stored std::string without copying it, and fromStdString decodes it as
        // UTF-8.
        return QString::fromStdString(value.get_ref<const std::string &>());
    }
};

template <typename Enum>
Enum readEnum(
    const json &value, const char *context, const char *key, std::optional<Enum> (*fromRaw)(const QString &))
{
    // The value must first be a string; a string that fromRaw does not recognise fails with
    // "unknown value", for example "PortraitBackgroundMode.rawValue: unknown value".
    const std::optional<Enum> parsed = fromRaw(Reader<QString>::read(value, context, key));
    if (!parsed)
        fail(context, key, "unknown value");
    return *parsed;
}

template <> struct Reader<CameraLookPreset> {
    static CameraLookPreset read(const json &value, const char *context, const char *key)
    {
        return readEnum(value, context, key, &CameraLookPresets::fromRawValue);
    }
};

template <> struct Reader<PortraitBackgroundMode> {
    static PortraitBackgroundMode read(const json &value, const char *context, const char *key)
    {
        return readEnum(value, context, key, &PortraitBackgroundModes::fromRawValue);
    }
};

template <> struct Reader<PresentationOverlayMode> {
    static PresentationOverlayMode read(const json &value, const char *context, const char *key)
    {
        return readEnum(value, context, key, &PresentationOverlayModes::fromRawValue);
    }
};

// The message names only the context, as in "camera: expected an object", because no key is
// involved.
const json &requireObject(const json &value, const char *context)
{
    if (!value.is_object())
        throw CamDecodingError(std::string(context) + ": expected an object");
    return value;
}

// Tolerant field: absent or null keeps the default already in `field`.
template <typename T> void readOptional(const json &object, const char *context, const char *key, T &field)
{
    const auto it = object.find(key);
    // Null counts as absent, but a present value of the wrong type still throws: only a missing
    // value is tolerated.
    if (it == object.end() || it->is_null())
        return;
    field = Reader<T>::read(*it, context, key);
}

// Strict field: absent or null is an error.
template <typename T> T readRequired(const json &object, const char *context, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        fail(context, key, "missing");
    if (it->is_null())
        fail(context, key, "null");
    return Reader<T>::read(*it, context, key);
}

// The key appears in the message, as in "camera.exposureEV: cannot write a non-finite number".
json number(double value, const char *key)
{
    // JSON has no NaN or infinity; writing null instead would silently change the document.
    if (!std::isfinite(value))
        throw CamEncodingError(std::string(key) + ": cannot write a non-finite number");
    return value;
}

json text(const QString &value)
{
    return value.toStdString();
}

std::atomic<quint64> encodedScripts { 0 };

} // namespace

namespace CamModelsJson {

QDateTime parseDate(const QString &text)
{
    // Only YYYY-MM-DDTHH:MM:SS followed by Z or a +HH:MM or -HH:MM offset matches; fractional
    // seconds and a missing zone do not.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    // The pattern allows impossible values such as month 13, day 30 of February, hour 24 or second
    // 60, and QDate and QTime reject them as invalid.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    QDateTime result(date, time, Qt::UTC);
    // Capture 7 holds the Z; when it is empty, the offset groups 8 to 10 matched instead.
    if (match.captured(7).isEmpty()) {
        const int hours = match.captured(9).toInt();
        const int minutes = match.captured(10).toInt();
        // An offset such as +24:00 or +05:60 is rejected.
        if (hours > 23 || minutes > 59)
            return {};
        const int offset = (hours * 60 + minutes) * 60;
        // Subtracting the offset turns local time into UTC: 10:00:00+02:00 becomes 08:00:00Z and
        // 10:00:00-02:00 becomes 12:00:00Z, and addSecs carries any change of day.
        result = result.addSecs(match.captured(8) == QLatin1String("+") ? -offset : offset);
    }
    return result;
}

QString dateString(const QDateTime &date)
{
    if (!date.isValid())
        throw CamEncodingError("cannot write an invalid date");
    const QDateTime utc = date.toUTC();
    // parseDate reads exactly four year digits, so a year outside this range could not be read
    // back.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        throw CamEncodingError("cannot write a date outside the years 1 to 9999");
    // Whole seconds: the fraction is dropped, as the stored form has none.
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QUuid> parseUuid(const QString &text)
{
    // The pattern requires the bare 8-4-4-4-12 form, so a braced id that QUuid::fromString would
    // take is rejected; hex digits of either case are accepted.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

quint64 scriptEncodings()
{
    return encodedScripts.load(std::memory_order_relaxed);
}

} // namespace CamModelsJson

void to_json(json &j, CameraLookPreset value)
{
    j = rawValue(value).toStdString();
}

void from_json(const json &j, CameraLookPreset &value)
{
    // Errors from the enum reads name the type as context and "rawValue" as the key.
    value = Reader<CameraLookPreset>::read(j, "CameraLookPreset", "rawValue");
}

void to_json(json &j, PortraitBackgroundMode value)
{
    j = rawValue(value).toStdString();
}

void from_json(const json &j, PortraitBackgroundMode &value)
{
    value = Reader<PortraitBackgroundMode>::read(j, "PortraitBackgroundMode", "rawValue");
}

void to_json(json &j, PresentationOverlayMode value)
{
    j = rawValue(value).toStdString();
}

void from_json(const json &j, PresentationOverlayMode &value)
{
    value = Reader<PresentationOverlayMode>::read(j, "PresentationOverlayMode", "rawValue");
}

void to_json(json &j, const CameraAdjustments &value)
{
    // The whole object is built before it is assigned, so when number throws for a non-finite
    // value, j is left unchanged.
    j = json::object({
        { "lookPreset", rawValue(value.lookPreset).toStdString() },
        { "portraitBackgroundMode", rawValue(value.portraitBackgroundMode).toStdString() },
        { "isMirrored", value.isMirrored },
        { "autoFaceFraming", value.autoFaceFraming },
        { "showFramingGrid", value.showFramingGrid },
        { "showLowerThird", value.showLowerThird },
        { "lowerThirdName", text(value.lowerThirdName) },
        { "lowerThirdTitle", text(value.lowerThirdTitle) },
        { "exposureEV", number(value.exposureEV, "camera.exposureEV") },
        { "warmthShift", number(value.warmthShift, "camera.warmthShift") },
        { "saturation", number(value.saturation, "camera.saturation") },
        { "contrast", number(value.contrast, "camera.contrast") },
        { "vignetteIntensity", number(value.vignetteIntensity, "camera.vignetteIntensity") },
        { "digitalZoom", number(value.digitalZoom, "camera.digitalZoom") },
        { "revealRecordingInFinder", value.revealRecordingInFinder },
    });
}

void from_json(const json &j, CameraAdjustments &value)
{
    constexpr const char *kContext = "camera";
    const auto &object = requireObject(j, kContext);
    // Keys that are missing or null keep CameraAdjustments' own defaults.
    CameraAdjustments result;
    readOptional(object, kContext, "lookPreset", result.lookPreset);
    readOptional(object, kContext, "portraitBackgroundMode", result.portraitBackgroundMode);
    readOptional(object, kContext, "isMirrored", result.isMirrored);
    readOptional(object, kContext, "autoFaceFraming", result.autoFaceFraming);
    readOptional(object, kContext, "showFramingGrid", result.showFramingGrid);
    readOptional(object, kContext, "showLowerThird", result.showLowerThird);
    readOptional(object, kContext, "lowerThirdName", result.lowerThirdName);
    readOptional(object, kContext, "lowerThirdTitle", result.lowerThirdTitle);
    readOptional(object, kContext, "exposureEV", result.exposureEV);
    readOptional(object, kContext, "warmthShift", result.warmthShift);
    readOptional(object, kContext, "saturation", result.saturation);
    readOptional(object, kContext, "contrast", result.contrast);
    readOptional(object, kContext, "vignetteIntensity", result.vignetteIntensity);
    readOptional(object, kContext, "digitalZoom", result.digitalZoom);
    readOptional(object, kContext, "revealRecordingInFinder", result.revealRecordingInFinder);
    // Assigned only after every field has been read, so a decoding error leaves value as it was.
    value = result;
}

void to_json(json &j, const TeleprompterSettings &value)
{
    j = json::object({
        { "wordsPerMinute", number(value.wordsPerMinute, "teleprompter.wordsPerMinute") },
        { "fontSize", number(value.fontSize, "teleprompter.fontSize") },
        { "panelWidth", number(value.panelWidth, "teleprompter.panelWidth") },
        { "panelHeight", number(value.panelHeight, "teleprompter.panelHeight") },
        { "panelOpacity", number(value.panelOpacity, "teleprompter.panelOpacity") },
        { "mirrorTextHorizontally", value.mirrorTextHorizontally },
        { "hideFromScreenShare", value.hideFromScreenShare },
        { "voicePacingEnabled", value.voicePacingEnabled },
        { "voiceThresholdRMS", number(value.voiceThresholdRMS, "teleprompter.voiceThresholdRMS") },
        { "countdownSecondsBeforeStart", static_cast<std::int64_t>(value.countdownSecondsBeforeStart) },
        { "remoteControlPort", static_cast<std::int64_t>(value.remoteControlPort) },
    });
}

void from_json(const json &j, TeleprompterSettings &value)
{
    constexpr const char *kContext = "teleprompter";
    const auto &object = requireObject(j, kContext);
    // As in the camera reader, absent or null keys keep TeleprompterSettings' defaults, and value
    // is set only at the end.
    TeleprompterSettings result;
    readOptional(object, kContext, "wordsPerMinute", result.wordsPerMinute);
    readOptional(object, kContext, "fontSize", result.fontSize);
    readOptional(object, kContext, "panelWidth", result.panelWidth);
    readOptional(object, kContext, "panelHeight", result.panelHeight);
    readOptional(object, kContext, "panelOpacity", result.panelOpacity);
    readOptional(object, kContext, "mirrorTextHorizontally", result.mirrorTextHorizontally);
    readOptional(object, kContext, "hideFromScreenShare", result.hideFromScreenShare);
    readOptional(object, kContext, "voicePacingEnabled", result.voicePacingEnabled);
    readOptional(object, kContext, "voiceThresholdRMS", result.voiceThresholdRMS);
    readOptional(object, kContext, "countdownSecondsBeforeStart", result.countdownSecondsBeforeStart);
    readOptional(object, kContext, "remoteControlPort", result.remoteControlPort);
    value = result;
}

void to_json(json &j, const CamPersistedPayload &value)
{
    nlohmann::json scripts = json::array();
    // Each script goes through the adl_serializer below, which adds to the script counter and may
    // throw on its date.
    for (const TeleprompterScript &script : value.scripts)
        scripts.push_back(script);
    j = json::object({
        { "scripts", std::move(scripts) },
        { "teleprompter", value.teleprompter },
        { "camera", value.camera },
        { "overlayMode", rawValue(value.overlayMode).toStdString() },
    });
}

void from_json(const json &j, CamPersistedPayload &value)
{
    constexpr const char *kContext = "document";
    const auto &object = requireObject(j, kContext);
    CamPersistedPayload result;
    // A missing or null scripts key keeps the default list of CamPersistedPayload.
    if (const auto it = object.find("scripts"); it != object.end() && !it->is_null()) {
        if (!it->is_array())
            fail(kContext, "scripts", "expected an array");
        // A present array replaces the default list entirely, so "scripts": [] gives an empty list
        // rather than the defaults.
        result.scripts.clear();
        result.scripts.reserve(it->size());
        // One malformed script throws and rejects the whole document.
        for (const auto &element : *it)
            result.scripts.push_back(nlohmann::adl_serializer<TeleprompterScript>::from_json(element));
    }
    // A null section keeps its defaults, while a present value that is not an object throws
    // through requireObject.
    if (const auto it = object.find("teleprompter"); it != object.end() && !it->is_null())
        from_json(*it, result.teleprompter);
    if (const auto it = object.find("camera"); it != object.end() && !it->is_null())
        from_json(*it, result.camera);
    readOptional(object, kContext, "overlayMode", result.overlayMode);
    value = std::move(result);
}

// This adl_serializer specialization has a from_json that returns the value, which lets nlohmann
// produce a TeleprompterScript without default-constructing one first.
NLOHMANN_JSON_NAMESPACE_BEGIN

TeleprompterScript adl_serializer<TeleprompterScript>::from_json(const json &j)
{
    constexpr const char *kContext = "script";
    const auto &object = requireObject(j, kContext);
    // The id is first read as a required string, then checked against the UUID pattern.
    const std::optional<QUuid> id = CamModelsJson::parseUuid(readRequired<QString>(object, kContext, "id"));
    if (!id)
        fail(kContext, "id", "not a UUID");
    const QString title = readRequired<QString>(object, kContext, "title");
    const QString body = readRequired<QString>(object, kContext, "body");
    const QDateTime updatedAt
        = CamModelsJson::parseDate(readRequired<QString>(object, kContext, "updatedAt"));
    // A time with a fraction, such as 12:00:00.5Z, does not match parseDate's pattern and fails
    // here.
    if (!updatedAt.isValid())
        fail(kContext, "updatedAt", "not an ISO 8601 date with whole seconds");
    return TeleprompterScript(*id, title, body, updatedAt);
}

void adl_serializer<TeleprompterScript>::to_json(json &j, const TeleprompterScript &value)
{
    // Counted before the fields are built, so a script whose date cannot be written still counts.
    encodedScripts.fetch_add(1, std::memory_order_relaxed);
    // QUuid writes lowercase hex by default; this writes the bare, uppercase form, which parseUuid
    // accepts again.
    j = json::object({
        { "id", value.id.toString(QUuid::WithoutBraces).toUpper().toStdString() },
        { "title", text(value.title) },
        { "body", text(value.body) },
        { "updatedAt", CamModelsJson::dateString(value.updatedAt).toStdString() },
    });
}

NLOHMANN_JSON_NAMESPACE_END

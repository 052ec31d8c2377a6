/*
 * Gives googletest readable output for studio value types, since a failed assertion prints values
 * through these PrintTo overloads. Types with JSON conversions are printed as one-line JSON. The
 * others are written as Name(field, field), with text fields quoted through JSON string escaping
 * and optional fields left out when empty or zero.
 */
#include "CamTestPrinters.h"

#include "CamModelsJson.h"
#include "CamPersistedPayload.h"
#include "CamTextPair.h"
#include "CameraDeviceDescriptor.h"
#include "CameraRecorderError.h"
#include "CameraRecordingResult.h"
#include "CameraRecordingSnapshot.h"
#include "TeleprompterHTTPRequest.h"
#include "TeleprompterHTTPResponse.h"
#include "TeleprompterRemoteCommand.h"
#include "TeleprompterRemoteScriptSummary.h"
#include "TeleprompterRemoteServer.h"
#include "TeleprompterRemoteState.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace {

// Dumping a JSON string gives the text in double quotes, with quotes, backslashes and control
// characters escaped; the stream is returned so calls can chain.
std::ostream &quoted(std::ostream &out, const QString &text)
{
    return out << nlohmann::json(text.toStdString()).dump();
}

// With the replace handler, invalid UTF-8 sequences become U+FFFD instead of making dump throw,
// and ensure_ascii off leaves other non-ASCII characters as UTF-8.
std::ostream &quoted(std::ostream &out, const QByteArray &bytes)
{
    // Bytes that are not UTF-8 are shown escaped rather than refused.
    return out
        << nlohmann::json(bytes.toStdString()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const char *endingName(CameraRecordingResult::Ending ending)
{
    switch (ending) {
    case CameraRecordingResult::Ending::requested:
        return "requested";
    case CameraRecordingResult::Ending::diskNearlyFull:
        return "diskNearlyFull";
    case CameraRecordingResult::Ending::fileSizeLimit:
        return "fileSizeLimit";
    case CameraRecordingResult::Ending::fileNotReady:
        return "fileNotReady";
    }
    // Reached only for a value outside the four named enumerators, such as one cast from an
    // integer.
    return "unknown";
}

// An indent of -1 keeps the JSON on one line, and the replace handler stops invalid UTF-8 from
// throwing in the middle of a failure message.
void printJson(const nlohmann::json &json, std::ostream *out)
{
    *out << json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

void PrintTo(const CameraAdjustments &value, std::ostream *out)
{
    // Relies on an implicit conversion from the type to nlohmann::json.
    printJson(value, out);
}

void PrintTo(const CamPersistedPayload &value, std::ostream *out)
{
    printJson(value, out);
}

void PrintTo(const TeleprompterScript &value, std::ostream *out)
{
    printJson(value, out);
}

void PrintTo(const TeleprompterSettings &value, std::ostream *out)
{
    printJson(value, out);
}

void PrintTo(const TeleprompterRemoteState &value, std::ostream *out)
{
    // These two types build their JSON through their own toJson rather than a conversion.
    printJson(value.toJson(), out);
}

void PrintTo(const TeleprompterRemoteScriptSummary &value, std::ostream *out)
{
    printJson(value.toJson(), out);
}

void PrintTo(const TeleprompterRemoteCommand &value, std::ostream *out)
{
    *out << "TeleprompterRemoteCommand(" << value.wireName().toStdString();
    // The delta and the script id appear only when non-zero or non-empty, so a command with delta
    // 3 and no id prints as TeleprompterRemoteCommand(<wire name>, delta 3).
    if (value.delta() != 0)
        *out << ", delta " << value.delta();
    if (!value.scriptId().isEmpty())
        quoted(*out << ", ", value.scriptId());
    *out << ')';
}

void PrintTo(const CameraRecordingResult &value, std::ostream *out)
{
    *out << "CameraRecordingResult(";
    quoted(*out, value.url) << ", " << value.durationSeconds << " s, " << value.frameCount
                            << " frames, ending " << endingName(value.ending) << ')';
}

void PrintTo(const CameraRecordingSnapshot &value, std::ostream *out)
{
    *out << "CameraRecordingSnapshot(" << (value.isRecording ? "recording" : "idle") << ", "
         << value.elapsedSeconds << " s, " << value.frameCount << " frames";
    if (value.outputURL)
        quoted(*out << ", ", *value.outputURL);
    *out << ')';
}

void PrintTo(const TeleprompterHTTPRequest &value, std::ostream *out)
{
    *out << "TeleprompterHTTPRequest(" << value.method.toStdString() << ' ';
    // Quoted so that an empty path still shows, as "".
    quoted(*out, value.path);
    if (!value.queryString.isEmpty())
        quoted(*out << " ?", value.queryString);
    *out << ", headers {";
    // Each header prints as "key": "value" in the container's iteration order; the inner quoted
    // writes the key and returns the stream for the colon and the value.
    for (auto header = value.headers.cbegin(); header != value.headers.cend(); ++header)
        quoted(quoted(*out << ' ', header.key()) << ": ", header.value());
    quoted(*out << " }, body ", value.body) << ')';
}

void PrintTo(const TeleprompterHTTPResponse &value, std::ostream *out)
{
    *out << "TeleprompterHTTPResponse(" << value.statusCode << ' ' << value.reasonPhrase.toStdString()
         << ", ";
    quoted(*out, value.contentType) << ", body ";
    quoted(*out, value.body) << ')';
}

void PrintTo(const TeleprompterRemoteServerError &value, std::ostream *out)
{
    *out << "TeleprompterRemoteServerError(" << value.code() << ", port " << value.port() << ", ";
    quoted(*out, value.detail()) << ')';
}

void PrintTo(const TeleprompterRemoteServerEvent &value, std::ostream *out)
{
    *out << "TeleprompterRemoteServerEvent(" << value.kind;
    // The port is printed only next to a non-empty url.
    if (!value.url.isEmpty())
        quoted(*out << ", ", value.url) << ", port " << value.port;
    if (!value.message.isEmpty())
        quoted(*out << ", ", value.message);
    *out << ')';
}

void PrintTo(const CameraDeviceDescriptor &value, std::ostream *out)
{
    quoted(quoted(*out << "CameraDeviceDescriptor(", value.id) << ", ", value.name) << ')';
}

void PrintTo(const CamTextPair &value, std::ostream *out)
{
    quoted(quoted(*out << "CamTextPair(", value.en) << ", ", value.tr) << ')';
}

void PrintTo(const CameraRecorderError &value, std::ostream *out)
{
    *out << "CameraRecorderError(case " << int(value.errorCase()) << ", ";
    quoted(*out, value.message());
    // An errno of 0 and an empty kept path are both left out.
    if (value.systemError() != 0)
        *out << ", errno " << value.systemError();
    if (!value.keptFile().isEmpty())
        quoted(*out << ", kept ", value.keptFile());
    *out << ')';
}

#pragma once

// GoogleTest printers for the camera core's value types, so a failed expectation shows their fields
// instead of "32-byte object <05-00 …>". Every ZunoCam test source sees them: the printers' library
// puts this header before each one (ADL finds a printer only where it is declared). The studio
// document and its parts print as the JSON the document is saved as.
#include <iosfwd>

struct CameraAdjustments;
struct CameraDeviceDescriptor;
class CameraRecorderError;
struct CameraRecordingResult;
struct CameraRecordingSnapshot;
struct CamPersistedPayload;
struct CamTextPair;
struct TeleprompterHTTPRequest;
struct TeleprompterHTTPResponse;
class TeleprompterRemoteCommand;
struct TeleprompterRemoteScriptSummary;
class TeleprompterRemoteServerError;
struct TeleprompterRemoteServerEvent;
struct TeleprompterRemoteState;
struct TeleprompterScript;
struct TeleprompterSettings;

void PrintTo(const CameraAdjustments &value, std::ostream *out);
void PrintTo(const CameraDeviceDescriptor &value, std::ostream *out);
void PrintTo(const CameraRecorderError &value, std::ostream *out);
void PrintTo(const CameraRecordingResult &value, std::ostream *out);
void PrintTo(const CameraRecordingSnapshot &value, std::ostream *out);
void PrintTo(const CamPersistedPayload &value, std::ostream *out);
void PrintTo(const CamTextPair &value, std::ostream *out);
void PrintTo(const TeleprompterHTTPRequest &value, std::ostream *out);
void PrintTo(const TeleprompterHTTPResponse &value, std::ostream *out);
void PrintTo(const TeleprompterRemoteCommand &value, std::ostream *out);
void PrintTo(const TeleprompterRemoteScriptSummary &value, std::ostream *out);
void PrintTo(const TeleprompterRemoteServerError &value, std::ostream *out);
void PrintTo(const TeleprompterRemoteServerEvent &value, std::ostream *out);
void PrintTo(const TeleprompterRemoteState &value, std::ostream *out);
void PrintTo(const TeleprompterScript &value, std::ostream *out);
void PrintTo(const TeleprompterSettings &value, std::ostream *out);

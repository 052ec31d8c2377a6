#pragma once

// GoogleTest printers for ZunoKit's own value types, so a failed expectation shows them as text.
// zuno_add_test_area links their library into every test area, which puts this header before each
// source (ADL finds a printer only where it is declared).
#include <iosfwd>

class ZunoAIClientError;
struct ZunoAppVersion;
class ZunoCreditsError;
class ZunoFeedbackError;
struct ZunoHotkeyDescriptor;
struct ZunoLogEntry;
struct ZunoSemVer;

void PrintTo(const ZunoAIClientError &error, std::ostream *out);
void PrintTo(const ZunoAppVersion &version, std::ostream *out);
void PrintTo(const ZunoCreditsError &error, std::ostream *out);
void PrintTo(const ZunoFeedbackError &error, std::ostream *out);
void PrintTo(const ZunoHotkeyDescriptor &hotkey, std::ostream *out);
void PrintTo(const ZunoLogEntry &entry, std::ostream *out);
void PrintTo(const ZunoSemVer &version, std::ostream *out);

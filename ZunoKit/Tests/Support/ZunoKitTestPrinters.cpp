#include "ZunoKitTestPrinters.h"

#include "ZunoAIClientError.h"
#include "ZunoAppVersion.h"
#include "ZunoCreditsError.h"
#include "ZunoDefaults.h"
#include "ZunoFeedbackError.h"
#include "ZunoHotkeyDescriptor.h"
#include "ZunoLogEntry.h"
#include "ZunoSemVer.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"

#include <ostream>

namespace {

// The settings a test changed are written on the store's own thread: into its home, before that goes.
const bool kSettingsWrittenBeforeHomesGo = [] {
    ZunoTestHome::setBeforeRemoval([] { ZunoDefaults::waitForStandardStores(zunoTestTime(std::chrono::seconds(20))); });
    return true;
}();

// Text as JSON writes a string: quoted, with its escapes.
std::ostream &quoted(std::ostream &out, const QString &text)
{
    out << '"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out << '\\' << char(c.unicode());
        else if (c == u'\n')
            out << "\\n";
        else
            out << QString(c).toStdString();
    }
    return out << '"';
}

} // namespace

void PrintTo(const ZunoAIClientError &error, std::ostream *out)
{
    quoted(*out << "ZunoAIClientError(" << int(error.kind()) << ", ", error.errorDescription()) << ')';
}

void PrintTo(const ZunoAppVersion &version, std::ostream *out)
{
    *out << "ZunoAppVersion(" << version.detailedDisplay().toStdString() << ')';
}

void PrintTo(const ZunoCreditsError &error, std::ostream *out)
{
    quoted(*out << "ZunoCreditsError(" << int(error.kind()) << ", ", error.errorDescription()) << ')';
}

void PrintTo(const ZunoFeedbackError &error, std::ostream *out)
{
    *out << "ZunoFeedbackError(" << int(error.errorCase()) << ", ";
    quoted(*out, error.text()) << ", host ";
    quoted(*out, error.host()) << ')';
}

void PrintTo(const ZunoHotkeyDescriptor &hotkey, std::ostream *out)
{
    *out << "ZunoHotkeyDescriptor(" << hotkey.shortcutText().toStdString() << ')';
}

void PrintTo(const ZunoLogEntry &entry, std::ostream *out)
{
    *out << "ZunoLogEntry(" << entry.encoded().toStdString() << ')';
}

void PrintTo(const ZunoSemVer &version, std::ostream *out)
{
    *out << "ZunoSemVer(" << version.description().toStdString() << ')';
}

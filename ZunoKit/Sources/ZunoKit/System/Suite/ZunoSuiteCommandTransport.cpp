/*
 * Writes a transport as the name of its route, adding the tool's file name in parentheses for the
 * command-line route only.
 */
#include "ZunoSuiteCommandTransport.h"

#include <ostream>

std::ostream &operator<<(std::ostream &out, const ZunoSuiteCommandTransport &transport)
{
    using Route = ZunoSuiteCommandTransport::Route;
    switch (transport.route) {
    case Route::cli:
        return out << "cli(" << transport.binaryName.toStdString() << ')';
    case Route::liveDaemonSilentIPC:
        return out << "liveDaemonSilentIPC";
    case Route::guiLaunch:
        return out << "guiLaunch";
    case Route::unavailable:
        return out << "unavailable";
    }
    // Reached only when the route holds a value outside the four named ones, such as one made by a
    // cast; its number is written instead.
    return out << "route " << int(transport.route);
}

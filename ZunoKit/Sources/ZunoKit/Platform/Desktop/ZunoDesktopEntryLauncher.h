#pragma once

#include "ZunoDesktopEntryStart.h"

#include <QString>

class QDBusConnection;

// Starts the application of a desktop entry, and hands back a watch over the start. An Exec line is
// run here (in a terminal for Terminal=true) and counts as started only once its program runs (its
// exec succeeded); its watch sees it end. A DBusActivatable entry is activated on `bus` under the
// name its file name gives; its watch sees the activation's answer. `activates`: the start carries a
// startup token, so the window may come forward. Failures are logged and said in words. Main thread
// (the token asks X).
namespace ZunoDesktopEntryLauncher {

ZunoDesktopEntryStart open(const QString &path, bool activates, const QDBusConnection &bus);

} // namespace ZunoDesktopEntryLauncher

#pragma once

#include "ZunoDesktopEntryWatch.h"

#include <QString>

#include <memory>

// What came of starting a desktop entry.
struct ZunoDesktopEntryStart {
    // The program runs (its exec succeeded), or the activation was asked for over the bus.
    bool started = false;
    // Why it did not start, for the user ("/opt/zunomail/run: Permission denied").
    QString failure;
    // The watch over the start while kept: the program's end, or the activation's answer.
    std::shared_ptr<ZunoDesktopEntryWatch> watch;
};

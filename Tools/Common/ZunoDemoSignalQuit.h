#pragma once

#include "ZunoTerminationSignals.h"

#include <QCoreApplication>

// Ends a demo's event loop on SIGINT, SIGTERM or SIGHUP with 128 + the signal, instead of the default
// action that ends the process on the spot: the demo's destructors run, so its temporary folders go.
// A demo whose event loop does not come back still ends within 10 s, and at once on a second signal.
class ZunoDemoSignalQuit {
public:
    ZunoDemoSignalQuit()
    {
        QObject::connect(&m_signals, &ZunoTerminationSignals::terminationRequested, &m_signals,
            [](int signalNumber) { QCoreApplication::exit(128 + signalNumber); });
        m_signals.endWithin(std::chrono::seconds(10));
    }

private:
    ZunoTerminationSignals m_signals;
};

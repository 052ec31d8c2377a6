#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C, a closed terminal) into a Qt signal on
// the main thread, through a self-pipe: the handler only writes a byte. One instance at a time; the
// previous handlers come back when it is destroyed. Main thread only.
//
// The self-pipe is read only by a running event loop. A process whose main thread may be stuck (in a
// library opening a FIFO, say) also calls endWithin(): then the handler itself keeps the promise that
// a signal ends the process, without any thread's help (an alarm; everything async-signal-safe).
class ZunoTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit ZunoTerminationSignals(QObject *parent = nullptr);
    ~ZunoTerminationSignals() override;

    // Whether the handlers were installed.
    bool isInstalled() const { return m_installed; }

    // From now on the first signal also starts a deadline of `bound` (whole seconds, at least 1): a
    // process still there then ends by that signal, after a line on stderr when one can be written
    // without waiting. A second signal ends it at once the same way. The deadline outlives this object,
    // so the end of a quit (destructors included) is bounded too. Not for a process that raises
    // signals at itself to test its quit.
    void endWithin(std::chrono::seconds bound);

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};

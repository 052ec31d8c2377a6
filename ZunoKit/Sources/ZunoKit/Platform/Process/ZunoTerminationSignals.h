#pragma once

#include <QObject>

#include <chrono>
#include <optional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C, a closed terminal) into a Qt signal on
// the main thread, through a self-pipe: the handler only writes a byte. One instance at a time; the
// previous handlers come back when it is destroyed. Main thread only, but for quitDeadline().
//
// The self-pipe is read only by a running event loop. A process whose main thread may be stuck (in a
// library opening a FIFO, say) also calls endWithin(): then the handler itself keeps the promise that
// a signal ends the process, without any thread's help (a timer; everything async-signal-safe).
class ZunoTerminationSignals : public QObject {
    Q_OBJECT
public:
    // What a quit keeps of its bound after its waits for stores (a lock another program holds, a write):
    // to say what they gave up and end by itself, before its end is forced.
    static constexpr std::chrono::milliseconds kStoresReserve { 500 };

    explicit ZunoTerminationSignals(QObject *parent = nullptr);
    ~ZunoTerminationSignals() override;

    // Whether the handlers were installed.
    bool isInstalled() const { return m_installed; }

    // From now on a quit (the first signal, or beginQuit()) starts a deadline of `bound` (at least 10
    // ms): the process is gone by then, teardown included. Its end is forced a tenth of the bound
    // earlier, leaving the rest to the kernel to take the process down (its threads, memory and
    // files): a quit asked by a signal ends by that signal, after a line on stderr when one can be
    // written without waiting; a second signal ends it at once the same way. The deadline outlives this
    // object, so destructors are bounded too. Not for a process that raises signals at itself to test
    // its quit.
    void endWithin(std::chrono::milliseconds bound);

    // Starts the deadline for a quit that no signal asked for (the window's, the tray's); a signal that
    // comes later keeps it. A forced end then leaves with _exit(exitCode), after a line on stderr.
    // Nothing without endWithin(), or when a quit has already started.
    void beginQuit();
    // The exit code of a forced end of a quit that no signal asked for: 1 until set.
    static void setExitCode(int exitCode);

    // The moment the quit's end is forced: every wait of the quit (a recording's finish, saves) takes
    // its budget from it. None before a quit started, or without endWithin(). Any thread.
    static std::optional<std::chrono::steady_clock::time_point> quitDeadline();
    // The one budget every store of the quit shares (the document, the settings, any lock waited for):
    // kStoresReserve before quitDeadline(), every such wait gives up, so a store freed before then is
    // saved and one held past it is told as not saved while the quit still ends by itself. None before
    // a quit started, or without endWithin(). Any thread.
    static std::optional<std::chrono::steady_clock::time_point> storesDeadline();

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};

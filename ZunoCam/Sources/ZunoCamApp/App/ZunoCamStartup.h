#pragma once

#include "CamStudioQuitGuard.h"
#include "CamStudioServices.h"
#include "ZunoTerminationSignals.h"

#include <chrono>

class CamStudioViewModel;

// The start and the quit that the studio and its headless driver (StudioDemo) share, so that what
// runs as the studio in checks and benchmarks behaves as the studio does at its limits.
//
// prepareProcess() comes first, before any thread; setApplicationIdentity() once the application
// object exists; services() are the real ones with the overlay panels, logging to the "ZunoCam" log
// (and they start giving back the room killed recordings still hold, on a worker).
// An instance made over the view model turns SIGTERM, SIGINT and SIGHUP into the guarded quit (a
// recording is finished first, within the guard's bound), and finish() ends the run after the event
// loop: every store the quit saves (the document, the settings) draws on one budget that ends
// kQuitReserve before the quit's forced end (ZunoTerminationSignals::storesDeadline); a store freed
// within it is saved, one still held or being written then is given up and named on stderr (the
// document also in the log), with kUnsavedExitCode. A quit whose bound ran out (a recording's finish,
// a store given up at the budget's end) leaves through _Exit, which skips every destructor (the
// recorder's would wait for the stop that ran out of time, the document writer's for its store). Every
// quit, a signal's or the window's, is over within kSignalQuitBound of its start, teardown included:
// its waits take their budget from one deadline (ZunoTerminationSignals::quitDeadline), and should
// the main thread not get through (stuck in a library, or in a destructor), the process is ended then;
// a second signal ends it at once. Main thread only.
class ZunoCamStartup {
public:
    // What the recording's finish leaves of the quit's bound to the stores, which then share the rest of
    // the budget.
    static constexpr std::chrono::seconds kStoresShare { 2 };
    // A termination signal ends the process within this bound whatever its main thread is doing; a
    // second one ends it at once.
    static constexpr std::chrono::seconds kSignalQuitBound { 10 };
    // What the quit keeps of its bound after its saves: to say what they gave up and end by itself. A
    // quit left with less skips its teardown (see finish).
    static constexpr std::chrono::milliseconds kQuitReserve = ZunoTerminationSignals::kStoresReserve;
    // The stores' budget of a run that saves without a quit's deadline (no signal handling): as a quit's.
    static constexpr std::chrono::milliseconds kStoresBudget
        = std::chrono::milliseconds(kSignalQuitBound) * 9 / 10 - kQuitReserve;
    // For tests only: a shorter quit bound in milliseconds (never a longer one).
    static constexpr char kQuitBoundVariable[] = "ZUNOCAM_TEST_QUIT_BOUND_MS";
    // The exit code of a run that ends with the document unsaved.
    static constexpr int kUnsavedExitCode = 1;

    // Ignores SIGXFSZ: a write past the file-size limit (`ulimit -f`) then fails and is reported like a
    // full disk instead of ending the process in the middle of a line. False, said on stderr, when the
    // kernel refused.
    static bool prepareProcess();
    // The studio's name, version, organisation and desktop file.
    static void setApplicationIdentity();
    static CamStudioServices services();
    // Saves the document and the settings before the process ends, both within the stores' one budget
    // (see finish); for a run without an event loop too. Returns `exitCode`, or kUnsavedExitCode when
    // the newest document or a settings change is not on disk.
    static int saveBeforeExit(CamStudioViewModel &viewModel, int exitCode);
    // When the stores' one budget ends: the quit's (ZunoTerminationSignals::storesDeadline), or
    // kStoresBudget from now when no quit's deadline runs. Any thread.
    static std::chrono::steady_clock::time_point storesDeadline();

    explicit ZunoCamStartup(CamStudioViewModel &viewModel);

    // After the event loop has returned `exitCode`: the code for main() to return.
    int finish(int exitCode);

private:
    CamStudioViewModel &m_viewModel;
    ZunoTerminationSignals m_terminationSignals;
    CamStudioQuitGuard m_quitGuard;
};

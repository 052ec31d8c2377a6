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
// loop: the document is saved within kSaveBound and the settings within kSettingsBound, both ending
// kQuitReserve before the quit's forced end, what stays unsaved is said on stderr (and the document's in
// the log), and a quit whose bound ran out (a recording's finish, a save given up at the deadline)
// leaves through _Exit, which skips every destructor (the recorder's would wait for the stop that ran
// out of time). Every quit, a signal's or the window's, is over within
// kSignalQuitBound of its start, teardown included: its waits take their budget from one deadline
// (quitBudget), and should the main thread not get through (stuck in a library, or in a destructor),
// the process is ended then; a second signal ends it at once. Main thread only.
class ZunoCamStartup {
public:
    static constexpr std::chrono::seconds kSaveBound { 2 };
    // The settings' changes still pending at the quit (another program holding their lock) are waited
    // for this long, beside the document's save and within kSignalQuitBound; then given up and said.
    static constexpr std::chrono::seconds kSettingsBound { 8 };
    // A termination signal ends the process within this bound whatever its main thread is doing; a
    // second one ends it at once.
    static constexpr std::chrono::seconds kSignalQuitBound { 10 };
    // What the quit keeps of its bound after its saves: to say what they gave up and end by itself. A
    // quit left with less skips its teardown (see finish).
    static constexpr std::chrono::milliseconds kQuitReserve { 500 };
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
    // Saves the document before the process ends (see finish); for a run without an event loop.
    // Returns `exitCode`, or kUnsavedExitCode when the newest document is not on disk.
    static int saveBeforeExit(CamStudioViewModel &viewModel, int exitCode);
    // What a wait of the quit may take: `own`, or less when the quit's deadline comes sooner (nothing
    // once it has passed). `own` when no quit has started. Any thread.
    static std::chrono::milliseconds quitBudget(std::chrono::milliseconds own);
    // What a save of the quit may take: as quitBudget, but ending kQuitReserve before the deadline.
    static std::chrono::milliseconds saveBudget(std::chrono::milliseconds own);

    explicit ZunoCamStartup(CamStudioViewModel &viewModel);

    // After the event loop has returned `exitCode`: the code for main() to return.
    int finish(int exitCode);

private:
    CamStudioViewModel &m_viewModel;
    ZunoTerminationSignals m_terminationSignals;
    CamStudioQuitGuard m_quitGuard;
};

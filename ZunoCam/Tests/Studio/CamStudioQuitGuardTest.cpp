// Quitting waits for a recording to be finished, within a bound; termination signals take the same road.
#include "StudioTestFixture.h"

#include "CamStudioQuitGuard.h"
#include "FakeStudioRecorder.h"
#include "ZunoTerminationSignals.h"

#include <QTimer>

#include <csignal>

class StudioQuitTest : public StudioTest {
protected:
    void startRecording()
    {
        start();
        fakes.recorder->holdStops(true);
        vm->startVideoRecording();
        ASSERT_TRUE(vm->isRecordingVideo());
    }
};

TEST_F(StudioQuitTest, QuitWithoutRecordingPassesAtOnce)
{
    start();
    CamStudioQuitGuard guard(*vm, nullptr);
    EXPECT_EQ(runQuitLoop([&] { vm->requestQuit(); }), 0);
    EXPECT_FALSE(guard.isWaiting());
    EXPECT_FALSE(guard.boundExpired());
}

TEST_F(StudioQuitTest, QuitDuringRecordingWaitsForTheFile)
{
    startRecording();
    CamStudioQuitGuard guard(*vm, nullptr);
    QStringList seen;
    QObject::connect(vm.get(), &CamStudioViewModel::toastChanged, vm.get(), [&] {
        if (!vm->toastMessage() || !guard.isWaiting() || !seen.isEmpty())
            return;
        seen.append(*vm->toastMessage());
        // More requests while waiting change nothing; then the file is finished.
        QTimer::singleShot(0, vm.get(), [&] {
            QCoreApplication::quit();
            seen.append(
                vm->isFinalizingVideo() ? QStringLiteral("finalizing") : QStringLiteral("not finalizing"));
            fakes.recorder->finishHeldStop();
        });
    });
    EXPECT_EQ(runQuitLoop([] { QCoreApplication::quit(); }), 0);
    EXPECT_EQ(seen,
        (QStringList {
            QStringLiteral("Finishing the recording before quitting…"), QStringLiteral("finalizing") }));
    EXPECT_FALSE(vm->isRecordingVideo());
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("Saved MP4: ZunoCam-20260101-120000.mp4"));
    EXPECT_FALSE(guard.boundExpired());
}

TEST_F(StudioQuitTest, QuitGivesUpAfterTenSeconds)
{
    startRecording();
    CamStudioQuitGuard guard(*vm, nullptr);
    EXPECT_EQ(runQuitLoop([&] {
        QCoreApplication::quit();
        QTimer::singleShot(0, vm.get(), [&] {
            clock().advance(9.9);
            ASSERT_TRUE(guard.isWaiting());
            clock().advance(0.1);
        });
    }),
        0);
    EXPECT_TRUE(guard.boundExpired());
    EXPECT_EQ(messages(QStringLiteral("recorder"), ZunoLogLevel::error),
        QStringList { QStringLiteral(
            "Quit while the MP4 recording was still being finished; the file may be incomplete.") });
    fakes.recorder->finishHeldStop();
}

// The quit's waits share one deadline: the recording's finish waits only until the deadline less the
// time the quit keeps for what follows it (the document's save), not its own 10 s.
TEST_F(StudioQuitTest, TheFinishWaitsOnlyItsShareOfTheQuitsDeadline)
{
    // A deadline left running would end this test program: a later instance cancels it, whatever
    // this test does.
    struct CancelsTheDeadline {
        ~CancelsTheDeadline() { ZunoTerminationSignals cancel; }
    } cancelsTheDeadline;
    startRecording();
    ZunoTerminationSignals signalsHandler;
    ASSERT_TRUE(signalsHandler.isInstalled());
    // The end is forced at 540 s; the quit keeps 537 s of it after the finish: the finish gets 3 s.
    signalsHandler.endWithin(std::chrono::seconds(600));
    CamStudioQuitGuard guard(*vm, &signalsHandler, std::chrono::seconds(537));
    EXPECT_EQ(runQuitLoop([&] {
        QCoreApplication::quit();
        QTimer::singleShot(0, vm.get(), [&] {
            ASSERT_TRUE(ZunoTerminationSignals::quitDeadline()) << "the quit started the deadline";
            clock().advance(2.5);
            ASSERT_TRUE(guard.isWaiting());
            clock().advance(1.0);
        });
    }),
        0);
    EXPECT_TRUE(guard.boundExpired());
    fakes.recorder->finishHeldStop();
}

TEST_F(StudioQuitTest, TerminationSignalTakesTheSameRoadAndASecondOneEndsTheWait)
{
    startRecording();
    ZunoTerminationSignals signalsHandler;
    ASSERT_TRUE(signalsHandler.isInstalled());
    CamStudioQuitGuard guard(*vm, &signalsHandler);
    QObject::connect(vm.get(), &CamStudioViewModel::toastChanged, vm.get(), [&] {
        if (guard.isWaiting())
            QTimer::singleShot(0, vm.get(), [] { std::raise(SIGTERM); });
    });
    EXPECT_EQ(runQuitLoop([] { std::raise(SIGTERM); }), 0);
    EXPECT_TRUE(guard.boundExpired()) << "the second signal ended the wait";
    EXPECT_TRUE(vm->isFinalizingVideo());
    fakes.recorder->finishHeldStop();
}

TEST_F(StudioQuitTest, TerminationSignalWithARecordingFinishesIt)
{
    startRecording();
    ZunoTerminationSignals signalsHandler;
    CamStudioQuitGuard guard(*vm, &signalsHandler);
    QObject::connect(vm.get(), &CamStudioViewModel::toastChanged, vm.get(), [&] {
        if (guard.isWaiting())
            QTimer::singleShot(0, vm.get(), [&] { fakes.recorder->finishHeldStop(); });
    });
    EXPECT_EQ(runQuitLoop([] { std::raise(SIGINT); }), 0);
    EXPECT_FALSE(guard.boundExpired());
    EXPECT_FALSE(vm->isRecordingVideo());
    EXPECT_TRUE(vm->lastRecordedVideoURL().has_value());
}

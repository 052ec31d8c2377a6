// Teleprompter playback on virtual time: countdown, scroll loop, voice gate, pace and voice monitoring.
#include "StudioTestFixture.h"
#include "ZunoTestTime.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace {

// One tick is one frame of a 60 per second scroll loop.
constexpr double kTick = 1.0 / 60.0;
// 60 ticks at 135 wpm, 24 pt and 560 wide.
constexpr double kDefaultSecond = 10.86939;

} // namespace

class StudioPrompterTest : public StudioTest {
protected:
    // Writes a stored document with altered teleprompter settings before start(), so the view
    // model loads them at startup.
    void startWith(const std::function<void(TeleprompterSettings &)> &change)
    {
        CamPersistedPayload document;
        change(document.teleprompter);
        writeDocument(document);
        start();
    }

    // Polls the fake microphone until it matches the wanted state; returns false if the wait times
    // out.
    bool waitForMicrophone(bool running)
    {
        return QTest::qWaitFor([&] { return fakes.microphone->isRunning() == running; }, zunoTestMs(kWait));
    }
};

TEST_F(StudioPrompterTest, CountdownOfZeroOrLessScrollsAtOnce)
{
    // The minimum qint64 is included so that any negative countdown, however large, still starts
    // scrolling at once.
    for (const qint64 countdown : { qint64(0), qint64(-5), std::numeric_limits<qint64>::min() }) {
        // Fresh fakes and a reset view model give each countdown its own start.
        fakes = {};
        startWith([&](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = countdown; });
        vm->showTeleprompterOverlay();
        EXPECT_TRUE(vm->isTeleprompterVisible());
        EXPECT_TRUE(vm->isPrompterScrolling()) << countdown;
        EXPECT_EQ(vm->prompterCountdownRemaining(), 0);
        clock().advance(kTick);
        EXPECT_GT(vm->prompterScrollOffset(), 0) << countdown;
        vm.reset();
    }
}

TEST_F(StudioPrompterTest, CountdownOfThreeStepsEachSecondThenScrolls)
{
    startWith([](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = 3; });
    vm->showTeleprompterOverlay();
    ASSERT_TRUE(*fakes.notchPanel);
    EXPECT_EQ(fakes.log->count(QStringLiteral("notch.show")), 1);
    for (const qint64 expected : { 3, 2, 1 }) {
        EXPECT_EQ(vm->prompterCountdownRemaining(), expected);
        EXPECT_FALSE(vm->isPrompterScrolling());
        // At 0.999 s the countdown has not stepped; the next 0.001 s completes the second.
        clock().advance(0.999);
        EXPECT_EQ(vm->prompterCountdownRemaining(), expected);
        EXPECT_EQ(vm->prompterScrollOffset(), 0);
        clock().advance(0.001);
    }
    EXPECT_EQ(vm->prompterCountdownRemaining(), 0);
    EXPECT_TRUE(vm->isPrompterScrolling());
    clock().advance(1.0);
    // After the countdown, one second of scrolling moves exactly the default second of text.
    EXPECT_NEAR(vm->prompterScrollOffset(), kDefaultSecond, 1e-4);
}

TEST_F(StudioPrompterTest, CountdownKeepsItsSixtyFourBitValue)
{
    // 2^40 is 1099511627776, too big for 32 bits; after 2 s it must read 1099511627774.
    const qint64 huge = qint64(1) << 40;
    startWith([&](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = huge; });
    vm->showTeleprompterOverlay();
    EXPECT_EQ(vm->prompterCountdownRemaining(), huge);
    clock().advance(2);
    EXPECT_EQ(vm->prompterCountdownRemaining(), huge - 2);
    EXPECT_FALSE(vm->isPrompterScrolling());
}

TEST_F(StudioPrompterTest, HidingDuringTheCountdownCancelsItForGood)
{
    startWith([](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = 3; });
    vm->showTeleprompterOverlay();
    // Hiding at 1.5 s, midway through the countdown, must leave no timer, so ten more seconds move
    // nothing.
    clock().advance(1.5);
    vm->hideTeleprompterOverlay();
    EXPECT_EQ(vm->prompterCountdownRemaining(), 0);
    EXPECT_FALSE(vm->isTeleprompterVisible());
    EXPECT_EQ(clock().activeTimerCount(), 0u);
    clock().advance(10);
    EXPECT_FALSE(vm->isPrompterScrolling());
    EXPECT_EQ(vm->prompterScrollOffset(), 0);
    EXPECT_EQ(fakes.log->count(QStringLiteral("notch.orderOut")), 1);
    EXPECT_EQ(messages(QStringLiteral("teleprompter")).last(), QStringLiteral("Notch teleprompter closed."));
}

TEST_F(StudioPrompterTest, ShowingAgainResetsTheOffsetAndRestartsTheCountdown)
{
    startWith([](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = 0; });
    vm->showTeleprompterOverlay();
    // The panel pointer is kept so the test can later check that showing again reuses it.
    FakeNotchPanel *const panel = *fakes.notchPanel;
    clock().advance(1);
    ASSERT_NEAR(vm->prompterScrollOffset(), kDefaultSecond, 1e-4);

    vm->setTeleprompter(settingsWith([](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = 3; }));
    vm->showTeleprompterOverlay();
    EXPECT_EQ(vm->prompterScrollOffset(), 0);
    EXPECT_EQ(vm->prompterCountdownRemaining(), 3);
    EXPECT_FALSE(vm->isPrompterScrolling());
    clock().advance(2.5);
    EXPECT_EQ(vm->prompterScrollOffset(), 0) << "the old loop ticks but does not move while counting down";
    clock().advance(0.5);
    EXPECT_TRUE(vm->isPrompterScrolling());
    EXPECT_EQ(fakes.log->count(QStringLiteral("notch.show")), 2);
    EXPECT_EQ(*fakes.notchPanel, panel) << "one panel, kept for the run";
}

TEST_F(StudioPrompterTest, SixtyTicksMoveOneSecondOfTextAndPauseHoldsIt)
{
    startWith([](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = 0; });
    QSignalSpy state(vm.get(), &CamStudioViewModel::prompterStateChanged);
    QSignalSpy offsets(vm.get(), &CamStudioViewModel::prompterOffsetChanged);
    vm->showTeleprompterOverlay();
    // The spies are cleared so the signals from showing are not counted with the ticks.
    state.clear();
    offsets.clear();
    clock().advance(1.0);
    EXPECT_NEAR(vm->prompterScrollOffset(), kDefaultSecond, 1e-4);
    // One offset signal per tick: 60 ticks in one second.
    EXPECT_EQ(offsets.count(), 60);
    EXPECT_EQ(state.count(), 1) << "only the gate flag changed once, not on every tick";

    // Pausing stops the offset but keeps the loop's timer running.
    vm->setPrompterScrolling(false);
    const double paused = vm->prompterScrollOffset();
    clock().advance(1.0);
    EXPECT_EQ(vm->prompterScrollOffset(), paused);
    EXPECT_EQ(clock().activeTimerCount(), 1u) << "the loop keeps running while paused";

    vm->setPrompterScrolling(true);
    // Starting the loop again replaces the old timer, so only one stays active.
    vm->startScrollLoop();
    clock().advance(1.0);
    EXPECT_NEAR(vm->prompterScrollOffset(), paused + kDefaultSecond, 1e-4);
    EXPECT_EQ(clock().activeTimerCount(), 1u) << "restarting replaces the loop";
}

TEST_F(StudioPrompterTest, GateIsOpenOnEveryMovingTickWithVoicePacingOff)
{
    startWith([](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = 0; });
    int moving = 0;
    int closed = 0;
    QObject::connect(vm.get(), &CamStudioViewModel::prompterOffsetChanged, vm.get(), [&] {
        ++moving;
        closed += vm->isVoiceGateOpen() ? 0 : 1;
    });
    vm->showTeleprompterOverlay();
    clock().advance(1.0);
    EXPECT_EQ(moving, 60);
    EXPECT_EQ(closed, 0);
    vm->hideTeleprompterOverlay();
    // Hiding closes the gate even though voice pacing is off.
    EXPECT_FALSE(vm->isVoiceGateOpen());
}

TEST_F(StudioPrompterTest, VoiceGateHoldsForMoreThanHalfASecondThenStopsUntilSpeechReturns)
{
    startWith([](TeleprompterSettings &s) {
        s.countdownSecondsBeforeStart = 0;
        s.voicePacingEnabled = true;
        // The gate threshold is 0.045: the levels 0.2 and 0.05 are above it, and 0.01 is below.
        s.voiceThresholdRMS = 0.045;
    });
    vm->showTeleprompterOverlay();
    ASSERT_TRUE(waitForMicrophone(true));
    clock().advance(0.5);
    EXPECT_EQ(vm->prompterScrollOffset(), 0) << "silent from the start: the text waits";
    EXPECT_FALSE(vm->isVoiceGateOpen());

    // Levels arrive asynchronously, so each one is waited for until liveVoiceRMS reports it.
    const auto setLevel = [&](double level) {
        ASSERT_TRUE(fakes.microphone->emitLevel(level));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return std::abs(vm->liveVoiceRMS() - level) < 1e-6; }, zunoTestMs(kWait)));
    };
    setLevel(0.2);
    clock().advance(0.5);
    EXPECT_TRUE(vm->isVoiceGateOpen());
    // Half a second of open gate moves half of 10.86939, about 5.4347.
    EXPECT_NEAR(vm->prompterScrollOffset(), kDefaultSecond / 2, 1e-3);

    setLevel(0.01);
    int movingTicks = 0;
    // 120 ticks make two seconds; 0.55 s of silence is 33 ticks, and 32 is also allowed in case
    // the tick sums round either way.
    for (int tick = 0; tick < 120; ++tick) {
        const double before = vm->prompterScrollOffset();
        clock().advance(kTick);
        movingTicks += vm->prompterScrollOffset() > before ? 1 : 0;
    }
    // The tick that brings the silence to 0.55 s closes the gate.
    EXPECT_GE(movingTicks, 32) << "0.55 s of silence still move";
    EXPECT_LE(movingTicks, 33);
    EXPECT_FALSE(vm->isVoiceGateOpen());

    // A further second with the gate closed must leave the offset unchanged.
    clock().advance(1.0);
    const double still = vm->prompterScrollOffset();
    setLevel(0.05);
    clock().advance(kTick);
    // One tick at 0.05 is enough to move, so the gate has no delay on opening.
    EXPECT_GT(vm->prompterScrollOffset(), still) << "speech opens the gate at once";
}

// Nudging clamps the pace to between 50 and 300: 295+10 gives 300, 55−10 gives 50, NaN gives 50
// and infinity gives 300. Each nudge is saved once.
TEST_F(StudioPrompterTest, NudgeBoundsThePaceAndSaves)
{
    struct Case {
        double pace;
        double delta;
        double expected;
    };
    const Case cases[] { { 295, 10, 300 }, { 55, -10, 50 }, { 100, 5, 105 }, { 300, 0, 300 },
        { std::nan(""), 10, 50 }, { std::numeric_limits<double>::infinity(), 10, 300 } };
    for (const Case &c : cases) {
        fakes = {};
        start();
        vm->setTeleprompter(settingsWith([&](TeleprompterSettings &s) { s.wordsPerMinute = c.pace; }));
        vm->nudgePrompterWPM(c.delta);
        EXPECT_EQ(vm->teleprompter().wordsPerMinute, c.expected) << c.pace << " + " << c.delta;
        // Flushing writes any pending save, so exactly one save is counted.
        flush();
        EXPECT_EQ(fakes.store->saves(), 1);
        vm.reset();
    }
}

// The launch line shows the pace cut to a whole number: 142.7 gives 142, 1e300 gives the largest
// qint64, and NaN gives 0.
TEST_F(StudioPrompterTest, LaunchLineNamesTheScriptAndTheWholePace)
{
    struct Case {
        double pace;
        QString wpm;
    };
    const Case cases[] { { 142.7, QStringLiteral("142") }, { 135, QStringLiteral("135") },
        { 1e300, QStringLiteral("9223372036854775807") }, { std::nan(""), QStringLiteral("0") } };
    for (const Case &c : cases) {
        fakes = {};
        start();
        vm->setTeleprompter(settingsWith([&](TeleprompterSettings &s) { s.wordsPerMinute = c.pace; }));
        vm->showTeleprompterOverlay();
        EXPECT_EQ(messages(QStringLiteral("teleprompter")).last(),
            QStringLiteral("Notch teleprompter launched (script='%1', wpm=%2)")
                .arg(vm->scripts().front().title, c.wpm));
        vm.reset();
    }
}

TEST_F(StudioPrompterTest, ShowHideAndApplyStartAndStopTheVoiceMonitor)
{
    startWith([](TeleprompterSettings &s) { s.voicePacingEnabled = true; });
    vm->showTeleprompterOverlay();
    ASSERT_TRUE(waitForMicrophone(true));
    vm->hideTeleprompterOverlay();
    ASSERT_TRUE(waitForMicrophone(false));
    vm->showTeleprompterOverlay();
    ASSERT_TRUE(waitForMicrophone(true));

    // Applying while visible stops the monitor and lays out the notch once.
    vm->setTeleprompter(settingsWith([](TeleprompterSettings &s) { s.voicePacingEnabled = false; }));
    vm->applyTeleprompterSettings();
    ASSERT_TRUE(waitForMicrophone(false));
    EXPECT_EQ(fakes.log->count(QStringLiteral("notch.updateLayout")), 1);

    vm->setTeleprompter(settingsWith([](TeleprompterSettings &s) { s.voicePacingEnabled = true; }));
    vm->applyTeleprompterSettings();
    ASSERT_TRUE(waitForMicrophone(true));
    // Starts come from the two shows plus the last apply; stops come from the hide and the first
    // apply.
    EXPECT_EQ(fakes.microphone->starts(), 3);
    EXPECT_EQ(fakes.microphone->stops(), 2);
}

TEST_F(StudioPrompterTest, HiddenTeleprompterLeavesTheMicrophoneAloneOnApply)
{
    startWith([](TeleprompterSettings &s) { s.voicePacingEnabled = true; });
    vm->applyTeleprompterSettings();
    vm->showTeleprompterOverlay();
    ASSERT_TRUE(waitForMicrophone(true));
    // The one probe comes from the show; applying while hidden neither probes nor starts anything.
    EXPECT_EQ(fakes.system->microphoneProbes(), 1) << "apply while hidden probes nothing";
}

TEST_F(StudioPrompterTest, MicrophoneStatusDecidesBetweenMonitorAndToast)
{
    struct Case {
        const char *name;
        ZunoMediaAuthorizationStatus status;
        bool requestGrants;
        ZunoLanguage language;
        QString toast; // empty: the monitor starts
    };
    // The refused request expects the English text even with Turkish selected, and granted or
    // authorized cases expect no toast.
    const Case cases[] {
        { "authorized", ZunoMediaAuthorizationStatus::authorized, false, ZunoLanguage::en, {} },
        { "denied", ZunoMediaAuthorizationStatus::denied, false, ZunoLanguage::en,
            QStringLiteral("Allow microphone access for ZunoCam in your desktop's privacy settings to use "
                           "Voice Pacing.") },
        { "denied, Turkish", ZunoMediaAuthorizationStatus::denied, false, ZunoLanguage::tr,
            QStringLiteral(
                "Sesle akış için masaüstünüzün gizlilik ayarlarından ZunoCam’e mikrofon erişimi verin.") },
        { "no sound server", ZunoMediaAuthorizationStatus::restricted, false, ZunoLanguage::en,
            QStringLiteral("Voice Pacing needs a running sound server (PipeWire or PulseAudio).") },
        { "no sound server, Turkish", ZunoMediaAuthorizationStatus::restricted, false, ZunoLanguage::tr,
            QStringLiteral("Sesle akış için çalışan bir ses sunucusu (PipeWire veya PulseAudio) gerekir.") },
        { "asked and refused", ZunoMediaAuthorizationStatus::notDetermined, false, ZunoLanguage::tr,
            QStringLiteral("Microphone permission required for voice pacing.") },
        { "asked and granted", ZunoMediaAuthorizationStatus::notDetermined, true, ZunoLanguage::en, {} },
    };
    for (const Case &c : cases) {
        fakes = {};
        // Fresh fakes are built before their microphone status is set, so start() picks up these
        // answers.
        makeFakes();
        fakes.system->setMicrophoneStatus(c.status);
        fakes.system->setMicrophoneRequestGrants(c.requestGrants);
        startWith([](TeleprompterSettings &s) { s.voicePacingEnabled = true; });
        vm->setLanguage(c.language);
        vm->showTeleprompterOverlay();
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(waitForMicrophone(true)) << c.name;
            EXPECT_FALSE(vm->toastMessage().has_value()) << c.name;
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return vm->toastMessage().has_value(); }, zunoTestMs(kWait)))
                << c.name;
            EXPECT_EQ(vm->toastMessage().value_or(QString()), c.toast) << c.name;
            EXPECT_TRUE(vm->toastIsError()) << c.name;
            EXPECT_TRUE(vm->isTeleprompterVisible()) << "the teleprompter keeps working";
        }
        vm.reset();
        // After the view model is gone, the monitor must have started exactly once when there was
        // no toast, and never otherwise.
        EXPECT_EQ(fakes.microphone->starts(), c.toast.isEmpty() ? 1 : 0) << c.name;
    }
}

// The monitor runs; a second probe is held while the studio stops wanting the microphone. The stop
// queued behind the probe shows when the probe's answer has been posted; that answer must not start
// the monitor again.
class StudioProbeRaceTest : public StudioPrompterTest {
protected:
    void runRace(const std::function<void()> &stopWanting)
    {
        startWith([](TeleprompterSettings &s) { s.voicePacingEnabled = true; });
        vm->showTeleprompterOverlay();
        ASSERT_TRUE(waitForMicrophone(true));
        // The next microphone probe is held, so its answer arrives only after the stop is queued.
        fakes.system->holdMicrophoneProbe();
        vm->applyTeleprompterSettings();
        // Waits until the second probe, from the apply, is actually pending.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return fakes.system->microphoneProbes() == 2; }, zunoTestMs(kWait)));
        stopWanting();
        // Releasing the probe lets its answer post, but the studio no longer wants the microphone.
        fakes.system->releaseMicrophoneProbe();
        ASSERT_TRUE(waitForMicrophone(false));
        QCoreApplication::processEvents(); // the probe's answer, posted before the stop ran
        vm.reset(); // runs whatever the microphone worker still holds
        EXPECT_EQ(fakes.microphone->starts(), 1);
        EXPECT_FALSE(fakes.microphone->isRunning());
    }
};

// Hiding while the probe is held is the road that stops wanting the microphone.
TEST_F(StudioProbeRaceTest, ProbeAnsweringAfterHideStartsNothing)
{
    runRace([&] { vm->hideTeleprompterOverlay(); });
}

// Switching voice pacing off and applying is the other road to stop wanting it.
TEST_F(StudioProbeRaceTest, VoicePacingSwitchedOffWhileProbingStartsNothing)
{
    runRace([&] {
        vm->setTeleprompter(settingsWith([](TeleprompterSettings &s) { s.voicePacingEnabled = false; }));
        vm->applyTeleprompterSettings();
    });
}

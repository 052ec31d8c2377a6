// The LAN remote on a fake server and virtual time: the state the page shows, the commands, start and
// stop with their toasts, the address, stale server events and answers after the view model is gone.
#include "StudioTestFixture.h"
#include "ZunoTestTime.h"

#include "FakeStudioRemote.h"
#include "TeleprompterRemoteProtocol.h"
#include "ZunoLoggerFakes.h"

#include <QClipboard>
#include <QGuiApplication>

#include <limits>
#include <mutex>
#include <thread>

namespace {

// Used to feed not-finite offsets and settings, which the state must turn into 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One completion the server hands out, called from any thread.
struct Answer {
    // The completion may run on the server's thread while the test reads on the main thread; the
    // mutex guards both calls and state.
    std::mutex lock;
    int calls = 0;
    TeleprompterRemoteState state;

    // The completion holds the shared Answer, so the Answer outlives whoever created it until the
    // completion has run.
    TeleprompterRemoteServer::StateCompletion completion(const std::shared_ptr<Answer> &self)
    {
        return [self](const TeleprompterRemoteState &answer) {
            std::lock_guard guard(self->lock);
            // Counting every call, not just the first, lets a test catch a completion that runs
            // twice.
            ++self->calls;
            self->state = answer;
        };
    }
    int count()
    {
        std::lock_guard guard(lock);
        return calls;
    }
};

// Each call makes a fresh random id and stamps the current UTC time.
TeleprompterScript script(const QString &title, const QString &body)
{
    return TeleprompterScript(QUuid::createUuid(), title, body, QDateTime::currentDateTimeUtc());
}

} // namespace

class StudioRemoteTest : public StudioTest {
protected:
    // A document with the given scripts and teleprompter, then the view model.
    void startWith(
        std::vector<TeleprompterScript> scripts,
        const std::function<void(TeleprompterSettings &)> &change = [](TeleprompterSettings &) {})
    {
        CamPersistedPayload document;
        document.scripts = std::move(scripts);
        change(document.teleprompter);
        // Written before start, so the view model loads these scripts and settings.
        writeDocument(document);
        start();
    }

    // Calls `ask` on a thread of its own, as the server does, which must return without waiting for
    // the main thread; then turns the main loop until the one answer arrived.
    TeleprompterRemoteState answerOf(
        const std::function<void(TeleprompterRemoteServer::StateCompletion)> &ask)
    {
        auto answer = std::make_shared<Answer>();
        // The thread is joined at once. An ask that waited on the main thread would never return,
        // because the main thread sits in join and cannot turn its loop.
        std::thread server([&] { ask(answer->completion(answer)); });
        server.join();
        // The answer comes through the main loop, so the loop is turned until one completion
        // arrives.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->count() > 0; }, zunoTestMs(kWait)));
        // One more pass of the loop before the count is checked, so a stray second completion
        // would be counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(answer->count(), 1);
        std::lock_guard guard(answer->lock);
        return answer->state;
    }
    TeleprompterRemoteState remoteState()
    {
        const auto provider = fakes.remote->stateProvider();
        return answerOf([&](auto done) { provider(std::move(done)); });
    }
    TeleprompterRemoteState send(const TeleprompterRemoteCommand &command)
    {
        const auto handler = fakes.remote->commandHandler();
        return answerOf([&](auto done) { handler(command, std::move(done)); });
    }
    // A server event, sent as the server's thread does; it reaches the view model a task later.
    void serverSends(const TeleprompterRemoteServerEvent &event)
    {
        const auto handler = fakes.remote->eventHandler();
        std::thread([&] { handler(event); }).join();
    }
    void runPosted() { QCoreApplication::processEvents(); }
};

TEST_F(StudioRemoteTest, StateTable)
{
    TeleprompterSettings settings;
    // The body counts 4 words: the double space and the newline add none.
    const TeleprompterScript first
        = script(QStringLiteral("Keynote"), QStringLiteral("one two  three\nfour"));
    const TeleprompterScript second = script(QStringLiteral("Q&A"), QString());
    const std::vector<TeleprompterScript> scripts { first, second };
    // Binds settings by reference, so the settings changes further down reach every later call.
    const auto state = [&](const std::vector<TeleprompterScript> &list, std::optional<QUuid> selected,
                           bool visible, bool scrolling, double offset) {
        return CamStudioViewModel::remoteState(list, selected, settings, visible, scrolling, offset);
    };

    // No scripts: the fixed identity, progress 0 at the top.
    const TeleprompterRemoteState empty = state({}, std::nullopt, false, false, 0);
    EXPECT_EQ(empty.activeScriptId, std::nullopt);
    EXPECT_EQ(empty.activeScriptTitle, QStringLiteral("ZunoCam"));
    EXPECT_TRUE(empty.scripts.isEmpty());
    EXPECT_EQ(empty.progress, 0);
    EXPECT_EQ(empty, TeleprompterRemoteState::fallback());

    // A selection matching nothing is the first script; ids as upper-case UUIDs, word counts.
    const TeleprompterRemoteState unmatched = state(scripts, QUuid::createUuid(), false, false, 0);
    const QString firstId = first.id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(unmatched.activeScriptId, firstId);
    // The id is the upper-cased form, not the lower-case text Qt produces.
    EXPECT_NE(firstId, first.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(unmatched.activeScriptTitle, QStringLiteral("Keynote"));
    ASSERT_EQ(unmatched.scripts.size(), 2);
    EXPECT_EQ(
        unmatched.scripts[0], (TeleprompterRemoteScriptSummary { firstId, QStringLiteral("Keynote"), 4 }));
    EXPECT_EQ(unmatched.scripts[1].id, second.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(unmatched.scripts[1].wordCount, 0);
    EXPECT_EQ(state(scripts, second.id, false, false, 0).activeScriptTitle, QStringLiteral("Q&A"));

    // Progress limited at both ends.
    EXPECT_EQ(state(scripts, first.id, true, true, 1e9).progress, 1);
    EXPECT_EQ(state(scripts, first.id, true, true, -500).progress, 0);
    EXPECT_EQ(state(scripts, first.id, true, true, kNaN).progress, 0);

    // Playing means visible and scrolling.
    EXPECT_FALSE(state(scripts, first.id, false, true, 0).isPlaying);
    EXPECT_FALSE(state(scripts, first.id, false, true, 0).isVisible);
    EXPECT_FALSE(state(scripts, first.id, true, false, 0).isPlaying);
    EXPECT_TRUE(state(scripts, first.id, true, true, 0).isPlaying);

    // Numbers of a hand-edited document: rounded halves away from zero, saturated, not finite as 0.
    const std::vector<std::tuple<double, double, qint64, qint64>> numbers = {
        { 135.5, 24.5, 136, 25 },
        { 135.49, 23.5, 135, 24 },
        { kNaN, std::numeric_limits<double>::infinity(), 0, 0 },
        { 1e300, -1e300, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() },
    };
    for (const auto &[wpm, fontSize, wantWpm, wantFont] : numbers) {
        settings.wordsPerMinute = wpm;
        settings.fontSize = fontSize;
        const TeleprompterRemoteState rounded = state(scripts, first.id, true, false, 0);
        EXPECT_EQ(rounded.wpm, wantWpm) << wpm;
        EXPECT_EQ(rounded.fontSize, wantFont) << fontSize;
    }
}

TEST_F(StudioRemoteTest, ProviderAnswersTheStudioStateFromTheMainThread)
{
    startWith({}, [](TeleprompterSettings &s) { s.wordsPerMinute = 135.5; });
    // Scrolling while hidden, so the state must not report playing.
    vm->setPrompterScrolling(true); // hidden, so not playing
    // The answer from the server's thread equals the main thread's own state, with 135.5 wpm
    // reported as 136.
    const TeleprompterRemoteState state = remoteState();
    EXPECT_EQ(state, vm->currentRemoteState());
    EXPECT_EQ(state.wpm, 136);
    // An empty script list is replaced by the two sample scripts.
    EXPECT_EQ(state.scripts.size(), 2); // the samples
    EXPECT_FALSE(state.isPlaying);
    EXPECT_EQ(state.activeScriptId, vm->selectedScriptID()->toString(QUuid::WithoutBraces).toUpper());
}

TEST_F(StudioRemoteTest, SnapshotFollowsEveryChangeThePageShowsWithTheProvidersBytes)
{
    startWith({ script(QStringLiteral("Keynote"), QStringLiteral("word ").repeated(400)),
        script(QStringLiteral("Q&A"), QStringLiteral("ask")) });
    const std::vector<std::pair<const char *, std::function<void()>>> steps = {
        { "at start", [] {} },
        { "pace",
            [&] {
                vm->setTeleprompter(settingsWith([](TeleprompterSettings &s) { s.wordsPerMinute = 211; }));
            } },
        { "font",
            [&] { vm->setTeleprompter(settingsWith([](TeleprompterSettings &s) { s.fontSize = 33; })); } },
        { "shown", [&] { vm->showTeleprompterOverlay(); } },
        { "scrolling", [&] { vm->setPrompterScrolling(true); } },
        { "progress", [&] { vm->setPrompterScrollOffset(40); } },
        { "more progress", [&] { vm->setPrompterScrollOffset(400); } },
        { "selection", [&] { vm->setSelectedScriptID(vm->scripts().back().id); } },
        { "title and body",
            [&] { vm->updateActiveScript(QStringLiteral("Q & A"), QStringLiteral("a b c d")); } },
        { "new script", [&] { vm->createNewScript(); } },
        { "remote command", [&] { send(TeleprompterRemoteCommand::pause()); } },
        { "hidden", [&] { vm->hideTeleprompterOverlay(); } },
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        // Publish count before the step, to prove the step itself published.
        const int published = fakes.remote->publishCount();
        step();
        const auto snapshot = fakes.remote->publishedState();
        ASSERT_TRUE(snapshot.has_value());
        EXPECT_EQ(*snapshot, vm->currentRemoteState());
        // The pushed snapshot and the provider's answer serialize to the same response bytes, so
        // the page sees the same data either way.
        EXPECT_EQ(TeleprompterRemoteProtocol::makeStateResponse(*snapshot).serialized(),
            TeleprompterRemoteProtocol::makeStateResponse(remoteState()).serialized());
        // The first row changes nothing, so it only checks the snapshot, not a new publish.
        if (std::string_view(name) != "at start") {
            EXPECT_GT(fakes.remote->publishCount(), published) << "a change the page shows is published";
        }
    }
    // Nothing the page shows changed: nothing new is published.
    const int published = fakes.remote->publishCount();
    // Setting the same offset again and switching tabs change nothing the page shows, so neither
    // may publish.
    vm->setPrompterScrollOffset(vm->prompterScrollOffset());
    vm->setSelectedTab(CamStudioTab::camera);
    EXPECT_EQ(fakes.remote->publishCount(), published);
}

TEST_F(StudioRemoteTest, ACommandTheServerGaveUpOnIsDropped)
{
    start();
    vm->showTeleprompterOverlay();
    const double fontSize = vm->teleprompter().fontSize;
    const auto handler = fakes.remote->commandHandler();
    const auto handOver
        = [&](const TeleprompterRemoteCommand &command, const std::shared_ptr<std::atomic<int>> &claim,
              const std::shared_ptr<Answer> &answer) {
              std::thread([&] {
                  handler(command, TeleprompterRemoteCommandReply(answer->completion(answer), claim));
              }).join();
          };

    // The server answered 503 before the main thread got to the command.
    auto claim = std::make_shared<std::atomic<int>>(TeleprompterRemoteCommandReply::kOpen);
    auto answer = std::make_shared<Answer>();
    handOver(TeleprompterRemoteCommand::fontUp(4), claim, answer);
    // The server takes the claim before the posted command runs, so the main thread must drop it:
    // font and label stay unchanged.
    ASSERT_TRUE(TeleprompterRemoteCommandReply::cancel(*claim));
    runPosted();
    EXPECT_EQ(vm->teleprompter().fontSize, fontSize);
    EXPECT_EQ(vm->lastRemoteCommandLabel(), std::nullopt);
    // The remote still received exactly one answer.
    EXPECT_EQ(answer->count(), 1);

    // In time: claimed, applied, and the server can no longer cancel it.
    claim = std::make_shared<std::atomic<int>>(TeleprompterRemoteCommandReply::kOpen);
    answer = std::make_shared<Answer>();
    handOver(TeleprompterRemoteCommand::fontUp(4), claim, answer);
    // The posted command runs first and claims it, so the later cancel fails.
    runPosted();
    EXPECT_EQ(vm->teleprompter().fontSize, fontSize + 4);
    EXPECT_FALSE(TeleprompterRemoteCommandReply::cancel(*claim));
    ASSERT_EQ(answer->count(), 1);
    EXPECT_EQ(answer->state.fontSize, fontSize + 4);
}

TEST_F(StudioRemoteTest, FontCommandsStayWithinSixteenToFortyFourAndSave)
{
    // Sizes stay within 16 to 44: 44 up 2 stays 44, 20 down 12 stops at 16, and a NaN or infinite
    // size becomes 16.
    const std::vector<std::tuple<double, TeleprompterRemoteCommand, double>> cases = {
        { 44, TeleprompterRemoteCommand::fontUp(2), 44 },
        { 20, TeleprompterRemoteCommand::fontDown(12), 16 },
        { 24, TeleprompterRemoteCommand::fontUp(12), 36 },
        { kNaN, TeleprompterRemoteCommand::fontUp(2), 16 },
        { std::numeric_limits<double>::infinity(), TeleprompterRemoteCommand::fontDown(2), 16 },
    };
    for (const auto &[from, command, expected] : cases) {
        fakes = {};
        start();
        vm->setTeleprompter(settingsWith([from](TeleprompterSettings &s) { s.fontSize = from; }));
        vm->showTeleprompterOverlay();
        // Flushes pending saves so the baselines count only the command's own save.
        flush();
        const int saves = fakes.store->saves();
        const int layouts = fakes.log->count(QStringLiteral("notch.updateLayout"));
        const TeleprompterRemoteState state = send(command);
        EXPECT_EQ(vm->teleprompter().fontSize, expected) << from;
        EXPECT_EQ(state.fontSize, expected) << from;
        EXPECT_EQ(vm->lastRemoteCommandLabel(), command.wireName());
        // Even a size that stays put goes through the settings-apply step.
        flush();
        // Exactly one save and one layout update per command, even when the size was already at
        // its limit.
        EXPECT_EQ(fakes.store->saves(), saves + 1) << from;
        EXPECT_EQ(fakes.log->count(QStringLiteral("notch.updateLayout")), layouts + 1) << from;
        EXPECT_EQ(CamScriptStore(documentFolder()).load().teleprompter.fontSize, expected) << from;
        vm.reset();
    }
}

TEST_F(StudioRemoteTest, PaceCommandsNudgeWithinFiftyToThreeHundred)
{
    startWith({}, [](TeleprompterSettings &s) { s.wordsPerMinute = 295; });
    // 295 up 10 stops at 300; 300 down 60 gives 240.
    EXPECT_EQ(send(TeleprompterRemoteCommand::wpmUp(10)).wpm, 300);
    EXPECT_EQ(send(TeleprompterRemoteCommand::wpmDown(60)).wpm, 240);
    EXPECT_EQ(vm->lastRemoteCommandLabel(), QStringLiteral("wpm_down"));
    flush();
    EXPECT_EQ(CamScriptStore(documentFolder()).load().teleprompter.wordsPerMinute, 240);
}

TEST_F(StudioRemoteTest, PlayWhileHiddenShowsTheTeleprompterWithItsCountdown)
{
    start();
    // Play while hidden shows the overlay and starts the 3 s countdown; scrolling waits, so the
    // state is visible but not playing.
    const TeleprompterRemoteState state = send(TeleprompterRemoteCommand::play());
    EXPECT_TRUE(vm->isTeleprompterVisible());
    EXPECT_EQ(fakes.log->count(QStringLiteral("notch.show")), 1);
    EXPECT_EQ(vm->prompterCountdownRemaining(), 3);
    EXPECT_FALSE(vm->isPrompterScrolling());
    EXPECT_TRUE(state.isVisible);
    EXPECT_FALSE(state.isPlaying);
    EXPECT_EQ(vm->lastRemoteCommandLabel(), QStringLiteral("play"));
}

TEST_F(StudioRemoteTest, PlayDuringTheCountdownScrollsAtOnceAndTheCountdownIsGone)
{
    start();
    vm->showTeleprompterOverlay();
    // One second of the countdown leaves 2.
    clock().advance(1);
    ASSERT_EQ(vm->prompterCountdownRemaining(), 2);
    EXPECT_TRUE(send(TeleprompterRemoteCommand::play()).isPlaying);
    EXPECT_EQ(vm->prompterCountdownRemaining(), 0);
    // One 60 Hz frame already moves the text.
    clock().advance(1.0 / 60);
    EXPECT_GT(vm->prompterScrollOffset(), 0);
    // The cancelled countdown does not tick on.
    clock().advance(3);
    EXPECT_EQ(vm->prompterCountdownRemaining(), 0);
    EXPECT_TRUE(vm->isPrompterScrolling());
}

TEST_F(StudioRemoteTest, PauseClearsCountdownAndScrollingEvenWhileHidden)
{
    start();
    vm->setPrompterScrolling(true);
    ASSERT_FALSE(vm->isTeleprompterVisible());
    // Pause stops scrolling even with the overlay hidden.
    send(TeleprompterRemoteCommand::pause());
    EXPECT_FALSE(vm->isPrompterScrolling());
    EXPECT_EQ(vm->lastRemoteCommandLabel(), QStringLiteral("pause"));

    vm->showTeleprompterOverlay();
    ASSERT_EQ(vm->prompterCountdownRemaining(), 3);
    send(TeleprompterRemoteCommand::pause());
    EXPECT_EQ(vm->prompterCountdownRemaining(), 0);
    // Five seconds after the pause, neither countdown nor scrolling has resumed and the offset is
    // still 0.
    clock().advance(5);
    EXPECT_FALSE(vm->isPrompterScrolling());
    EXPECT_EQ(vm->prompterScrollOffset(), 0);
}

TEST_F(StudioRemoteTest, ToggleFlipsScrollingWhileVisibleAndShowsWhileHidden)
{
    start();
    // A toggle while hidden only shows the overlay with its countdown.
    send(TeleprompterRemoteCommand::toggle());
    EXPECT_TRUE(vm->isTeleprompterVisible());
    EXPECT_EQ(vm->prompterCountdownRemaining(), 3);
    EXPECT_FALSE(vm->isPrompterScrolling());

    // While visible, a toggle flips to playing and ends the countdown; the next toggle pauses.
    EXPECT_TRUE(send(TeleprompterRemoteCommand::toggle()).isPlaying);
    EXPECT_EQ(vm->prompterCountdownRemaining(), 0);
    EXPECT_FALSE(send(TeleprompterRemoteCommand::toggle()).isPlaying);
    clock().advance(1);
    // The pause came before any time passed, so the offset is still 0.
    EXPECT_EQ(vm->prompterScrollOffset(), 0);
    EXPECT_TRUE(send(TeleprompterRemoteCommand::toggle()).isPlaying);
    clock().advance(1);
    EXPECT_GT(vm->prompterScrollOffset(), 0);
    EXPECT_EQ(vm->lastRemoteCommandLabel(), QStringLiteral("toggle"));
}

TEST_F(StudioRemoteTest, ResetWhileScrollingGoesOnFromTheTop)
{
    // No countdown, so showing the overlay starts scrolling at once.
    startWith({}, [](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = 0; });
    vm->showTeleprompterOverlay();
    clock().advance(2);
    ASSERT_GT(vm->prompterScrollOffset(), 10);
    // Reset goes back to the top but keeps playing, and the next frame moves again.
    const TeleprompterRemoteState state = send(TeleprompterRemoteCommand::reset());
    EXPECT_EQ(vm->prompterScrollOffset(), 0);
    EXPECT_EQ(state.progress, 0);
    EXPECT_TRUE(state.isPlaying);
    clock().advance(1.0 / 60);
    EXPECT_GT(vm->prompterScrollOffset(), 0);
}

TEST_F(StudioRemoteTest, SelectScriptMatchesTheIdIgnoringCaseRewindsAndIsNotSaved)
{
    const TeleprompterScript first = script(QStringLiteral("Keynote"), QStringLiteral("a b c"));
    const TeleprompterScript second = script(QStringLiteral("Closing"), QStringLiteral("d e"));
    startWith({ first, second }, [](TeleprompterSettings &s) { s.countdownSecondsBeforeStart = 0; });
    vm->showTeleprompterOverlay();
    clock().advance(1);
    flush();
    const int saves = fakes.store->saves();

    // A lower-case id is matched without regard to case; the state reports it upper-cased.
    const QString lowerId = second.id.toString(QUuid::WithoutBraces).toLower();
    const TeleprompterRemoteState state = send(TeleprompterRemoteCommand::selectScript(lowerId));
    EXPECT_EQ(vm->selectedScriptID(), second.id);
    EXPECT_EQ(vm->prompterScrollOffset(), 0);
    EXPECT_EQ(state.activeScriptId, lowerId.toUpper());
    EXPECT_EQ(state.activeScriptTitle, QStringLiteral("Closing"));
    EXPECT_EQ(messages(CamStudioViewModel::kRemoteCategory, ZunoLogLevel::info),
        QStringList { QStringLiteral("Remote switched active script to 'Closing'.") });

    // An unknown id changes nothing.
    clock().advance(1);
    const double offset = vm->prompterScrollOffset();
    ASSERT_GT(offset, 0);
    const TeleprompterRemoteState before = vm->currentRemoteState();
    // An unknown id returns the unchanged state, writes no log line and keeps the offset.
    EXPECT_EQ(
        send(TeleprompterRemoteCommand::selectScript(QUuid::createUuid().toString(QUuid::WithoutBraces))),
        before);
    EXPECT_EQ(vm->selectedScriptID(), second.id);
    EXPECT_EQ(vm->prompterScrollOffset(), offset);
    EXPECT_EQ(messages(CamStudioViewModel::kRemoteCategory).size(), 1);
    flush();
    // Selecting a script from the remote does not save the document.
    EXPECT_EQ(fakes.store->saves(), saves);
}

TEST_F(StudioRemoteTest, AFloodOfScriptSwitchesCostsTheLogAFewLines)
{
    const TeleprompterScript first = script(QStringLiteral("Keynote"), QStringLiteral("a b c"));
    const TeleprompterScript second = script(QStringLiteral("Closing"), QStringLiteral("d e"));
    startWith({ first, second });
    const QString ids[]
        = { first.id.toString(QUuid::WithoutBraces), second.id.toString(QUuid::WithoutBraces) };
    // 400 alternating switches; i = 399 is odd, so the last selects the second script.
    for (int i = 0; i < 400; ++i)
        send(TeleprompterRemoteCommand::selectScript(ids[i % 2]));
    EXPECT_EQ(vm->selectedScriptID(), second.id);
    // Within the window only the first line of each message is written.
    EXPECT_EQ(messages(CamStudioViewModel::kRemoteCategory),
        (QStringList { QStringLiteral("Remote switched active script to 'Keynote'."),
            QStringLiteral("Remote switched active script to 'Closing'.") }));

    // The window closes and its counts are written.
    clock().advance(10);
    EXPECT_EQ(messages(CamStudioViewModel::kRemoteCategory).mid(2),
        (QStringList {
            QStringLiteral("Remote switched active script to 'Keynote'. (repeated 199 more times)"),
            QStringLiteral("Remote switched active script to 'Closing'. (repeated 199 more times)") }));
}

TEST_F(StudioRemoteTest, StartBoundsThePortAndStopSaysSo)
{
    // Stored ports are bounded to 1024..65535: 80 becomes 1024, 70000 becomes 65535, 8791 is kept.
    const std::vector<std::pair<qint64, quint16>> ports = { { 80, 1024 }, { 70000, 65535 }, { 8791, 8791 } };
    for (const auto &[stored, used] : ports) {
        fakes = {};
        startWith({}, [stored](TeleprompterSettings &s) { s.remoteControlPort = stored; });
        vm->startRemoteServer();
        EXPECT_EQ(fakes.remote->lastPort(), used) << stored;
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(used);
        EXPECT_TRUE(vm->isRemoteServerRunning());
        EXPECT_EQ(vm->remoteServerURL(), address);
        EXPECT_EQ(vm->toastMessage(), QStringLiteral("LAN Remote active: ") + address);
        EXPECT_FALSE(vm->toastIsError());
        vm.reset();
    }

    fakes = {};
    start();
    vm->startRemoteServer();
    // Switched after the start, so the stop's toast is in Turkish.
    vm->setLanguage(ZunoLanguage::tr);
    vm->stopRemoteServer();
    EXPECT_FALSE(vm->isRemoteServerRunning());
    EXPECT_EQ(fakes.log->count(QStringLiteral("remote.stop")), 1);
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("LAN Kumanda durduruldu."));
    // The server's own stopped event confirms it.
    serverSends(TeleprompterRemoteServerEvent::stopped());
    runPosted();
    EXPECT_FALSE(vm->isRemoteServerRunning());
}

TEST_F(StudioRemoteTest, CopyPutsTheAddressOnTheClipboardAndOpenNeedsAUsableOne)
{
    // The installed recording desktop lists every URL that opening passes on.
    ZunoInstalled<ZunoDesktopServices, ZunoRecordingDesktop> desktop;
    start();
    vm->startRemoteServer();
    vm->copyRemoteURLToClipboard();
    // With no port set, the default 8791 is used.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1:8791"));
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("Copied remote URL to clipboard."));
    vm->openRemoteURLInBrowser();
    EXPECT_EQ(desktop.fake->opened, QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:8791")) });

    for (const QString &unusable :
        { QString(), QStringLiteral("http://[::1"), QStringLiteral("not an address") }) {
        // A started event may set an address that cannot be used; the assert confirms the view
        // model took it.
        serverSends(TeleprompterRemoteServerEvent::started(unusable, 8791));
        runPosted();
        ASSERT_EQ(vm->remoteServerURL(), unusable);
        const std::optional<QString> toast = vm->toastMessage();
        vm->openRemoteURLInBrowser();
        // Opening refuses an unusable address: nothing new is opened and the toast stays as it
        // was.
        EXPECT_EQ(desktop.fake->opened.size(), 1) << unusable.toStdString();
        EXPECT_EQ(vm->toastMessage(), toast);
    }
}

TEST_F(StudioRemoteTest, EventsApplyOnlyWhileTheyAgreeWithTheServer)
{
    start();
    // Start, stop, late started: stays stopped.
    vm->startRemoteServer();
    // Sent while running, but the stop comes before it is posted, so the late event is ignored and
    // the address stays the one from the start.
    serverSends(TeleprompterRemoteServerEvent::started(QStringLiteral("http://192.0.2.1:8791"), 8791));
    vm->stopRemoteServer();
    runPosted();
    EXPECT_FALSE(vm->isRemoteServerRunning());
    EXPECT_EQ(vm->remoteServerURL(), QStringLiteral("http://127.0.0.1:8791"));

    // A started event that agrees sets the address.
    vm->startRemoteServer();
    // Running when posted, so the event's reported address replaces the start address.
    serverSends(TeleprompterRemoteServerEvent::started(QStringLiteral("http://192.0.2.1:8791"), 8791));
    runPosted();
    EXPECT_EQ(vm->remoteServerURL(), QStringLiteral("http://192.0.2.1:8791"));

    // Start, fail, restart, late failed: the fresh server stays running, without an error toast.
    fakes.remote->breakListener();
    // The failure is posted only after the restart, so it belongs to the old listener and is
    // ignored.
    serverSends(TeleprompterRemoteServerEvent::failed(QStringLiteral("old listener")));
    vm->startRemoteServer();
    runPosted();
    EXPECT_TRUE(vm->isRemoteServerRunning());
    EXPECT_FALSE(vm->toastIsError());

    // Stop, start, late stopped: still running.
    vm->stopRemoteServer();
    // A stopped event posted after the restart is stale, so the server stays running.
    serverSends(TeleprompterRemoteServerEvent::stopped());
    vm->startRemoteServer();
    runPosted();
    EXPECT_TRUE(vm->isRemoteServerRunning());

    // A failure that is current: stopped, with the error toast and no log line of the studio's.
    fakes.remote->breakListener();
    // A failure posted while its server is current stops it and shows the server's reason in the
    // toast.
    serverSends(TeleprompterRemoteServerEvent::failed(QStringLiteral("Network is down")));
    runPosted();
    EXPECT_FALSE(vm->isRemoteServerRunning());
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("LAN Remote failed: Network is down"));
    EXPECT_TRUE(vm->toastIsError());
    EXPECT_TRUE(messages(CamStudioViewModel::kRemoteCategory).isEmpty());
}

TEST_F(StudioRemoteTest, AnswersAfterTheViewModelIsGoneAreTheFixedState)
{
    start();
    const auto provider = fakes.remote->stateProvider();
    const auto handler = fakes.remote->commandHandler();
    const auto events = fakes.remote->eventHandler();
    auto state = std::make_shared<Answer>();
    auto command = std::make_shared<Answer>();
    // All three handlers are called from the server's thread while the view model still exists;
    // what they post runs only after it is gone.
    std::thread([&] {
        provider(state->completion(state));
        handler(TeleprompterRemoteCommand::fontUp(12), command->completion(command));
        events(TeleprompterRemoteServerEvent::failed(QStringLiteral("late")));
    }).join();
    // The view model is destroyed before the posted work can run.
    vm.reset();
    runPosted();
    ASSERT_EQ(state->count(), 1);
    ASSERT_EQ(command->count(), 1);
    // Both the state request and the command are answered with the fallback state.
    EXPECT_EQ(state->state, TeleprompterRemoteState::fallback());
    EXPECT_EQ(command->state, TeleprompterRemoteState::fallback());
    // The command was not applied.
    EXPECT_EQ(CamScriptStore(documentFolder()).load().teleprompter.fontSize, 24);
}

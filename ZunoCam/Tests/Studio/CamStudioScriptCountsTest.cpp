// A studio that keeps years of scripts: every change costs the counting of what it changed, never the
// whole document, and the counts the remote and the views show stay right through every kind of
// change and a reload of the document.
#include "StudioTestFixture.h"

#include "FakeStudioRemote.h"
#include "TeleprompterPacingEngine.h"

#include <functional>

namespace {

// Large enough that a change which recounted the whole document would show up as thousands of
// wordCount calls instead of one.
constexpr std::size_t kScripts = 4665;

// 4,665 scripts of about 130 words each: about 4 MiB as the store writes it, just under its cap.
CamPersistedPayload largeDocument()
{
    // Words are picked by (i * 7 + word * 13) modulo the 22 entries, so neighbouring scripts start
    // at different words, and the Turkish words put non-ASCII letters into the bodies.
    static const char *const kWords[]
        = { "camera", "light", "today", "we", "show", "how", "the", "studio", "keeps", "pace", "with", "your",
              "voice", "and", "every", "script", "stays", "close", "güneş", "ışık", "kamera", "bugün" };
    CamPersistedPayload document;
    // Cleared so the document holds only the generated scripts, whatever a default payload starts
    // with.
    document.scripts.clear();
    // Each script is stamped this time plus its index in seconds, so update times are distinct and
    // rise with the index.
    const QDateTime stamp(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    for (std::size_t i = 0; i < kScripts; ++i) {
        QString body;
        // The loop ends once the body reaches 740 characters, so each body is slightly over 740 by
        // however long its last word is.
        for (std::size_t word = 0; body.size() < 740; ++word) {
            // A separator goes before every word but the first; words 23, 46 and so on start a new
            // line, so bodies span several lines.
            if (!body.isEmpty())
                body += word % 23 == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
            body += QString::fromUtf8(kWords[(i * 7 + word * 13) % std::size(kWords)]);
        }
        document.scripts.emplace_back(QUuid::createUuid(), QStringLiteral("Script %1").arg(i + 1), body,
            stamp.addSecs(static_cast<qint64>(i)));
    }
    return document;
}

} // namespace

class StudioScriptCountsTest : public StudioTest {
protected:
    void startLarge()
    {
        writeDocument(largeDocument());
        start();
        ASSERT_EQ(vm->scripts().size(), kScripts);
    }

    // How many texts `change` had counted.
    static quint64 countsOf(const std::function<void()> &change)
    {
        // The counter is static and read right after `change` returns, so it counts calls made
        // synchronously by anything `change` triggers, but not work queued to run later.
        const quint64 before = TeleprompterPacingEngine::wordCountCalls();
        change();
        return TeleprompterPacingEngine::wordCountCalls() - before;
    }

    // What the remote was given, and what the views read, equal what counting every script afresh
    // gives.
    void expectCountsRight()
    {
        // The expected state is rebuilt from scratch by the static remoteState over the current
        // scripts and prompter settings; both the view model's own state and the remote's last
        // published state must equal it.
        const TeleprompterRemoteState afresh
            = CamStudioViewModel::remoteState(vm->scripts(), vm->selectedScriptID(), vm->teleprompter(),
                vm->isTeleprompterVisible(), vm->isPrompterScrolling(), vm->prompterScrollOffset());
        EXPECT_EQ(vm->currentRemoteState(), afresh);
        ASSERT_TRUE(fakes.remote->publishedState().has_value());
        EXPECT_EQ(*fakes.remote->publishedState(), afresh);
        // Stops at the first wrong script, so a count that is off everywhere gives one failure,
        // not thousands.
        for (std::size_t i = 0; i < vm->scripts().size(); ++i) {
            if (vm->scriptWordCount(i) != TeleprompterPacingEngine::wordCount(vm->scripts()[i].body)) {
                ADD_FAILURE() << "script " << i << " shows " << vm->scriptWordCount(i) << " words";
                return;
            }
        }
    }
};

TEST_F(StudioScriptCountsTest, AChangeCountsOnlyTheScriptItChanged)
{
    startLarge();
    const auto scriptId = [this](std::size_t index) {
        return vm->scripts()[index].id.toString(QUuid::WithoutBraces).toUpper();
    };
    struct Row {
        const char *name;
        std::function<void()> change;
        quint64 counts;
    };
    // Rows run in order on one view model, so each sees the effects of the earlier ones: the
    // rename and the edit apply to script 20 because the row before them selected it. Only an
    // edited body or a new script may count, once each.
    const std::vector<Row> rows = {
        { "pace key", [&] { vm->nudgePrompterWPM(5); }, 0 },
        { "phone wpm_up", [&] { vm->handleRemoteCommand(TeleprompterRemoteCommand::wpmUp(3)); }, 0 },
        { "phone font_up", [&] { vm->handleRemoteCommand(TeleprompterRemoteCommand::fontUp(2)); }, 0 },
        { "phone select_script",
            [&] { vm->handleRemoteCommand(TeleprompterRemoteCommand::selectScript(scriptId(10))); }, 0 },
        { "prompter shown", [&] { vm->showTeleprompterOverlay(); }, 0 },
        { "scroll step", [&] { vm->setPrompterScrollOffset(vm->prompterScrollOffset() + 50); }, 0 },
        { "phone pause", [&] { vm->handleRemoteCommand(TeleprompterRemoteCommand::pause()); }, 0 },
        { "script selected", [&] { vm->setSelectedScriptID(vm->scripts()[20].id); }, 0 },
        { "active script renamed", [&] { vm->updateActiveScript(QStringLiteral("Renamed"), std::nullopt); },
            0 },
        { "active script edited",
            [&] { vm->updateActiveScript(std::nullopt, vm->scripts()[20].body + QStringLiteral(" more")); },
            1 },
        { "new script", [&] { vm->createNewScript(); }, 1 },
        { "script deleted", [&] { vm->deleteScript(vm->scripts()[100]); }, 0 },
        { "camera adjusted",
            [&] {
                // The camera change touches no script, so saving settings must not recount
                // anything.
                CameraAdjustments camera = vm->camera();
                camera.exposureEV = 0.5;
                vm->setCamera(camera);
                vm->applyCameraAdjustments();
            },
            0 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const int published = fakes.remote->publishCount();
        EXPECT_EQ(countsOf(row.change), row.counts);
        // Only rows that counted must have published; a zero-count row may publish or not.
        if (row.counts > 0) {
            EXPECT_GT(fakes.remote->publishCount(), published) << "the remote shows the change";
        }
        expectCountsRight();
    }
    flush();
}

TEST_F(StudioScriptCountsTest, CountsStayRightThroughEveryKindOfChangeAndAReload)
{
    startLarge();
    // The steps cover a body edited, emptied, and given combining accents, a double space and an
    // emoji, then a rename, an edit elsewhere, deletions at both ends and a new script, each
    // followed by a full check.
    const std::vector<std::pair<const char *, std::function<void()>>> steps = {
        { "at start", [] {} },
        { "body edited", [&] { vm->updateActiveScript(std::nullopt, QStringLiteral("one two three")); } },
        { "body emptied", [&] { vm->updateActiveScript(std::nullopt, QString()); } },
        { "body of another length",
            [&] {
                vm->updateActiveScript(
                    std::nullopt, QString::fromUtf8("e\u0301clair  cafe\u0301 \U0001F44B"));
            } },
        { "renamed", [&] { vm->updateActiveScript(QStringLiteral("Keynote"), std::nullopt); } },
        { "another selected and edited",
            [&] {
                vm->setSelectedScriptID(vm->scripts()[3000].id);
                // Cutting the body to its first 100 characters changes its count, so a stale
                // cached count would fail the check.
                vm->updateActiveScript(std::nullopt, vm->scripts()[3000].body.left(100));
            } },
        { "first deleted", [&] { vm->deleteScript(vm->scripts().front()); } },
        { "last deleted", [&] { vm->deleteScript(vm->scripts().back()); } },
        { "new script", [&] { vm->createNewScript(); } },
        { "new script edited", [&] { vm->updateActiveScript(std::nullopt, QStringLiteral("a b c d e")); } },
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        expectCountsRight();
    }

    // A reload reads the saved document afresh: each script is counted once, and all of it as before.
    flush();
    // The scripts and their remote summaries are copied before teardown, for comparing after the
    // reload.
    const std::vector<TeleprompterScript> saved = vm->scripts();
    const QList<TeleprompterRemoteScriptSummary> listed = vm->currentRemoteState().scripts;
    fakes.system->releaseMicrophoneProbe();
    // The view model is destroyed and the fakes are replaced, so start() builds a fresh studio
    // that reads the document from the folder.
    vm.reset();
    fakes = {};
    // The whole start is measured: loading must count each saved script exactly once, so the count
    // equals the number of scripts.
    const quint64 counts = countsOf([&] { start(); });
    EXPECT_EQ(counts, saved.size());
    ASSERT_EQ(vm->scripts().size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // Order, ids and bodies must survive the round trip; the loop stops at the first
        // difference.
        if (vm->scripts()[i].body != saved[i].body || vm->scripts()[i].id != saved[i].id) {
            ADD_FAILURE() << "script " << i << " reads back otherwise";
            break;
        }
    }
    EXPECT_EQ(vm->currentRemoteState().scripts, listed);
    expectCountsRight();
}

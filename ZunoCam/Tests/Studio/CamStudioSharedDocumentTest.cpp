// A second studio on the same document (another desktop session of the user): what it saved is kept
// by this studio's saves and shown in this studio.
#include "CamNumberedScripts.h"
#include "StudioTestFixture.h"

#include <QSignalSpy>

namespace {

TeleprompterScript script(int number, const QString &title)
{
    return numberedScript(number, title, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
}

CamPersistedPayload threeScripts()
{
    CamPersistedPayload payload;
    payload.scripts = { script(1, QStringLiteral("One")), script(2, QStringLiteral("Two")),
        script(3, QStringLiteral("Three")) };
    return payload;
}

// The other studio: reads the file, changes its scripts and saves.
void otherStudioSaves(
    const QString &folder, const std::function<void(std::vector<TeleprompterScript> &)> &edit)
{
    CamScriptStore store(folder);
    CamPersistedPayload document = store.load();
    edit(document.scripts);
    ASSERT_TRUE(store.save(document));
}

} // namespace

TEST_F(StudioTest, AnotherStudiosScriptChangesAreKeptAndShown)
{
    using Edit = std::function<void(std::vector<TeleprompterScript> &)>;
    struct Case {
        const char *name;
        Edit edit;
        QStringList titles;
        QString selected; // the title of the script selected afterwards
    };
    const std::vector<Case> cases = {
        { "a script made there",
            [](auto &scripts) { scripts.insert(scripts.begin(), script(4, QStringLiteral("Theirs"))); },
            { "Theirs", "One", "Two", "Three" }, "One" },
        { "a script edited there",
            [](auto &scripts) {
                scripts[1].title = QStringLiteral("Two, edited");
                scripts[1].updatedAt = scripts[1].updatedAt.addSecs(60);
            },
            { "One", "Two, edited", "Three" }, "One" },
        { "the selected script deleted there", [](auto &scripts) { scripts.erase(scripts.begin()); },
            { "Two", "Three" }, "Two" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vm.reset();
        fakes = {};
        writeDocument(threeScripts());
        start();
        otherStudioSaves(documentFolder(), c.edit);
        QSignalSpy scriptsChanged(vm.get(), &CamStudioViewModel::scriptsChanged);

        vm->nudgePrompterWPM(1); // a slider moved here
        flush();
        EXPECT_EQ(scriptTitles(CamScriptStore(documentFolder()).load().scripts), c.titles);
        EXPECT_EQ(scriptTitles(vm->scripts()), c.titles) << "shown here";
        EXPECT_EQ(scriptsChanged.count(), 1);
        const std::optional<std::size_t> selected = vm->activeScriptIndex();
        ASSERT_TRUE(selected);
        EXPECT_EQ(vm->scripts()[*selected].title, c.selected);
        EXPECT_EQ(vm->selectedScriptID(), vm->scripts()[*selected].id);

        // The next save here undoes nothing.
        vm->nudgePrompterWPM(1);
        flush();
        const CamPersistedPayload stored = CamScriptStore(documentFolder()).load();
        EXPECT_EQ(scriptTitles(stored.scripts), c.titles);
        EXPECT_EQ(stored.teleprompter.wordsPerMinute, TeleprompterSettings().wordsPerMinute + 2);
    }
}

// A save asked for before the previous save's result came back was made without what that save took
// in; it still keeps it.
TEST_F(StudioTest, ASaveMadeBeforeTheLastResultKeepsWhatThatSaveTookIn)
{
    writeDocument(threeScripts());
    start();
    otherStudioSaves(
        documentFolder(), [](auto &scripts) { scripts.push_back(script(4, QStringLiteral("Theirs"))); });

    vm->nudgePrompterWPM(1);
    // Saved, its result not yet taken in on this thread.
    ASSERT_TRUE(vm->flushDocument(std::chrono::milliseconds(kWait)));
    vm->createNewScript();
    flush();
    const QStringList expected { "Untitled Script", "One", "Two", "Three", "Theirs" };
    EXPECT_EQ(scriptTitles(CamScriptStore(documentFolder()).load().scripts), expected);
    EXPECT_EQ(scriptTitles(vm->scripts()), expected);

    vm->nudgePrompterWPM(1);
    flush();
    EXPECT_EQ(scriptTitles(CamScriptStore(documentFolder()).load().scripts), expected);
}

// A second studio on the same document (another desktop session of the user): what it saved is kept
// by this studio's saves and shown in this studio.
#include "CamModelsJson.h"
#include "CamNumberedScripts.h"
#include "CamOutsideChanges.h"
#include "StudioTestFixture.h"
#include "ZunoAtomicFile.h"

#include <QSignalSpy>

#include <nlohmann/json.hpp>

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

void olderBuildSaves(const QString &folder, const CamPersistedPayload &memory)
{
    ASSERT_TRUE(CamOutsideChanges::olderBuildSaves(folder, memory));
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

// An older build in another session saves the scripts it read at its start: the script made here since
// stays, on disk and in the window, and the user is told once that an older build saves the document.
TEST_F(StudioTest, AnOlderBuildsSaveLosesNoScriptAndIsToldOnce)
{
    writeDocument(threeScripts());
    start();
    vm->createNewScript();
    flush();
    const QStringList all { "Untitled Script", "One", "Two", "Three" };
    ASSERT_EQ(scriptTitles(CamScriptStore(documentFolder()).load().scripts), all);
    EXPECT_FALSE(vm->noticeMessage().has_value());

    olderBuildSaves(documentFolder(), threeScripts());
    QSignalSpy noticeChanged(vm.get(), &CamStudioViewModel::noticeChanged);
    vm->nudgePrompterWPM(1);
    flush();
    EXPECT_EQ(scriptTitles(CamScriptStore(documentFolder()).load().scripts), all);
    EXPECT_EQ(scriptTitles(vm->scripts()), all) << "shown here";
    EXPECT_TRUE(
        vm->noticeMessage().value_or(QString()).startsWith(QStringLiteral("An older version of ZunoCam")))
        << vm->noticeMessage().value_or(QString()).toStdString();
    EXPECT_EQ(noticeChanged.count(), 1);
    vm->setLanguage(ZunoLanguage::tr);
    EXPECT_TRUE(
        vm->noticeMessage().value_or(QString()).startsWith(QStringLiteral("Daha eski bir ZunoCam sürümü")))
        << vm->noticeMessage().value_or(QString()).toStdString();

    // Closed, it does not come back with the older build's next saves; the log says it once too.
    vm->dismissNotice();
    for (int round = 0; round < 2; ++round) {
        olderBuildSaves(documentFolder(), threeScripts());
        vm->nudgePrompterWPM(1);
        flush();
    }
    EXPECT_EQ(scriptTitles(CamScriptStore(documentFolder()).load().scripts), all);
    EXPECT_FALSE(vm->noticeMessage().has_value());
    EXPECT_EQ(noticeChanged.count(), 2) << "shown, then closed";
    EXPECT_EQ(
        messages(QStringLiteral("lifecycle"), ZunoLogLevel::warn).filter(QStringLiteral("older")).size(), 1);
}

// The older build saves after this studio's last change: the quit merges the file once more, so the
// script made here is on disk for the next start. With the file untouched, the quit writes nothing.
TEST_F(StudioTest, TheQuitWritesBackWhatAnOlderBuildsSaveLeftOut)
{
    for (const bool olderSaves : { true, false }) {
        SCOPED_TRACE(olderSaves ? "an older build saved" : "nobody else saved");
        vm.reset();
        fakes = {};
        writeDocument(threeScripts());
        start();
        CountingDocumentStore &store = *fakes.store;
        vm->createNewScript();
        flush();
        if (olderSaves)
            olderBuildSaves(documentFolder(), threeScripts());
        const int saves = store.saves();

        const std::optional<QString> unsaved = vm->saveBeforeQuit(std::chrono::milliseconds(kWait));
        EXPECT_FALSE(unsaved.has_value()) << unsaved.value_or(QString()).toStdString();
        EXPECT_EQ(scriptTitles(CamScriptStore(documentFolder()).load().scripts),
            QStringList({ "Untitled Script", "One", "Two", "Three" }));
        EXPECT_EQ(store.saves(), saves + (olderSaves ? 1 : 0));
    }
}

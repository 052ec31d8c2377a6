// Two studios on one document (two desktop sessions of one user): each save merges what the other
// saved since, so neither loses the other's scripts or settings.
#include "CamModelsJson.h"
#include "CamNumberedScripts.h"
#include "CamOutsideChanges.h"
#include "CamScriptStore.h"
#include "CamStoreStudio.h"
#include "ZunoAtomicFile.h"
#include "ZunoFileGate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <thread>

namespace {

QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 3, 1), QTime(9, minute), Qt::UTC);
}

TeleprompterScript script(int number, const QString &title, int minute)
{
    return numberedScript(number, title, at(minute));
}

CamPersistedPayload startingDocument()
{
    CamPersistedPayload payload;
    payload.scripts = { script(1, QStringLiteral("One"), 0), script(2, QStringLiteral("Two"), 0) };
    return payload;
}

using Studio = CamStoreStudio;

void rename(std::vector<TeleprompterScript> &scripts, int index, const QString &title, int minute)
{
    scripts[index].title = title;
    scripts[index].updatedAt = at(minute);
}

void olderBuildSaves(const QString &folder, const CamPersistedPayload &memory)
{
    ASSERT_TRUE(CamOutsideChanges::olderBuildSaves(folder, memory));
}

} // namespace

// Both studios start from the same file; A saves a change, then B saves one without having seen A's.
TEST(CamScriptStoreShared, EachSaveKeepsWhatTheOtherStudioSavedSince)
{
    using Edit = std::function<void(CamPersistedPayload &)>;
    struct Case {
        const char *name;
        Edit first; // studio A's
        Edit second; // studio B's, made without A's
        QStringList titles; // in the file afterwards, and shown by B
        double wordsPerMinute;
        double fontSize;
    };
    const Edit slider = [](CamPersistedPayload &d) { d.teleprompter.wordsPerMinute = 90; };
    const Edit font = [](CamPersistedPayload &d) { d.teleprompter.fontSize = 40; };
    const std::vector<Case> cases = {
        { "a script made in A survives B's slider",
            [](CamPersistedPayload &d) { d.scripts.insert(d.scripts.begin(), script(3, "New", 5)); }, slider,
            { "New", "One", "Two" }, 90, 24 },
        { "a script made in each", [](CamPersistedPayload &d) { d.scripts.push_back(script(3, "A's", 5)); },
            [](CamPersistedPayload &d) { d.scripts.insert(d.scripts.begin(), script(4, "B's", 6)); },
            { "B's", "One", "Two", "A's" }, 135, 24 },
        { "a script deleted in A stays deleted",
            [](CamPersistedPayload &d) { d.scripts.erase(d.scripts.begin()); }, slider, { "Two" }, 90, 24 },
        { "a script deleted in B stays deleted", slider,
            [](CamPersistedPayload &d) { d.scripts.erase(d.scripts.begin() + 1); }, { "One" }, 90, 24 },
        { "an edit in A survives B's slider", [](CamPersistedPayload &d) { rename(d.scripts, 1, "Two'", 5); },
            slider, { "One", "Two'" }, 90, 24 },
        { "both edit one script: A's later edit wins",
            [](CamPersistedPayload &d) { rename(d.scripts, 0, "A at :07", 7); },
            [](CamPersistedPayload &d) { rename(d.scripts, 0, "B at :06", 6); }, { "A at :07", "Two" }, 135,
            24 },
        { "both edit one script: B's later edit wins",
            [](CamPersistedPayload &d) { rename(d.scripts, 0, "A at :06", 6); },
            [](CamPersistedPayload &d) { rename(d.scripts, 0, "B at :07", 7); }, { "B at :07", "Two" }, 135,
            24 },
        { "edited in A, deleted in B: the edit stays",
            [](CamPersistedPayload &d) { rename(d.scripts, 0, "One'", 5); },
            [](CamPersistedPayload &d) { d.scripts.erase(d.scripts.begin()); }, { "One'", "Two" }, 135, 24 },
        { "each changes its own setting", font, slider, { "One", "Two" }, 90, 40 },
        { "both change one setting: the last save wins",
            [](CamPersistedPayload &d) { d.teleprompter.wordsPerMinute = 150; }, slider, { "One", "Two" }, 90,
            24 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(CamScriptStore(dir.path()).save(startingDocument()));
        Studio a(dir.path());
        Studio b(dir.path());

        ASSERT_TRUE(a.change(c.first));
        const CamScriptStore::SaveResult saved = b.change(c.second);
        ASSERT_TRUE(saved) << saved.message.toStdString();
        const CamPersistedPayload onDisk = CamScriptStore(dir.path()).load();
        EXPECT_EQ(scriptTitles(onDisk.scripts), c.titles);
        EXPECT_EQ(onDisk.teleprompter.wordsPerMinute, c.wordsPerMinute);
        EXPECT_EQ(onDisk.teleprompter.fontSize, c.fontSize);
        EXPECT_EQ(scriptTitles(b.document.scripts), c.titles) << "B shows what it took in";

        // Later saves of either undo nothing.
        ASSERT_TRUE(b.change([](CamPersistedPayload &d) { d.camera.contrast = 1.2; }));
        ASSERT_TRUE(a.change([](CamPersistedPayload &d) { d.camera.saturation = 1.3; }));
        const CamPersistedPayload after = CamScriptStore(dir.path()).load();
        EXPECT_EQ(scriptTitles(after.scripts), c.titles);
        EXPECT_EQ(scriptTitles(a.document.scripts), c.titles);
        EXPECT_EQ(after.teleprompter.wordsPerMinute, c.wordsPerMinute);
        EXPECT_EQ(after.teleprompter.fontSize, c.fontSize);
        EXPECT_EQ(after.camera.contrast, 1.2);
        EXPECT_EQ(after.camera.saturation, 1.3);
    }
}

// Keys this build does not read (a newer build's, the user's own) stay, those the file had when it was
// loaded and those another studio added since.
TEST(CamScriptStoreShared, KeysThisBuildDoesNotReadAreKept)
{
    QTemporaryDir dir;
    CamScriptStore store(dir.path());
    const auto write = [&store](const nlohmann::json &document) {
        QFile file(store.fileURL());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = QByteArray::fromStdString(document.dump(2));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    nlohmann::json handWritten = {
        { "camera", { { "contrast", 1.5 }, { "futureDial", 7 } } },
        { "futureTop", { { "a", 1 } } },
        { "scripts",
            { { { "id", "00000000-0000-4000-8000-000000000001" }, { "title", "One" }, { "body", "b" },
                { "updatedAt", "2026-03-01T09:00:00Z" }, { "color", "red" } } } },
        { "teleprompter", { { "fontSize", 30 }, { "futureKnob", true } } },
    };
    write(handWritten);
    CamPersistedPayload document = store.load();
    ASSERT_EQ(document.scripts.size(), 1u);
    handWritten["futureLater"] = { 2, 3 };
    write(handWritten);

    document.teleprompter.wordsPerMinute = 99;
    ASSERT_TRUE(store.save(document));
    QFile file(store.fileURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const nlohmann::json saved = nlohmann::json::parse(file.readAll().toStdString());
    EXPECT_EQ(saved["futureTop"], handWritten["futureTop"]);
    EXPECT_EQ(saved["futureLater"], handWritten["futureLater"]);
    EXPECT_EQ(saved["camera"]["futureDial"], 7);
    EXPECT_EQ(saved["camera"]["contrast"], 1.5);
    EXPECT_EQ(saved["teleprompter"]["futureKnob"], true);
    EXPECT_EQ(saved["teleprompter"]["fontSize"], 30);
    EXPECT_EQ(saved["teleprompter"]["wordsPerMinute"], 99);
    EXPECT_EQ(saved["scripts"][0]["color"], "red");
    EXPECT_EQ(CamScriptStore(dir.path()).load(), document);
}

// A save reads the file only when another studio replaced it since, and writes only what changes it.
TEST(CamScriptStoreShared, ASaveReadsOnlyAChangedFileAndWritesOnlyAChange)
{
    using Edit = std::function<void(CamPersistedPayload &)>;
    struct Case {
        const char *name;
        bool otherSaves; // another studio saves a new script first
        Edit edit;
        int reads;
        int writes;
        bool tookIn;
    };
    const Edit nothing = [](CamPersistedPayload &) {};
    const Edit slider = [](CamPersistedPayload &d) { d.teleprompter.wordsPerMinute = 90; };
    const std::vector<Case> cases = {
        { "nothing changed", false, nothing, 0, 0, false },
        { "a change here", false, slider, 0, 1, false },
        { "another studio saved, nothing here", true, nothing, 1, 0, true },
        { "another studio saved, a change here", true, slider, 1, 1, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(CamScriptStore(dir.path()).save(startingDocument()));
        Studio studio(dir.path());
        if (c.otherSaves) {
            Studio other(dir.path());
            ASSERT_TRUE(
                other.change([](CamPersistedPayload &d) { d.scripts.push_back(script(3, "Three", 5)); }));
        }
        std::atomic<int> reads { 0 };
        std::atomic<int> writes { 0 };
        const QString file = studio.store.fileURL();
        ZunoFileGate::setStepHookForTesting([&](const QString &path, ZunoFileGate::Step step, int) {
            if (path == file && step == ZunoFileGate::Step::opened)
                ++reads;
        });
        ZunoAtomicFile::setSyncObserverForTesting([&](ZunoAtomicFile::SyncStep step, const QString &) {
            if (step == ZunoAtomicFile::SyncStep::file)
                ++writes;
        });
        const CamScriptStore::SaveResult result = studio.change(c.edit);
        ZunoFileGate::setStepHookForTesting({});
        ZunoAtomicFile::setSyncObserverForTesting({});
        ASSERT_TRUE(result);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(result.tookInOthers, c.tookIn);
        EXPECT_EQ(studio.document.scripts.size(), c.otherSaves ? 3u : 2u);
    }
}

// Two studios saving at the same moment, again and again: the lock makes each save read, merge and
// write in one go, so no script made in either is lost.
TEST(CamScriptStoreShared, StudiosSavingAtOnceLoseNoScript)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CamScriptStore(dir.path()).save(startingDocument()));
    constexpr int kScriptsEach = 40;
    std::atomic<int> failures { 0 };
    const auto studio = [&](int first) {
        Studio self(dir.path());
        for (int number = first; number < first + kScriptsEach; ++number) {
            if (!self.change([number](CamPersistedPayload &d) {
                    d.scripts.push_back(script(number, QStringLiteral("Script %1").arg(number), 5));
                }))
                ++failures;
        }
    };
    std::thread a(studio, 100);
    std::thread b(studio, 200);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(CamScriptStore(dir.path()).load().scripts.size(), std::size_t(2 + 2 * kScriptsEach));
}

// While another studio's save holds the lock, its temporary file is no stale one and the file in the
// document's place may be being replaced: a store opening, or loading a file it cannot read, leaves
// both alone; once the lock is free, they go as they always did.
TEST(CamScriptStoreShared, NothingASaveUnderWayWritesIsTouched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CamScriptStore(dir.path()).save(startingDocument()));
    const QString document = QDir(dir.path()).filePath(QStringLiteral("zunocam-store.json"));
    const QString temporary = document + QStringLiteral(".Ab12Cd");
    const QString lockPath = QDir(dir.path()).filePath(QStringLiteral(".zunocam-store.json.lock"));
    const auto place = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    place(temporary, "{ \"scripts\": [");
    place(document, "not yet whole");
    std::vector<QString> messages;
    {
        const ZunoFileGate::Lock saving = ZunoFileGate::lock(lockPath, std::chrono::milliseconds(0));
        ASSERT_TRUE(saving);
        CamScriptStore store(dir.path());
        store.setMessageHandler(
            [&](CamScriptStore::MessageLevel, const QString &text) { messages.push_back(text); });
        EXPECT_EQ(store.load(), CamPersistedPayload());
        EXPECT_TRUE(QFile::exists(temporary));
        EXPECT_TRUE(QFile::exists(document));
        EXPECT_FALSE(store.rescuedFileURL());
        EXPECT_TRUE(messages.empty());
    }
    CamScriptStore store(dir.path());
    EXPECT_FALSE(QFile::exists(temporary));
    store.setMessageHandler(
        [&](CamScriptStore::MessageLevel, const QString &text) { messages.push_back(text); });
    const CamScriptStore::SaveResult saved = store.save(startingDocument());
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved.rescuedFileURL) << "the unreadable file was set aside by the save";
    QFile rescued(*saved.rescuedFileURL);
    ASSERT_TRUE(rescued.open(QIODevice::ReadOnly));
    EXPECT_EQ(rescued.readAll(), QByteArray("not yet whole"));
    EXPECT_EQ(messages.size(), 1u);
}

// A save writes the numbers of a key it keeps as the encoder spells them ("1e14" as
// "100000000000000.0"): a file well under the cap that a save would write past it is set aside at the
// load, as one that passes the cap is, rather than taken and never saved again.
TEST(CamScriptStoreShared, AFileThatASaveOfItsUnknownKeysWouldWritePastTheCapIsSetAside)
{
    QTemporaryDir dir;
    CamScriptStore store(dir.path());
    const QByteArray numbers = "1e14" + QByteArray(",1e14").repeated(250'000);
    const QByteArray bytes = "{\"future\": [" + numbers + "]}";
    ASSERT_LT(bytes.size(), CamScriptStore::kMaxDocumentBytes / 2);
    QFile file(store.fileURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    std::vector<QString> messages;
    store.setMessageHandler(
        [&](CamScriptStore::MessageLevel, const QString &text) { messages.push_back(text); });

    EXPECT_EQ(store.load(), CamPersistedPayload());
    ASSERT_TRUE(store.rescuedFileURL());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("as a save writes it"))) << messages[0].toStdString();
}

// An older build in another session saves what it read at its start, with its own changes: a script
// made here since is missing there, which is no deletion. Its changes come in; a merging studio's
// delete is still one.
TEST(CamScriptStoreShared, AnOlderBuildsSaveDeletesNoScriptMadeHere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CamScriptStore(dir.path()).save(startingDocument()));
    CamPersistedPayload older = CamScriptStore(dir.path()).load();
    Studio studio(dir.path());
    ASSERT_TRUE(
        studio.change([](CamPersistedPayload &d) { d.scripts.push_back(script(3, "Made here", 5)); }));

    rename(older.scripts, 1, QStringLiteral("Two, edited there"), 6);
    older.scripts.push_back(script(4, QStringLiteral("Made there"), 6));
    olderBuildSaves(dir.path(), older);
    CamScriptStore::SaveResult result
        = studio.change([](CamPersistedPayload &d) { d.teleprompter.wordsPerMinute = 90; });
    ASSERT_TRUE(result) << result.message.toStdString();
    const QStringList all { "One", "Two, edited there", "Made here", "Made there" };
    EXPECT_EQ(scriptTitles(CamScriptStore(dir.path()).load().scripts), all);
    EXPECT_EQ(scriptTitles(studio.document.scripts), all);
    EXPECT_TRUE(result.writtenByOlderBuild);

    // Saved again from its memory, which still lacks it: kept again.
    olderBuildSaves(dir.path(), older);
    result = studio.change([](CamPersistedPayload &d) { d.teleprompter.wordsPerMinute = 95; });
    ASSERT_TRUE(result) << result.message.toStdString();
    EXPECT_EQ(scriptTitles(CamScriptStore(dir.path()).load().scripts), all);
    EXPECT_TRUE(result.writtenByOlderBuild);

    // A studio of this build deletes it: a delete.
    Studio other(dir.path());
    ASSERT_TRUE(other.change([](CamPersistedPayload &d) { d.scripts.erase(d.scripts.begin() + 2); }));
    result = studio.change([](CamPersistedPayload &d) { d.teleprompter.wordsPerMinute = 100; });
    ASSERT_TRUE(result) << result.message.toStdString();
    const QStringList deleted { "One", "Two, edited there", "Made there" };
    EXPECT_EQ(scriptTitles(CamScriptStore(dir.path()).load().scripts), deleted);
    EXPECT_EQ(scriptTitles(studio.document.scripts), deleted);
    EXPECT_FALSE(result.writtenByOlderBuild);
}

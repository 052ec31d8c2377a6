// The user changes the studio document while a studio runs: by hand in an editor, by a sync tool that
// brings another computer's copy, by restoring a backup. The change is theirs: what it deleted stays
// deleted, what it edited stays edited, what it added is kept, through the studio's next save and a
// save with nothing changed (the quit's), and no part of it is taken for an older build's save.
#include "CamNumberedScripts.h"
#include "CamOutsideChanges.h"
#include "CamScriptStore.h"
#include "CamStoreStudio.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {

using namespace CamOutsideChanges;

QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 3, 1), QTime(9, minute), Qt::UTC);
}

TeleprompterScript script(int number, const QString &title, int minute = 0)
{
    return numberedScript(number, title, at(minute));
}

constexpr double kFontSize = 40; // not the default, so a setting removed by hand shows

CamPersistedPayload startingDocument()
{
    CamPersistedPayload payload;
    payload.scripts = { script(1, QStringLiteral("Alpha")), script(2, QStringLiteral("Bravo")),
        script(3, QStringLiteral("Charlie")) };
    payload.teleprompter.fontSize = kFontSize;
    return payload;
}

bool deleteAlphaRenameBravo(Json &document)
{
    return removeScript(document, QStringLiteral("Alpha"))
        && setScriptKey(document, QStringLiteral("Bravo"), "title", QStringLiteral("Bravo, renamed"));
}

struct Case {
    const char *name;
    Change change;
    QStringList titles; // on disk and shown after the studio's save
    QString bravoBody;
    double fontSize;
};

const QString kBody = QStringLiteral("Body of Bravo");

std::vector<Case> outsideChanges()
{
    return {
        { "by hand, saved as a copy renamed into place: Alpha deleted, Bravo renamed",
            handEdit(Write::copyAndRename, deleteAlphaRenameBravo),
            { "Bravo, renamed", "Charlie", "Made here", "Made after the backup" }, kBody, kFontSize },
        { "by hand, written in place: Alpha deleted, Bravo renamed",
            handEdit(Write::inPlace, deleteAlphaRenameBravo),
            { "Bravo, renamed", "Charlie", "Made here", "Made after the backup" }, kBody, kFontSize },
        { "by hand: Bravo's body rewritten, its date as it was",
            handEdit(Write::copyAndRename,
                [](Json &document) {
                    return setScriptKey(
                        document, QStringLiteral("Bravo"), "body", QStringLiteral("Hand text"));
                }),
            { "Alpha", "Bravo", "Charlie", "Made here", "Made after the backup" },
            QStringLiteral("Hand text"), kFontSize },
        { "by hand: a setting removed, so its default",
            handEdit(Write::copyAndRename,
                [](Json &document) { return document["teleprompter"].erase("fontSize") == 1; }),
            { "Alpha", "Bravo", "Charlie", "Made here", "Made after the backup" }, kBody,
            TeleprompterSettings().fontSize },
        { "a sync brings another computer's copy: Charlie deleted there, Echo added",
            handEdit(Write::copyAndRename,
                [](Json &document) {
                    document["scripts"].push_back(Json(script(9, QStringLiteral("Echo"), 8)));
                    return removeScript(document, QStringLiteral("Charlie"));
                }),
            { "Alpha", "Bravo", "Made here", "Made after the backup", "Echo" }, kBody, kFontSize },
        { "a backup restored, from before the last script",
            [](const QString &folder, const QByteArray &backup) {
                return write(folder, backup, Write::copyAndRename);
            },
            { "Alpha", "Bravo", "Charlie", "Made here" }, kBody, kFontSize },
    };
}

} // namespace

// The studio made two scripts and saved each; then the file is changed outside. The studio's next save
// (a slider moved) keeps the change and shows it; a save with nothing changed here writes nothing, so the
// file stays byte for byte what the user's tool wrote.
TEST(CamScriptStoreOutsideChange, TheChangeStaysThroughTheNextSaveAndASaveOfNothing)
{
    for (const Case &c : outsideChanges()) {
        for (const bool changedHere : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (changedHere ? ", then a slider moved" : ", nothing changed"));
            QTemporaryDir dir;
            ASSERT_TRUE(CamScriptStore(dir.path()).save(startingDocument()));
            CamStoreStudio studio(dir.path());
            ASSERT_TRUE(studio.change(
                [](CamPersistedPayload &d) { d.scripts.push_back(script(4, "Made here", 5)); }));
            const QByteArray backup = bytes(dir.path());
            ASSERT_TRUE(studio.change(
                [](CamPersistedPayload &d) { d.scripts.push_back(script(5, "Made after the backup", 6)); }));

            ASSERT_TRUE(c.change(dir.path(), backup));
            const QByteArray outside = bytes(dir.path());
            const CamScriptStore::SaveResult result = studio.change([changedHere](CamPersistedPayload &d) {
                if (changedHere)
                    d.teleprompter.wordsPerMinute = 90;
            });
            ASSERT_TRUE(result) << result.message.toStdString();
            EXPECT_FALSE(result.writtenByOlderBuild) << "nothing is said of another version";
            const CamPersistedPayload onDisk = CamScriptStore(dir.path()).load();
            EXPECT_EQ(scriptTitles(onDisk.scripts), c.titles);
            EXPECT_EQ(bodyOf(onDisk.scripts, QStringLiteral("Bravo")), c.bravoBody);
            EXPECT_EQ(onDisk.teleprompter.fontSize, c.fontSize);
            EXPECT_EQ(scriptTitles(studio.document.scripts), c.titles) << "the studio shows it";
            EXPECT_EQ(bodyOf(studio.document.scripts, QStringLiteral("Bravo")), c.bravoBody);
            if (changedHere)
                EXPECT_EQ(onDisk.teleprompter.wordsPerMinute, 90);
            else
                EXPECT_EQ(bytes(dir.path()), outside) << "nothing written back";

            // Later saves undo nothing either.
            ASSERT_TRUE(studio.change([](CamPersistedPayload &d) { d.camera.contrast = 1.2; }));
            EXPECT_EQ(scriptTitles(CamScriptStore(dir.path()).load().scripts), c.titles);
        }
    }
}

// Two studios of this build keep each other's work and deletions, whatever lies beside the document (a
// folder where another build kept a file of its own).
TEST(CamScriptStoreOutsideChange, TwoStudiosKeepEachOthersDeletionsWhateverLiesBesideTheDocument)
{
    struct Beside {
        const char *name;
        std::function<bool(const QString &path)> make;
    };
    const std::vector<Beside> cases = {
        { "nothing", [](const QString &) { return true; } },
        { "a folder", [](const QString &path) { return QDir().mkpath(path); } },
    };
    for (const Beside &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(c.make(QDir(dir.path()).filePath(QStringLiteral(".zunocam-store.json.digest"))));
        ASSERT_TRUE(CamScriptStore(dir.path()).save(startingDocument()));
        CamStoreStudio a(dir.path());
        CamStoreStudio b(dir.path());

        ASSERT_TRUE(a.change([](CamPersistedPayload &d) {
            d.scripts.erase(d.scripts.begin());
            d.scripts.push_back(script(4, "A's", 5));
        }));
        CamScriptStore::SaveResult result = b.change([](CamPersistedPayload &d) {
            d.scripts.erase(d.scripts.begin() + 2);
            d.scripts.push_back(script(5, "B's", 6));
        });
        ASSERT_TRUE(result) << result.message.toStdString();
        EXPECT_FALSE(result.writtenByOlderBuild);
        result = a.change([](CamPersistedPayload &d) { d.teleprompter.wordsPerMinute = 90; });
        ASSERT_TRUE(result) << result.message.toStdString();
        EXPECT_FALSE(result.writtenByOlderBuild);

        const QStringList both { "Bravo", "B's", "A's" };
        EXPECT_EQ(scriptTitles(CamScriptStore(dir.path()).load().scripts), both);
        EXPECT_EQ(scriptTitles(a.document.scripts), both);
        ASSERT_TRUE(b.change([](CamPersistedPayload &d) { d.camera.contrast = 1.2; }));
        EXPECT_EQ(scriptTitles(b.document.scripts), both);
        EXPECT_EQ(scriptTitles(CamScriptStore(dir.path()).load().scripts), both);
    }
}

// An older build is known only by what it alone does: its save drops the mark every save here writes.
// A file that never had the mark tells nothing, and its change is merged as any other.
TEST(CamScriptStoreOutsideChange, AnOlderBuildIsKnownOnlyByTheMarkItsSaveDrops)
{
    struct Case {
        const char *name;
        bool markedBefore; // the file this studio last knew was written by a merging save
        bool older;
        QStringList titles; // on disk after the studio's next save
    };
    const std::vector<Case> cases = {
        { "over a file a merging save wrote: an older build's save, deleting nothing here", true, true,
            { "Alpha", "Bravo", "Charlie", "Made here" } },
        { "over a file that never had the mark: a change, Charlie deleted there", false, false,
            { "Alpha", "Bravo" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(olderBuildSaves(dir.path(), startingDocument()));
        CamPersistedPayload older = CamScriptStore(dir.path()).load();
        CamStoreStudio studio(dir.path());
        if (c.markedBefore) {
            ASSERT_TRUE(studio.change(
                [](CamPersistedPayload &d) { d.scripts.push_back(script(4, "Made here", 5)); }));
        }
        EXPECT_EQ(read(dir.path()).contains("mergingSaves"), c.markedBefore);

        older.scripts.erase(older.scripts.begin() + 2);
        ASSERT_TRUE(olderBuildSaves(dir.path(), older));
        const CamScriptStore::SaveResult result
            = studio.change([](CamPersistedPayload &d) { d.teleprompter.wordsPerMinute = 90; });
        ASSERT_TRUE(result) << result.message.toStdString();
        EXPECT_EQ(result.writtenByOlderBuild, c.older);
        EXPECT_EQ(scriptTitles(CamScriptStore(dir.path()).load().scripts), c.titles);
        EXPECT_TRUE(read(dir.path()).contains("mergingSaves")) << "the save marks the file again";
    }
}

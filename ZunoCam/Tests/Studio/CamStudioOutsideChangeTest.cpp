// The user changes the studio document while the studio runs (by hand in an editor, a sync tool that
// brings another computer's copy, a restored backup): the studio's next save and its quit keep the
// change, the window shows it, and nothing is said about another version.
#include "CamNumberedScripts.h"
#include "CamOutsideChanges.h"
#include "StudioTestFixture.h"

#include <nlohmann/json.hpp>

namespace {

using namespace CamOutsideChanges;

// Builds script number `number` with a fixed UTC creation time, so the starting scripts are the
// same in every case and every run.
TeleprompterScript script(int number, const QString &title)
{
    return numberedScript(number, title, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
}

// Three scripts (Alpha, Bravo, Charlie, numbered 1 to 3); every other payload field keeps its
// default.
CamPersistedPayload startingDocument()
{
    CamPersistedPayload payload;
    payload.scripts = { script(1, QStringLiteral("Alpha")), script(2, QStringLiteral("Bravo")),
        script(3, QStringLiteral("Charlie")) };
    return payload;
}

} // namespace

TEST_F(StudioTest, AChangeMadeOutsideTheStudioStaysThroughItsNextSaveAndItsQuit)
{
    // Each case rewrites the document folder through `change`, given the bytes saved before the
    // second studio-made script. `titles` is the order expected both on screen and on disk, newest
    // first, and `bravoBody` is what `bodyOf` must find for Bravo.
    struct Case {
        const char *name;
        Change change;
        QStringList titles;
        QString bravoBody;
    };
    const QString body = QStringLiteral("Body of Bravo");
    const std::vector<Case> cases = {
        { "by hand: Alpha deleted, Bravo renamed",
            handEdit(Write::copyAndRename,
                [](Json &document) {
                    // Both edits must succeed for the lambda to report success, which the test
                    // asserts before going on.
                    return removeScript(document, QStringLiteral("Alpha"))
                        && setScriptKey(
                            document, QStringLiteral("Bravo"), "title", QStringLiteral("Bravo, renamed"));
                }),
            { "Made after the backup", "Made here", "Bravo, renamed", "Charlie" }, body },
        { "by hand: Bravo's body rewritten, its date as it was",
            handEdit(Write::copyAndRename,
                [](Json &document) {
                    return setScriptKey(
                        document, QStringLiteral("Bravo"), "body", QStringLiteral("Hand text"));
                }),
            { "Made after the backup", "Made here", "Alpha", "Bravo", "Charlie" },
            QStringLiteral("Hand text") },
        { "a sync brings another computer's copy: Charlie deleted there, Echo added",
            handEdit(Write::copyAndRename,
                [](Json &document) {
                    // Echo gets number 9 so it cannot clash with the numbers in use. Only
                    // Charlie's removal decides the lambda's result.
                    document["scripts"].push_back(Json(script(9, QStringLiteral("Echo"))));
                    return removeScript(document, QStringLiteral("Charlie"));
                }),
            { "Made after the backup", "Made here", "Alpha", "Bravo", "Echo" }, body },
        { "a backup restored, from before the last script",
            [](const QString &folder, const QByteArray &backup) {
                // The backup was taken after "Made here" but before "Made after the backup", so
                // restoring it drops the second script: four titles expected instead of five.
                return write(folder, backup, Write::copyAndRename);
            },
            { "Made here", "Alpha", "Bravo", "Charlie" }, body },
    };
    // Each change is followed once by an unrelated edit that saves, and once by the quit. Both
    // must leave the outside document's content in place.
    for (const Case &c : cases) {
        for (const bool quits : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (quits ? ", then the quit" : ", then a slider moved"));
            // The previous pass's view model and fakes are dropped so each pass starts from the
            // same three-script document.
            vm.reset();
            fakes = {};
            writeDocument(startingDocument());
            start();
            // Flushing after each script makes sure it is on disk before the next step, so the
            // backup taken between the two calls holds "Made here" only.
            const auto makeScript = [this](const QString &title) {
                vm->createNewScript();
                vm->updateActiveScript(title, std::nullopt);
                flush();
            };
            makeScript(QStringLiteral("Made here"));
            const QByteArray backup = bytes(documentFolder());
            makeScript(QStringLiteral("Made after the backup"));

            // The outside change lands after the studio's last save and before its next one.
            ASSERT_TRUE(c.change(documentFolder(), backup));
            // The bytes as the outside change left them, compared after the quit to prove the quit
            // wrote nothing over them.
            const QByteArray outside = bytes(documentFolder());
            if (quits) {
                // An empty result means the quit found nothing left to save. Otherwise the result
                // is the reason, streamed into the failure message.
                const std::optional<QString> unsaved = vm->saveBeforeQuit(std::chrono::milliseconds(kWait));
                EXPECT_FALSE(unsaved.has_value()) << unsaved.value_or(QString()).toStdString();
                EXPECT_EQ(bytes(documentFolder()), outside) << "nothing written back";
            } else {
                // A words-per-minute change that touches no script. Its save must carry the
                // outside scripts rather than the studio's older in-memory list.
                vm->nudgePrompterWPM(1);
                flush();
                EXPECT_EQ(scriptTitles(vm->scripts()), c.titles) << "shown here";
                EXPECT_EQ(bodyOf(vm->scripts(), QStringLiteral("Bravo")), c.bravoBody);
            }
            // A fresh store reads the file itself, so this check holds for both the saved path and
            // the quit path.
            const CamPersistedPayload stored = CamScriptStore(documentFolder()).load();
            EXPECT_EQ(scriptTitles(stored.scripts), c.titles);
            EXPECT_EQ(bodyOf(stored.scripts, QStringLiteral("Bravo")), c.bravoBody);
            // No notice, and no warn line mentioning "older": the outside change is taken over
            // silently, without talk of another version.
            EXPECT_FALSE(vm->noticeMessage().has_value())
                << vm->noticeMessage().value_or(QString()).toStdString();
            EXPECT_TRUE(messages(QStringLiteral("lifecycle"), ZunoLogLevel::warn)
                            .filter(QStringLiteral("older"))
                            .isEmpty());
        }
    }
}

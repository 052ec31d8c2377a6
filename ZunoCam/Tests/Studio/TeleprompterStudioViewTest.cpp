// The teleprompter tab on a view model with fake services: the script list, the editor and the
// teleprompter settings.
#include "StudioTestFixture.h"
#include "ZunoTestTime.h"

#include "FakeNotchPanel.h"
#include "StudioSliderControl.h"
#include "TeleprompterPacingEngine.h"
#include "TeleprompterScriptList.h"
#include "TeleprompterScriptRow.h"
#include "TeleprompterStudioView.h"
#include "ZunoButton.h"
#include "ZunoFocusRing.h"
#include "ZunoGlassCard.h"
#include "ZunoGlassSwitch.h"
#include "ZunoSymbolButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

namespace {

// Accent colour passed to the tab's view.
const QColor kAccent(255, 111, 97);

// Each call makes a fresh random UUID, so scripts with equal titles still have distinct ids; the
// date is fixed.
TeleprompterScript script(const QString &title, const QString &body)
{
    return TeleprompterScript(
        QUuid::createUuid(), title, body, QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC));
}

} // namespace

class TeleprompterTabTest : public StudioTest {
protected:
    // The document is written before start(), so the view model reads these scripts and settings.
    // The saves baseline is taken after flush(), so writes made during start-up are not counted.
    void startWith(std::vector<TeleprompterScript> scripts,
        const std::function<void(TeleprompterSettings &)> &change = {})
    {
        CamPersistedPayload payload;
        payload.scripts = std::move(scripts);
        if (change)
            change(payload.teleprompter);
        writeDocument(payload);
        start();
        view = std::make_unique<TeleprompterStudioView>(*vm, kAccent);
        view->resize(900, 640);
        view->show();
        flush();
        savesBefore = fakes.store->saves();
    }

    // Flushes first, so writes still queued by the last change are counted.
    int newSaves()
    {
        flush();
        return fakes.store->saves() - savesBefore;
    }

    void TearDown() override
    {
        // The view refers to the view model, so it goes before the base resets vm.
        view.reset();
        StudioTest::TearDown();
    }

    std::unique_ptr<TeleprompterStudioView> view;
    int savesBefore = 0;
};

TEST_F(TeleprompterTabTest, ScriptListOffersDeleteOnlyWhileTwoOrMoreAndSelectsWithoutSaving)
{
    // With a single script the trash button is hidden; "one two three" counts as 3 words.
    startWith({ script(QStringLiteral("Keynote"), QStringLiteral("one two three")) });
    ASSERT_EQ(view->rows().size(), 1u);
    EXPECT_TRUE(view->rows()[0]->trashButton()->isHidden());
    EXPECT_EQ(view->rows()[0]->wordCountText(), QStringLiteral("3 words"));

    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    ASSERT_EQ(view->rows().size(), 2u);
    EXPECT_EQ(newSaves(), 1);
    // The new script is inserted at the front and becomes the selection.
    const QUuid added = vm->scripts().front().id;
    EXPECT_EQ(vm->selectedScriptID(), added);
    EXPECT_TRUE(view->rows()[0]->isSelected());
    EXPECT_FALSE(view->rows()[1]->isSelected());
    EXPECT_EQ(view->titleField()->text(), QStringLiteral("Untitled Script"));
    for (TeleprompterScriptRow *row : view->rows())
        EXPECT_FALSE(row->trashButton()->isHidden());

    // A click on the row (not its trash button) selects and loads, and writes nothing.
    savesBefore = fakes.store->saves();
    // Clicking at (4, 4) hits the row's top-left corner, away from its trash button.
    QTest::mouseClick(view->rows()[1], Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(vm->selectedScriptID(), vm->scripts()[1].id);
    EXPECT_TRUE(view->rows()[1]->isSelected());
    EXPECT_FALSE(view->rows()[0]->isSelected());
    EXPECT_EQ(view->titleField()->text(), QStringLiteral("Keynote"));
    EXPECT_EQ(view->bodyEditor()->toPlainText(), QStringLiteral("one two three"));
    EXPECT_EQ(newSaves(), 0);
    EXPECT_EQ(vm->scripts()[1].title, QStringLiteral("Keynote"));

    // A selection that matches none shows the first script.
    vm->setSelectedScriptID(QUuid::createUuid());
    EXPECT_TRUE(view->rows()[0]->isSelected());
    EXPECT_FALSE(view->rows()[1]->isSelected());
    EXPECT_EQ(view->titleField()->text(), QStringLiteral("Untitled Script"));
    EXPECT_EQ(newSaves(), 0);

    // Deleting through the row's trash button leaves one script and no delete button.
    QTest::mouseClick(view->rows()[0]->trashButton(), Qt::LeftButton);
    ASSERT_EQ(view->rows().size(), 1u);
    EXPECT_EQ(view->rows()[0]->titleText(), QStringLiteral("Keynote"));
    EXPECT_TRUE(view->rows()[0]->trashButton()->isHidden());
}

TEST_F(TeleprompterTabTest, RowsUpdateInPlace)
{
    startWith({ script(QStringLiteral("A"), QStringLiteral("x")),
        script(QStringLiteral("B"), QStringLiteral("y")) });
    // The pointer is kept to check that the update reuses the same row object.
    TeleprompterScriptRow *first = view->rows()[0];
    // The selection defaults to the first script, so this renames A and gives it a four-word body.
    vm->updateActiveScript(QStringLiteral("A renamed"), QStringLiteral("x y z w"));
    EXPECT_EQ(view->rows()[0], first) << "a changed script keeps its row";
    EXPECT_EQ(first->titleText(), QStringLiteral("A renamed"));
    EXPECT_EQ(first->wordCountText(), QStringLiteral("4 words"));
}

TEST_F(TeleprompterTabTest, WordCountAndReadingTime)
{
    struct Case {
        double seconds;
        bool turkish;
        QString text;
    };
    // Rounding happens to whole seconds before the split: 124.5 becomes 125, which is 2m 5s, while
    // 124.49 becomes 124, which is 2m 4s. 3600 s stays at 60m, with no hours field.
    const Case cases[] {
        { 0, false, QStringLiteral("~0m 0s") },
        { 125, false, QStringLiteral("~2m 5s") },
        { 125, true, QStringLiteral("~2dk 5sn") },
        { 124.5, false, QStringLiteral("~2m 5s") }, // half away from zero
        { 124.49, false, QStringLiteral("~2m 4s") },
        { 3600, false, QStringLiteral("~60m 0s") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TeleprompterStudioView::readingTimeText(c.seconds, c.turkish), c.text) << c.seconds;

    // 250 words at 120 words a minute are 125 s.
    QStringList words;
    for (int i = 0; i < 250; ++i)
        words << QStringLiteral("word");
    // 250 words at 120 per minute is 250 / 120 × 60 = 125 s.
    startWith({ script(QStringLiteral("Long"), words.join(u' ')) },
        [](TeleprompterSettings &s) { s.wordsPerMinute = 120; });
    EXPECT_EQ(view->rows()[0]->wordCountText(), QStringLiteral("250 words"));
    EXPECT_EQ(view->readingTimeLabel()->text(), QStringLiteral("~2m 5s"));
    vm->setLanguage(ZunoLanguage::tr);
    EXPECT_EQ(view->readingTimeLabel()->text(), QStringLiteral("~2dk 5sn"));
    EXPECT_EQ(view->rows()[0]->wordCountText(), QStringLiteral("250 kelime"));

    vm->setLanguage(ZunoLanguage::en);
    // Clearing the editor empties the model's body, so both the count and the reading time drop to
    // zero.
    view->bodyEditor()->clear();
    EXPECT_EQ(view->rows()[0]->wordCountText(), QStringLiteral("0 words"));
    EXPECT_EQ(view->readingTimeLabel()->text(), QStringLiteral("~0m 0s"));
}

// The tab shows the counts the view model keeps: only an edit of a body counts it again.
TEST_F(TeleprompterTabTest, OnlyAnEditedBodyIsCountedAgain)
{
    startWith({ script(QStringLiteral("A"), QStringLiteral("one two")),
        script(QStringLiteral("B"), QStringLiteral("three")),
        script(QStringLiteral("C"), QStringLiteral("four five six")) });
    // Returns how many word counts the static counter recorded while change ran.
    const auto countsOf = [](const std::function<void()> &change) {
        const quint64 before = TeleprompterPacingEngine::wordCountCalls();
        change();
        return TeleprompterPacingEngine::wordCountCalls() - before;
    };
    // Slider positions are in steps: a value times kStepsPerUnit. At 150 wpm, script A's 2 words
    // take 0.8 s, which shows as 1 s.
    EXPECT_EQ(
        countsOf([&] { view->paceSlider()->slider()->setValue(150 * StudioSliderControl::kStepsPerUnit); }),
        0u);
    EXPECT_EQ(view->readingTimeLabel()->text(), QStringLiteral("~0m 1s"));
    // Script C's 3 words at 150 wpm take 1.2 s, which also shows as 1 s, with no recount.
    EXPECT_EQ(countsOf([&] { QTest::mouseClick(view->rows()[2], Qt::LeftButton); }), 0u);
    EXPECT_EQ(view->readingTimeLabel()->text(), QStringLiteral("~0m 1s"));
    EXPECT_EQ(countsOf([&] { vm->setLanguage(ZunoLanguage::tr); }), 0u);
    EXPECT_EQ(view->rows()[2]->wordCountText(), QStringLiteral("3 kelime"));
    // Only the edited body of C is counted again; A keeps its stored count of 2.
    EXPECT_EQ(
        countsOf([&] { view->bodyEditor()->setPlainText(QStringLiteral("seven eight nine ten")); }), 1u);
    EXPECT_EQ(view->rows()[2]->wordCountText(), QStringLiteral("4 kelime"));
    EXPECT_EQ(view->rows()[0]->wordCountText(), QStringLiteral("2 kelime"));
}

// Years of scripts: only the rows in sight exist, and scrolling binds them to the scripts it shows.
TEST_F(TeleprompterTabTest, AListOfThousandsMakesOnlyTheRowsInSight)
{
    std::vector<TeleprompterScript> scripts;
    // Bodies repeat "word " i % 7 times. The last script, 4664, gets 4664 % 7 = 2 words.
    for (int i = 0; i < 4665; ++i)
        scripts.push_back(
            script(QStringLiteral("Script %1").arg(i), QStringLiteral("word ").repeated(i % 7)));
    startWith(scripts);
    const auto rowsBound = [&] { return view->rows().size(); };
    // Fewer than 60 row widgets exist for 4665 scripts.
    EXPECT_LT(rowsBound(), 60u);
    ASSERT_FALSE(view->rows().empty());
    EXPECT_EQ(view->rows()[0]->titleText(), QStringLiteral("Script 0"));
    EXPECT_TRUE(view->rows()[0]->isSelected());
    // Each row as tall as it asks to be, one under the other with the list's spacing.
    EXPECT_EQ(view->rows()[0]->height(), view->rows()[0]->sizeHint().height());
    // A QRect's bottom() is top + height − 1, hence the + 1 before the spacing.
    EXPECT_EQ(
        view->rows()[1]->y(), view->rows()[0]->geometry().bottom() + 1 + TeleprompterScriptList::kSpacing);

    // At the end of the list: its rows show the last scripts, and a click selects the one it shows.
    auto *area = qobject_cast<QScrollArea *>(view->scriptList()->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // Lets the list rebind its rows to the scripts the new scroll position shows.
    QCoreApplication::processEvents();
    EXPECT_LT(rowsBound(), 60u);
    TeleprompterScriptRow *last = view->rows().back();
    EXPECT_EQ(last->titleText(), QStringLiteral("Script 4664"));
    EXPECT_EQ(last->wordCountText(), QStringLiteral("2 words"));
    // The selection is still Script 0, so the last row is not marked.
    EXPECT_FALSE(last->isSelected());
    EXPECT_TRUE(last->isVisibleTo(view.get()));
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(vm->selectedScriptID(), vm->scripts().back().id);
    EXPECT_TRUE(last->isSelected());
    EXPECT_EQ(view->titleField()->text(), QStringLiteral("Script 4664"));

    // Back at the top, the first rows show the first scripts again, a new one first of all.
    vm->createNewScript();
    area->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->rows()[0]->id(), vm->scripts().front().id);
    EXPECT_TRUE(view->rows()[0]->isSelected());
    EXPECT_EQ(view->rows()[1]->titleText(), QStringLiteral("Script 0"));
    EXPECT_FALSE(view->rows()[1]->isSelected());
    EXPECT_LT(rowsBound(), 60u);
}

// Tab walks a long list script by script, past the rows first in sight: the area scrolls to each, and
// the focus stays on the row that shows the script it reached.
TEST_F(TeleprompterTabTest, TabWalksALongListScriptByScript)
{
    std::vector<TeleprompterScript> scripts;
    for (int i = 0; i < 200; ++i)
        scripts.push_back(script(QStringLiteral("Script %1").arg(i), QStringLiteral("words")));
    startWith(scripts);
    view->window()->activateWindow();
    ASSERT_FALSE(view->rows().empty());
    // The rows bound before walking; Tab goes ten scripts past them, so reaching the later scripts
    // needs scrolling.
    const std::size_t inSight = view->rows().size();
    view->rows()[0]->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i < inSight + 10; ++i) {
        // The row's trash button comes between two rows.
        TeleprompterScriptRow *row = nullptr;
        // Up to three presses per script; if no row has focus after that, focus has left the list
        // and the test fails.
        for (int press = 0; press < 3 && !row; ++press) {
            QWidget *before = QApplication::focusWidget();
            ASSERT_NE(before, nullptr);
            QTest::keyClick(before, Qt::Key_Tab);
            row = qobject_cast<TeleprompterScriptRow *>(QApplication::focusWidget());
        }
        ASSERT_NE(row, nullptr) << "Tab " << i << " left the list";
        EXPECT_EQ(row->id(), vm->scripts()[i].id) << "Tab " << i;
        EXPECT_EQ(row->titleText(), QStringLiteral("Script %1").arg(i));
        EXPECT_TRUE(ZunoFocusRing::isVisible(row)) << "Tab " << i;
        // A non-empty visible region shows the area scrolled to the focused row.
        EXPECT_GT(row->visibleRegion().boundingRect().height(), 0) << "scrolled into sight: Tab " << i;
    }
}

TEST_F(TeleprompterTabTest, EditsReachTheModelOnceWithOnlyTheirArgumentAndKeepTheCaret)
{
    startWith({ script(QStringLiteral("Title"), QStringLiteral("Hello world")),
        script(QStringLiteral("Other"), QStringLiteral("Other body")) });
    QLineEdit *title = view->titleField();
    title->setFocus();
    // Caret after "Title", so typing S gives "Titles" and leaves the body untouched.
    title->setCursorPosition(5);
    QTest::keyClick(title, Qt::Key_S);
    EXPECT_EQ(vm->scripts()[0].title, QStringLiteral("Titles"));
    EXPECT_EQ(vm->scripts()[0].body, QStringLiteral("Hello world"));
    EXPECT_EQ(newSaves(), 1);

    QPlainTextEdit *body = view->bodyEditor();
    body->setFocus();
    QTextCursor cursor = body->textCursor();
    // Position 5 is right after "Hello". A comma typed there gives "Hello, world" and moves the
    // caret to 6.
    cursor.setPosition(5);
    body->setTextCursor(cursor);
    savesBefore = fakes.store->saves();
    QTest::keyClick(body, Qt::Key_Comma);
    EXPECT_EQ(vm->scripts()[0].body, QStringLiteral("Hello, world"));
    EXPECT_EQ(vm->scripts()[0].title, QStringLiteral("Titles"));
    EXPECT_EQ(newSaves(), 1);
    EXPECT_EQ(body->textCursor().position(), 6);

    // The model re-syncs (another field of the script changes, the settings change): text and caret stay.
    vm->updateActiveScript(QStringLiteral("Titles"), std::nullopt);
    vm->setTeleprompter(settingsWith([](TeleprompterSettings &s) { s.wordsPerMinute = 200; }));
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Hello, world"));
    EXPECT_EQ(body->textCursor().position(), 6);
    EXPECT_EQ(title->cursorPosition(), 6);

    // Loading another script writes nothing.
    flush();
    savesBefore = fakes.store->saves();
    vm->setSelectedScriptID(vm->scripts()[1].id);
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Other body"));
    EXPECT_EQ(title->text(), QStringLiteral("Other"));
    EXPECT_EQ(newSaves(), 0);
    EXPECT_EQ(vm->scripts()[0].body, QStringLiteral("Hello, world"));
}

TEST_F(TeleprompterTabTest, SlidersShowStoredValuesAndEachChangeSavesOnce)
{
    // Stored fractions are truncated for display: 135.7 shows as 135 and 23.8 as 23pt.
    startWith({ script(QStringLiteral("A"), QStringLiteral("a")) }, [](TeleprompterSettings &s) {
        s.wordsPerMinute = 135.7;
        s.fontSize = 23.8;
    });
    EXPECT_EQ(view->paceSlider()->minimum(), 60);
    EXPECT_EQ(view->paceSlider()->maximum(), 260);
    EXPECT_EQ(view->fontSlider()->minimum(), 16);
    EXPECT_EQ(view->fontSlider()->maximum(), 44);
    EXPECT_EQ(view->paceSlider()->valueText(), QStringLiteral("135"));
    EXPECT_EQ(view->fontSlider()->valueText(), QStringLiteral("23pt"));
    EXPECT_EQ(view->paceSlider()->title(), QStringLiteral("Pace (WPM)"));

    // Each slider move reaches the model as a whole value and costs one save.
    view->paceSlider()->slider()->setValue(150 * StudioSliderControl::kStepsPerUnit);
    EXPECT_EQ(vm->teleprompter().wordsPerMinute, 150);
    EXPECT_EQ(view->paceSlider()->valueText(), QStringLiteral("150"));
    EXPECT_EQ(newSaves(), 1);
    view->fontSlider()->slider()->setValue(30 * StudioSliderControl::kStepsPerUnit);
    EXPECT_EQ(vm->teleprompter().fontSize, 30);
    EXPECT_EQ(view->fontSlider()->valueText(), QStringLiteral("30pt"));
    EXPECT_EQ(newSaves(), 2);
    view->voicePacingSwitch()->click();
    EXPECT_TRUE(vm->teleprompter().voicePacingEnabled);
    EXPECT_EQ(newSaves(), 3);
    EXPECT_EQ(fakes.log->count(QStringLiteral("notch.updateLayout")), 0) << "hidden: only saved";

    // A stored value outside the range shows as stored and is not written back.
    vm->setTeleprompter(settingsWith([](TeleprompterSettings &s) {
        s.wordsPerMinute = 300;
        s.fontSize = 10;
    }));
    EXPECT_EQ(view->paceSlider()->valueText(), QStringLiteral("300"));
    EXPECT_EQ(view->fontSlider()->valueText(), QStringLiteral("10pt"));
    EXPECT_EQ(vm->teleprompter().wordsPerMinute, 300);
    EXPECT_EQ(vm->teleprompter().fontSize, 10);
    EXPECT_EQ(newSaves(), 3);

    // Hand-edited values beyond the integer range saturate instead of wrapping.
    vm->setTeleprompter(settingsWith([](TeleprompterSettings &s) {
        // The displayed values are the largest and smallest 64-bit signed integers.
        s.wordsPerMinute = 1e308;
        s.fontSize = -1e300;
    }));
    EXPECT_EQ(view->paceSlider()->valueText(), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(view->fontSlider()->valueText(), QStringLiteral("-9223372036854775808pt"));
}

TEST_F(TeleprompterTabTest, SettingsChangeWhileTheTeleprompterShowsRelaysOutAndFollowsVoicePacing)
{
    // The overlay is shown first, so settings changes are relayed to the notch panel as well as
    // saved.
    startWith({ script(QStringLiteral("A"), QStringLiteral("a")) });
    vm->showTeleprompterOverlay();
    view->voicePacingSwitch()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes.microphone->isRunning(); }, zunoTestMs(kWait)));
    EXPECT_EQ(fakes.log->count(QStringLiteral("notch.updateLayout")), 1);
    EXPECT_EQ(newSaves(), 1); // the writer may fold saves that queue up: count after each change
    view->voicePacingSwitch()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes.microphone->isRunning(); }, zunoTestMs(kWait)));
    EXPECT_EQ(newSaves(), 2);
    view->fontSlider()->slider()->setValue(40 * StudioSliderControl::kStepsPerUnit);
    // The font change brings the relay count to 3, so switching voice pacing off also relayed
    // once.
    EXPECT_EQ(fakes.log->count(QStringLiteral("notch.updateLayout")), 3);
    EXPECT_EQ(newSaves(), 3);
}

TEST_F(TeleprompterTabTest, ScreenShareSwitchFollowsTheCapabilityAndKeepsTheStoredValue)
{
    startWith({ script(QStringLiteral("A"), QStringLiteral("a")) },
        [](TeleprompterSettings &s) { s.hideFromScreenShare = true; });
    // Without the capability, the switch shows unchecked and disabled while the stored value stays
    // true, and nothing is written.
    view->setScreenShareHidingAvailable(false);
    EXPECT_FALSE(view->screenShareSwitch()->isEnabled());
    EXPECT_FALSE(view->screenShareSwitch()->isChecked());
    EXPECT_FALSE(view->screenShareNote()->isHidden());
    EXPECT_EQ(view->screenShareNote()->text(), QStringLiteral("Not available on this desktop"));
    vm->setLanguage(ZunoLanguage::tr);
    EXPECT_EQ(view->screenShareNote()->text(), QStringLiteral("Bu masaüstünde kullanılamaz"));
    EXPECT_TRUE(vm->teleprompter().hideFromScreenShare);
    EXPECT_EQ(newSaves(), 0);

    // Once available, the switch shows the stored true value again; a click clears it and saves
    // once.
    view->setScreenShareHidingAvailable(true);
    EXPECT_TRUE(view->screenShareSwitch()->isEnabled());
    EXPECT_TRUE(view->screenShareSwitch()->isChecked());
    EXPECT_TRUE(view->screenShareNote()->isHidden());
    view->screenShareSwitch()->click();
    EXPECT_FALSE(vm->teleprompter().hideFromScreenShare);
    EXPECT_EQ(newSaves(), 1);
}

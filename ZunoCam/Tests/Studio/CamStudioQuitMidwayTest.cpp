// A quit whose time runs out while the studio document's save is midway (another program lets the
// document's lock go only after the quit gave its verdict, the disk stalls before or after the rename):
// what the quit says is what the file holds, whatever the save does once the quit has spoken.
#include "StudioTestFixture.h"

#include "CamOutsideChanges.h"
#include "ZunoAtomicFile.h"
#include "ZunoFileGate.h"
#include "ZunoTestGate.h"
#include "ZunoTestTime.h"

#include <optional>

using namespace std::chrono_literals;
using CamOutsideChanges::bytes;

namespace {

// Holds every write under `folder` at one of its flushes to disk (a stalled disk) until opened.
class StalledSync {
public:
    StalledSync(const QString &folder, ZunoAtomicFile::SyncStep held)
    {
        ZunoAtomicFile::setSyncObserverForTesting(
            [this, folder, held](ZunoAtomicFile::SyncStep step, const QString &path) {
                if (step == held && path.startsWith(folder))
                    m_gate.pass();
            });
    }
    ~StalledSync()
    {
        m_gate.drain();
        ZunoAtomicFile::setSyncObserverForTesting({});
    }
    void open() { m_gate.open(); }
    bool reached(std::chrono::milliseconds limit) { return m_gate.reached(limit); }

private:
    ZunoTestGate m_gate;
};

// Where the save is held when the quit's time runs out, and what the quit must then say.
struct MidwayRow {
    // The lock let go as soon as the quit has spoken, or only once the writer gave its save up.
    enum class Hold { lock, lockKept, beforeRename, afterRename };
    const char *name;
    Hold hold;
    bool saved;
};

void PrintTo(const MidwayRow &row, std::ostream *out)
{
    *out << row.name;
}

class StudioQuitMidway : public StudioTest, public ::testing::WithParamInterface<MidwayRow> { };

} // namespace

TEST_P(StudioQuitMidway, WhatTheQuitSaysIsWhatTheFileHolds)
{
    const MidwayRow &row = GetParam();
    writeDocument(CamPersistedPayload());
    start();
    flush(); // whatever the start saves is on disk: the save held below is the change's
    const QByteArray before = bytes(documentFolder());
    ASSERT_FALSE(before.isEmpty());
    const int wpm = vm->teleprompter().wordsPerMinute;

    std::optional<ZunoFileGate::Lock> held;
    std::optional<StalledSync> stalled;
    if (row.hold == MidwayRow::Hold::lock || row.hold == MidwayRow::Hold::lockKept) {
        held = ZunoFileGate::lock(
            QDir(documentFolder()).filePath(QStringLiteral(".zunocam-store.json.lock")), {});
        ASSERT_TRUE(*held) << held->reason().toStdString();
    } else {
        stalled.emplace(documentFolder(),
            row.hold == MidwayRow::Hold::beforeRename ? ZunoAtomicFile::SyncStep::file
                                                      : ZunoAtomicFile::SyncStep::folder);
    }
    vm->nudgePrompterWPM(20);
    if (stalled) {
        ASSERT_TRUE(stalled->reached(10s)) << "the save never reached the disk";
    }

    const std::optional<QString> unsaved = vm->saveBeforeQuit(zunoTestTime(300ms));
    // The verdict is given: the save goes on as it will.
    if (row.hold != MidwayRow::Hold::lockKept)
        held.reset();
    if (stalled)
        stalled->open();
    ASSERT_TRUE(vm->flushDocument(std::chrono::milliseconds(kWait)));
    held.reset();
    stalled.reset();
    QCoreApplication::processEvents();

    EXPECT_EQ(!unsaved, row.saved) << unsaved.value_or(QStringLiteral("saved")).toStdString();
    if (unsaved) {
        EXPECT_TRUE(unsaved->contains(QStringLiteral("the studio document was still being saved")))
            << unsaved->toStdString();
        EXPECT_EQ(bytes(documentFolder()), before) << "said not saved, then saved";
        // The process ends: a save stopped by the quit is no failure to show, nor to try again.
        EXPECT_FALSE(vm->toastIsError()) << vm->toastMessage().value_or(QString()).toStdString();
    } else {
        EXPECT_EQ(CamScriptStore(documentFolder()).load().teleprompter.wordsPerMinute, wpm + 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, StudioQuitMidway,
    ::testing::Values(MidwayRow { "LockLetGoAfterTheVerdict", MidwayRow::Hold::lock, false },
        MidwayRow { "LockKeptAfterTheVerdict", MidwayRow::Hold::lockKept, false },
        MidwayRow { "DiskStalledBeforeTheRename", MidwayRow::Hold::beforeRename, false },
        MidwayRow { "DiskStalledAfterTheRename", MidwayRow::Hold::afterRename, true }),
    [](const ::testing::TestParamInfo<MidwayRow> &info) { return std::string(info.param.name); });

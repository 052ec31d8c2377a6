// The quit and the disk queue: what the queue still writes when the quit begins (a snapshot, the
// autostart entry, on a stalled disk) is on disk once the quit says all is saved, and named when the
// disk holds it past the quit's budget.
#include "StudioTestFixture.h"

#include "FakeStudioFiles.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QFileInfo>

#include <thread>

using namespace std::chrono_literals;

namespace {

// One kind of write the disk queue makes, held on its stalled disk.
struct QueuedWriteRow {
    const char *name;
    // Holds the disk, asks for the write and waits until it waits on the disk.
    std::function<void(CamStudioFakeServices &, CamStudioViewModel &)> queue;
    std::function<void(CamStudioFakeServices &)> release;
    // Whether the write reached the disk (the snapshot's file given).
    std::function<bool(CamStudioFakeServices &, const QString &)> written;
};

void PrintTo(const QueuedWriteRow &row, std::ostream *out)
{
    *out << row.name;
}

class StudioQuitDiskQueue : public StudioTest, public ::testing::WithParamInterface<QueuedWriteRow> {
protected:
    QString snapshot() const { return QDir(folder()).filePath(QStringLiteral("quit.png")); }
    bool onDisk() { return GetParam().written(fakes, snapshot()); }

    void queueHeldWrite()
    {
        makeFakes();
        fakes.system->setSnapshotFile(snapshot());
        // Kept past the studio, for the thread that releases it.
        files = std::static_pointer_cast<FakeStudioFiles>(fakes.services.files);
        start();
        QImage frame(16, 9, QImage::Format_ARGB32);
        frame.fill(QColor(200, 40, 90));
        fakes.camera->pushFrame(frame);
        ASSERT_TRUE(waitUntil([&] { return !vm->latestCameraFrame().isNull(); }, kWait, "the first frame"));
        GetParam().queue(fakes, *vm);
    }

    std::shared_ptr<FakeStudioFiles> files;
};

} // namespace

// The disk answers while the quit waits: the quit is over only once the write is on disk, and says
// nothing is unsaved.
TEST_P(StudioQuitDiskQueue, AWriteTheDiskFinishesDuringTheQuitIsOnDiskWhenTheQuitEnds)
{
    queueHeldWrite();
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(onDisk());
    // The stalled disk answers a moment into the quit.
    CamStudioFakeServices &services = fakes;
    std::thread disk([&services, release = GetParam().release] {
        std::this_thread::sleep_for(zunoTestTime(300ms));
        release(services);
    });
    const std::optional<QString> unsaved = vm->saveBeforeQuit(std::chrono::milliseconds(kWait));
    const bool written = onDisk();
    disk.join();
    EXPECT_EQ(unsaved, std::nullopt) << unsaved.value_or(QString()).toStdString();
    EXPECT_TRUE(written) << "the quit ended before the queued write reached the disk";
}

// The disk holds the write past the quit's budget: the quit names it as not written.
TEST_P(StudioQuitDiskQueue, AWriteTheDiskHoldsPastTheBudgetIsNamed)
{
    queueHeldWrite();
    if (HasFatalFailure())
        return;
    const std::optional<QString> unsaved = vm->saveBeforeQuit(zunoTestTime(300ms));
    EXPECT_FALSE(onDisk());
    ASSERT_TRUE(unsaved.has_value()) << "told all saved with a write still waiting on the disk";
    EXPECT_TRUE(
        unsaved->contains(QStringLiteral("a snapshot or the autostart entry was still being written")))
        << unsaved->toStdString();
    GetParam().release(fakes);
}

INSTANTIATE_TEST_SUITE_P(Writes, StudioQuitDiskQueue,
    ::testing::Values(
        QueuedWriteRow { "Snapshot",
            [](CamStudioFakeServices &fakes, CamStudioViewModel &vm) {
                fakes.files->hold();
                vm.saveSnapshotPNG();
                ASSERT_TRUE(waitUntil(
                    [&] { return fakes.files->waiting() == 1; }, 20000ms, "the snapshot to reach the disk"));
            },
            [](CamStudioFakeServices &fakes) { fakes.files->release(); },
            [](CamStudioFakeServices &, const QString &file) { return QFileInfo::exists(file); } },
        QueuedWriteRow { "AutostartEntry",
            [](CamStudioFakeServices &fakes, CamStudioViewModel &vm) {
                fakes.system->holdLaunchAtLogin();
                vm.toggleLaunchAtLogin(true);
                ASSERT_TRUE(waitUntil([&] { return fakes.system->launchAtLoginWaiting() == 1; }, 20000ms,
                    "the autostart entry to reach the disk"));
            },
            [](CamStudioFakeServices &fakes) { fakes.system->releaseLaunchAtLogin(); },
            [](CamStudioFakeServices &fakes, const QString &) {
                return fakes.system->isLaunchAtLoginEnabled();
            } }),
    [](const ::testing::TestParamInfo<QueuedWriteRow> &info) { return std::string(info.param.name); });

// Recording control on a fake recorder: the state table, the clock, status snapshots and the
// recordings folder.
#include "StudioTestFixture.h"
#include "ZunoTestTime.h"

#include "CamStudioRecorderFailureText.h"
#include "FakeStudioFiles.h"
#include "FakeStudioRecorder.h"
#include "ZunoDesktopServices.h"
#include "ZunoWaitUntil.h"

#include <cerrno>
#include <variant>

namespace {

// Desktop services that only record each reveal and open as a text line in calls, so a test can
// compare the exact order of what the studio asked the desktop to show.
class RecordingDesktop : public ZunoDesktopServices {
public:
    void revealFile(const QString &path) override { calls.append(QStringLiteral("reveal ") + path); }
    // Stores the URL's local file path, so opening a folder through a file URL reads as "open "
    // followed by the folder path.
    void openUrl(const QUrl &url) override { calls.append(QStringLiteral("open ") + url.toLocalFile()); }
    QStringList calls;
};

} // namespace

// Installs a fresh RecordingDesktop as the shared desktop services for each test and puts the
// earlier services back afterwards, so no test sees another test's calls.
class StudioRecordingTest : public StudioTest {
protected:
    void SetUp() override
    {
        StudioTest::SetUp();
        desktop = std::make_shared<RecordingDesktop>();
        // replaceShared hands back the services it replaced; they are kept so TearDown can
        // reinstall them.
        previous = ZunoDesktopServices::replaceShared(desktop);
    }
    void TearDown() override
    {
        // The base teardown runs first, and only then are the earlier desktop services put back.
        StudioTest::TearDown();
        ZunoDesktopServices::replaceShared(previous);
    }

    void startRecording()
    {
        // A fatal assertion in this helper only leaves the helper, not the calling test, so
        // callers keep going even if recording did not begin.
        vm->startVideoRecording();
        ASSERT_TRUE(vm->isRecordingVideo());
    }

    void finish()
    {
        // The stop completes asynchronously, so this turns the real event loop until recording
        // ends or the scaled kWait limit passes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isRecordingVideo(); }, zunoTestMs(kWait)));
    }

    // Opens the recordings folder and waits for what the worker found to be shown.
    void openFolder()
    {
        // Baselines for both outcomes. A folder that opens adds a desktop call, and one that
        // cannot be made adds a recorder log line instead, so either counts as the worker's answer
        // having arrived.
        const qsizetype before = desktop->calls.size();
        const qsizetype lines = messages(QStringLiteral("recorder")).size();
        vm->openRecordingsFolder();
        ASSERT_TRUE(waitUntil(
            [&] {
                return desktop->calls.size() > before || messages(QStringLiteral("recorder")).size() > lines;
            },
            kWait, "the recordings folder to be shown"));
    }

    // The recordings folder under the test's home, and the file a recording leaves in it, set on the
    // fake recorder (after makeFakes).
    struct Recordings {
        QString folder;
        QString file;
    };
    // Points the fake recorder at Videos/ZunoCam under the test's folder, and makes every stop
    // report that folder's ZunoCam-1.mp4 with 1 s and 30 frames; it needs fakes.recorder, hence
    // after makeFakes.
    Recordings recordIntoVideos()
    {
        const QString videos = QDir(folder()).filePath(QStringLiteral("Videos/ZunoCam"));
        const Recordings recordings { videos, QDir(videos).filePath(QStringLiteral("ZunoCam-1.mp4")) };
        fakes.recorder->setOutputDirectory(recordings.folder);
        fakes.recorder->setResult({ recordings.file, 1, 30 });
        return recordings;
    }

    std::shared_ptr<RecordingDesktop> desktop;
    std::shared_ptr<ZunoDesktopServices> previous;
};

TEST_F(StudioRecordingTest, StartWithTheCameraOffStartsTheCameraThenRecords)
{
    start();
    startRecording();
    EXPECT_TRUE(vm->isCameraRunning());
    EXPECT_FALSE(vm->isFinalizingVideo());
    EXPECT_EQ(vm->recordingDurationSeconds(), 0);
    EXPECT_EQ(vm->recordedFrameCount(), 0);
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("Recording MP4 started."));
    const QStringList calls = fakes.log->calls();
    // Pressing record with the camera off must start the camera before the recorder.
    EXPECT_LT(calls.indexOf(QStringLiteral("camera.start")), calls.indexOf(QStringLiteral("recorder.start")));

    // The clock reads the recorder every 0.25 s.
    fakes.recorder->setSnapshot({ true, 1.5, 45, std::nullopt });
    // One 0.25 s step of virtual time fires exactly one tick of the recording clock, which copies
    // the snapshot's 1.5 s and 45 frames into the view model.
    clock().advance(0.25);
    EXPECT_EQ(vm->recordingDurationSeconds(), 1.5);
    EXPECT_EQ(vm->recordedFrameCount(), 45);
}

TEST_F(StudioRecordingTest, StartThatCannotBeginStaysIdle)
{
    struct Case {
        const char *name;
        std::function<void(CamStudioFakeServices &)> arrange;
        // "*" stands for any non-empty toast whose exact wording is not checked.
        QString failure; // empty: nothing shown
    };
    // Each case makes start fail at a different point: the camera, the camera permission, the
    // recorder itself, or the recorder's folder.
    const Case cases[] {
        { "camera does not start", [](CamStudioFakeServices &f) { f.camera->setStartSucceeds(false); }, {} },
        { "camera access being asked",
            [](CamStudioFakeServices &f) {
                f.cameraDevices->setAuthorizationStatus(CameraAuthorizationStatus::notDetermined);
            },
            {} },
        { "recorder error",
            [](CamStudioFakeServices &f) {
                f.recorder->failNextStart(CameraRecorderError::alreadyRecording());
            },
            CameraRecorderError::alreadyRecording().localizedDescription() },
        { "folder error", [](CamStudioFakeServices &f) { f.recorder->failNextStartWithFolderError(); },
            QStringLiteral("*") },
    };
    for (const Case &c : cases) {
        // Fakes and view model are rebuilt for every case and the view model is dropped at its
        // end, so no state carries from one case into the next.
        fakes = {};
        makeFakes();
        c.arrange(fakes);
        start();
        vm->startVideoRecording();
        EXPECT_FALSE(vm->isRecordingVideo()) << c.name;
        // The only timer allowed to run is the toast's own. A shown toast means exactly one active
        // timer and no toast means none, so in neither case did the recording clock start.
        EXPECT_EQ(clock().activeTimerCount(), vm->toastMessage() ? 1u : 0u)
            << c.name << ": no recording clock";
        const QStringList errors = messages(QStringLiteral("recorder"), ZunoLogLevel::error);
        // Cases with no failure text stop before the recorder is reached: nothing is logged and
        // recorder.start is never called.
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(errors.isEmpty()) << c.name;
            EXPECT_EQ(fakes.log->count(QStringLiteral("recorder.start")), 0) << c.name;
        } else {
            ASSERT_EQ(errors.size(), 1) << c.name;
            const QString shown = vm->toastMessage().value_or(QString());
            EXPECT_FALSE(shown.isEmpty());
            if (c.failure != QLatin1String("*")) {
                EXPECT_EQ(shown, c.failure) << c.name;
            }
            // The single error line is the fixed prefix followed by exactly the text the toast
            // shows.
            EXPECT_EQ(errors.first(), QStringLiteral("Failed to start MP4 recording: ") + shown) << c.name;
            EXPECT_TRUE(vm->toastIsError());
        }
        vm.reset();
    }
}

TEST_F(StudioRecordingTest, StopWalksThroughFinalizingToIdle)
{
    start();
    // Held stops stay pending until finishHeldStop or failHeldStop, so the finalizing state can be
    // observed.
    fakes.recorder->holdStops(true);
    int finished = 0;
    // A stop while idle runs its completion synchronously and shows no toast.
    vm->stopVideoRecording([&] { ++finished; });
    EXPECT_EQ(finished, 1) << "nothing to stop: at once";
    EXPECT_FALSE(vm->toastMessage().has_value());

    startRecording();
    const qsizetype starts = fakes.log->count(QStringLiteral("recorder.start"));
    vm->stopVideoRecording([&] { ++finished; });
    EXPECT_TRUE(vm->isRecordingVideo());
    EXPECT_TRUE(vm->isFinalizingVideo());
    // Stopping ends the recording clock's timer; the timer still counted belongs to the "Recording
    // MP4 started." toast.
    EXPECT_EQ(clock().activeTimerCount(), 1u) << "the clock stopped; the toast's timer is left";
    vm->startVideoRecording();
    EXPECT_EQ(fakes.log->count(QStringLiteral("recorder.start")), starts)
        << "start while finalizing is ignored";
    // The first stop is still held, yet this second stop's completion runs now, bringing the count
    // to 2.
    vm->stopVideoRecording([&] { ++finished; });
    EXPECT_EQ(finished, 2) << "a stop while finalizing completes at once";

    // The result must be set before the held stop is released, because release delivers whatever
    // result is set then.
    fakes.recorder->setResult({ QStringLiteral("/videos/ZunoCam-20260101-120000.mp4"), 12.5, 375 });
    fakes.recorder->finishHeldStop();
    finish();
    EXPECT_FALSE(vm->isFinalizingVideo());
    // The third completion is the held stop's, run only once finalizing ended.
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(vm->lastRecordedVideoURL(), QStringLiteral("/videos/ZunoCam-20260101-120000.mp4"));
    EXPECT_EQ(vm->lastRecordingResult(),
        CameraRecordingResult({ QStringLiteral("/videos/ZunoCam-20260101-120000.mp4"), 12.5, 375 }));
    EXPECT_EQ(vm->recordingDurationSeconds(), 12.5);
    EXPECT_EQ(vm->recordedFrameCount(), 375);
    // The toast names only the file, not its folder.
    EXPECT_EQ(vm->toastMessage(), QStringLiteral("Saved MP4: ZunoCam-20260101-120000.mp4"));
    EXPECT_TRUE(desktop->calls.isEmpty()) << "no reveal with the switch off";
}

// Record pressed while the last take is still being saved (a retake at once) is not lost: the studio
// says the next take starts once the last is saved, and starts it then; a stop pressed meanwhile (or
// the camera's stop, or the quit) withdraws it. In both languages.
TEST_F(StudioRecordingTest, RecordPressedWhileTheLastTakeIsSavedStartsOnceItIs)
{
    const struct {
        const char *name;
        ZunoLanguage language;
        bool withdrawn; // a stop follows the press
        QString toast;
    } rows[] {
        { "English", ZunoLanguage::en, false,
            QStringLiteral("Recording starts as soon as the last take is saved.") },
        { "Turkish", ZunoLanguage::tr, false,
            QStringLiteral("Kayıt, son çekim kaydedilir kaydedilmez başlayacak.") },
        { "withdrawn by a stop", ZunoLanguage::en, true,
            QStringLiteral("Recording starts as soon as the last take is saved.") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fakes = {};
        makeFakes();
        start();
        // The language is set after start, so the queued-start toast is checked in the language
        // switched to at runtime.
        vm->setLanguage(row.language);
        fakes.recorder->holdStops(true);
        startRecording();
        // A stop with no completion callback; the stop is held, so the studio stays finalizing.
        vm->stopVideoRecording();
        ASSERT_TRUE(vm->isFinalizingVideo());
        const qsizetype starts = fakes.log->count(QStringLiteral("recorder.start"));
        // Record pressed during finalizing is queued rather than started; the recorder.start count
        // proves when it actually runs.
        vm->startVideoRecording();
        EXPECT_EQ(vm->toastMessage(), row.toast) << "the press was ignored without a word";
        EXPECT_FALSE(vm->toastIsError());
        // A stop pressed while the start is queued withdraws it, so the held stop's finish brings
        // no new start.
        if (row.withdrawn)
            vm->stopVideoRecording();
        fakes.recorder->setResult({ QStringLiteral("/videos/ZunoCam-20260101-120000.mp4"), 1, 30 });
        fakes.recorder->finishHeldStop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isFinalizingVideo(); }, zunoTestMs(kWait)));
        EXPECT_EQ(vm->lastRecordedVideoURL(), QStringLiteral("/videos/ZunoCam-20260101-120000.mp4"))
            << "the last take was saved";
        // Exactly one new recorder.start when the queued press survives, and none when a stop
        // withdrew it.
        EXPECT_EQ(fakes.log->count(QStringLiteral("recorder.start")), starts + (row.withdrawn ? 0 : 1));
        EXPECT_EQ(vm->isRecordingVideo(), !row.withdrawn);
        vm.reset();
    }
}

// A stop that fails: the toast says why in words that fit what happened, and one event writes one
// error line (the recorder writes its own for a stop before a frame reached the file).
TEST_F(StudioRecordingTest, FailedStopShowsTheErrorAndReturnsToIdle)
{
    struct Row {
        const char *name;
        CameraRecorderError error;
        QString toast;
        // Whether the studio writes its own error line; for a stop before any frame reached the
        // file, the recorder writes it instead.
        bool studioLogs;
    };
    const Row rows[] {
        { "no frame came", CameraRecorderError::noFramesCaptured(),
            CameraRecorderError::noFramesCaptured().localizedDescription(), false },
        { "stopped while the file was made", CameraRecorderError::noFramesCaptured(true),
            QStringLiteral(
                "The recording was stopped while its file was still being made. Nothing was recorded."),
            false },
        { "not recording", CameraRecorderError::notRecording(),
            CameraRecorderError::notRecording().localizedDescription(), true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fakes = {};
        makeFakes();
        start();
        fakes.recorder->holdStops(true);
        startRecording();
        int finished = 0;
        vm->stopVideoRecording([&] { ++finished; });
        // Completes the held stop with the row's error instead of a result.
        fakes.recorder->failHeldStop(row.error);
        finish();
        EXPECT_FALSE(vm->isFinalizingVideo());
        // The stop's completion runs exactly once even when the stop fails.
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(vm->toastMessage(), row.toast);
        EXPECT_TRUE(vm->toastIsError());
        EXPECT_EQ(messages(QStringLiteral("recorder"), ZunoLogLevel::error),
            row.studioLogs ? QStringList { QStringLiteral("Failed to stop MP4 recording: ") + row.toast }
                           : QStringList {});
        // A failed stop leaves neither a last file nor a last result.
        EXPECT_FALSE(vm->lastRecordedVideoURL().has_value());
        EXPECT_FALSE(vm->lastRecordingResult().has_value());
        vm.reset();
    }
}

TEST_F(StudioRecordingTest, RevealOnlyWithTheSwitchOn)
{
    start();
    CameraAdjustments adjustments = vm->camera();
    // The reveal switch lives in the camera adjustments, so it is changed through a copy that is
    // then set back.
    adjustments.revealRecordingInFinder = true;
    vm->setCamera(adjustments);
    startRecording();
    vm->stopVideoRecording();
    finish();
    // The revealed path is the fake recorder's default result file, since this test sets none.
    EXPECT_EQ(desktop->calls, QStringList { QStringLiteral("reveal /tmp/ZunoCam-20260101-120000.mp4") });
}

TEST_F(StudioRecordingTest, StatusSnapshotsAndARecorderThatEndsByItself)
{
    start();
    startRecording();
    // A snapshot pushed by the recorder reaches the view model asynchronously, so the test waits
    // on the frame count instead of reading it at once.
    fakes.recorder->report({ true, 4.0, 120, std::nullopt });
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->recordedFrameCount() == 120; }, zunoTestMs(kWait)));
    EXPECT_EQ(vm->recordingDurationSeconds(), 4.0);
    // A snapshot that is not recording while the recorder still records: only the frame count.
    fakes.recorder->report({ false, 9.0, 130, std::nullopt });
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->recordedFrameCount() == 130; }, zunoTestMs(kWait)));
    // The duration keeps the last recording snapshot's 4.0 s and ignores the 9.0 s of the snapshot
    // that says it is not recording.
    EXPECT_EQ(vm->recordingDurationSeconds(), 4.0);
    EXPECT_TRUE(vm->isRecordingVideo());

    // The encoder could not be set up: the recording ends now, with the recorder's reason.
    const CameraRecorderError failure = CameraRecorderError::writerSetupFailed(QStringLiteral("no encoder"));
    // The recorder ends the take by itself with this error; no stop was asked for.
    fakes.recorder->endBySelf(failure);
    finish();
    EXPECT_EQ(vm->toastMessage(), failure.localizedDescription());
    EXPECT_TRUE(vm->toastIsError());
    EXPECT_TRUE(messages(QStringLiteral("recorder"), ZunoLogLevel::error).isEmpty())
        << "the recorder writes the error line of its own failure; the studio adds none";
}

TEST_F(StudioRecordingTest, RecordingsFolderRevealsTheLastFileOrOpensTheFolder)
{
    makeFakes();
    const auto [videos, file] = recordIntoVideos();
    start();
    // No take exists yet, so the folder itself is opened, and it is created on the way.
    openFolder();
    EXPECT_TRUE(QFileInfo(videos).isDir()) << "the folder is made";
    startRecording();
    vm->stopVideoRecording();
    finish();
    // Creates an empty file at the result's path, so the last recording exists on disk when the
    // folder is next opened.
    QFile(file).open(QIODevice::WriteOnly);
    // With the last file present, it is revealed instead of the folder being opened.
    openFolder();
    ASSERT_TRUE(QFile::remove(file));
    // The last file is gone, so opening falls back to the folder.
    openFolder();
    EXPECT_EQ(desktop->calls,
        (QStringList { QStringLiteral("open ") + videos, QStringLiteral("reveal ") + file,
            QStringLiteral("open ") + videos }));
    // The log line names only the folder's last path component.
    EXPECT_EQ(messages(QStringLiteral("recorder")).last(),
        QStringLiteral("Opened ZunoCam recordings directory: ZunoCam"));
}

// The recordings folder on a stalled disk (a network folder) must not freeze the window: the click
// returns while the folder is made, and the file manager opens once the disk answers.
TEST_F(StudioRecordingTest, RecordingsFolderIsMadeAndCheckedOffTheMainThread)
{
    makeFakes();
    const auto [videos, file] = recordIntoVideos();
    start();
    startRecording();
    vm->stopVideoRecording();
    finish();
    // Creates the folder beforehand so the held check below finds it already present.
    ASSERT_TRUE(QDir().mkpath(videos));
    QFile(file).open(QIODevice::WriteOnly);
    // Drops the calls made so far, so only this open is compared.
    desktop->calls.clear();

    // From here every fake file operation blocks until release, like a disk that does not answer.
    fakes.files->hold();
    vm->openRecordingsFolder();
    // The fake counts file calls made on the main thread; any such call would be a click waiting
    // on the disk.
    EXPECT_EQ(fakes.files->mainThreadCalls(), 0) << "the main thread looked at the disk itself";
    EXPECT_TRUE(desktop->calls.isEmpty()) << "shown before the disk answered";
    // Exactly one worker call is blocked inside the fake, and nothing has been shown yet.
    ASSERT_TRUE(waitUntil([&] { return fakes.files->waiting() == 1; }, kWait, "the folder to be made"));
    EXPECT_TRUE(desktop->calls.isEmpty());

    fakes.files->release();
    ASSERT_TRUE(waitUntil([&] { return !desktop->calls.isEmpty(); }, kWait, "the file manager"));
    // The file exists, so once the disk answers the last take is revealed rather than its folder
    // opened.
    EXPECT_EQ(desktop->calls, QStringList { QStringLiteral("reveal ") + file });
    EXPECT_EQ(messages(QStringLiteral("recorder")).last(),
        QStringLiteral("Opened ZunoCam recordings directory: ZunoCam"));
}

// A recordings folder that cannot be made is not opened as if it were there: the studio says why.
TEST_F(StudioRecordingTest, RecordingsFolderThatCannotBeMadeIsToldNotOpened)
{
    makeFakes();
    // A file where the folder's parent should be.
    const QString blocker = QDir(folder()).filePath(QStringLiteral("Videos"));
    // A plain file named Videos, so the ZunoCam folder below it cannot be created.
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    const QString videos = QDir(blocker).filePath(QStringLiteral("ZunoCam"));
    fakes.recorder->setOutputDirectory(videos);
    start();
    // The error expected inside the failure text, ENOTDIR.
    const std::error_code cause = std::make_error_code(std::errc::not_a_directory);
    for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr }) {
        vm->setLanguage(language);
        openFolder();
        // Checked on each pass, so neither language's attempt opened anything.
        EXPECT_TRUE(desktop->calls.isEmpty()) << "a folder that is not there is not opened";
        EXPECT_EQ(
            vm->toastMessage(), CamStudioRecorderFailureText::folderNotCreated(videos, cause, language));
        EXPECT_TRUE(vm->toastIsError());
        // The toast follows the language, but the log line always carries the English text.
        EXPECT_EQ(messages(QStringLiteral("recorder"), ZunoLogLevel::error).last(),
            QStringLiteral("Failed to open ZunoCam recordings directory: ")
                + CamStudioRecorderFailureText::folderNotCreated(videos, cause, ZunoLanguage::en));
    }
    // No pass wrote a success line.
    EXPECT_FALSE(messages(QStringLiteral("recorder")).join(u'\n').contains(QStringLiteral("Opened")));
}

TEST_F(StudioRecordingTest, FolderThatCannotBeMadeIsToldInTheStudioLanguageByName)
{
    struct Row {
        ZunoLanguage language;
        QString toast;
    };
    const QString videos = QDir(folder()).filePath(QStringLiteral("Videos/ZunoCam"));
    const Row rows[] {
        { ZunoLanguage::en,
            QStringLiteral("Could not create the recordings folder %1: the disk is read-only.").arg(videos) },
        { ZunoLanguage::tr,
            QStringLiteral("Kayıt klasörü oluşturulamadı (%1): disk salt okunur.").arg(videos) },
    };
    for (const Row &row : rows) {
        // Refused at the start, or (the recorder makes its folder on its own queue) ended by itself
        // right after it and told at the stop that follows.
        for (const bool atStart : { true, false }) {
            SCOPED_TRACE(atStart ? "at the start" : "after the start");
            fakes = {};
            makeFakes();
            fakes.recorder->setOutputDirectory(videos);
            // At the start the recorder refuses at once; otherwise it starts and then ends by
            // itself with the same folder error.
            if (atStart)
                fakes.recorder->failNextStartWithFolderError();
            start();
            vm->setLanguage(row.language);
            vm->startVideoRecording();
            if (!atStart) {
                fakes.recorder->endBySelfWithFolderError();
                // The failure is told only when the self-ended recording's stop completes.
                finish();
            }
            EXPECT_FALSE(vm->isRecordingVideo());
            EXPECT_EQ(vm->toastMessage(), row.toast);
            // Exactly one error line, in English, and with the start prefix in both ways, even
            // when the failure arrives after the start.
            EXPECT_EQ(messages(QStringLiteral("recorder"), ZunoLogLevel::error),
                QStringList {
                    QStringLiteral("Failed to start MP4 recording: Could not create the recordings folder "
                                   "%1: the disk is read-only.")
                        .arg(videos) })
                << "the log stays in English";
            vm.reset();
        }
    }
}

// A recording that a full disk or a size limit ended: the toast says why and names the file that
// keeps what was recorded, in both languages; the recorder writes the only error line.
TEST_F(StudioRecordingTest, RecordingEndedForWantOfRoomSaysWhyAndNamesTheFile)
{
    using Ending = CameraRecordingResult::Ending;
    const QString written = QStringLiteral("Could not write to the MP4 file: No space left on device");
    const QString file = QStringLiteral("/videos/ZunoCam-20260101-120000.mp4");
    // A saved take of 59.5 s and 1785 frames whose ending says why the recorder stopped it.
    const auto saved = [&](Ending ending) { return CameraRecordingResult { file, 59.5, 1785, ending }; };
    struct Row {
        const char *name;
        // Index 0 is a take saved with a reason, index 1 a writer failure; it chooses what
        // endBySelf receives.
        std::variant<CameraRecordingResult, CameraRecorderError> end;
        QString english;
        QString turkish;
    };
    const Row rows[] {
        { "stopped, disk nearly full", saved(Ending::diskNearlyFull),
            QStringLiteral("The recording was stopped because the disk is nearly full. Saved MP4: "
                           "ZunoCam-20260101-120000.mp4"),
            QStringLiteral("Disk neredeyse dolu olduğu için kayıt durduruldu. Video kaydedildi: "
                           "ZunoCam-20260101-120000.mp4") },
        { "stopped, size limit", saved(Ending::fileSizeLimit),
            QStringLiteral("The recording was stopped because the file reached its size limit. Saved MP4: "
                           "ZunoCam-20260101-120000.mp4"),
            QStringLiteral("Dosya boyut sınırına ulaştığı için kayıt durduruldu. Video kaydedildi: "
                           "ZunoCam-20260101-120000.mp4") },
        { "stopped, the file made too late", saved(Ending::fileNotReady),
            QStringLiteral(
                "The recording was stopped because the recordings folder took too long to make its "
                "file. Saved MP4: ZunoCam-20260101-120000.mp4"),
            QStringLiteral(
                "Kayıt klasörü dosyayı çok geç oluşturduğu için kayıt durduruldu. Video kaydedildi: "
                "ZunoCam-20260101-120000.mp4") },
        { "failed, kept without its index", CameraRecorderError::writerFailed(written, ENOSPC, file, false),
            QStringLiteral("The recording failed: the disk is full. What was recorded until then is kept in "
                           "ZunoCam-20260101-120000.mp4, but the file may not play."),
            QStringLiteral(
                "Kayıt başarısız oldu: disk dolu. O ana kadar kaydedilenler "
                "ZunoCam-20260101-120000.mp4 dosyasında saklandı, ancak dosya oynatılamayabilir.") },
        { "failed, kept with its index", CameraRecorderError::writerFailed(written, EFBIG, file, true),
            QStringLiteral("The recording failed: the file reached the largest size allowed. What was "
                           "recorded until then is kept in ZunoCam-20260101-120000.mp4."),
            QStringLiteral("Kayıt başarısız oldu: dosya izin verilen en büyük boyuta ulaştı. O ana kadar "
                           "kaydedilenler ZunoCam-20260101-120000.mp4 dosyasında saklandı.") },
        { "failed, nothing recorded", CameraRecorderError::writerFailed(written, ENOSPC),
            QStringLiteral("The recording failed: the disk is full. Nothing was recorded."),
            QStringLiteral("Kayıt başarısız oldu: disk dolu. Hiçbir şey kaydedilmedi.") },
        // The user's quota is the disk being full, for the user.
        { "failed over the quota, nothing recorded", CameraRecorderError::writerFailed(written, EDQUOT),
            QStringLiteral("The recording failed: the disk is full. Nothing was recorded."),
            QStringLiteral("Kayıt başarısız oldu: disk dolu. Hiçbir şey kaydedilmedi.") },
    };
    for (const Row &row : rows) {
        for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr }) {
            SCOPED_TRACE(row.name + std::string(language == ZunoLanguage::en ? "" : ", Turkish"));
            fakes = {};
            makeFakes();
            start();
            vm->setLanguage(language);
            startRecording();
            // Calls the endBySelf overload that matches the row's alternative.
            std::visit([&](const auto &end) { fakes.recorder->endBySelf(end); }, row.end);
            finish();
            EXPECT_EQ(vm->toastMessage(), language == ZunoLanguage::en ? row.english : row.turkish);
            EXPECT_TRUE(vm->toastIsError()) << "a stop nobody asked for stands out";
            // Only a saved take leaves a last file; a writer failure leaves none, even when part
            // of the take was kept.
            EXPECT_EQ(vm->lastRecordedVideoURL().has_value(), row.end.index() == 0);
            // The result says the recorder stopped it early; a failure leaves none.
            const auto *stopped = std::get_if<CameraRecordingResult>(&row.end);
            // The saved row's result, ending included, or no result after a failure.
            EXPECT_EQ(vm->lastRecordingResult(), stopped ? std::optional(*stopped) : std::nullopt);
            // The studio adds no error line for an ending the recorder reported itself.
            EXPECT_TRUE(messages(QStringLiteral("recorder"), ZunoLogLevel::error).isEmpty())
                << "the recorder's own line is the only one";
            vm.reset();
        }
    }
}

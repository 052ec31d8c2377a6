// A recording whose file the folder refuses says why in each language: the errno travels with the
// failure, so the Turkish gives the same reason as the English.
#include "CameraVideoRecorder.h"
#include "RecorderTestSupport.h"
#include "ZunoAwait.h"
#include "ZunoWaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

namespace {

const QDateTime kStart(QDate(2025, 3, 14), QTime(9, 30, 5), Qt::UTC);

// One row: the errno the file's creation fails with, the words expected for it in English and
// Turkish, and `name`, which labels the row.
struct Refusal {
    const char *name;
    int error;
    const char *en;
    const char *tr;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const Refusal &refusal)
{
    return out << refusal.name;
}

class CameraRecorderRefusedFileWords : public RecorderLoggedTest,
                                       public ::testing::WithParamInterface<Refusal> { };

} // namespace

TEST_P(CameraRecorderRefusedFileWords, TheReasonIsSaidInEachLanguage)
{
    const Refusal &refusal = GetParam();
    // No delay and the row's errno: the creator handed to the recorder fails with that error,
    // which the error's checks below expect back.
    HeldCreation creation(std::chrono::milliseconds(0), refusal.error);
    CameraVideoRecorder recorder(m_logs, {}, creation.creator());
    SyntheticFrames frames(320, 240);
    recorder.startRecording(m_dir.path(), kStart);
    // Taken while its file is made, unless the queue's failure came first.
    recorder.append(frames.frame(0, 1.0));
    // The failure ends the recording by itself; waiting for that first means stopRecording reports
    // the failure instead of racing it.
    ASSERT_TRUE(waitUntil([&] { return !recorder.isRecording(); }, 20'000, "the recording to end by itself"));
    QFuture<CameraRecordingResult> stop = recorder.stopRecording();
    ASSERT_TRUE(zunoAwait(stop, 20'000, "the stop to fail"));
    // result() rethrows the recorder's error, so reaching FAIL means the stop succeeded.
    try {
        stop.result();
        FAIL() << "the stop did not fail";
    } catch (const CameraRecorderError &error) {
        EXPECT_EQ(error.errorCase(), CameraRecorderError::Case::writerSetupFailed);
        // The errno must reach the error, because both descriptions are expected to give the
        // reason it names.
        EXPECT_EQ(error.systemError(), refusal.error);
        EXPECT_EQ(error.description(ZunoLanguage::en).toStdString(), refusal.en);
        EXPECT_EQ(error.description(ZunoLanguage::tr).toStdString(), refusal.tr);
    }
}

// The lambda names each instance by its row, e.g. ReadOnlyFolder.
INSTANTIATE_TEST_SUITE_P(Rows, CameraRecorderRefusedFileWords,
    ::testing::Values(
        Refusal { "ReadOnlyFolder", EROFS, "Failed to initialize MP4 video writer: Read-only file system",
            "MP4 video yazıcısı hazırlanamadı: Salt okunur dosya sistemi" },
        Refusal { "FolderNotWritable", EACCES, "Failed to initialize MP4 video writer: Permission denied",
            "MP4 video yazıcısı hazırlanamadı: Erişim reddedildi" }),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

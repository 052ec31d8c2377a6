// A recording's name reaches the disk: seen where the kernel is asked, by the folder's inode.
#include "CameraMP4Writer.h"
#include "CameraRecordingFile.h"
#include "ZunoSyncProbe.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// Without its folder on the disk, a power cut can lose the whole file, its synced fragments included:
// once the file is made, an fsync reaches the folder that holds its name.
TEST(CameraRecordingFolderSync, TheFoldersInodeReachesTheDiskAfterTheFileIsMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ZunoSyncProbe probe;
    std::optional<std::size_t> made;
    CameraMP4Writer::Settings settings { 160, 120, 500'000, 30, 0 };
    settings.createFile = [&](const QByteArray &fileName, int *error) {
        std::unique_ptr<CameraRecordingFile> file = CameraRecordingFile::create(fileName, error);
        if (file) {
            probe.mark(QStringLiteral("made"));
            made = probe.events().size();
        }
        return file;
    };
    CameraMP4Writer writer(dir.filePath(QStringLiteral("ZunoCam-20250314-093005.mp4")), settings);
    ASSERT_TRUE(made) << "the file was made through the test's creator";
    EXPECT_TRUE(probe.synced(dir.path(), *made))
        << "no fsync reached the recordings folder after the file was made";
    writer.cancel();
}

// What a synced atomic write makes durable, seen where the kernel is asked: the descriptors fsync()
// really reached, by inode, and the rename between them.
#include "ZunoAtomicFile.h"
#include "ZunoSyncProbe.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace {

std::optional<std::pair<dev_t, ino_t>> identityOf(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair { info.st_dev, info.st_ino };
}

QString describe(const std::vector<ZunoSyncProbe::Event> &events)
{
    QStringList words;
    for (const ZunoSyncProbe::Event &event : events) {
        if (event.kind == ZunoSyncProbe::Event::Kind::fsync)
            words << QStringLiteral("fsync(%1%2)=%3")
                         .arg(event.folder ? QStringLiteral("folder ") : QString())
                         .arg(qulonglong(event.inode))
                         .arg(event.result);
        else if (event.kind == ZunoSyncProbe::Event::Kind::rename)
            words << QStringLiteral("rename");
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

// The content reaches the disk before the rename (an fsync of the file that ends up at the name), and
// the folder that holds the new name after it (an fsync of that folder): without either, a power cut
// may bring back the old file, or none, although the write said it was done.
TEST(ZunoAtomicFileSync, TheFileThenItsFolderReachTheDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("store.json"));
    const auto folder = identityOf(dir.path());
    ASSERT_TRUE(folder);

    std::vector<ZunoSyncProbe::Event> events;
    {
        ZunoSyncProbe probe;
        ASSERT_TRUE(ZunoAtomicFile::write(target, "{\"a\":1}"));
        events = probe.events();
    }
    const auto file = identityOf(target);
    ASSERT_TRUE(file);
    const auto position = [&](auto matches) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (matches(events[i]))
                return i;
        }
        return std::nullopt;
    };
    using Kind = ZunoSyncProbe::Event::Kind;
    const auto fileSynced = position([&](const ZunoSyncProbe::Event &event) {
        return event.kind == Kind::fsync && event.result == 0 && event.device == file->first
            && event.inode == file->second;
    });
    const auto renamed = position([&](const ZunoSyncProbe::Event &event) {
        return event.kind == Kind::rename && event.result == 0 && event.text == target;
    });
    const auto folderSynced = position([&](const ZunoSyncProbe::Event &event) {
        return event.kind == Kind::fsync && event.result == 0 && event.folder && event.device == folder->first
            && event.inode == folder->second;
    });
    const std::string seen = describe(events).toStdString();
    ASSERT_TRUE(renamed) << seen;
    ASSERT_TRUE(fileSynced) << "the content never reached the disk: " << seen;
    EXPECT_LT(*fileSynced, *renamed) << "the content was synced after the rename: " << seen;
    ASSERT_TRUE(folderSynced) << "the folder's new name never reached the disk: " << seen;
    EXPECT_GT(*folderSynced, *renamed) << "the folder was synced before the rename: " << seen;
}

// The folder sync on its own, as the recorder uses it for a new file's name.
TEST(ZunoAtomicFileSync, SyncingAFolderReachesThatFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ZunoSyncProbe probe;
    ASSERT_EQ(ZunoAtomicFile::syncFolder(QFile::encodeName(dir.path())), 0);
    EXPECT_TRUE(probe.synced(dir.path())) << describe(probe.events()).toStdString();
}

// The atomic file under kills and file-size limits.
#include "ZunoAtomicFile.h"
#include "ZunoFileSizeSignal.h"
#include "ZunoWaitForChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("left over");
}

} // namespace

TEST(ZunoAtomicFile, OpeningRemovesOnlyTheTargetsOwnTemporaries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("store.json"));
    ASSERT_TRUE(ZunoAtomicFile::write(target, "{}"));
    struct Row {
        const char *name;
        bool removed;
    };
    const Row rows[] {
        { "store.json.a1B2c3", true },
        { "store.json.ZZZZZZ", true },
        { "store.json.a1B2c", false }, // not mkstemp's six characters
        { "store.json.a1B2c3d", false },
        { "store.json.a1-2c3", false },
        { "store.corrupt-20261210-101010.json", false },
        { "other.json.a1B2c3", false },
        { "store.jsonXa1B2c3", false },
    };
    for (const Row &row : rows)
        touch(dir.filePath(QString::fromLatin1(row.name)));
    // A folder of that shape is not the writer's.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("store.json.dir123"))));

    EXPECT_EQ(ZunoAtomicFile::removeStaleTemporaries(target), 2);
    for (const Row &row : rows)
        EXPECT_EQ(QFile::exists(dir.filePath(QString::fromLatin1(row.name))), !row.removed) << row.name;
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("store.json.dir123"))).isDir());
    EXPECT_EQ(ZunoAtomicFile::removeStaleTemporaries(target), 0);
}

// Forked, so the default SIGXFSZ action can be seen to end a process without ending the tests.
TEST(ZunoFileSizeSignal, IgnoredSignalTurnsAnOversizedWriteIntoEFBIG)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("big")));
    for (const bool ignore : { false, true }) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            if (ignore && !ZunoFileSizeSignal::ignore())
                ::_exit(3);
            const rlimit limit { 1024, RLIM_INFINITY };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(4);
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            static char block[1024];
            ::write(fd, block, sizeof block);
            const ssize_t beyond = ::write(fd, block, sizeof block);
            ::_exit(beyond < 0 && errno == EFBIG ? 0 : 5);
        }
        const std::optional<int> ended = zunoWaitForChild(child, std::chrono::seconds(20));
        ASSERT_TRUE(ended.has_value()) << "the writing child did not end";
        const int status = *ended;
        if (ignore) {
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << "without it the limit kills";
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        }
    }
}

// What a killed write left goes with the next write of the same file, once no write could still be
// making it; a fresh one (another writer midway) stays.
TEST(ZunoAtomicFile, AWriteClearsTheTemporaryAKilledWriteLeftLongAgo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("tokens.json"));
    const QString abandoned = target + QStringLiteral(".Ab12Cd");
    const QString fresh = target + QStringLiteral(".Xy34Zw");
    touch(abandoned);
    touch(fresh);
    const timespec hourAgo[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(abandoned).constData(), hourAgo, 0), 0);
    ASSERT_TRUE(ZunoAtomicFile::write(target, "{}"));
    EXPECT_FALSE(QFile::exists(abandoned)) << "a killed write's leftover outlived the next write";
    EXPECT_TRUE(QFile::exists(fresh));
}

// A synced write puts its content on the disk before the rename and the folder after it: without the
// folder, a power cut may keep the old file (or none) although the write said it was done. An unsynced
// write (a file rewritten every second) asks for neither.
TEST(ZunoAtomicFile, ASyncedWriteFlushesTheContentThenTheFoldersNewName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("zunocam-store.json"));
    QStringList steps;
    ZunoAtomicFile::setSyncObserverForTesting([&](ZunoAtomicFile::SyncStep step, const QString &path) {
        if (step == ZunoAtomicFile::SyncStep::file)
            steps << (path.startsWith(target + QLatin1Char('.')) ? QStringLiteral("file") : path);
        else
            steps << (QDir(path) == QDir(dir.path()) ? QStringLiteral("folder") : path);
    });
    const bool written = ZunoAtomicFile::write(target, "{\"a\":1}");
    const QStringList synced = steps;
    steps.clear();
    ZunoAtomicFile::Options unsynced;
    unsynced.sync = false;
    const bool rewritten = ZunoAtomicFile::write(target, "{\"a\":2}", nullptr, unsynced);
    ZunoAtomicFile::setSyncObserverForTesting({});

    ASSERT_TRUE(written);
    EXPECT_EQ(synced, QStringList({ QStringLiteral("file"), QStringLiteral("folder") }))
        << "the new name was not made durable after its content";
    ASSERT_TRUE(rewritten);
    EXPECT_TRUE(steps.isEmpty()) << "an unsynced write flushed: "
                                 << steps.join(QLatin1Char(' ')).toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\"a\":2}"));
}

/*
 * Builds the awkward files that the folder-reader tests place in a reader's way, and times reads
 * of them. zunoPlaceNonRegularFile makes each kind with POSIX calls and fails the calling test
 * through gtest's fatal assertions. zunoEndsWithin runs the read on a worker thread and polls a
 * shared atomic flag for its end. If the read overruns, it keeps opening the FIFO for writing so
 * that an open() waiting for a writer returns.
 */
#include "ZunoNonRegularFile.h"

#include "ZunoTestTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

const char *zunoNonRegularFileName(ZunoNonRegularFile kind)
{
    // Every enumerator returns its own name; "Unknown" only covers a value cast in from outside
    // the enumeration.
    switch (kind) {
    case ZunoNonRegularFile::fifo:
        return "FIFO";
    case ZunoNonRegularFile::folder:
        return "Folder";
    case ZunoNonRegularFile::linkToFifo:
        return "LinkToFIFO";
    case ZunoNonRegularFile::device:
        return "Device";
    case ZunoNonRegularFile::overCap:
        return "OverCap";
    }
    return "Unknown";
}

void PrintTo(ZunoNonRegularFile kind, std::ostream *out)
{
    *out << zunoNonRegularFileName(kind);
}

void zunoPlaceNonRegularFile(ZunoNonRegularFile kind, const QString &path, qint64 cap)
{
    // The parent folder is made first, so the mkfifo, symlink or open below does not fail on a
    // missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case ZunoNonRegularFile::fifo:
        ASSERT_EQ(::mkfifo(name.constData(), 0600), 0) << name.constData();
        break;
    case ZunoNonRegularFile::folder:
        ASSERT_TRUE(QDir().mkpath(path)) << name.constData();
        break;
    case ZunoNonRegularFile::linkToFifo: {
        // The FIFO goes beside the link as <path>.fifo, so the link at `path` is the only name the
        // test hands to the reader.
        const QByteArray fifo = name + ".fifo";
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0) << fifo.constData();
        ASSERT_EQ(::symlink(fifo.constData(), name.constData()), 0) << name.constData();
        break;
    }
    case ZunoNonRegularFile::device:
        // The path names a character device only through a link, so a reader must look past the
        // link to refuse it.
        ASSERT_EQ(::symlink("/dev/null", name.constData()), 0) << name.constData();
        break;
    case ZunoNonRegularFile::overCap: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.constData();
        // Resizing to cap + 1 extends the file without writing data, one byte over the cap; for
        // example, cap 1024 gives a 1025-byte file.
        ASSERT_TRUE(file.resize(cap + 1)) << name.constData();
        break;
    }
    }
}

::testing::AssertionResult zunoEndsWithin(
    const std::function<void()> &read, const QString &path, std::chrono::milliseconds limit)
{
    limit = zunoTestTime(limit);
    // The flag is held by a shared pointer, so a detached worker still owns it after this function
    // returns.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([read, done] {
        read();
        done->store(true);
    });
    const auto waitFor = [&](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (!done->load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done->load();
    };
    if (waitFor(limit)) {
        worker.join();
        return ::testing::AssertionSuccess();
    }
    // Free a reader blocked in open() on the FIFO, as often as it opens it again.
    const QByteArray name = QFile::encodeName(path);
    // The freeing phase gets a second span of the same length, so a failing call lasts up to twice
    // the scaled limit.
    const auto freeUntil = std::chrono::steady_clock::now() + limit;
    while (!done->load() && std::chrono::steady_clock::now() < freeUntil) {
        // O_NONBLOCK makes this open fail at once when no reader is there, instead of blocking the
        // test thread. When a reader waits, this open pairs with it, and the close then lets its
        // read see end of file.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done->load())
        worker.join();
    else
        worker.detach();
    return ::testing::AssertionFailure()
        << "the read of " << path.toStdString() << " did not end within " << limit.count() << " ms";
}

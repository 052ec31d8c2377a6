/*
 * Tests ZunoFileGate::read, which reads a file up to a byte cap and reports an outcome (read,
 * missing, notRegular or tooLarge), the bytes and a reason. A table of cases places each kind of
 * file at a path and checks the outcome, the bytes, and that a refusal is warned about once per
 * path however often the file is read. Two more tests use the gate's step hook to act between its
 * steps: one swaps a different file in after the look and before the open, the other grows the
 * file once it is open. ScopedStepHook keeps each hook confined to the test that set it.
 */
#include "ZunoFileGate.h"
#include "ZunoMessageCapture.h"
#include "ZunoNonRegularFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <vector>

using Outcome = ZunoFileRead::Outcome;
using Links = ZunoFileGate::Links;
using Step = ZunoFileGate::Step;
using namespace std::chrono_literals;

namespace {

// The cap every read here uses: the 16-byte file is read whole, while anything longer must come
// back tooLarge.
constexpr qint64 kCap = 16;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_* in a void helper returns only from the helper; the test is still marked failed, but
    // its caller goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sets the gate's seam for one test, and unsets it at the end.
class ScopedStepHook {
public:
    explicit ScopedStepHook(ZunoFileGate::StepHook hook)
    {
        ZunoFileGate::setStepHookForTesting(std::move(hook));
    }
    // Clearing the hook keeps a hook that captures one test's locals from firing during later
    // tests.
    ~ScopedStepHook() { ZunoFileGate::setStepHookForTesting({}); }
    // Copying is deleted so the hook is installed and cleared exactly once per scope.
    ScopedStepHook(const ScopedStepHook &) = delete;
    ScopedStepHook &operator=(const ScopedStepHook &) = delete;
};

} // namespace

TEST(ZunoFileGate, SaysWhyAFileWasNotRead)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path)> place;
        Links links;
        Outcome outcome;
        QByteArray bytes;
    };
    const auto nonRegular = [](ZunoNonRegularFile kind) {
        return [kind](const QString &path) { zunoPlaceNonRegularFile(kind, path, kCap); };
    };
    const auto regular
        = [](const QByteArray &bytes) { return [bytes](const QString &path) { writeFile(path, bytes); }; };
    // The path becomes a symlink to a sibling ".real" file holding "linked", so following it reads
    // "linked" and refusing links gives notRegular.
    const auto linkToRegular = [](const QString &path) {
        writeFile(path + QStringLiteral(".real"), "linked");
        ASSERT_EQ(::symlink(QFile::encodeName(path + QStringLiteral(".real")).constData(),
                      QFile::encodeName(path).constData()),
            0);
    };
    const std::vector<Case> cases = {
        { "regular file", regular("bytes"), Links::follow, Outcome::read, "bytes" },
        { "empty file", regular(""), Links::follow, Outcome::read, "" },
        { "file exactly at the cap", regular(QByteArray(kCap, 'x')), Links::follow, Outcome::read,
            QByteArray(kCap, 'x') },
        { "missing file", [](const QString &) {}, Links::follow, Outcome::missing, {} },
        { "path below a file", [](const QString &) {}, Links::follow, Outcome::missing, {} },
        { "FIFO", nonRegular(ZunoNonRegularFile::fifo), Links::follow, Outcome::notRegular, {} },
        { "folder", nonRegular(ZunoNonRegularFile::folder), Links::follow, Outcome::notRegular, {} },
        { "link to a FIFO", nonRegular(ZunoNonRegularFile::linkToFifo), Links::follow, Outcome::notRegular,
            {} },
        { "device", nonRegular(ZunoNonRegularFile::device), Links::follow, Outcome::notRegular, {} },
        { "file past the cap", nonRegular(ZunoNonRegularFile::overCap), Links::follow, Outcome::tooLarge,
            {} },
        { "link to a file, followed", linkToRegular, Links::follow, Outcome::read, "linked" },
        { "link to a file, refused", linkToRegular, Links::refuse, Outcome::notRegular, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The "plain" file is made in every case so that "plain/below" names a path whose parent
        // is a regular file, which the gate must report as missing.
        writeFile(dir.filePath(QStringLiteral("plain")), "x");
        const QString path = std::string_view(c.name) == "path below a file"
            ? dir.filePath(QStringLiteral("plain/below"))
            : dir.filePath(QStringLiteral("file"));
        c.place(path);
        // Capture starts after the file is placed, so only the gate's own warnings are counted.
        const ZunoMessageCapture capture;
        const ZunoFileRead read = ZunoFileGate::read(path, kCap, c.links);
        EXPECT_EQ(read.outcome, c.outcome) << read.reason.toStdString();
        EXPECT_EQ(read.bytes, c.bytes);
        // A reason is given exactly when the read was refused.
        EXPECT_EQ(read.refused(), !read.reason.isEmpty());
        // The second read's result is ignored; it is there to show that a repeated refusal adds no
        // second warning for the same path.
        ZunoFileGate::read(path, kCap, c.links);
        // A refusal is told once, naming the file, however often the file is tried.
        EXPECT_EQ(capture.messages(QtWarningMsg).filter(path).size(), read.refused() ? 1 : 0)
            << capture.messages(QtWarningMsg).join(u'\n').toStdString();
    }
}

// The look before the open cannot be trusted: a FIFO, a folder, a device or a larger file can take the
// file's place between the two. The open must not wait on it, and the open file's own kind and size
// decide, before a byte is read.
TEST(ZunoFileGate, AFileSwappedInAfterTheLookIsRefusedWithoutWaiting)
{
    struct Case {
        ZunoNonRegularFile swappedIn;
        Links links;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        { ZunoNonRegularFile::fifo, Links::follow, Outcome::notRegular },
        { ZunoNonRegularFile::folder, Links::follow, Outcome::notRegular },
        { ZunoNonRegularFile::linkToFifo, Links::follow, Outcome::notRegular },
        { ZunoNonRegularFile::linkToFifo, Links::refuse, Outcome::notRegular },
        { ZunoNonRegularFile::device, Links::follow, Outcome::notRegular },
        { ZunoNonRegularFile::overCap, Links::follow, Outcome::tooLarge },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(zunoNonRegularFileName(c.swappedIn))
            + (c.links == Links::follow ? ", links followed" : ", links refused"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        writeFile(path, "small");
        // Shared with the reading worker, which a hung open would leave behind.
        auto opened = std::make_shared<std::atomic<bool>>(false);
        auto read = std::make_shared<ZunoFileRead>();
        // At the looked step the hook replaces the small file with the kind under test, so the
        // open meets the swapped-in file; reaching the opened step means it got through the
        // checks.
        const ScopedStepHook hook([&c, path, opened](const QString &at, Step step, int) {
            if (at != path)
                return;
            if (step == Step::opened) {
                opened->store(true);
            } else if (step == Step::looked) {
                ASSERT_TRUE(QFile::remove(path));
                zunoPlaceNonRegularFile(c.swappedIn, path, kCap);
            }
        });
        // Opening a FIFO for reading blocks until a writer appears, so the read runs under a 10 s
        // bound and a hang fails the test instead of stalling it.
        ASSERT_TRUE(zunoEndsWithin(
            [path, read, links = c.links] { *read = ZunoFileGate::read(path, kCap, links); }, path, 10s));
        EXPECT_EQ(read->outcome, c.outcome) << read->reason.toStdString();
        EXPECT_TRUE(read->bytes.isEmpty());
        EXPECT_FALSE(opened->load()) << "the swapped-in file passed the checks of the open file";
    }
}

// A file that grows once open is read one byte past the cap at most, then refused.
TEST(ZunoFileGate, AFileThatGrowsOnceOpenIsReadNoFurtherThanItsCap)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    writeFile(path, QByteArray(kCap, 'x'));
    // A descriptor made with dup shares the open file's offset, so after the read it shows how
    // many bytes the gate consumed.
    int shared = -1; // shares the gate's file offset, so it tells how far the gate read
    const ScopedStepHook hook([path, &shared](const QString &at, Step step, int fd) {
        if (at != path || step != Step::opened)
            return;
        shared = ::dup(fd);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Appends 1024 bytes right after the open, making the file 1040 bytes while the gate reads
        // it.
        ASSERT_EQ(file.write(QByteArray(kCap * 64, 'y')), kCap * 64);
    });
    // No links argument is passed, so the default applies.
    const ZunoFileRead read = ZunoFileGate::read(path, kCap);
    ASSERT_GE(shared, 0);
    const off_t offset = ::lseek(shared, 0, SEEK_CUR);
    ::close(shared);
    EXPECT_EQ(read.outcome, Outcome::tooLarge);
    EXPECT_TRUE(read.bytes.isEmpty());
    // At most 17 bytes consumed: the cap plus the one extra byte that shows the file is too large.
    EXPECT_LE(offset, kCap + 1);
}

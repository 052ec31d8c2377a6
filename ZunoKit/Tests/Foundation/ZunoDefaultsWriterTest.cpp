// The settings store's writer: a change costs its caller no disk work, waits its turn behind other
// processes, and is lost only when the lock stays held past a bound, and then said, never written later.
#include "ZunoAtomicFile.h"
#include "ZunoDefaults.h"
#include "ZunoFileGate.h"
#include "ZunoMessageCapture.h"
#include "ZunoSettingsTestParts.h"
#include "ZunoTestGate.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoWaitForChild.h"
#include "ZunoWaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records the thread of every flush to disk of a file or folder under `folder` while it lives (the
// rename of a write comes between its two flushes, on the same thread).
class SyncThreads {
public:
    explicit SyncThreads(const QString &folder)
    {
        ZunoAtomicFile::setSyncObserverForTesting(
            [this, folder](ZunoAtomicFile::SyncStep step, const QString &path) {
                if (!path.startsWith(folder))
                    return;
                std::lock_guard lock(m_mutex);
                m_threads.push_back(std::this_thread::get_id());
                m_fileSyncs += step == ZunoAtomicFile::SyncStep::file ? 1 : 0;
            });
    }
    ~SyncThreads() { ZunoAtomicFile::setSyncObserverForTesting({}); }

    int count() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_threads.size());
    }
    int on(std::thread::id thread) const
    {
        std::lock_guard lock(m_mutex);
        return int(std::count(m_threads.begin(), m_threads.end(), thread));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
    int m_fileSyncs = 0;
};

// Holds the store's read of its file under the lock (a write midway, on a stalled disk) until opened.
class StalledWrite {
public:
    explicit StalledWrite(const QString &path)
    {
        ZunoFileGate::setStepHookForTesting([this, path](const QString &read, ZunoFileGate::Step step, int) {
            if (read == path && step == ZunoFileGate::Step::opened)
                m_gate.pass();
        });
    }
    ~StalledWrite()
    {
        m_gate.open();
        ZunoFileGate::setStepHookForTesting({});
    }
    void open() { m_gate.open(); }
    bool reached(std::chrono::milliseconds limit) { return m_gate.reached(limit); }

private:
    ZunoTestGate m_gate;
};

// The writer's patience with a held lock set for one test, and the usual one back after it.
struct LockPatience {
    explicit LockPatience(std::chrono::milliseconds patience)
    {
        ZunoDefaults::setLockPatienceForTesting(patience);
    }
    ~LockPatience() { ZunoDefaults::setLockPatienceForTesting(15s); }
};

} // namespace

// A change is kept in memory and shown at once, and written by the store's own thread: its caller
// (the window's thread) neither flushes nor renames anything, and while a write is held midway on a
// stalled disk every read and the next change are answered at once. A store that writes on its
// caller's thread stalls the caller here and flushes there.
TEST(ZunoDefaultsWriter, AChangeCostsItsCallerNoDiskWork)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\ncom.quarnwell.preferredLanguage=en\n");
    const SyncThreads syncs(QFileInfo(path).absolutePath());
    {
        ZunoDefaults defaults(path);
        StalledWrite stalled(path);
        std::thread::id caller;
        EXPECT_TRUE(endsWithin(
            [&] {
                caller = std::this_thread::get_id();
                EXPECT_TRUE(defaults.setValue(
                    QStringLiteral("com.quarnwell.preferredLanguage"), QStringLiteral("tr")));
                EXPECT_EQ(defaults.string(QStringLiteral("com.quarnwell.preferredLanguage")), "tr");
            },
            1s, [&] { stalled.open(); }))
            << "the change waited for its write";
        ASSERT_TRUE(stalled.reached(10s)) << "the change was never written";
        EXPECT_TRUE(endsWithin(
            [&] {
                EXPECT_EQ(defaults.string(QStringLiteral("com.quarnwell.preferredLanguage")), "tr");
                for (int i = 0; i < 20; ++i)
                    EXPECT_TRUE(defaults.setValue(QStringLiteral("k%1").arg(i), i));
                EXPECT_EQ(defaults.value(QStringLiteral("k19")).toInt(), 19);
            },
            1s, [&] { stalled.open(); }))
            << "a read or a change waited for the write under way";
        stalled.open();
        ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
        EXPECT_EQ(syncs.on(caller), 0) << "the caller flushed or renamed the settings itself";
        // The thread that made the changes is gone; this one made none.
        EXPECT_EQ(syncs.on(std::this_thread::get_id()), 0);
    }
    EXPECT_GT(syncs.count(), 0) << "nothing was written";
    const ZunoDefaults after(path);
    EXPECT_EQ(after.string(QStringLiteral("com.quarnwell.preferredLanguage")), "tr");
    EXPECT_EQ(after.value(QStringLiteral("k19")).toString(), "19");
}

// Several programs writing the same settings at once, each quitting right after its last change:
// none is lost. With the lock held by yet another program while they queue (for 1 s after every one of
// them has begun to quit: their writes after it must still fit in the quit's bound of 10 s in a sanitized
// build on a loaded machine, where they take 3 to 7 s), they wait their turn instead of giving their
// changes up; started together on a free lock, none starves behind another that writes all the time.
struct ProcessesRow {
    const char *name;
    int processes;
    bool heldWhileTheyQueue;

    friend void PrintTo(const ProcessesRow &row, std::ostream *out) { *out << row.name; }
};

class ZunoDefaultsProcesses : public ::testing::TestWithParam<ProcessesRow> { };

TEST_P(ZunoDefaultsProcesses, NoChangeOfAnyIsLost)
{
    const ProcessesRow &row = GetParam();
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\nkeep=1\n");
    constexpr int kWrites = 200;
    std::optional<SettingsLockHolder> holder;
    if (row.heldWhileTheyQueue) {
        holder.emplace(path + QStringLiteral(".lock"));
        ASSERT_TRUE(holder->held());
    }
    int go[2];
    int queued[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(queued), 0);
    std::vector<pid_t> children;
    for (int process = 0; process < row.processes; ++process) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            ::close(queued[0]);
            char start = 0;
            if (::read(go[0], &start, 1) != 1)
                ::_exit(3);
            bool ok = true;
            {
                ZunoDefaults defaults(path);
                for (int i = 0; i < kWrites; ++i)
                    ok = defaults.setValue(QStringLiteral("p%1/%2").arg(process).arg(i), i) && ok;
                const char done = 1;
                ok = ::write(queued[1], &done, 1) == 1 && ok;
            } // the quit: what is pending is written by its bound
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(queued[1]);
    const QByteArray starts(row.processes, 'g');
    ASSERT_EQ(::write(go[1], starts.constData(), size_t(starts.size())), starts.size());
    ::close(go[1]);
    int done = 0;
    const auto end = std::chrono::steady_clock::now() + zunoTestTime(60s);
    while (done < row.processes && std::chrono::steady_clock::now() < end) {
        pollfd ready { queued[0], POLLIN, 0 };
        char byte = 0;
        if (::poll(&ready, 1, 100) > 0 && ::read(queued[0], &byte, 1) == 1)
            ++done;
    }
    ::close(queued[0]);
    EXPECT_EQ(done, row.processes) << "not every process made its changes";
    if (holder) {
        // Another program keeps the lock a while longer, every writer quitting meanwhile.
        std::this_thread::sleep_for(1s);
        holder->letGo();
    }
    for (const pid_t child : children) {
        const std::optional<int> status = zunoWaitForChild(child, 60s);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
    const ZunoDefaults after(path);
    int lost = 0;
    for (int process = 0; process < row.processes; ++process) {
        for (int i = 0; i < kWrites; ++i)
            lost += after.contains(QStringLiteral("p%1/%2").arg(process).arg(i)) ? 0 : 1;
    }
    EXPECT_EQ(lost, 0) << "of " << row.processes * kWrites;
    EXPECT_EQ(after.string(QStringLiteral("keep")), "1");
}

INSTANTIATE_TEST_SUITE_P(Every, ZunoDefaultsProcesses,
    ::testing::Values(ProcessesRow { "TwoBehindAHeldLock", 2, true },
        ProcessesRow { "ThreeBehindAHeldLock", 3, true }, ProcessesRow { "ThreeOnAFreeLock", 3, false }),
    [](const ::testing::TestParamInfo<ProcessesRow> &info) { return std::string(info.param.name); });

// A quit gives the changes waiting for another program's lock its own bound: a lock let go within it
// keeps them; one held past it gives them up, says so (stderr, and a post for a window still open),
// shows them no more, and they are not written once the lock is free after all.
TEST(ZunoDefaultsQuit, ALockFreedWithinTheBoundKeepsTheChange)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\n");
    ZunoDefaults defaults(path);
    SettingsLockHolder holder(path + QStringLiteral(".lock"));
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(defaults.setValue(QStringLiteral("language"), QStringLiteral("tr")));
    bool kept = false;
    std::thread quit([&] { kept = defaults.flush(std::chrono::steady_clock::now() + zunoTestTime(20s)); });
    // The other program keeps the lock a second into the quit.
    std::this_thread::sleep_for(1s);
    holder.letGo();
    quit.join();
    EXPECT_TRUE(kept);
    EXPECT_EQ(ZunoDefaults(path).string(QStringLiteral("language")), "tr");
}

TEST(ZunoDefaultsQuit, ALockHeldPastTheBoundIsToldAndNeverWrittenLater)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\nlanguage=en\n");
    const SettingsFailureRecorder failures;
    ZunoDefaults defaults(path);
    SettingsLockHolder holder(path + QStringLiteral(".lock"));
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(defaults.setValue(QStringLiteral("language"), QStringLiteral("tr")));
    ASSERT_TRUE(defaults.setValue(QStringLiteral("size"), 3));
    {
        ZunoMessageCapture capture;
        EXPECT_FALSE(defaults.flush(std::chrono::steady_clock::now() + zunoTestTime(300ms)));
        const QStringList warnings = capture.messages(QtWarningMsg);
        ASSERT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("\"language\""))) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("held by another program")))
            << warnings[0].toStdString();
    }
    const QList<QVariantMap> told = failures.all();
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0].value(QStringLiteral("error")).toInt(), EWOULDBLOCK);
    EXPECT_EQ(defaults.string(QStringLiteral("language")), "en") << "a change given up is still shown";
    EXPECT_FALSE(defaults.contains(QStringLiteral("size")));

    // The lock is free after all: a later change is written, the ones given up are not.
    holder.letGo();
    ASSERT_TRUE(defaults.setValue(QStringLiteral("later"), 1));
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    const ZunoDefaults after(path);
    EXPECT_EQ(after.string(QStringLiteral("later")), "1");
    EXPECT_EQ(after.string(QStringLiteral("language")), "en") << "told not saved, then saved";
    EXPECT_FALSE(after.contains(QStringLiteral("size"))) << "told not saved, then saved";
}

// A quit's deadline that comes while the write is midway (a stalled disk, the lock let go just before):
// what the flush says is what the file holds, whether the disk answers just after the deadline or only
// after the flush said what it had to (then the file keeps its earlier value, as said).
struct MidwayRow {
    const char *name;
    bool diskAnswersJustAfterTheDeadline;

    friend void PrintTo(const MidwayRow &row, std::ostream *out) { *out << row.name; }
};

class ZunoDefaultsQuitMidway : public ::testing::TestWithParam<MidwayRow> { };

TEST_P(ZunoDefaultsQuitMidway, WhatTheFlushSaysIsWhatTheFileHolds)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\nlanguage=en\n");
    ZunoDefaults defaults(path);
    std::optional<StalledWrite> stalled(std::in_place, path);
    ASSERT_TRUE(defaults.setValue(QStringLiteral("language"), QStringLiteral("tr")));
    ASSERT_TRUE(stalled->reached(10s)) << "the write never started";
    const auto deadline = std::chrono::steady_clock::now() + zunoTestTime(100ms);
    std::thread disk;
    if (GetParam().diskAnswersJustAfterTheDeadline)
        disk = std::thread([&] {
            std::this_thread::sleep_until(deadline + 30ms);
            stalled->open();
        });
    bool saved = false;
    {
        ZunoMessageCapture capture;
        saved = defaults.flush(deadline);
    }
    if (disk.joinable())
        disk.join();
    stalled.reset();
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    const QString onDisk = ZunoDefaults(path).string(QStringLiteral("language"));
    EXPECT_EQ(onDisk, saved ? "tr" : "en") << "the flush said " << (saved ? "saved" : "not saved");
    EXPECT_EQ(defaults.string(QStringLiteral("language")), onDisk) << "the store shows another value";
    if (!GetParam().diskAnswersJustAfterTheDeadline)
        EXPECT_FALSE(saved) << "saved while the disk held the write";
}

INSTANTIATE_TEST_SUITE_P(Disks, ZunoDefaultsQuitMidway,
    ::testing::Values(
        MidwayRow { "AnswersJustAfterTheDeadline", true }, MidwayRow { "AnswersAfterTheVerdict", false }),
    [](const ::testing::TestParamInfo<MidwayRow> &info) { return std::string(info.param.name); });

// A lock held past the writer's patience gives up every change waiting on it, told once per key: a
// second choice made while the first waited is not saved once the lock is free, after the window said
// the choice was not saved.
TEST(ZunoDefaultsWriter, AChangeGivenUpIsNotSavedByTheOneQueuedBehindIt)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\nlanguage=en\n");
    const SettingsFailureRecorder failures;
    const LockPatience patience(300ms);
    ZunoDefaults defaults(path);
    SettingsLockHolder holder(path + QStringLiteral(".lock"));
    ASSERT_TRUE(holder.held());
    // The second choice comes as the writer finds the first one's wait over (it reads the file again).
    std::atomic<bool> second { false };
    struct ClearHook {
        ~ClearHook() { ZunoFileGate::setStepHookForTesting({}); }
    } clearHook;
    ZunoFileGate::setStepHookForTesting([&](const QString &read, ZunoFileGate::Step, int) {
        if (read == path && !second.exchange(true)) {
            EXPECT_TRUE(defaults.setValue(QStringLiteral("language"), QStringLiteral("de")));
        }
    });
    ASSERT_TRUE(defaults.setValue(QStringLiteral("language"), QStringLiteral("tr")));
    ASSERT_TRUE(waitUntil([&] { return !failures.all().isEmpty(); }, 10000ms, "the choice told not saved"));
    // Free at last, as the window says the choice was not saved.
    holder.letGo();
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    ASSERT_TRUE(second.load());
    EXPECT_EQ(ZunoDefaults(path).string(QStringLiteral("language")), "en") << "told not saved, then saved";
    EXPECT_EQ(defaults.string(QStringLiteral("language")), "en");
    EXPECT_EQ(failures.all().size(), 1) << "one choice, told once";
}

// A caller that needs its change on disk waits for that change alone: other threads that keep changing
// other keys meanwhile never let the store settle, and must not hold it up until its wait runs out.
// Here every write brings the next change of another key before it ends (made from the writer's own
// flush), so the writer is never idle while the caller waits. The first value is on disk already (its
// write writes nothing), the second is new.
TEST(ZunoDefaultsWriter, AWrittenChangeWaitsForItselfNotForTheOthers)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\nclaim=1\n");
    // A wait that misses its change ends after twice this.
    const LockPatience patience(zunoTestTime(2s));
    ZunoDefaults defaults(path);
    std::atomic<bool> stop { false };
    std::atomic<int> others { 0 };
    struct OthersOnEveryWrite {
        OthersOnEveryWrite(
            ZunoDefaults &defaults, const QString &path, std::atomic<bool> &stop, std::atomic<int> &others)
        {
            ZunoAtomicFile::setSyncObserverForTesting(
                [&defaults, folder = QFileInfo(path).absolutePath(), &stop, &others](
                    ZunoAtomicFile::SyncStep step, const QString &synced) {
                    if (step != ZunoAtomicFile::SyncStep::file || !synced.startsWith(folder) || stop.load())
                        return;
                    static_cast<void>(defaults.setValue(QStringLiteral("other"), ++others));
                });
        }
        ~OthersOnEveryWrite() { ZunoAtomicFile::setSyncObserverForTesting({}); }
    };
    const OthersOnEveryWrite chain(defaults, path, stop, others);
    ASSERT_TRUE(defaults.setValue(QStringLiteral("other"), 0));
    ASSERT_TRUE(waitUntil([&] { return others.load() >= 3; }, 10000ms, "the other changes being written"));
    EXPECT_TRUE(defaults.setValueWritten(QStringLiteral("claim"), 1)) << "the value already on disk";
    EXPECT_TRUE(defaults.setValueWritten(QStringLiteral("mark"), 2)) << "a new value";
    stop = true;
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    EXPECT_EQ(ZunoDefaults(path).string(QStringLiteral("mark")), "2");
    EXPECT_EQ(ZunoDefaults(path).string(QStringLiteral("other")), QString::number(others.load()));
}

// The writer applies this program's own changes to the file as it finds it under the lock: a key this
// store read at its start, and another program changed since, keeps the other program's value.
TEST(ZunoDefaultsWriter, AnotherProgramsChangeToAKeyThisOneReadStays)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    writeAll(path, "[General]\nshared=1\nmine=1\n");
    ZunoDefaults defaults(path);
    ASSERT_EQ(defaults.string(QStringLiteral("shared")), "1");
    {
        // The other program's write, as it makes it: under the lock, the file replaced whole.
        const ZunoFileGate::Lock lock = ZunoFileGate::lock(path + QStringLiteral(".lock"), zunoTestTime(10s));
        ASSERT_TRUE(lock) << lock.reason().toStdString();
        ZunoWords failure;
        ASSERT_TRUE(ZunoAtomicFile::write(path, "[General]\nshared=2\nmine=1\n", &failure))
            << failure.english().toStdString();
    }
    ASSERT_TRUE(defaults.setValueWritten(QStringLiteral("mine"), 2));
    const ZunoDefaults after(path);
    EXPECT_EQ(after.string(QStringLiteral("shared")), "2") << "the other program's change was lost";
    EXPECT_EQ(after.string(QStringLiteral("mine")), "2");
}

// A settings file stays within the 8 MiB the store reads: a change that would make it larger fails in
// words and leaves the file as it was, so the next start still reads every setting.
TEST(ZunoDefaultsWriter, AChangePastTheSizeCapFailsAndLeavesTheFile)
{
    ZunoTestHome home;
    const QString path = settingsPath(home);
    const QByteArray before = "[General]\nkeep=1\npad=" + QByteArray(8 * 1024 * 1024 - 64, 'x') + '\n';
    writeAll(path, before);
    const SettingsFailureRecorder failures;
    ZunoDefaults defaults(path);
    ASSERT_EQ(defaults.string(QStringLiteral("keep")), "1");
    EXPECT_FALSE(defaults.setValueWritten(QStringLiteral("big"), QString(128, u'y')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == before) << "the file changed: " << file.size() << " bytes";
    EXPECT_EQ(ZunoDefaults(path).string(QStringLiteral("keep")), "1");
    const QList<QVariantMap> told = failures.all();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].value(QStringLiteral("error")).toInt(), EFBIG);
}

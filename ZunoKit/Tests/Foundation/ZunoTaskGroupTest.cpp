// Background work that ends with its owner: the group's end stops and waits for what it started.
#include "ZunoTaskGroup.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Holds every thread of the global pool until released, so that a task started now waits in the queue.
struct FullPool {
    FullPool()
        : threads(QThreadPool::globalInstance()->maxThreadCount())
        , started(threads)
    {
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                started.count_down();
                release.wait();
            });
        // A pool busy elsewhere fails the test, named, instead of hanging it; the end releases what started.
        EXPECT_TRUE(waitUntil([this] { return started.try_wait(); }, 20'000, "every pool thread to be held"));
    }
    ~FullPool()
    {
        release.count_down();
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(zunoTestMs(20'000)))
            << "the held pool threads to end";
    }
    const int threads;
    std::latch started;
    std::latch release { 1 };
};

} // namespace

TEST(ZunoTaskGroup, ItsEndStopsAndWaitsForEveryTaskItStarted)
{
    struct Case {
        const char *name;
        bool poolFull;
    };
    for (const Case &row :
        { Case { "Qt's global pool free", false }, Case { "Qt's global pool full", true } }) {
        SCOPED_TRACE(row.name);
        std::optional<FullPool> full; // the group's task runs all the same, on a thread of its own
        if (row.poolFull)
            full.emplace();
        std::atomic<bool> stopSeen = false;
        std::atomic<bool> ended = false;
        std::latch running(1);
        {
            ZunoTaskGroup group;
            group.run([&](std::stop_token stop) {
                running.count_down();
                std::mutex mutex;
                std::condition_variable_any changed;
                std::unique_lock lock(mutex);
                stopSeen = changed.wait(lock, stop, [] { return false; }) || stop.stop_requested();
                // Still busy a while after the stop, as a write under way is.
                std::this_thread::sleep_for(50ms);
                ended = true;
            });
            ASSERT_TRUE(waitUntil([&] { return running.try_wait(); }, 20'000, "the task to run"));
        }
        EXPECT_TRUE(stopSeen);
        EXPECT_TRUE(ended) << "the group ended before its task";
    }
}

TEST(ZunoTaskGroup, AfterItsEndNothingStarts)
{
    ZunoTaskGroup group;
    group.stopAndWait();
    std::atomic<bool> ran = false;
    QFuture<int> refused = group.run([&] {
        ran = true;
        return 1;
    });
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(zunoTestMs(20'000))) << "the pool to be idle";
    EXPECT_TRUE(refused.isCanceled());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(group.stopToken().stop_requested());
}

// Qt's raster engine splits a large fill among the threads of its global pool and waits for them: with
// one CPU that pool has one thread. Tasks of a group block (a lock file's wait, a slow server), and
// must leave that pool to Qt, however many block at once.
TEST(ZunoTaskGroup, ItsBlockedTasksLeaveQtsGlobalPoolToItsPainting)
{
    QThreadPool *qtPool = QThreadPool::globalInstance();
    ASSERT_TRUE(qtPool->waitForDone(zunoTestMs(20'000))) << "Qt's pool to be idle";
    const int threads = qtPool->maxThreadCount();
    qtPool->setMaxThreadCount(1); // one CPU
    // More than any cap tied to the CPUs: none waits behind another's block.
    const int blocking = QThread::idealThreadCount() + 2;
    std::latch running(blocking);
    std::atomic<bool> qtTaskRan = false;
    std::atomic<bool> painted = false;
    std::optional<std::thread> painter;
    {
        ZunoTaskGroup group;
        for (int i = 0; i < blocking; ++i) {
            group.run([&](std::stop_token stop) {
                running.count_down();
                std::mutex mutex;
                std::condition_variable_any changed;
                std::unique_lock lock(mutex);
                changed.wait(lock, stop, [] { return false; });
            });
        }
        EXPECT_TRUE(
            waitUntil([&] { return running.try_wait(); }, 20'000, "every blocking task to run at once"));
        EXPECT_EQ(qtPool->activeThreadCount(), 0) << "a task of the group holds a thread of Qt's pool";
        qtPool->start([&] { qtTaskRan = true; });
        EXPECT_TRUE(waitUntil([&] { return qtTaskRan.load(); }, 20'000, "a task on Qt's pool to run"));
        // A translucent fill of a whole frame, which Qt's raster engine shares out among its pool.
        painter.emplace([&] {
            QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
            QPainter painting(&image);
            painting.fillRect(image.rect(), QColor(20, 40, 60, 128));
            painting.end();
            painted = true;
        });
        EXPECT_TRUE(waitUntil([&] { return painted.load(); }, 20'000, "a large fill to be painted"));
    }
    painter->join();
    EXPECT_TRUE(qtPool->waitForDone(zunoTestMs(20'000))) << "Qt's pool to be idle again";
    qtPool->setMaxThreadCount(threads);
}

TEST(ZunoTaskGroup, BlockedTasksOfOneGroupNeverHoldUpAnother)
{
    std::latch running(QThread::idealThreadCount() * 2 + 1);
    std::atomic<bool> othersRan = false;
    {
        ZunoTaskGroup blocked;
        ZunoTaskGroup other;
        for (int i = 0; i < QThread::idealThreadCount() * 2; ++i) {
            blocked.run([&](std::stop_token stop) {
                running.count_down();
                std::mutex mutex;
                std::condition_variable_any changed;
                std::unique_lock lock(mutex);
                changed.wait(lock, stop, [] { return false; });
            });
        }
        other.run([&] {
            othersRan = true;
            running.count_down();
        });
        EXPECT_TRUE(waitUntil([&] { return othersRan.load(); }, 20'000, "the other group's task to run"));
        EXPECT_TRUE(waitUntil([&] { return running.try_wait(); }, 20'000, "every task to run at once"));
    }
}

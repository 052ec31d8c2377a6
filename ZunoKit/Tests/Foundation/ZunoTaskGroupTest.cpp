// Background work that ends with its owner: the group's end stops and waits for what it started.
#include "ZunoTaskGroup.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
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
    for (const Case &row : { Case { "a task that runs", false }, Case { "a task still queued", true } }) {
        SCOPED_TRACE(row.name);
        std::optional<FullPool> full;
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
            if (!row.poolFull) {
                ASSERT_TRUE(waitUntil([&] { return running.try_wait(); }, 20'000, "the task to run"));
            }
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

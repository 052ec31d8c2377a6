// The tests' wait: it fails the test when what it waits for never comes, and says what and how long.
#include "ZunoWaitUntil.h"

#include "ZunoAwait.h"
#include "ZunoTestTime.h"

#include <QFutureInterface>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace std::chrono_literals;

TEST(ZunoWaitUntil, AConditionThatComesLaterIsMetWhileEventsRun)
{
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    const ::testing::AssertionResult result = waitUntil([&] { return fired; }, 20s, "the timer to fire");
    EXPECT_TRUE(result);
    EXPECT_THAT(result.message(), ::testing::StartsWith("the timer to fire came after "));
}

// The limit named is the one waited for: 50 ms stretched by ZUNO_TEST_TIME_SCALE, so the test holds at
// any scale.
TEST(ZunoWaitUntil, AConditionThatNeverComesFailsNamingWhatAndTheLimit)
{
    const ::testing::AssertionResult result = waitUntil([] { return false; }, 50ms, "nothing at all");
    EXPECT_FALSE(result);
    const std::string limit = std::to_string(std::llround(50 * zunoTestTimeScale()));
    EXPECT_THAT(result.message(),
        ::testing::HasSubstr("(limit " + limit + " ms) for nothing at all, which never came"));
}

TEST(ZunoWaitUntil, ARunOutWaitFailsTheTestThroughEitherMacro)
{
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(waitUntil([] { return false; }, 10, "the impossible")),
        "for the impossible, which never came");
    EXPECT_FATAL_FAILURE(ASSERT_TRUE(waitUntil([] { return false; }, 10, "the impossible")),
        "for the impossible, which never came");
}

TEST(ZunoWaitUntil, AnObjectDeletedLaterIsSeenGone)
{
    QPointer<QObject> object = new QObject;
    object->deleteLater();
    EXPECT_TRUE(waitUntil([&] { return object.isNull(); }, 20s, "the object to be deleted"));
}

// A future that never finishes fails the test within the stretched bound, naming what was awaited,
// instead of hanging it; one finished meanwhile holds, its result ready.
TEST(ZunoAwait, AFutureThatNeverFinishesFailsNamingWhatAndTheLimit)
{
    QFutureInterface<int> never;
    never.reportStarted();
    const ::testing::AssertionResult result = zunoAwait(never.future(), 50, "the stop that never ends");
    EXPECT_FALSE(result);
    const std::string limit = std::to_string(std::llround(50 * zunoTestTimeScale()));
    EXPECT_THAT(result.message(),
        ::testing::HasSubstr("(limit " + limit + " ms) for the stop that never ends, which never came"));
    never.reportFinished();

    QFutureInterface<int> later;
    later.reportStarted();
    QTimer::singleShot(20, [&] {
        later.reportResult(7);
        later.reportFinished();
    });
    const QFuture<int> future = later.future();
    ASSERT_TRUE(zunoAwait(future, 20'000, "the result to come"));
    ASSERT_TRUE(future.isFinished()) << "result() would block";
    EXPECT_EQ(future.result(), 7);
}

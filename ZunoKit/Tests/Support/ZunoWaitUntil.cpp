/*
 * Stretches the limit, lets QTest::qWaitFor run events until the condition holds, and times the
 * wait so either gtest result names what was awaited and the milliseconds spent.
 */
#include "ZunoWaitUntil.h"

#include "ZunoTestTime.h"

#include <QElapsedTimer>
#include <QTest>

::testing::AssertionResult waitUntil(
    const std::function<bool()> &condition, std::chrono::milliseconds limit, std::string_view what)
{
    limit = zunoTestTime(limit);
    QElapsedTimer clock;
    clock.start();
    const bool met = QTest::qWaitFor(condition, static_cast<int>(limit.count()));
    const qint64 took = clock.elapsed();
    if (met)
        return ::testing::AssertionSuccess() << what << " came after " << took << " ms";
    return ::testing::AssertionFailure()
        << "waited " << took << " ms (limit " << limit.count() << " ms) for " << what << ", which never came";
}

// Continuations that run only while their receiver exists, and whose futures always finish.
#include "ZunoWhileAlive.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"

#include <QPromise>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

TEST(ZunoWhileAlive, RunsOnTheMainThreadWhileTheReceiverExistsAndFinishesEitherWay)
{
    // The same work runs twice: once with the receiver kept, once with it destroyed before the
    // work ends.
    for (const bool receiverGoes : { false, true }) {
        SCOPED_TRACE(receiverGoes ? "receiver goes first" : "receiver stays");
        auto receiver = std::make_unique<QObject>();
        QPromise<int> work;
        work.start();
        int seen = 0;
        bool onMainThread = false;
        QFuture<int> doubled = zunoThenWhileAlive(work.future(), receiver.get(), [&](int value) {
            seen = value;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            return value * 2;
        });
        // The work ends on another thread, as a worker's does.
        std::thread worker([&] {
            work.addResult(21);
            work.finish();
        });
        // The reset comes before qWaitFor lets the main thread run events, where a main-thread
        // continuation can first run.
        if (receiverGoes)
            receiver.reset();
        worker.join();
        // qWaitFor keeps processing events until the future finishes or the time limit, stretched
        // by the test time scale, runs out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return doubled.isFinished(); }, zunoTestMs(kWindowWait)));
        if (receiverGoes) {
            EXPECT_EQ(seen, 0) << "a receiver that is gone is never called";
            // A gone receiver still leaves the future finished, its result a default int, 0.
            EXPECT_EQ(doubled.result(), 0);
        } else {
            EXPECT_EQ(seen, 21);
            EXPECT_TRUE(onMainThread);
            // The result is the continuation's return: 21 doubled to 42.
            EXPECT_EQ(doubled.result(), 42);
        }
    }
}

TEST(ZunoWhileAlive, VoidWorkAndContinuationsThatTakeTheFuture)
{
    QObject receiver;
    int calls = 0;
    QFuture<void> plain = zunoThenWhileAlive(QtConcurrent::run([] {}), &receiver, [&] { ++calls; });
    // A continuation that takes the future sees the work's exception.
    QPromise<int> work;
    work.start();
    // A continuation taking the QFuture runs even when the work failed; result() rethrows the
    // stored exception, which is caught and returned as its text.
    QFuture<QString> failed = zunoThenWhileAlive(work.future(), &receiver, [&](QFuture<int> finished) {
        ++calls;
        try {
            finished.result();
        } catch (const std::exception &error) {
            return QString::fromLatin1(error.what());
        }
        return QString();
    });
    work.setException(std::make_exception_ptr(std::runtime_error("disk full")));
    work.finish();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return plain.isFinished() && failed.isFinished(); }, zunoTestMs(kWindowWait)));
    // Each continuation ran once, the void one and the one that saw the failure.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(failed.result(), QStringLiteral("disk full"));
}

#pragma once

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <mutex>
#include <stop_token>
#include <type_traits>
#include <utility>

// Background work that ends with its owner. The owner holds the group as a member and starts its worker
// tasks through it; destroying the group (or `stopAndWait`) triggers the group's stop token and waits for
// every task it started, so nothing a task does (a file written, a member read) happens after its owner
// is gone.
//
// Every task runs at once on a thread of the group's own, never on Qt's global pool: tasks block (a
// lock file's wait, a network call), and Qt paints large fills on its global pool, so a task blocked
// there would stall the window's painting. No cap either: a task never waits behind another's block.
// Idle threads end after a while; the group's end joins them.
//
// Waiting is safe on the main thread only because a task of a group never waits on the main thread
// (no blocking hop, no queued call it waits for): each task's result reaches its owner afterwards, through
// `zunoThenWhileAlive`. Thread-safe.
class ZunoTaskGroup {
public:
    ZunoTaskGroup();
    ~ZunoTaskGroup();
    ZunoTaskGroup(const ZunoTaskGroup &) = delete;
    ZunoTaskGroup &operator=(const ZunoTaskGroup &) = delete;

    // The group of work whose asker may go before it ends (a widget's keychain call, a sweep started
    // at launch): it ends with the application object, which waits for it. Before the application
    // exists, and once it is gone, a group that starts nothing. Main thread only (it ends there).
    static ZunoTaskGroup &application();

    // Runs `work` on a thread of the group's, handing it the group's stop token when it takes one. Once
    // the group stopped, nothing starts: the future comes back cancelled.
    template <typename Work> auto run(Work work);

    std::stop_token stopToken() const { return m_stop.get_token(); }

    // Triggers the stop token, then waits for every task started, also those started meanwhile. Later
    // calls to `run` start nothing. Idempotent.
    void stopAndWait();

private:
    // Keeps `future` among the running tasks, forgetting finished ones. Under `m_mutex`.
    void track(const QFuture<void> &future);

    std::stop_source m_stop;
    std::mutex m_mutex; // guards the two below, never held across a wait
    QList<QFuture<void>> m_running;
    bool m_stopped = false;
    // Last, so that it goes first: its end joins the threads, after `stopAndWait` waited for the tasks.
    const std::unique_ptr<QThreadPool> m_threads;
};

template <typename Work> auto ZunoTaskGroup::run(Work work)
{
    constexpr bool takesStop = std::is_invocable_v<Work, std::stop_token>;
    using Result = typename std::conditional_t<takesStop, std::invoke_result<Work, std::stop_token>,
        std::invoke_result<Work>>::type;
    // Started under the lock, so a task is either refused or waited for by `stopAndWait`.
    std::lock_guard lock(m_mutex);
    if (m_stopped) {
        QPromise<Result> refused;
        refused.start();
        refused.future().cancel();
        refused.finish();
        return refused.future();
    }
    QFuture<Result> future;
    if constexpr (takesStop)
        future = QtConcurrent::run(m_threads.get(),
            [work = std::move(work), stop = m_stop.get_token()]() mutable { return work(stop); });
    else
        future = QtConcurrent::run(m_threads.get(), std::move(work));
    track(QFuture<void>(future));
    return future;
}

#include "ZunoTaskGroup.h"

ZunoTaskGroup::~ZunoTaskGroup()
{
    stopAndWait();
}

void ZunoTaskGroup::track(const QFuture<void> &future)
{
    m_running.removeIf([](const QFuture<void> &task) { return task.isFinished(); });
    m_running.append(future);
}

void ZunoTaskGroup::stopAndWait()
{
    m_stop.request_stop();
    QList<QFuture<void>> running;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        running.swap(m_running);
    }
    for (QFuture<void> &task : running) {
        try {
            task.waitForFinished();
        } catch (...) {
            // What a task threw belongs to whoever reads its future; here it has ended, which is all.
        }
    }
}

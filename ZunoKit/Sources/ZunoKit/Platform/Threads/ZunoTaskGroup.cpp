#include "ZunoTaskGroup.h"

#include "ZunoApplicationSingleton.h"

#include <QObject>

#include <limits>

namespace {

// Holds the application's group; a child of the application object, so it ends with it.
class ZunoApplicationTasks : public QObject {
public:
    ZunoTaskGroup group;
};

} // namespace

ZunoTaskGroup::ZunoTaskGroup()
    : m_threads(std::make_unique<QThreadPool>())
{
    // A thread for every task, however many block: the group's own tasks are all it ever waits behind.
    m_threads->setMaxThreadCount(std::numeric_limits<int>::max());
}

ZunoTaskGroup::~ZunoTaskGroup()
{
    stopAndWait();
}

ZunoTaskGroup &ZunoTaskGroup::application()
{
    if (ZunoApplicationTasks *tasks
        = zunoApplicationSingleton<ZunoApplicationTasks>([] { return new ZunoApplicationTasks; }))
        return tasks->group;
    // Never ends, so that a late caller's refusal stays valid; it holds no thread.
    static ZunoTaskGroup *const refusing = [] {
        auto *group = new ZunoTaskGroup;
        group->stopAndWait();
        return group;
    }();
    return *refusing;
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

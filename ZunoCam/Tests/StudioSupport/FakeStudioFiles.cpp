/*
 * Passes writes, folder creation and existence checks to the disk service from CamStudioServices.
 * Each call first goes through a gate that the test closes with hold and opens with release.
 */
#include "FakeStudioFiles.h"

#include "CamStudioServices.h"
#include "ZunoMainThread.h"

#include <chrono>

FakeStudioFiles::FakeStudioFiles()
    : m_disk(CamStudioServices::diskFiles())
{
}

bool FakeStudioFiles::write(const QString &path, const QByteArray &bytes, ZunoWords *failure)
{
    pass();
    return m_disk->write(path, bytes, failure);
}

std::error_code FakeStudioFiles::makeFolder(const QString &folder)
{
    pass();
    return m_disk->makeFolder(folder);
}

bool FakeStudioFiles::exists(const QString &path)
{
    pass();
    return m_disk->exists(path);
}

void FakeStudioFiles::pass()
{
    std::unique_lock lock(m_lock);
    // A main-thread call only adds to the count and goes straight on, held or not.
    if (ZunoMainThread::isMainThread()) {
        ++m_mainThreadCalls;
        return;
    }
    ++m_waiting;
    // Off the main thread, a call waits until release or 30 seconds, then goes on either way.
    // waiting() counts it in the meantime.
    m_released.wait_for(lock, std::chrono::seconds(30), [this] { return !m_held; });
    --m_waiting;
}

void FakeStudioFiles::hold()
{
    std::lock_guard lock(m_lock);
    m_held = true;
}

void FakeStudioFiles::release()
{
    {
        std::lock_guard lock(m_lock);
        m_held = false;
    }
    // Notified after the lock is dropped, so the woken calls can take it at once.
    m_released.notify_all();
}

int FakeStudioFiles::waiting() const
{
    std::lock_guard lock(m_lock);
    return m_waiting;
}

int FakeStudioFiles::mainThreadCalls() const
{
    std::lock_guard lock(m_lock);
    return m_mainThreadCalls;
}

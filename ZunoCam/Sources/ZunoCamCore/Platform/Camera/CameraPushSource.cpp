/*
 * A test source whose state sits under m_lock. push, stop and endStream take m_deliveryLock first
 * and m_lock second, always in that order; so stop and endStream wait for a frame already in the
 * sink, and no frame follows once they return. start opens when needed and wakes waitUntilRunning.
 */
#include "CameraPushSource.h"

CameraPushSource::CameraPushSource(CameraDeviceDescriptor descriptor)
    : m_descriptor(std::move(descriptor))
{
}

bool CameraPushSource::open(QString &errorDescription)
{
    std::lock_guard lock(m_lock);
    if (m_open)
        return true;
    // A set failure makes every open fail until it is cleared; openCount counts only successful
    // opens from closed.
    if (!m_openFailure.isEmpty()) {
        errorDescription = m_openFailure;
        return false;
    }
    m_open = true;
    ++m_openCount;
    return true;
}

bool CameraPushSource::isOpen() const
{
    std::lock_guard lock(m_lock);
    return m_open;
}

bool CameraPushSource::start(Sink sink)
{
    if (!isOpen()) {
        QString ignored;
        if (!open(ignored))
            return false;
    }
    std::lock_guard lock(m_lock);
    // A running source keeps its first sink, and a second start changes nothing.
    if (!m_running) {
        m_sink = std::move(sink);
        m_running = true;
        m_runningChanged.notify_all();
    }
    return true;
}

void CameraPushSource::stop()
{
    std::lock_guard delivery(m_deliveryLock);
    std::lock_guard lock(m_lock);
    m_running = false;
    m_open = false;
    m_sink = nullptr;
}

bool CameraPushSource::isRunning() const
{
    std::lock_guard lock(m_lock);
    return m_running;
}

bool CameraPushSource::push(CameraFrameSample sample)
{
    std::lock_guard delivery(m_deliveryLock);
    Sink sink;
    {
        std::lock_guard lock(m_lock);
        if (!m_running)
            return false;
        // The sink is called outside m_lock, since std::mutex is not recursive and a sink that
        // called isRunning would deadlock.
        sink = m_sink;
    }
    sink(std::move(sample));
    return true;
}

void CameraPushSource::setOpenFailure(const QString &reason)
{
    std::lock_guard lock(m_lock);
    m_openFailure = reason;
}

int CameraPushSource::openCount() const
{
    std::lock_guard lock(m_lock);
    return m_openCount;
}

bool CameraPushSource::waitUntilRunning(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_lock);
    return m_runningChanged.wait_for(lock, limit, [this] { return m_running; });
}

void CameraPushSource::endStream()
{
    std::lock_guard delivery(m_deliveryLock);
    std::lock_guard lock(m_lock);
    // Unlike stop, endStream leaves the source open, so the next start resumes without counting
    // another open.
    m_running = false;
    m_sink = nullptr;
}

void CameraPushSource::setFrameSize(std::optional<QSize> size)
{
    std::lock_guard lock(m_lock);
    m_frameSize = size;
}

std::optional<QSize> CameraPushSource::frameSize() const
{
    std::lock_guard lock(m_lock);
    return m_frameSize;
}

#pragma once

#include "ZunoTestTime.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// A gate that a hook of the code under test waits at (a stalled disk, a step held midway) until the test
// opens it, at most 20 s (scaled by ZUNO_TEST_TIME_SCALE); the test can wait until the code reached it.
class ZunoTestGate {
public:
    // From the hook: marks the gate reached and waits until it is opened.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_inside;
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, zunoTestTime(std::chrono::seconds(20)), [this] { return m_open; });
        --m_inside;
        m_changed.notify_all();
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Opens the gate and waits until no hook is inside it, so that the hook may be taken away.
    void drain()
    {
        std::unique_lock lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_inside == 0; });
    }
    bool reached(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, zunoTestTime(limit), [this] { return m_reached; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
    int m_inside = 0;
};

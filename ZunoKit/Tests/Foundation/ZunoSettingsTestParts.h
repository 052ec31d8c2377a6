#pragma once

// What the settings tests share: the settings file of a test home, another process holding the settings
// lock, the failures the store posts, and a bound on a write that may block.
#include "ZunoDefaults.h"
#include "ZunoNotificationCenter.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoWaitForChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

// Writes `bytes` as the file at `path`, its folder made first; the test fails when it cannot.
inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QString settingsPath(const ZunoTestHome &home)
{
    return home.filePath(QStringLiteral(".config/Quarnwell/ZunoCam.conf"));
}

// Runs `work` on a worker; true when it ended within `limit`. When it did not, `unblock` runs and the
// worker is waited for, so the test fails instead of hanging.
inline bool endsWithin(
    const std::function<void()> &work, std::chrono::milliseconds limit, const std::function<void()> &unblock)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([work, done] {
        work();
        done->store(true);
    });
    const auto end = std::chrono::steady_clock::now() + zunoTestTime(limit);
    while (!done->load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool ended = done->load();
    if (!ended)
        unblock();
    worker.join();
    return ended;
}

// Another process holding the settings lock until told to let go (or until it is killed).
class SettingsLockHolder {
public:
    explicit SettingsLockHolder(const QString &lockPath)
    {
        int held[2];
        int release[2];
        if (::pipe(held) != 0 || ::pipe(release) != 0)
            return;
        const QByteArray name = QFile::encodeName(lockPath);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(held[0]);
            ::close(release[1]);
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(2);
            const char ready = 1;
            if (::write(held[1], &ready, 1) != 1)
                ::_exit(3);
            char go = 0;
            static_cast<void>(::read(release[0], &go, 1));
            ::_exit(0);
        }
        ::close(held[1]);
        ::close(release[0]);
        m_release = release[1];
        char ready = 0;
        m_held = m_pid > 0 && ::read(held[0], &ready, 1) == 1;
        ::close(held[0]);
    }
    ~SettingsLockHolder() { letGo(); }

    bool held() const { return m_held; }
    void letGo()
    {
        if (m_release >= 0) {
            // A byte, not the pipe's end: a process forked since holds a copy of this end.
            const char go = 1;
            static_cast<void>(::write(m_release, &go, 1));
            ::close(m_release);
            m_release = -1;
        }
        if (m_pid > 0) {
            zunoWaitForChild(m_pid, std::chrono::seconds(10));
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_held = false;
};

struct SettingsFailureRecorder {
    SettingsFailureRecorder()
    {
        token = ZunoNotificationCenter::shared().addObserver(
            QString::fromLatin1(ZunoDefaults::kWriteDidFailNotification), nullptr,
            [this](const QString &, const QVariant &payload) {
                std::lock_guard lock(mutex);
                failures.append(payload.toMap());
            });
    }
    ~SettingsFailureRecorder() { ZunoNotificationCenter::shared().removeObserver(token); }
    QList<QVariantMap> all() const
    {
        std::lock_guard lock(mutex);
        return failures;
    }

    ZunoNotificationCenter::Token token = 0;
    mutable std::mutex mutex;
    QList<QVariantMap> failures;
};

#pragma once

// What the settings tests share: another process holding the settings lock, and the failures the store
// posts.
#include "ZunoDefaults.h"
#include "ZunoNotificationCenter.h"
#include "ZunoWaitForChild.h"

#include <QFile>
#include <QList>
#include <QVariantMap>

#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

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

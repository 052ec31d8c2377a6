/*
 * Answers the studio's desktop queries from fields the test sets, all under one mutex. Two calls
 * can be stalled: the microphone probe and the launch-at-login write. Each waits on its own flag,
 * and both share one condition variable whose notify_all wakes both kinds; each waiter rechecks
 * only its own flag. Access requests call their completion at once, on the caller's thread, with
 * the set answer.
 */
#include "FakeStudioSystem.h"

#include "ZunoMainThread.h"

#include <chrono>

ZunoMediaAuthorizationStatus FakeStudioSystem::microphoneAuthorizationStatus()
{
    std::unique_lock lock(m_lock);
    // Counted before waiting, so microphoneProbes includes a probe still held. Unlike the
    // launch-at-login write, this waits on the main thread too.
    ++m_probes;
    m_released.wait_for(lock, std::chrono::seconds(30), [this] { return !m_probeHeld; });
    // Read after the wait, and waiting releases the lock, so a status the test sets while the
    // probe is held is the one returned.
    return m_microphoneStatus;
}

void FakeStudioSystem::requestMicrophoneAccess(std::function<void(bool granted)> completion)
{
    bool grants = false;
    {
        std::lock_guard lock(m_lock);
        grants = m_requestGrants;
    }
    // Called outside the lock, so a completion that calls back into this object does not deadlock.
    completion(grants);
}

bool FakeStudioSystem::isLaunchAtLoginEnabled()
{
    std::lock_guard lock(m_lock);
    return m_launchAtLogin;
}

bool FakeStudioSystem::setLaunchAtLoginEnabled(bool enabled)
{
    std::unique_lock lock(m_lock);
    if (ZunoMainThread::isMainThread()) {
        ++m_launchAtLoginMainThreadWrites; // never waits there: the test would hang on itself
    } else {
        ++m_launchAtLoginWaiting;
        // Waits until release or 30 seconds, then goes on either way.
        m_released.wait_for(lock, std::chrono::seconds(30), [this] { return !m_launchAtLoginHeld; });
        --m_launchAtLoginWaiting;
    }
    // Counted after any wait and before the writable check, so refused writes count too. With
    // writable false, a call returns false, leaves the state unchanged and still adds one.
    ++m_launchAtLoginWrites;
    if (!m_launchAtLoginWritable)
        return false;
    m_launchAtLogin = enabled;
    return true;
}

void FakeStudioSystem::setMicrophoneStatus(ZunoMediaAuthorizationStatus status)
{
    std::lock_guard lock(m_lock);
    m_microphoneStatus = status;
}

void FakeStudioSystem::setMicrophoneRequestGrants(bool grants)
{
    std::lock_guard lock(m_lock);
    m_requestGrants = grants;
}

void FakeStudioSystem::holdMicrophoneProbe()
{
    std::lock_guard lock(m_lock);
    m_probeHeld = true;
}

void FakeStudioSystem::releaseMicrophoneProbe()
{
    {
        std::lock_guard lock(m_lock);
        m_probeHeld = false;
    }
    m_released.notify_all();
}

int FakeStudioSystem::microphoneProbes() const
{
    std::lock_guard lock(m_lock);
    return m_probes;
}

void FakeStudioSystem::setLaunchAtLoginState(bool enabled)
{
    std::lock_guard lock(m_lock);
    m_launchAtLogin = enabled;
}

void FakeStudioSystem::setLaunchAtLoginWritable(bool writable)
{
    std::lock_guard lock(m_lock);
    m_launchAtLoginWritable = writable;
}

void FakeStudioSystem::requestCameraAccess(std::function<void(bool granted)> completion)
{
    bool grants = false;
    {
        std::lock_guard lock(m_lock);
        grants = m_cameraRequestGrants;
    }
    completion(grants);
}

QString FakeStudioSystem::cameraAccessHint(ZunoLanguage language)
{
    // A fixed string per language lets a test see which language the studio asked for; any
    // language other than tr gets the English one.
    return language == ZunoLanguage::tr ? QStringLiteral("Kamera ipucu") : QStringLiteral("Camera hint");
}

std::optional<QString> FakeStudioSystem::chooseSnapshotFile(const QString &proposedName)
{
    std::lock_guard lock(m_lock);
    // The proposed name is kept even when the answer is none.
    m_proposedSnapshotName = proposedName;
    return m_snapshotFile;
}

void FakeStudioSystem::setCameraRequestGrants(bool grants)
{
    std::lock_guard lock(m_lock);
    m_cameraRequestGrants = grants;
}

void FakeStudioSystem::setSnapshotFile(const std::optional<QString> &path)
{
    std::lock_guard lock(m_lock);
    m_snapshotFile = path;
}

QString FakeStudioSystem::proposedSnapshotName() const
{
    std::lock_guard lock(m_lock);
    return m_proposedSnapshotName;
}

void FakeStudioSystem::holdLaunchAtLogin()
{
    std::lock_guard lock(m_lock);
    m_launchAtLoginHeld = true;
}

void FakeStudioSystem::releaseLaunchAtLogin()
{
    {
        std::lock_guard lock(m_lock);
        m_launchAtLoginHeld = false;
    }
    m_released.notify_all();
}

int FakeStudioSystem::launchAtLoginWaiting() const
{
    std::lock_guard lock(m_lock);
    return m_launchAtLoginWaiting;
}

int FakeStudioSystem::launchAtLoginMainThreadWrites() const
{
    std::lock_guard lock(m_lock);
    return m_launchAtLoginMainThreadWrites;
}

int FakeStudioSystem::launchAtLoginWrites() const
{
    std::lock_guard lock(m_lock);
    return m_launchAtLoginWrites;
}

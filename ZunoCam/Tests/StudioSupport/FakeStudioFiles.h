#pragma once

#include "CamStudioFiles.h"

#include <condition_variable>
#include <memory>
#include <mutex>

// The real disk, which a test can hold as a stalled disk would: while held, each call waits (bounded)
// on its worker until released. A call made on the main thread does not wait (the test would hang on
// itself) but is counted: a studio that waits on the disk there shows as such at once.
class FakeStudioFiles : public CamStudioFiles {
public:
    FakeStudioFiles();

    bool write(const QString &path, const QByteArray &bytes, ZunoWords *failure) override;
    std::error_code makeFolder(const QString &folder) override;
    bool exists(const QString &path) override;

    void hold();
    void release();
    // Calls waiting for the release now.
    int waiting() const;
    int mainThreadCalls() const;

private:
    // Waits while held.
    void pass();

    std::shared_ptr<CamStudioFiles> m_disk;
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    bool m_held = false;
    int m_waiting = 0;
    int m_mainThreadCalls = 0;
};

#pragma once

#include "CamStudioClock.h"

#include <QObject>

#include <chrono>

class CamStudioViewModel;
class ZunoTerminationSignals;

// Holds the application's quit while a recording runs or is being finished, so the MP4 is never
// lost: it shows a toast, stops the recording through the view model's normal stop and quits once
// the file is finished. Bounded: after 10 s it logs and lets the quit through, and boundExpired()
// then tells the application's end not to wait for the recorder again. A termination signal asks for
// the same quit; one that arrives while waiting ends the wait at once. A quit that goes through hides
// every window and ends the loop itself: no window or panel can refuse it. Every quit starts the quit's
// deadline (ZunoTerminationSignals::beginQuit), and the wait ends `afterFinish` before it, leaving the
// rest of the quit that time. Installed as the application's event filter.
class CamStudioQuitGuard : public QObject {
    Q_OBJECT
public:
    static constexpr double kBoundSeconds = 10;

    // `terminationSignals` may be null (no signal handling).
    CamStudioQuitGuard(CamStudioViewModel &viewModel, ZunoTerminationSignals *terminationSignals,
        std::chrono::milliseconds afterFinish = {}, QObject *parent = nullptr);
    ~CamStudioQuitGuard() override;

    bool isWaiting() const { return m_waiting; }
    bool boundExpired() const { return m_boundExpired; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTerminationSignal();
    void checkFinished();
    void expire();
    void letQuitThrough();
    // Ends the application's loop whatever its windows do.
    void leave();

    CamStudioViewModel &m_viewModel;
    ZunoTerminationSignals *m_terminationSignals;
    std::chrono::milliseconds m_afterFinish;
    CamStudioTimerHandle m_bound;
    bool m_waiting = false;
    bool m_leaving = false;
    bool m_boundExpired = false;
};

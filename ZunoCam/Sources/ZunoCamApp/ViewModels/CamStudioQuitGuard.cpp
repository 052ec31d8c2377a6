#include "CamStudioQuitGuard.h"

#include "CamStudioViewModel.h"
#include "ZunoAppLogger.h"
#include "ZunoTerminationSignals.h"
#include "ZunoText.h"

#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

#include <algorithm>

CamStudioQuitGuard::CamStudioQuitGuard(CamStudioViewModel &viewModel,
    ZunoTerminationSignals *terminationSignals, std::chrono::milliseconds afterFinish, QObject *parent)
    : QObject(parent)
    , m_viewModel(viewModel)
    , m_terminationSignals(terminationSignals)
    , m_afterFinish(afterFinish)
{
    QCoreApplication::instance()->installEventFilter(this);
    if (terminationSignals)
        connect(terminationSignals, &ZunoTerminationSignals::terminationRequested, this,
            &CamStudioQuitGuard::onTerminationSignal);
    connect(&viewModel, &CamStudioViewModel::recordingChanged, this, &CamStudioQuitGuard::checkFinished);
}

CamStudioQuitGuard::~CamStudioQuitGuard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool CamStudioQuitGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return QObject::eventFilter(watched, event);
    if (m_waiting || m_leaving)
        return true; // already finishing or leaving; further requests change nothing
    if (m_terminationSignals)
        m_terminationSignals->beginQuit();
    if (!m_viewModel.isRecordingVideo() && !m_viewModel.isFinalizingVideo()) {
        leave();
        return true;
    }
    m_waiting = true;
    m_viewModel.showToast(zunoText(QStringLiteral("Finishing the recording before quitting…"),
                              QStringLiteral("Çıkmadan önce kayıt tamamlanıyor…"), m_viewModel.language()),
        false);
    double bound = kBoundSeconds;
    if (const auto deadline = ZunoTerminationSignals::quitDeadline()) {
        const auto left = *deadline - m_afterFinish - std::chrono::steady_clock::now();
        bound = std::clamp(std::chrono::duration<double>(left).count(), 0.0, bound);
    }
    m_bound = m_viewModel.clock().singleShot(bound, [this] { expire(); });
    // A stop already under way is waited for; otherwise this starts one.
    m_viewModel.stopVideoRecording();
    checkFinished();
    return true;
}

void CamStudioQuitGuard::onTerminationSignal()
{
    if (m_waiting)
        expire();
    else
        QCoreApplication::quit();
}

void CamStudioQuitGuard::checkFinished()
{
    if (m_waiting && !m_viewModel.isRecordingVideo() && !m_viewModel.isFinalizingVideo())
        letQuitThrough();
}

void CamStudioQuitGuard::expire()
{
    if (!m_waiting)
        return;
    m_boundExpired = true;
    m_viewModel.logger().error(
        QStringLiteral("Quit while the MP4 recording was still being finished; the file may be incomplete."),
        CamStudioViewModel::kRecorderCategory);
    letQuitThrough();
}

void CamStudioQuitGuard::letQuitThrough()
{
    m_waiting = false;
    m_bound.reset();
    leave();
}

void CamStudioQuitGuard::leave()
{
    // Hiding the last window may ask for a quit of its own, which this one already is.
    const QScopedValueRollback leaving(m_leaving, true);
    // Qt's own quit asks every window to close and is refused while one stays up: the studio window
    // only hides itself when a tray keeps the studio running, and a panel listed after it (the mirror,
    // the prompter, the laser overlay) then keeps the loop going. The quit decided here ends the loop
    // itself; the windows go first, so nothing stays on screen while the stores are saved.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->hide();
    }
    QCoreApplication::exit(0);
}

#include "ZunoCamStartup.h"

#include "CamStudioViewModel.h"
#include "CameraVideoRecorder.h"
#include "FloatingCameraMirrorController.h"
#include "NotchTeleprompterPanelController.h"
#include "PresentationLaserOverlayController.h"
#include "ZunoAppInfo.h"
#include "ZunoDefaults.h"
#include "ZunoFileSizeSignal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

static_assert(ZunoCamStartup::kSignalQuitBound.count() == CamStudioQuitGuard::kBoundSeconds,
    "a signal's quit ends within the bound of the recording's finish");

QString programName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

std::chrono::milliseconds quitBound()
{
    const int shorter = qEnvironmentVariableIntValue(ZunoCamStartup::kQuitBoundVariable);
    if (shorter > 0 && std::chrono::milliseconds(shorter) < ZunoCamStartup::kSignalQuitBound)
        return std::chrono::milliseconds(shorter);
    return ZunoCamStartup::kSignalQuitBound;
}

} // namespace

bool ZunoCamStartup::prepareProcess()
{
    if (ZunoFileSizeSignal::ignore())
        return true;
    std::fprintf(stderr, "cannot ignore SIGXFSZ (%s): a write past the file-size limit ends the process\n",
        std::strerror(errno));
    return false;
}

void ZunoCamStartup::setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QString::fromUtf8(ZunoAppInfo::displayName));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(ZunoAppInfo::shortVersion));
    QCoreApplication::setOrganizationName(QStringLiteral("Quarnwell"));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(ZunoAppInfo::bundleIdentifier));
}

CamStudioServices ZunoCamStartup::services()
{
    CamStudioServices services = CamStudioServices::standard();
    // A recording whose studio was killed still holds room beyond its end; given back off the main thread.
    CameraVideoRecorder::giveBackRoomOfEarlierRecordings(std::nullopt, services.logger);
    services.panels.makeNotchPanel = [logger = services.logger](CamStudioViewModel &viewModel) {
        return std::make_unique<NotchTeleprompterPanelController>(viewModel, logger);
    };
    services.panels.makeMirrorPanel = [](CamStudioViewModel &viewModel) {
        return std::make_unique<FloatingCameraMirrorController>(viewModel);
    };
    services.panels.makeLaserOverlay
        = [logger = services.logger](CamStudioViewModel &, std::function<void()> onDismiss) {
              return std::make_unique<PresentationLaserOverlayController>(std::move(onDismiss), logger);
          };
    return services;
}

int ZunoCamStartup::saveBeforeExit(CamStudioViewModel &viewModel, int exitCode)
{
    // Both saves end kQuitReserve before the quit's forced end, so that what they gave up is still told
    // and the quit ends by itself. The settings' writer works on its own thread meanwhile: its bound
    // counts from here.
    const ZunoDefaults::Deadline settingsDeadline
        = std::chrono::steady_clock::now() + saveBudget(kSettingsBound);
    // A save that failed (a full disk since freed) is tried once more.
    const std::optional<QString> unsaved = viewModel.saveBeforeQuit(saveBudget(kSaveBound));
    // A settings change still waiting for a lock another program holds gets the rest of its bound; the
    // store says on stderr which were given up.
    const bool settingsKept = ZunoDefaults::standard().flush(settingsDeadline);
    if (!unsaved && settingsKept)
        return exitCode;
    if (unsaved)
        std::fprintf(stderr, "%s: quitting with unsaved changes: %s\n", qPrintable(programName()),
            qPrintable(*unsaved));
    if (!settingsKept)
        std::fprintf(stderr, "%s: quitting with settings changes not saved to %s\n",
            qPrintable(programName()), qPrintable(ZunoDefaults::standard().filePath()));
    return kUnsavedExitCode;
}

std::chrono::milliseconds ZunoCamStartup::saveBudget(std::chrono::milliseconds own)
{
    return std::max(std::chrono::milliseconds(0), quitBudget(own + kQuitReserve) - kQuitReserve);
}

std::chrono::milliseconds ZunoCamStartup::quitBudget(std::chrono::milliseconds own)
{
    const auto deadline = ZunoTerminationSignals::quitDeadline();
    if (!deadline)
        return own;
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), own);
}

ZunoCamStartup::ZunoCamStartup(CamStudioViewModel &viewModel)
    : m_viewModel(viewModel)
    // The recording's finish leaves the quit the time of the document's save.
    , m_quitGuard(viewModel, &m_terminationSignals, kSaveBound)
{
    if (!m_terminationSignals.isInstalled()) {
        std::fprintf(stderr, "%s: no handler for SIGTERM, SIGINT and SIGHUP: they end the process at once\n",
            qPrintable(programName()));
        return;
    }
    // The guarded quit needs the main thread; a stuck one (a library waiting on a FIFO) must not keep
    // the process from ending within the bound the README promises.
    m_terminationSignals.endWithin(quitBound());
}

int ZunoCamStartup::finish(int exitCode)
{
    // An event loop that ended without a quit (an exit) starts the quit's deadline here.
    m_terminationSignals.beginQuit();
    const int code = saveBeforeExit(m_viewModel, exitCode);
    // Should the teardown not end within the bound, the process still ends with this code.
    ZunoTerminationSignals::setExitCode(code);
    // A quit whose waits used its bound up (a recording still being finished, a save given up at the
    // deadline) has no time left for the teardown: it ends here, by itself, with its own code.
    if (m_quitGuard.boundExpired() || quitBudget(kQuitReserve) < kQuitReserve) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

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
    // One budget for every store: the document's writer and the settings' work on their own threads
    // meanwhile, each waiting for its lock until the same moment, kQuitReserve before the quit's forced
    // end, so a lock let go within it is saved and what they gave up is still told.
    const auto end = storesDeadline();
    const auto left = std::max(std::chrono::milliseconds(0),
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
    // A save that failed (a full disk since freed) is tried once more.
    const std::optional<QString> unsaved = viewModel.saveBeforeQuit(left);
    // The store says on stderr which changes were given up.
    const bool settingsKept = ZunoDefaults::standard().flush(end);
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

std::chrono::steady_clock::time_point ZunoCamStartup::storesDeadline()
{
    return ZunoTerminationSignals::storesDeadline().value_or(
        std::chrono::steady_clock::now() + kStoresBudget);
}

ZunoCamStartup::ZunoCamStartup(CamStudioViewModel &viewModel)
    : m_viewModel(viewModel)
    // The recording's finish leaves the stores their share of the quit's bound.
    , m_quitGuard(viewModel, &m_terminationSignals, kStoresShare)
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
    // A quit whose waits used its bound up (a recording still being finished, a store given up at the
    // end of its budget, its writer perhaps still blocked) has no time left for the teardown: it ends
    // here, by itself, with its own code.
    const auto storesEnd = ZunoTerminationSignals::storesDeadline();
    if (m_quitGuard.boundExpired() || (storesEnd && std::chrono::steady_clock::now() >= *storesEnd)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

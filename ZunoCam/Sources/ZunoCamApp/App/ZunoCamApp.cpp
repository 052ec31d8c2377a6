/*
 * Builds the studio's top-level objects around one view model: the window, a Qt translator that
 * follows the view model's language, the command set owned by the window and, when a tray is used,
 * a status item whose open action calls openStudio. The close handler chosen in the constructor
 * decides whether closing the window hides it or asks the view model to quit. The reopen
 * notification also leads to openStudio, and the destructor unregisters it before releasing the
 * status item and then the window.
 */
#include "ZunoCamApp.h"

#include "CamQtWords.h"
#include "CamStatusItem.h"
#include "CamStudioCommands.h"
#include "CamStudioViewModel.h"
#include "ZunoAppActivationDelegate.h"
#include "ZunoCamStudioWindow.h"
#include "ZunoNotificationCenter.h"
#include "ZunoProductPalette.h"

#include <QApplication>
#include <QSystemTrayIcon>

ZunoCamApp::ZunoCamApp(CamStudioViewModel &viewModel, std::optional<bool> withTray, QObject *parent)
    : QObject(parent)
    , m_viewModel(viewModel)
{
    const QColor accent = ZunoProductPalettes::accentColor(ZunoProductPalette::deepCoral);
    m_window = std::make_unique<ZunoCamStudioWindow>(viewModel, accent);
    // value_or means an explicit false turns the tray off even on a desktop that has one.
    const bool tray = withTray.value_or(QSystemTrayIcon::isSystemTrayAvailable());
    m_qtWords = new CamQtWords(this);
    m_qtWords->setLanguage(viewModel.language());
    QCoreApplication::installTranslator(m_qtWords);
    connect(&viewModel, &CamStudioViewModel::languageChanged, m_qtWords,
        [this] { m_qtWords->setLanguage(m_viewModel.language()); });
    // Made first so that the tray menu can carry them; the window holds their shortcuts.
    m_commands = new CamStudioCommands(viewModel, m_window.get());
    if (tray) {
        m_statusItem = std::make_unique<CamStatusItem>(
            viewModel, m_commands->actions(), [this] { openStudio(); }, accent);
        // Hiding the only window would otherwise end the event loop while the tray still offers
        // the studio.
        QApplication::setQuitOnLastWindowClosed(false);
        m_window->setCloseHandler([this] { m_window->hide(); });
    } else {
        m_window->setCloseHandler([this] { m_viewModel.requestQuit(); });
    }
    m_reopenObserver = ZunoNotificationCenter::shared().addObserver(
        QString::fromLatin1(ZunoAppActivationDelegate::kReopenStudioWindowNotification), this,
        [this](const QString &, const QVariant &) { openStudio(); });
}

ZunoCamApp::~ZunoCamApp()
{
    // Removed before the window goes, so the observer never calls openStudio on a reset m_window.
    ZunoNotificationCenter::shared().removeObserver(m_reopenObserver);
    m_statusItem.reset();
    m_window.reset();
}

void ZunoCamApp::openStudio()
{
    // Clearing only the minimised bit keeps a maximised or full-screen state the window already
    // had.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    ZunoAppActivationDelegate::bringStudioWindowToFront();
}

/*
 * Creates the studio's three toggle actions on the window and connects each trigger to the
 * matching view-model call. It keeps their texts in the view model's language by calling relabel
 * now and again on every languageChanged. The Command values index m_actions, the keys table and
 * each switch. Their order must therefore stay teleprompter, laser, cameraPreview everywhere.
 */
#include "CamStudioCommands.h"

#include "CamStudioViewModel.h"
#include "ZunoHotkeyDescriptor.h"
#include "ZunoText.h"

#include <QAction>
#include <QWidget>

CamStudioCommands::CamStudioCommands(CamStudioViewModel &viewModel, QWidget *window)
    : QObject(window)
    , m_viewModel(viewModel)
{
    // Appending in enum order makes m_actions[command] the action for that command.
    for (const Command command : { teleprompter, laser, cameraPreview }) {
        auto *action = new QAction(window);
        action->setShortcut(shortcut(command));
        // ApplicationShortcut lets the key fire while any window of the application is active. The
        // action still has to be added to a widget for the shortcut to work.
        action->setShortcutContext(Qt::ApplicationShortcut);
        // Each is a toggle: a held key's repeats would open and close it again.
        action->setAutoRepeat(false);
        window->addAction(action);
        m_actions.append(action);
    }
    connect(m_actions[teleprompter], &QAction::triggered, this, [this] {
        // The teleprompter picks show or hide from its current visibility, while the other two
        // call a toggle.
        if (m_viewModel.isTeleprompterVisible())
            m_viewModel.hideTeleprompterOverlay();
        else
            m_viewModel.showTeleprompterOverlay();
    });
    connect(m_actions[laser], &QAction::triggered, this, [this] { m_viewModel.toggleLaserOverlay(); });
    connect(
        m_actions[cameraPreview], &QAction::triggered, this, [this] { m_viewModel.toggleCameraPreview(); });
    connect(&m_viewModel, &CamStudioViewModel::languageChanged, this, &CamStudioCommands::relabel);
    // The signal only reports later changes, so this sets the first texts.
    relabel();
}

QString CamStudioCommands::title(Command command, ZunoLanguage language)
{
    switch (command) {
    case teleprompter:
        return zunoText(QStringLiteral("Toggle Notch Teleprompter"),
            QStringLiteral("Çentik Altı Teleprompter Aç/Kapat"), language);
    case laser:
        return zunoText(QStringLiteral("Toggle Presentation Laser / Draw"),
            QStringLiteral("Sunum Lazer / Çizim Katmanı Aç/Kapat"), language);
    case cameraPreview:
        return zunoText(QStringLiteral("Toggle Live Camera Mirror"),
            QStringLiteral("Canlı Kamera Önizlemesini Aç/Kapat"), language);
    }
    // Only a value outside the enum gets here, and it yields an empty title.
    return {};
}

QString CamStudioCommands::shortcutText(Command command)
{
    switch (command) {
    case teleprompter:
        return ZunoHotkeyDescriptor(0x11, ZunoHotkeyDescriptor::cmdOptionFlag).shortcutText();
    case laser:
        return ZunoHotkeyDescriptor(0x25, ZunoHotkeyDescriptor::cmdOptionFlag).shortcutText();
    case cameraPreview:
        // The same words for the key the portable numbering does not give a hot key.
        return QStringLiteral("Super+Alt+C");
    }
    return {};
}

QKeySequence CamStudioCommands::shortcut(Command command)
{
    static constexpr Qt::Key keys[] = { Qt::Key_T, Qt::Key_L, Qt::Key_C };
    // For example, laser is 1, which selects Key_L and gives Meta+Alt+L. CamQtWords displays that
    // key as Super+Alt+L.
    return QKeySequence(Qt::META | Qt::ALT | keys[command]);
}

void CamStudioCommands::relabel()
{
    const ZunoLanguage language = m_viewModel.language();
    for (const Command command : { teleprompter, laser, cameraPreview })
        m_actions[command]->setText(title(command, language));
}

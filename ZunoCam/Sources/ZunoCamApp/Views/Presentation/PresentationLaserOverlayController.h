#pragma once

#include "CamStudioPanels.h"
#include "LaserCanvasView.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;
class ZunoAppLogger;
class ZunoX11KeyboardGrab;

// The full-screen presentation overlay: a frameless window over the whole primary screen (its top bar
// too) holding the drawing canvas, on every workspace and above other windows. On X11 it takes the
// whole keyboard before its window appears and reads the keys itself, so that Escape and the tool keys
// reach it from the first moment and whatever has the focus; when the keyboard cannot be had it does
// not open. Where nothing composites, a picture of the screen taken just
// before showing is its backdrop. Each show starts a fresh canvas. Main thread only.
class PresentationLaserOverlayController : public CamLaserOverlay {
public:
    static constexpr int kGrabWaitMs = 1000;
    static inline const CamTextPair kNoScreen { QStringLiteral("no screen is available"),
        QStringLiteral("kullanılabilir ekran yok") };
    static inline const CamTextPair kKeyboardHeld { QStringLiteral("another application holds the keyboard"),
        QStringLiteral("klavyeyi başka bir uygulama tutuyor") };

    // `onDismiss` runs after Escape closed the overlay. `clock` drives the trail (seconds, monotonic;
    // by default real time).
    PresentationLaserOverlayController(std::function<void()> onDismiss, std::shared_ptr<ZunoAppLogger> logger,
        LaserCanvasState::Clock clock = {});
    ~PresentationLaserOverlayController() override;

    std::optional<CamTextPair> show(PresentationOverlayMode mode) override;
    void hide() override;
    void setMode(PresentationOverlayMode mode) override;

    // None while hidden.
    QWidget *window() const;
    LaserCanvasView *canvas() const { return m_canvas; }

private:
    void escape();
    void keyPressed(int qtKey);

    std::function<void()> m_onDismiss;
    std::shared_ptr<ZunoAppLogger> m_logger;
    LaserCanvasState::Clock m_clock;
    QPointer<QWidget> m_window;
    QPointer<LaserCanvasView> m_canvas;
    std::unique_ptr<ZunoX11KeyboardGrab> m_keyboard; // while shown on X11
};

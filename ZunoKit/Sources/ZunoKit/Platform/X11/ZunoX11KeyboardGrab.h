#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>
#include <memory>

// The whole keyboard for the application while a full-screen tool is up, held on the root window
// through the application's own xcb connection. Every key press comes here from the moment the grab
// is taken, whichever window has the focus: Qt hands a key to the window it last saw focused, which a
// window manager may change while the keyboard is held, so keys are not left to it. Presses with
// Control, Alt or Super are left to the other filters (the global hot keys); every other press reaches
// the handler as a Qt key (0 for none), and no key reaches Qt's windows. Main thread only.
class ZunoX11KeyboardGrab : public QAbstractNativeEventFilter {
public:
    using KeyHandler = std::function<void(int qtKey)>;

    static constexpr int kReleaseWaitMs = 2000;

    // The grab, or null when the application is not on an X11 display or another client held the
    // keyboard for all of `waitMs`. A grab still waiting in releaseWhenKeysAreUp is taken over.
    static std::unique_ptr<ZunoX11KeyboardGrab> take(KeyHandler onKey, int waitMs);
    // Lets the keyboard go once no key is down (at most kReleaseWaitMs later), so that the release of
    // every key pressed while it was held comes here too, not to the window behind: the key that
    // closed the tool (Escape, a hot key whose repeats must not count as new presses). Keys reach no
    // handler meanwhile. May be called from the grab's own handler.
    static void releaseWhenKeysAreUp(std::unique_ptr<ZunoX11KeyboardGrab> grab);
    // Lets the keyboard go at once (the server has it when this returns). The handler may destroy
    // the grab.
    ~ZunoX11KeyboardGrab() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The Qt key of an unshifted key symbol: Escape, Latin letters (as capitals) and the other
    // printable ASCII keys; 0 for the rest.
    static int qtKey(uint32_t keysym);

private:
    ZunoX11KeyboardGrab(void *connection, void *symbols, KeyHandler onKey);
    bool anyKeyDown() const;
    static void checkPendingRelease();

    void *m_connection;
    void *m_symbols;
    KeyHandler m_onKey;
};

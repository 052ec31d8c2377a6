#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class QTimer;

// Global key grabs on the X server through the application's own xcb connection. Presses arrive
// through a native event filter on the main thread; the backend reports the grab's id and leaves
// the rest to its owner, once per press: the key repeat of a held combination and a press whose
// release this client never saw are told apart from new presses. Only for the main thread.
class ZunoX11HotkeyBackend : public QAbstractNativeEventFilter {
public:
    using PressHandler = std::function<void(uint32_t id)>;

    // The backend installed as a native event filter, or null when the application is not on an
    // X11 display (Wayland, offscreen, no GUI application).
    static std::unique_ptr<ZunoX11HotkeyBackend> create(PressHandler onPress);
    ~ZunoX11HotkeyBackend() override;

    // Grabs `keysym` with `modifiers` (ZunoHotkeyKeymap::Modifier) under every Caps Lock / Num Lock
    // state on every screen. False, with nothing left grabbed, when the key is not on the keyboard,
    // the combination is already taken (by another client or another id) or the server refuses.
    bool grab(uint32_t id, uint32_t keysym, uint32_t modifiers);
    void ungrab(uint32_t id);
    void ungrabAll();

    // Whether a press that acted is still held (its repeats are swallowed until it is released).
    bool holdsAPress() const { return !m_held.empty(); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        uint8_t keycode;
        uint16_t modifiers;
    };

    explicit ZunoX11HotkeyBackend(void *connection, PressHandler onPress);
    void releaseGrabs(const std::vector<Grab> &grabs);
    void forgetReleasedKeys();

    void *m_connection;
    PressHandler m_onPress;
    uint16_t m_lockMask = 0;
    std::map<uint32_t, std::vector<Grab>> m_grabs;
    // Keys whose press acted and that are still down: their repeats are no new press.
    std::set<uint8_t> m_held;
    std::pair<uint8_t, uint32_t> m_lastRelease { 0, 0 }; // key code and server time
    // While a key is held: its release may reach another client (when the keyboard is let go while
    // it is down), so the keyboard's state is asked now and then.
    std::unique_ptr<QTimer> m_heldCheck;
};

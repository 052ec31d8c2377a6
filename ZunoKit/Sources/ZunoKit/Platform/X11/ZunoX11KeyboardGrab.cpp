#include "ZunoX11KeyboardGrab.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QtCore/qnamespace.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <utility>

namespace {

constexpr uint32_t kEscapeKeysym = 0xff1b;
constexpr int kRetryMs = 10;
constexpr int kReleaseCheckMs = 20;
// Control, Alt (Mod1) and Super (Mod4) in the server's usual mapping: combinations for hot keys.
constexpr uint16_t kCommandModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// The grab that waits for the keys to come up: at most one, and never destroyed at exit (the X
// connection is gone by then; closing it lets the keyboard go).
struct PendingRelease {
    std::unique_ptr<ZunoX11KeyboardGrab> grab;
    QDeadlineTimer deadline;
};
PendingRelease *&pendingRelease()
{
    static PendingRelease *pending = nullptr;
    return pending;
}

uint8_t grabStatus(xcb_connection_t *connection, xcb_window_t root)
{
    auto *reply = xcb_grab_keyboard_reply(connection,
        xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const uint8_t status = reply ? reply->status : uint8_t(XCB_GRAB_STATUS_FROZEN);
    free(reply);
    return status;
}

} // namespace

std::unique_ptr<ZunoX11KeyboardGrab> ZunoX11KeyboardGrab::take(KeyHandler onKey, int waitMs)
{
    auto *app = qGuiApp;
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    auto *connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    if (PendingRelease *pending = std::exchange(pendingRelease(), nullptr)) {
        // Still held: the new tool takes it over.
        std::unique_ptr<ZunoX11KeyboardGrab> grab = std::move(pending->grab);
        delete pending;
        grab->m_onKey = std::move(onKey);
        return grab;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Another client (a menu, a screen locker) may hold the keyboard for a moment. No events are
    // handled meanwhile: a hot key must not start a second show while this one waits.
    QDeadlineTimer deadline(waitMs);
    while (grabStatus(connection, root) != XCB_GRAB_STATUS_SUCCESS) {
        if (deadline.hasExpired())
            return nullptr;
        QThread::msleep(kRetryMs);
    }
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols) {
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
        return nullptr;
    }
    std::unique_ptr<ZunoX11KeyboardGrab> grab(new ZunoX11KeyboardGrab(connection, symbols, std::move(onKey)));
    app->installNativeEventFilter(grab.get());
    return grab;
}

ZunoX11KeyboardGrab::ZunoX11KeyboardGrab(void *connection, void *symbols, KeyHandler onKey)
    : m_connection(connection)
    , m_symbols(symbols)
    , m_onKey(std::move(onKey))
{
}

ZunoX11KeyboardGrab::~ZunoX11KeyboardGrab()
{
    if (auto *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    // A round trip, so the keyboard is free for other clients when this returns.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_key_symbols_free(static_cast<xcb_key_symbols_t *>(m_symbols));
}

bool ZunoX11KeyboardGrab::anyKeyDown() const
{
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    auto *reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!reply)
        return false;
    bool down = false;
    for (uint8_t byte : reply->keys)
        down = down || byte != 0;
    free(reply);
    return down;
}

void ZunoX11KeyboardGrab::releaseWhenKeysAreUp(std::unique_ptr<ZunoX11KeyboardGrab> grab)
{
    if (!grab)
        return;
    grab->m_onKey = nullptr;
    if (!grab->anyKeyDown() || !QCoreApplication::instance())
        return; // let go now
    delete std::exchange(pendingRelease(), new PendingRelease { std::move(grab), QDeadlineTimer(kReleaseWaitMs) });
    QTimer::singleShot(kReleaseCheckMs, QCoreApplication::instance(), &ZunoX11KeyboardGrab::checkPendingRelease);
}

void ZunoX11KeyboardGrab::checkPendingRelease()
{
    PendingRelease *pending = pendingRelease();
    if (!pending)
        return; // taken over, or let go by an earlier check
    if (pending->grab->anyKeyDown() && !pending->deadline.hasExpired()) {
        QTimer::singleShot(kReleaseCheckMs, QCoreApplication::instance(), &ZunoX11KeyboardGrab::checkPendingRelease);
        return;
    }
    pendingRelease() = nullptr;
    delete pending;
}

int ZunoX11KeyboardGrab::qtKey(uint32_t keysym)
{
    if (keysym == kEscapeKeysym)
        return Qt::Key_Escape;
    if (keysym >= 0x20 && keysym <= 0x7e)
        return (keysym >= 'a' && keysym <= 'z') ? static_cast<int>(keysym - 'a' + 'A') : static_cast<int>(keysym);
    return 0;
}

bool ZunoX11KeyboardGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release share one layout.
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (key->state & kCommandModifiers)
        return false;
    if (type == XCB_KEY_RELEASE)
        return true;
    // The key's own symbol, without Shift: "L" and "l" are one key.
    const uint32_t keysym
        = xcb_key_symbols_get_keysym(static_cast<xcb_key_symbols_t *>(m_symbols), key->detail, 0);
    // A copy: the handler may end the grab, and with it this object.
    const KeyHandler handler = m_onKey;
    if (handler)
        handler(qtKey(keysym));
    return true;
}

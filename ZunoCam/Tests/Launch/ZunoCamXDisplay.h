/*
 * Holds one xcb connection to the display named by DISPLAY, so that launch tests can look at the
 * studio's windows from outside the process. The constructor connects and takes the first screen;
 * ok() reports whether both worked, and no other member may be called when it is false, since they
 * use the screen's root or size. windowOf and windowsOf walk the root's children from stack() and
 * test each one with isViewableWindowOf, matching on _NET_WM_PID. coverAndTakeFocus and takeFocus
 * raise a window and give it the focus, then wait on a round trip so the change has taken effect.
 * Every reply is freed with std::free.
 */
#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// The test's own view of the X display.
class XDisplay {
public:
    // The temporary QByteArray from qgetenv lives until the end of this full expression, so the
    // pointer passed to xcb_connect stays valid. If the connection failed, screen stays nullptr
    // and ok() returns false.
    XDisplay()
        : connection(xcb_connect(qgetenv("DISPLAY").constData(), nullptr))
    {
        if (xcb_connection_has_error(connection))
            return;
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    // xcb_disconnect frees the connection object even when the connection had failed. Closing the
    // connection also makes the server destroy windows this connection created, such as the one
    // made by coverAndTakeFocus.
    ~XDisplay() { xcb_disconnect(connection); }

    bool ok() const { return screen != nullptr; }

    // only_if_exists is 0, so the atom is created if the server lacks it. A missing reply gives
    // XCB_ATOM_NONE.
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // The top-level windows in stacking order, bottom first.
    std::vector<xcb_window_t> stack()
    {
        std::vector<xcb_window_t> windows;
        // QueryTree returns only the root's direct children, listed in stacking order. A failed
        // query gives an empty list, which makes the callers find no windows.
        auto *reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
        if (!reply)
            return windows;
        const xcb_window_t *children = xcb_query_tree_children(reply);
        windows.assign(children, children + xcb_query_tree_children_length(reply));
        std::free(reply);
        return windows;
    }

    // The mapped top-level window of a process, by _NET_WM_PID.
    xcb_window_t windowOf(qint64 pid)
    {
        // Because stack() lists bottom first, this returns the lowest matching window when a
        // process has several, and XCB_WINDOW_NONE when it has none.
        for (xcb_window_t window : stack()) {
            if (isViewableWindowOf(window, pid))
                return window;
        }
        return XCB_WINDOW_NONE;
    }

    // How many mapped top-level windows a process has (its window and its panels).
    int windowsOf(qint64 pid)
    {
        int count = 0;
        for (xcb_window_t window : stack())
            count += isViewableWindowOf(window, pid) ? 1 : 0;
        return count;
    }

    // Viewable means the window and all of its ancestors are mapped, so a window that was created
    // but is hidden does not count. The atom is looked up again on each call, which costs one
    // round trip per window.
    bool isViewableWindowOf(xcb_window_t window, qint64 pid)
    {
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        auto *attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            return false;
        auto *property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // The property is asked for as one 32-bit CARDINAL, so a matching reply holds 4 bytes. The
        // pid is cut to 32 bits before the comparison.
        const bool match = property && xcb_get_property_value_length(property) == 4
            && *static_cast<uint32_t *>(xcb_get_property_value(property)) == uint32_t(pid);
        std::free(property);
        return match;
    }

    xcb_window_t focus()
    {
        auto *reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        // This returns the raw focus value, which may be one of the special focus values rather
        // than a real window; XCB_WINDOW_NONE is also returned when there is no reply.
        const xcb_window_t window = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return window;
    }

    // A plain window of the test's own over the whole screen, holding the focus.
    xcb_window_t coverAndTakeFocus()
    {
        const xcb_window_t window = xcb_generate_id(connection);
        // The value mask is 0, so the window has default attributes. It has no border and is
        // exactly the screen's size in pixels.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
            screen->width_in_pixels, screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, 0, nullptr);
        xcb_map_window(connection, window);
        takeFocus(window);
        return window;
    }

    void takeFocus(xcb_window_t window)
    {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        // The window is raised above its siblings before it is given the focus, and the focus
        // reverts to its parent if it is unmapped.
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        xcb_aux_sync();
    }

    // A reply to GetInputFocus comes only after the server has handled every earlier request on
    // this connection. That makes this a flush plus a wait, so the stacking and focus changes are
    // in effect when takeFocus returns.
    void xcb_aux_sync()
    {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_connection_t *connection;
    xcb_screen_t *screen = nullptr;
};

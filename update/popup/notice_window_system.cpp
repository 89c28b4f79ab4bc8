/*
 * Sends the X11 requests that Qt's window flags do not cover, over Qt's own connection, so they
 * keep their order relative to Qt's requests. In builds without LUMADESK_WITH_XCB both public
 * functions are empty, and in builds with it they do nothing when there is no X11 connection.
 * Callers therefore need no platform checks.
 */
#include "update/popup/notice_window_system.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef LUMADESK_WITH_XCB
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace lumadesk {

#ifdef LUMADESK_WITH_XCB
namespace {

// Null when there is no application object yet or when Qt runs on another platform plugin, such as
// Wayland.
xcb_connection_t* X11Connection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's answer. The 0 asks it to create the atom if it does not exist yet; a
// failed request gives XCB_ATOM_NONE. The reply is allocated with malloc, so it is released with
// free.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

void KeepOutOfTaskbar(QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        return;
    }
    // Qt adds its own states to those already on the unmapped window when it maps it.
    const auto native = static_cast<xcb_window_t>(window.winId());
    const std::array<xcb_atom_t, 2> states = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                              Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, native, Atom(connection, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, states.size(), states.data());
}

void SendWindowRequestsNow() {
    if (xcb_connection_t* connection = X11Connection()) {
        xcb_flush(connection);
    }
}

#else

void KeepOutOfTaskbar(QWidget&) {}
void SendWindowRequestsNow() {}

#endif

} // namespace lumadesk

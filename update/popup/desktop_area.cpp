#include "update/popup/desktop_area.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumadesk {

DesktopArea CurrentDesktopArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // The primary screen's own geometry, not the whole virtual desktop: a second monitor beside
    // it is not a taskbar.
    return {screen->geometry(), screen->availableGeometry()};
}

} // namespace lumadesk

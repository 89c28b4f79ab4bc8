#pragma once

#include <QRect>

#include <functional>

namespace lumadesk {

// The desktop and the part of it that windows may use; the difference is the taskbar.
struct DesktopArea {
    QRect desktop;
    QRect workArea;
};

using DesktopProbe = std::function<DesktopArea()>;

// The primary screen as the window system reports it now.
DesktopArea CurrentDesktopArea();

} // namespace lumadesk

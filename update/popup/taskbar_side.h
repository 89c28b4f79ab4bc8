#pragma once

#include <QRect>

namespace lumadesk {

enum class TaskbarSide { Bottom, Top, Left, Right };

// The taskbar sits on the side where the work area stops short of the desktop; a desktop
// without any reserved edge is treated like one with the taskbar at the bottom.
TaskbarSide TaskbarSideOf(const QRect& desktop, const QRect& workArea);

} // namespace lumadesk

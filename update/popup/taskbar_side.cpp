/*
 * Finds the taskbar by comparing the work area's edges with the desktop's.
 */
#include "update/popup/taskbar_side.h"

namespace lumadesk {

TaskbarSide TaskbarSideOf(const QRect& desktop, const QRect& workArea) {
    // The first match wins: with both top and bottom reserved, the answer is Bottom.
    if (workArea.bottom() < desktop.bottom())
        return TaskbarSide::Bottom;
    if (workArea.top() > desktop.top())
        return TaskbarSide::Top;
    if (workArea.left() > desktop.left())
        return TaskbarSide::Left;
    if (workArea.right() < desktop.right())
        return TaskbarSide::Right;
    return TaskbarSide::Bottom;
}

} // namespace lumadesk

#pragma once

#include "update/popup/taskbar_side.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumadesk {

// Where notices go: in the work-area corner next to the taskbar, `startX` from the side and
// `startY` from the taskbar edge; each further slot lies beyond the previous one, `marge` apart.
struct NoticePlacement {
    TaskbarSide side = TaskbarSide::Bottom;
    QRect workArea;
    QSize size;
    int startX = 0;
    int startY = 0;
    int marge = 0;

    QRect FullRect(int slot) const;
    bool Fits(int slot) const;
    // The length a notice slides over: its height out of a horizontal taskbar, else its width.
    int SlideLength() const;
    // The visible part of a notice that is `extent` pixels out of the taskbar edge.
    QRect SlideRect(int slot, int extent) const;
    // Where the notice's full picture starts inside that visible part: the edge far from the
    // taskbar comes out first, so the picture moves with the sliding edge.
    QPoint ContentOffset(int extent) const;
};

} // namespace lumadesk

/*
 * Works out where a notice rests and how much of it shows during its slide. FullRect gives the
 * resting rectangle of a slot, Fits tests that rectangle against the work area, and SlideRect cuts
 * the visible strip from it. SlideRect and ContentOffset must be given the same extent, or the
 * picture drifts inside its window.
 */
#include "update/popup/notice_placement.h"

namespace lumadesk {

// Adding 1 to right() and bottom() makes up for QRect's inclusive edges. With a 1920x1040 work
// area at 0,0, size 200x121, startX 16, startY 2 and marge 2, Bottom puts slot 0 at 1704,917 and
// slot 1 at 1704,794.
QRect NoticePlacement::FullRect(int slot) const {
    const int w = size.width();
    const int h = size.height();
    const QRect& a = workArea;
    switch (side) {
    case TaskbarSide::Bottom:
        return {a.right() + 1 - startX - w, a.bottom() + 1 - startY - h - slot * (h + marge), w, h};
    case TaskbarSide::Top:
        return {a.right() + 1 - startX - w, a.top() + startY + slot * (h + marge), w, h};
    case TaskbarSide::Left:
        return {a.left() + startY + slot * (w + marge), a.bottom() + 1 - startX - h, w, h};
    case TaskbarSide::Right:
        return {a.right() + 1 - startY - w - slot * (w + marge), a.bottom() + 1 - startX - h, w, h};
    }
    return {};
}

bool NoticePlacement::Fits(int slot) const {
    return workArea.contains(FullRect(slot));
}

int NoticePlacement::SlideLength() const {
    const bool horizontalBar = side == TaskbarSide::Bottom || side == TaskbarSide::Top;
    return horizontalBar ? size.height() : size.width();
}

QRect NoticePlacement::SlideRect(int slot, int extent) const {
    const QRect full = FullRect(slot);
    switch (side) {
    case TaskbarSide::Bottom:
        return {full.left(), full.bottom() + 1 - extent, full.width(), extent};
    case TaskbarSide::Top:
        return {full.left(), full.top(), full.width(), extent};
    case TaskbarSide::Left:
        return {full.left(), full.top(), extent, full.height()};
    case TaskbarSide::Right:
        return {full.right() + 1 - extent, full.top(), extent, full.height()};
    }
    return {};
}

QPoint NoticePlacement::ContentOffset(int extent) const {
    switch (side) {
    // For Top, an extent of 9 and a height of 121 give y = -112, so the picture's last 9 rows
    // show.
    case TaskbarSide::Top:
        return {0, extent - size.height()};
    case TaskbarSide::Left:
        return {extent - size.width(), 0};
    case TaskbarSide::Bottom:
    case TaskbarSide::Right:
        break;
    }
    return {0, 0};
}

} // namespace lumadesk

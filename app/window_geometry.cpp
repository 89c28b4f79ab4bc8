/*
 * Plain integer arithmetic for the main window's height and position, keeping no state between
 * calls.
 */
#include "app/window_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace lumadesk {

int ToggledOuterHeight(int outerHeight) {
    return outerHeight == kOpenOuterHeight ? kClosedOuterHeight : kOpenOuterHeight;
}

int ClientHeightOnFrame(int designedOuterHeight, int frameHeight) {
    const int fitted = designedOuterHeight - frameHeight;
    if (designedOuterHeight == kOpenOuterHeight) {
        return std::max(fitted, kDesignedClientHeight);
    }
    // On a 40 pixel frame 309 - 40 = 269 would cut into the button row, so 278 is used; with no
    // frame, 309 becomes 297.
    return std::clamp(fitted, kButtonRowBottom + 1, kOptionsAreaTop - 1);
}

Point CentredTopLeft(const Rect& desktop, int frameWidth, int frameHeight) {
    // A frame larger than the desktop gives a negative offset; max then keeps its top-left corner
    // on the desktop's.
    return {std::max(desktop.x, desktop.x + (desktop.width - frameWidth) / 2),
            std::max(desktop.y, desktop.y + (desktop.height - frameHeight) / 2)};
}

Point SnappedTopLeft(const Rect& frame, const Rect& workArea, int distance) {
    Point place{frame.x, frame.y};
    if (std::abs(place.x - workArea.x) < distance) {
        place.x = workArea.x;
    }
    if (std::abs(place.y - workArea.y) < distance) {
        place.y = workArea.y;
    }
    // Measured from the place the left snap may have moved. A gap of exactly `distance` does not
    // snap.
    if (std::abs(workArea.right() - (place.x + frame.width)) < distance) {
        place.x = workArea.right() - frame.width;
    }
    if (std::abs(workArea.bottom() - (place.y + frame.height)) < distance) {
        place.y = workArea.bottom() - frame.height;
    }
    return place;
}

} // namespace lumadesk

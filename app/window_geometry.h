#pragma once

namespace lumadesk {

// Rectangles and points in desktop pixels, without a window toolkit.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// The main window's outer heights as designed for a frame of 27 pixels (title bar and
// borders); the frame's real height is known only once the window manager has framed it.
inline constexpr int kDesignedFrameHeight = 27;
inline constexpr int kClosedOuterHeight = 309;
inline constexpr int kOpenOuterHeight = 438;
inline constexpr int kClientWidth = 594;

// The client height that gives a designed outer height on a frame of frameHeight pixels (title
// bar plus top and bottom borders). Closed, the window still ends between the button row and
// the group boxes however thick the frame; open, the whole client area stays in view.
inline constexpr int kButtonRowBottom = 277;
inline constexpr int kOptionsAreaTop = 298;
inline constexpr int kDesignedClientHeight = 411;
int ClientHeightOnFrame(int designedOuterHeight, int frameHeight);

// The options toggle: exactly 438 closes the options area, any other height opens it.
int ToggledOuterHeight(int outerHeight);

// Top-left of a frame of the given size centred on the whole desktop, never left of or above
// the desktop's top-left corner.
Point CentredTopLeft(const Rect& desktop, int frameWidth, int frameHeight);

// Screen snapping: a frame fewer than `distance` pixels from an edge of the work area lands on
// it; left and top first, then right and bottom, so right and bottom win.
inline constexpr int kSnapDistance = 10;
Point SnappedTopLeft(const Rect& frame, const Rect& workArea, int distance = kSnapDistance);

} // namespace lumadesk

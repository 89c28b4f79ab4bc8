#pragma once

class QWidget;

namespace lumadesk {

// What the notice asks of the window system beyond Qt's window flags. Does nothing where the
// window system is not X11.

// Keeps a window out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR, _SKIP_PAGER): a tool
// window alone is still listed by per-window taskbars. Call before the window is first shown.
void KeepOutOfTaskbar(QWidget& window);

// Sends the window requests made so far: Qt leaves a resize in its buffer until other traffic
// flushes it, so the last step of a slide could wait there for the whole time-out.
void SendWindowRequestsNow();

} // namespace lumadesk

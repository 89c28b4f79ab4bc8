#pragma once

class QWidget;

namespace lumadesk {

// Asks the window manager for a frame of border and title bar only: no window menu, no
// minimise, maximise or close button, and no resizing by the user. Qt's own Motif hints for a
// title-only window leave the decorations unstated, which lets a window manager add its menu.
// Applies on X11 to the window as it stands (call it before each mapping); elsewhere it does
// nothing.
void AskForTitleOnlyFrame(QWidget& window);

} // namespace lumadesk

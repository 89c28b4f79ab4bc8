#pragma once

#include "app/image_view.h"
#include "picture/preview_picture.h"

#include <string>

namespace lumadesk {

// Bits per pixel of the screen the widget is on (kTrueColourDepth without one). For the
// window thread only.
int ScreenDepthOf(const QWidget& widget);

// Replaces the preview's picture with the file's, decoded for the preview's screen; on any
// failure the old picture stays and the Failure goes on to the caller.
void LoadPreviewPicture(ImageView& preview, const std::string& path);

} // namespace lumadesk

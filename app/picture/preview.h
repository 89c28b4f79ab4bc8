#pragma once

#include "app/picture/image_view.h"

#include <string>

namespace lumadesk {

// The preview's picture area in the main window, `imgMain`.
inline constexpr int kPreviewWidth = 258;
inline constexpr int kPreviewHeight = 170;

// Replaces the preview's picture with the file's; on any failure the old picture stays
// and the Failure goes on to the caller.
void LoadPreviewPicture(ImageView& preview, const std::string& path);

// The costly half of LoadPreviewPicture, for any thread: loads the file and does the work of
// its first drawing in the (transparent) preview, a JPEG's decode included. A decoding
// failure is kept for that first drawing, as if the decode had run there. Throws Failure
// for what LoadPreviewPicture refuses.
Picture LoadPreviewPictureAhead(const std::string& path);

} // namespace lumadesk

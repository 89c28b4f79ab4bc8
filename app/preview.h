#pragma once

#include "app/image_view.h"
#include "picture/preview_picture.h"

#include <string>

namespace lumadesk {

// Replaces the preview's picture with the file's; on any failure the old picture stays
// and the Failure goes on to the caller.
void LoadPreviewPicture(ImageView& preview, const std::string& path);

} // namespace lumadesk

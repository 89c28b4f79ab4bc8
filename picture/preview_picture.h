#pragma once

#include "picture/picture.h"

#include <QRect>

#include <string>

namespace lumadesk {

// The preview's picture area in the main window, `imgMain`.
inline constexpr int kPreviewWidth = 258;
inline constexpr int kPreviewHeight = 170;

// The pixels of a picture of this size that the preview shows, in the picture's coordinates.
QRect PreviewShownRect(const QSize& pictureSize);

// For any thread: loads the file and does the work of its first drawing in the (transparent)
// preview, a JPEG's decode included, for a screen of screenDepth bits per pixel (read on the
// window thread: screens are not to be asked from others). A decoding failure is kept for
// that first drawing, as if the decode had run there. Throws Failure for a file the preview
// refuses.
Picture LoadPreviewPictureAhead(const std::string& path, int screenDepth);

} // namespace lumadesk

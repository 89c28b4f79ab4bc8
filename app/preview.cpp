#include "app/preview.h"

namespace lumadesk {

void LoadPreviewPicture(ImageView& preview, const std::string& path) {
    preview.setPicture(LoadPreviewPictureAhead(path));
}

} // namespace lumadesk

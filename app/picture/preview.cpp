#include "app/picture/preview.h"

namespace lumadesk {

void LoadPreviewPicture(ImageView& preview, const std::string& path) {
    preview.setPicture(LoadPictureFile(path));
}

} // namespace lumadesk

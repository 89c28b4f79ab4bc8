/*
 * Loads and prepares the picture before the view is touched, so an exception leaves the view's
 * picture alone.
 */
#include "app/picture/preview.h"

namespace lumadesk {

void LoadPreviewPicture(ImageView& preview, const std::string& path) {
    preview.setPicture(LoadPreviewPictureAhead(path));
}

Picture LoadPreviewPictureAhead(const std::string& path) {
    Picture picture = LoadPictureFile(path);
    picture.prepare(true);
    return picture;
}

} // namespace lumadesk

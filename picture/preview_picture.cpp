#include "picture/preview_picture.h"

namespace lumadesk {

Picture LoadPreviewPictureAhead(const std::string& path) {
    Picture picture = LoadPictureFile(path);
    picture.prepare(true);
    return picture;
}

} // namespace lumadesk

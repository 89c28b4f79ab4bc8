#include "picture/preview_picture.h"

#include "picture/picture_limits.h"

namespace lumadesk {

Picture LoadPreviewPictureAhead(const std::string& path, int screenDepth) {
    PixelBudget budget;
    Picture picture = LoadPictureFile(path, budget, screenDepth);
    picture.prepare(true);
    return picture;
}

} // namespace lumadesk

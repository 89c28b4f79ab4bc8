#include "picture/preview_picture.h"

#include "picture/jpeg_picture.h"
#include "picture/picture_limits.h"

namespace lumadesk {

QRect PreviewShownRect(const QSize& pictureSize) {
    // Centred, each half rounded toward zero: a larger picture is cut evenly.
    const QPoint origin((kPreviewWidth - pictureSize.width()) / 2,
                        (kPreviewHeight - pictureSize.height()) / 2);
    return QRect(-origin, QSize(kPreviewWidth, kPreviewHeight)) & QRect(QPoint(0, 0), pictureSize);
}

Picture LoadPreviewPictureAhead(const std::string& path, int screenDepth) {
    PixelBudget budget;
    Picture picture = LoadPictureFile(path, budget, screenDepth);
    // A JPEG decodes only what the preview shows of it.
    if (const auto* jpeg = dynamic_cast<const JpegGraphic*>(picture.graphic())) {
        jpeg->prepareRegion(PreviewShownRect(QSize(picture.width(), picture.height())));
    } else {
        picture.prepare(true);
    }
    return picture;
}

} // namespace lumadesk

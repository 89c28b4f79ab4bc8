/*
 * Supplies the transparent bitmap a metafile is played onto and wraps the finished bitmap as a
 * graphic.
 */
#include "app/picture/metafile_canvas.h"

#include "app/picture/picture_limits.h"
#include "app/picture/raster_graphic.h"
#include "base/failure.h"

namespace lumadesk {

Failure InvalidMetafile() {
    return Failure("Metafile is not valid");
}

QImage MetafileCanvas(QSize size) {
    // Zero is tested here because FitsPixelBufferLimit accepts it.
    if (size.width() <= 0 || size.height() <= 0 ||
        !FitsPixelBufferLimit(size.width(), size.height(), 4)) {
        throw InvalidMetafile();
    }
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation as a null image, not by an exception.
    if (canvas.isNull()) {
        throw InvalidMetafile();
    }
    canvas.fill(Qt::transparent);
    return canvas;
}

GraphicPtr PlayedMetafile(QImage canvas) {
    return std::make_shared<RasterGraphic>(std::move(canvas));
}

} // namespace lumadesk

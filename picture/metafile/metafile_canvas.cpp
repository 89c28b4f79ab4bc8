#include "picture/metafile/metafile_canvas.h"

#include "base/failure.h"
#include "picture/picture_limits.h"
#include "picture/raster_graphic.h"

namespace lumadesk {

Failure InvalidMetafile() {
    return Failure("Metafile is not valid");
}

QImage MetafileCanvas(QSize size, PixelBudget& budget) {
    // The canvas and any whole-picture drawing of it come out of the load's pixel budget.
    if (size.width() <= 0 || size.height() <= 0 || !budget.take(size.width(), size.height(), 4) ||
        !budget.takePictureDrawing(size.width(), size.height())) {
        throw InvalidMetafile();
    }
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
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

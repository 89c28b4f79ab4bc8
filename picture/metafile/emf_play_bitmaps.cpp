// Enhanced-metafile bitmap records that take more than one blit: masks, parallelograms,
// bottom-up source rows, colour keys, blending and gradients.
#include "picture/metafile/clip_region.h"
#include "picture/metafile/emf_play.h"
#include "picture/raster_graphic.h"

#include <algorithm>

namespace lumadesk::emf {

void MaskBlt(GdiPlayer& player, EmrMaskBlt maskBlt) {
    GdiBlit& blit = maskBlt.blit;
    if (!maskBlt.mask.isNull()) {
        // The mask is read from its own origin; shift it to line up with the source. A shift
        // past the mask's edge reads nothing of it, however far (and must not overflow).
        const QPoint from = blit.sourceRect.topLeft().toPoint();
        const QSize size = blit.source.size();
        const auto shift = [](int origin, int sourceAt, int extent, int maskExtent) {
            return int(std::clamp(qint64(origin) - sourceAt, -qint64(extent), qint64(maskExtent)));
        };
        blit.mask = maskBlt.mask.copy(
            QRect(shift(maskBlt.maskOrigin.x(), from.x(), size.width(), maskBlt.mask.width()),
                  shift(maskBlt.maskOrigin.y(), from.y(), size.height(), maskBlt.mask.height()),
                  size.width(), size.height()));
    } else {
        blit.rop = blit.rop & 0x00FF0000; // no mask: the foreground ROP3 alone
    }
    player.blit(blit);
}

void PlgBlt(GdiPlayer& player, const EmrPlgBlt& plgBlt) {
    const QPointF a = plgBlt.upperLeft, b = plgBlt.upperRight, c = plgBlt.lowerLeft;
    if (plgBlt.source.isNull() || plgBlt.from.width() == 0 || plgBlt.from.height() == 0) {
        return;
    }
    // Source corners (upper-left, upper-right, lower-left) onto a, b and c: drawn as a
    // unit square mapped by the parallelogram.
    const QTransform toParallelogram(b.x() - a.x(), b.y() - a.y(), c.x() - a.x(), c.y() - a.y(),
                                     a.x(), a.y());
    GdiBlit blit;
    blit.source =
        plgBlt.source.copy(BoundedAlignedRect(plgBlt.from).intersected(plgBlt.source.rect()));
    blit.sourceRect = QRectF(blit.source.rect());
    blit.destination = QRectF(0, 0, 1, 1);
    player.saveDc();
    player.modifyWorldTransform(toParallelogram, WorldTransformMode::LeftMultiply);
    player.blit(blit);
    player.restoreDc(-1);
}

void SetDiBitsToDevice(GdiPlayer& player, const EmrSetDiBitsToDevice& set) {
    const QRectF& from = set.from;
    GdiBlit blit;
    blit.source = set.source;
    // Source rows count from the bitmap's bottom.
    blit.sourceRect = QRectF(from.x(), set.source.height() - from.y() - from.height(), from.width(),
                             from.height());
    blit.destination = QRectF(set.destination, from.size());
    player.blit(blit);
}

void TransparentBlt(GdiPlayer& player, EmrTransparentBlt blt) {
    GdiBlit& blit = blt.blit;
    blit.source =
        WithoutColour(blit.source.convertToFormat(QImage::Format_ARGB32), blt.transparent.rgb());
    player.blit(blit);
}

void AlphaBlend(GdiPlayer& player, EmrAlphaBlend blend) {
    GdiBlit& blit = blend.blit;
    if (!blit.source.isNull() && blend.constantAlpha < 255) {
        QImage faded(blit.source.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(blend.constantAlpha / 255.0);
        painter.drawImage(0, 0, blit.source);
        painter.end();
        blit.source = faded;
    }
    player.blit(blit);
}

void GradientFill(GdiPlayer& player, const EmrGradientFill& fill) {
    const auto& vertices = fill.vertices;
    const auto valid = [&](quint32 index) { return index < vertices.size(); };
    for (const auto& corners : fill.triangles) {
        if (valid(corners[0]) && valid(corners[1]) && valid(corners[2])) {
            const QPolygonF triangle{vertices[corners[0]].point, vertices[corners[1]].point,
                                     vertices[corners[2]].point};
            const QColor colours[3] = {vertices[corners[0]].colour, vertices[corners[1]].colour,
                                       vertices[corners[2]].colour};
            player.gradientTriangle(triangle, colours);
        }
    }
    for (const auto& [a, b] : fill.rects) {
        if (valid(a) && valid(b)) {
            player.gradientRect(QRectF(vertices[a].point, vertices[b].point), vertices[a].colour,
                                vertices[b].colour, fill.mode == GradientMode::RectVertical);
        }
    }
}

} // namespace lumadesk::emf

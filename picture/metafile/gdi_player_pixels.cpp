// Blits, gradients and region fills as the device context maps and pays for them; the pixel
// work of raster operations is the rasteriser's.
#include "picture/metafile/gdi_player.h"

#include "picture/metafile/raster_operation.h"

#include <algorithm>
#include <cmath>

namespace lumadesk {
namespace {

// Blits through the raster operations read and write every pixel several times.
constexpr double kRopWorkFactor = 24;

} // namespace

// The plain copies and solid fills go straight to the rasteriser here; other codes, and blits with
// a mask, end in blitThroughPixels. Each path pays through spend first and draws nothing when that
// refuses.
void GdiPlayer::blit(const GdiBlit& blit) {
    // The ternary operation code sits in bits 16 to 23: 0x00CC0020 yields 0xCC.
    const quint8 code = (blit.rop >> 16) & 0xFF;
    if (code == Rop3::Destination && blit.mask.isNull()) {
        return; // the destination stays as it is
    }
    const QTransform toPicture = transform();
    const QRectF dest = blit.destination;
    QPainterPath destArea;
    // Only the area is normalised; dest keeps its signs, which the source mapping below needs for
    // mirroring.
    destArea.addRect(dest.normalized());
    const QPainterPath mapped = toPicture.map(destArea);
    const bool hasSource = !blit.source.isNull();
    const QRectF from =
        blit.sourceRect.isEmpty() && hasSource ? QRectF(blit.source.rect()) : blit.sourceRect;
    // Source pixels onto the logical destination, mirrored where the extents are negative.
    QTransform sourceToLogical;
    // Without this test a zero source extent would be a divisor; the mapping stays the identity
    // then.
    if (hasSource && from.width() != 0 && from.height() != 0) {
        // Qt applies the call made last first: a point loses the source origin, is scaled, then
        // moves to the destination. With a source from x 10, 20 wide, and a destination from x
        // 100, -40 wide, the scale is -2, so 10 lands on 100 and 30 on 60.
        sourceToLogical.translate(dest.x(), dest.y());
        sourceToLogical.scale(dest.width() / from.width(), dest.height() / from.height());
        sourceToLogical.translate(-from.x(), -from.y());
    }
    RasterBlit raster;
    raster.source = blit.source;
    raster.sourceRect = from;
    raster.sourceToRegion = sourceToLogical * toPicture;
    raster.mask = blit.mask;
    raster.rop = blit.rop;
    raster.destination = mapped;
    raster.upright = PixelRect(toPicture, dest).has_value();
    if (blit.mask.isNull()) {
        switch (code) {
        case Rop3::SrcCopy:
            if (hasSource && spend(mapped.boundingRect())) {
                raster.area = BoundedAlignedRect(mapped.boundingRect()).intersected(canvasRect());
                m_raster.blit(raster);
            }
            return;
        case Rop3::PatCopy:
            if (spend(mapped.boundingRect())) {
                // A hatch brush paints just its lines in Qt, so the paper colour has to go down
                // before it.
                if (const std::optional<QColor> paper = hatchPaper()) {
                    m_raster.fill(mapped, *paper, QPainter::CompositionMode_SourceOver);
                }
                m_raster.fill(mapped, brush(), QPainter::CompositionMode_SourceOver);
            }
            return;
        case Rop3::Blackness:
        case Rop3::Whiteness:
            if (spend(mapped.boundingRect())) {
                m_raster.fill(mapped, code == Rop3::Blackness ? Qt::black : Qt::white,
                              QPainter::CompositionMode_SourceOver);
            }
            return;
        default:
            break;
        }
    }
    // A masked blit gets here with any code, so one that ignores the source may go on without
    // having one.
    if (RopUsesSource(code) && !hasSource) {
        return; // nothing to read from
    }
    blitThroughPixels(std::move(raster));
}

void GdiPlayer::blitThroughPixels(RasterBlit raster) {
    if (!m_raster.holdsPixels()) {
        return;
    }
    // Cutting to the canvas and the clip's bounds comes before paying, so a huge destination with
    // a small visible part is charged for that part.
    QRect whole = BoundedAlignedRect(raster.destination.boundingRect()).intersected(canvasRect());
    if (m_dc.clip) {
        whole = whole.intersected(m_dc.clip->boundingRect());
    }
    if (whole.isEmpty() || !spend(QRectF(whole), kRopWorkFactor)) {
        return;
    }
    raster.area = whole;
    raster.pattern = brush();
    raster.patternPaper = hatchPaper().value_or(Qt::white);
    m_raster.blit(raster);
}

void GdiPlayer::gradientRect(const QRectF& logical, QColor from, QColor to, bool vertical) {
    QPainterPath area;
    area.addRect(logical.normalized());
    const QPainterPath mapped = transform().map(area);
    const QRectF box = mapped.boundingRect();
    if (!spend(box)) {
        return;
    }
    const QTransform toPicture = transform();
    // The ends come from the rectangle as given, not normalised: with x 100 and width -40 the
    // first colour sits at 100 and the second at 60. Mapping both points makes the gradient turn
    // and flip with the area.
    const QPointF start = toPicture.map(logical.topLeft());
    const QPointF end = toPicture.map(vertical ? logical.bottomLeft() : logical.topRight());
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    m_raster.fill(mapped, gradient, QPainter::CompositionMode_SourceOver);
}

void GdiPlayer::gradientTriangle(const QPolygonF& logical, const QColor colours[3]) {
    if (logical.size() != 3) {
        return;
    }
    const QPolygonF triangle = transform().map(logical);
    const QRect box = BoundedAlignedRect(triangle.boundingRect()).intersected(canvasRect());
    // Twice the signed area: (0, 0), (10, 0), (0, 10) give 100, and the opposite winding gives
    // -100. Dividing by it keeps the weights positive inside for both windings. Zero means the
    // corners lie on one line, and the weights would divide by zero.
    const double area = (triangle[1].x() - triangle[0].x()) * (triangle[2].y() - triangle[0].y()) -
                        (triangle[2].x() - triangle[0].x()) * (triangle[1].y() - triangle[0].y());
    if (box.isEmpty() || area == 0 || !spend(QRectF(box), kRopWorkFactor)) {
        return;
    }
    // Colours interpolated by barycentric weights at each pixel centre.
    QImage pixels(box.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and those outside the triangle are skipped below, so
    // they must start transparent.
    pixels.fill(Qt::transparent);
    for (int y = 0; y < box.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            const QPointF at(box.x() + x + 0.5, box.y() + y + 0.5);
            // Each weight is the part of the area opposite its corner. For the triangle (0, 0),
            // (10, 0), (0, 10) and the point (2.5, 2.5), w0 is (56.25 - 6.25) / 100 = 0.5, and w1
            // and w2 are 0.25 each.
            const double w0 = ((triangle[1].x() - at.x()) * (triangle[2].y() - at.y()) -
                               (triangle[2].x() - at.x()) * (triangle[1].y() - at.y())) /
                              area;
            const double w1 = ((triangle[2].x() - at.x()) * (triangle[0].y() - at.y()) -
                               (triangle[0].x() - at.x()) * (triangle[2].y() - at.y())) /
                              area;
            const double w2 = 1 - w0 - w1;
            // A negative weight puts the centre outside; a centre exactly on an edge has a zero
            // weight and is painted.
            if (w0 < 0 || w1 < 0 || w2 < 0) {
                continue;
            }
            const auto mix = [&](int (QColor::*channel)() const) {
                return std::clamp(static_cast<int>(std::lround(w0 * (colours[0].*channel)() +
                                                               w1 * (colours[1].*channel)() +
                                                               w2 * (colours[2].*channel)())),
                                  0, 255);
            };
            row[x] = qRgb(mix(&QColor::red), mix(&QColor::green), mix(&QColor::blue));
        }
    }
    m_raster.image(box.topLeft(), pixels);
}

// The price is the bounding box plus a share for each rectangle, so a region of many scattered
// pieces costs more than one plain box of the same bounds.
void GdiPlayer::fillPieces(const QRegion& pixels, const QBrush& fill,
                           QPainter::CompositionMode mode) {
    if (!spend(QRectF(pixels.boundingRect()), 1, pixels.rectCount() * kRegionPieceWork)) {
        return;
    }
    m_raster.fillRects(pixels, fill, mode);
}

void GdiPlayer::fillRegion(const GdiRegion& region, const std::optional<GdiBrush>& brush) {
    // An empty optional from pictureRegion means no region could be built, and nothing is drawn.
    if (const auto pixels = pictureRegion(region)) {
        fillPieces(*pixels, brush ? brushOf(*brush) : this->brush());
    }
}

void GdiPlayer::frameRegion(const GdiRegion& region, const std::optional<GdiBrush>& brush,
                            QSizeF size) {
    const auto pixels = pictureRegion(region);
    if (!pixels) {
        return;
    }
    const QTransform toPicture = region.device ? m_deviceToPicture : transform();
    const auto step = [](double value) {
        // A frame is at least one pixel thick, so 0.3 becomes 1; the upper bound keeps the value
        // within an int.
        return static_cast<int>(std::clamp(std::round(std::abs(value)), 1.0, 1e6));
    };
    const int dx = step(size.width() * toPicture.m11());
    const int dy = step(size.height() * toPicture.m22());
    // The frame is the region less the region shrunk by the frame's width and height.
    std::optional<QRegion> inner = *pixels;
    // A pixel stays in the inner region if its neighbours dx to either side and dy above and below
    // are in the region too. For columns 0 to 9 and dx 2 the shifted copies leave 2 to 7, so the
    // frame is 0, 1, 8 and 9. The copies are of the full region, not of the shrinking one, or the
    // steps would add up.
    for (const QPoint by : {QPoint(dx, 0), QPoint(-dx, 0), QPoint(0, dy), QPoint(0, -dy)}) {
        inner = BoundedRegionOp(*inner, pixels->translated(by), RegionOp::Intersect, m_work);
        if (!inner) {
            return;
        }
    }
    if (const auto frame = BoundedRegionOp(*pixels, *inner, RegionOp::Subtract, m_work)) {
        fillPieces(*frame, brush ? brushOf(*brush) : this->brush());
    }
}

void GdiPlayer::invertRegion(const GdiRegion& region) {
    const auto pixels = pictureRegion(region);
    if (!pixels) {
        return;
    }
    // The operation flips the destination's bits and ignores the brush colour; white merely gives
    // the fill a brush.
    fillPieces(*pixels, Qt::white, QPainter::RasterOp_NotDestination);
}

} // namespace lumadesk

// The metafile player's pixel work: blits through the raster operations, gradients and region
// fills.
#include "picture/metafile/gdi_player.h"

#include "picture/metafile/raster_operation.h"

#include <algorithm>
#include <cmath>

namespace lumadesk {
namespace {

// Blits through the raster operations read and write every pixel several times.
constexpr double kRopWorkFactor = 24;
constexpr int kRopStripRows = 256;

} // namespace

void GdiPlayer::blit(const GdiBlit& blit) {
    const quint8 code = (blit.rop >> 16) & 0xFF;
    if (code == Rop3::Destination && blit.mask.isNull()) {
        return; // the destination stays as it is
    }
    const QTransform toPicture = transform();
    const QRectF dest = blit.destination;
    QPainterPath destArea;
    destArea.addRect(dest.normalized());
    const QPainterPath mapped = toPicture.map(destArea);
    const bool hasSource = !blit.source.isNull();
    const QRectF from =
        blit.sourceRect.isEmpty() && hasSource ? QRectF(blit.source.rect()) : blit.sourceRect;
    // Source pixels onto the logical destination, mirrored where the extents are negative.
    QTransform sourceToLogical;
    if (hasSource && from.width() != 0 && from.height() != 0) {
        sourceToLogical.translate(dest.x(), dest.y());
        sourceToLogical.scale(dest.width() / from.width(), dest.height() / from.height());
        sourceToLogical.translate(-from.x(), -from.y());
    }
    const QTransform sourceToPicture = sourceToLogical * toPicture;
    if (blit.mask.isNull()) {
        switch (code) {
        case Rop3::SrcCopy:
            if (hasSource && spend(mapped.boundingRect())) {
                m_painter.save();
                m_painter.setTransform(sourceToPicture);
                m_painter.drawImage(from.topLeft(), blit.source, from);
                m_painter.restore();
            }
            return;
        case Rop3::PatCopy:
            if (spend(mapped.boundingRect())) {
                if (m_dc.brush.style == BrushStyle::Hatched && m_dc.opaqueBackground) {
                    m_painter.fillPath(mapped, m_dc.backgroundColour);
                }
                m_painter.fillPath(mapped, brush());
            }
            return;
        case Rop3::Blackness:
        case Rop3::Whiteness:
            if (spend(mapped.boundingRect())) {
                m_painter.fillPath(mapped, code == Rop3::Blackness ? Qt::black : Qt::white);
            }
            return;
        default:
            break;
        }
    }
    if (RopUsesSource(code) && !hasSource) {
        return; // nothing to read from
    }
    blitThroughPixels(blit, sourceToPicture);
}

void GdiPlayer::blitThroughPixels(const GdiBlit& blit, const QTransform& sourceToPicture) {
    QImage* canvas = m_painter.device() && m_painter.device()->devType() == QInternal::Image
                         ? static_cast<QImage*>(m_painter.device())
                         : nullptr;
    if (!canvas) {
        return;
    }
    const quint8 fore = (blit.rop >> 16) & 0xFF;
    const quint8 back = blit.mask.isNull() ? fore : quint8((blit.rop >> 24) & 0xFF);
    QPainterPath destArea;
    destArea.addRect(blit.destination.normalized());
    QRect whole =
        BoundedAlignedRect(transform().map(destArea).boundingRect()).intersected(canvasRect());
    if (m_dc.clip) {
        whole = whole.intersected(m_dc.clip->boundingRect());
    }
    if (whole.isEmpty() || !spend(QRectF(whole), kRopWorkFactor)) {
        return;
    }
    // In strips of rows, so the working copies stay small whatever the canvas size.
    const auto blitStrip = [&](const QRect& area) {
        const QRectF from = blit.sourceRect.isEmpty() && !blit.source.isNull()
                                ? QRectF(blit.source.rect())
                                : blit.sourceRect;
        const QTransform sourceToArea =
            sourceToPicture * QTransform::fromTranslate(-area.x(), -area.y());
        const auto drawnFrom = [&](const QImage& image) {
            QImage pixels(area.size(), QImage::Format_RGB32);
            pixels.fill(Qt::white);
            QPainter painter(&pixels);
            painter.setTransform(sourceToArea);
            painter.drawImage(from.topLeft(), image, from);
            return pixels;
        };
        const bool usesSource = RopUsesSource(fore) || RopUsesSource(back);
        const bool usesPattern = RopUsesPattern(fore) || RopUsesPattern(back);
        QImage source = usesSource ? drawnFrom(blit.source) : QImage();
        QImage mask = blit.mask.isNull() ? QImage() : drawnFrom(blit.mask);
        QImage pattern;
        if (usesPattern) {
            pattern = QImage(area.size(), QImage::Format_RGB32);
            pattern.fill(m_dc.brush.style == BrushStyle::Hatched && m_dc.opaqueBackground
                             ? m_dc.backgroundColour
                             : QColor(Qt::white));
            QPainter painter(&pattern);
            painter.setBrushOrigin(-area.topLeft() - m_origin);
            painter.fillRect(pattern.rect(), brush());
        }
        const QImage destination =
            canvas->copy(area).convertToFormat(QImage::Format_ARGB32); // straight alpha
        QImage result(area.size(), QImage::Format_ARGB32);
        const int width = area.width();
        const auto row = static_cast<std::size_t>(width);
        std::vector<quint32> readDest(row), foreRow(row), backRow(row);
        for (int y = 0; y < area.height(); ++y) {
            const auto* d = reinterpret_cast<const quint32*>(destination.constScanLine(y));
            // Unpainted (transparent) canvas reads as white paper.
            for (int i = 0; i < width; ++i) {
                readDest[std::size_t(i)] = qAlpha(d[i]) == 0 ? 0x00FFFFFFu : d[i];
            }
            const auto* s =
                usesSource ? reinterpret_cast<const quint32*>(source.constScanLine(y)) : nullptr;
            const auto* p =
                usesPattern ? reinterpret_cast<const quint32*>(pattern.constScanLine(y)) : nullptr;
            ApplyTernaryRop(fore, p, s, readDest.data(), foreRow.data(), width);
            if (back != fore) {
                ApplyTernaryRop(back, p, s, readDest.data(), backRow.data(), width);
            }
            const auto* m =
                mask.isNull() ? nullptr : reinterpret_cast<const quint32*>(mask.constScanLine(y));
            auto* r = reinterpret_cast<quint32*>(result.scanLine(y));
            for (int i = 0; i < width; ++i) {
                // MaskBlt: mask bits of 1 (white) take the foreground operation.
                const bool foreground = !m || (m[i] & 0x00FFFFFF) != 0;
                const quint32 value =
                    foreground || back == fore ? foreRow[std::size_t(i)] : backRow[std::size_t(i)];
                const quint32 old = readDest[std::size_t(i)] & 0x00FFFFFF;
                // Paper left as white stays unpainted; everything else becomes opaque.
                r[i] = qAlpha(d[i]) == 0 && value == old ? 0u : (0xFF000000u | value);
            }
        }
        m_painter.save();
        m_painter.resetTransform();
        if (!PixelRect(transform(), blit.destination)) { // rotated: only inside the destination
            m_painter.setClipPath(transform().map(destArea), Qt::IntersectClip);
        }
        m_painter.setCompositionMode(QPainter::CompositionMode_Source);
        m_painter.drawImage(area.topLeft(), result);
        m_painter.restore();
    };
    for (int top = whole.top(); top <= whole.bottom(); top += kRopStripRows) {
        blitStrip(QRect(whole.left(), top, whole.width(),
                        std::min(kRopStripRows, whole.bottom() - top + 1)));
    }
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
    const QPointF start = toPicture.map(logical.topLeft());
    const QPointF end = toPicture.map(vertical ? logical.bottomLeft() : logical.topRight());
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    m_painter.fillPath(mapped, gradient);
}

void GdiPlayer::gradientTriangle(const QPolygonF& logical, const QColor colours[3]) {
    if (logical.size() != 3) {
        return;
    }
    const QPolygonF triangle = transform().map(logical);
    const QRect box = BoundedAlignedRect(triangle.boundingRect()).intersected(canvasRect());
    const double area = (triangle[1].x() - triangle[0].x()) * (triangle[2].y() - triangle[0].y()) -
                        (triangle[2].x() - triangle[0].x()) * (triangle[1].y() - triangle[0].y());
    if (box.isEmpty() || area == 0 || !spend(QRectF(box), kRopWorkFactor)) {
        return;
    }
    // Colours interpolated by barycentric weights at each pixel centre.
    QImage pixels(box.size(), QImage::Format_ARGB32);
    pixels.fill(Qt::transparent);
    for (int y = 0; y < box.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            const QPointF at(box.x() + x + 0.5, box.y() + y + 0.5);
            const double w0 = ((triangle[1].x() - at.x()) * (triangle[2].y() - at.y()) -
                               (triangle[2].x() - at.x()) * (triangle[1].y() - at.y())) /
                              area;
            const double w1 = ((triangle[2].x() - at.x()) * (triangle[0].y() - at.y()) -
                               (triangle[0].x() - at.x()) * (triangle[2].y() - at.y())) /
                              area;
            const double w2 = 1 - w0 - w1;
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
    m_painter.drawImage(box.topLeft(), pixels);
}

void GdiPlayer::fillPieces(const QRegion& pixels, const QBrush& fill) {
    if (!spend(QRectF(pixels.boundingRect()), 1, pixels.rectCount() * kRegionPieceWork)) {
        return;
    }
    for (const QRect& rect : pixels) {
        m_painter.fillRect(rect, fill);
    }
}

void GdiPlayer::fillRegion(const GdiRegion& region, const std::optional<GdiBrush>& brush) {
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
        return static_cast<int>(std::clamp(std::round(std::abs(value)), 1.0, 1e6));
    };
    const int dx = step(size.width() * toPicture.m11());
    const int dy = step(size.height() * toPicture.m22());
    // The frame is the region less the region shrunk by the frame's width and height.
    std::optional<QRegion> inner = *pixels;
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
    m_painter.save();
    m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    fillPieces(*pixels, Qt::white);
    m_painter.restore();
}

} // namespace lumadesk

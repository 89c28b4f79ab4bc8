// The device context's clipping: rectangles and regions in logical or device units and
// paths, combined with the clip already set and handed to the rasteriser as data.
#include "picture/metafile/gdi_player.h"

#include <algorithm>

namespace lumadesk {

// Applying a clip path rasterises it over the device's rows each time (a restored state
// applies it again), so it is paid for like a fill of its edges; once the work is spent the
// clip shuts everything out, as nothing more is drawn anyway.
constexpr double kClipEdgeRowWork = 0.25;

void GdiPlayer::applyClip() {
    if (m_dc.clip && !m_dc.clip->isRegion() &&
        !m_work.takeWhole(double(m_dc.clip->pieces()) * std::max(canvasRect().height(), 1) *
                          kClipEdgeRowWork)) {
        m_raster.setClip(ClipArea(QRegion()));
        return;
    }
    m_raster.setClip(m_dc.clip);
}

QRect GdiPlayer::canvasRect() const {
    return QRect(QPoint(0, 0), m_raster.size());
}

// Beyond the device and this margin a combined clip path is cut away: a later OffsetClipRgn
// moving the clip by more than the margin would bring the cut edge into view, a price paid
// for combining zigzag paths at the cost of the part drawn.
constexpr int kClipReachMargin = 64;

QRect GdiPlayer::clipReach() const {
    // A rasteriser that measures the drawing holds no pixels to reach.
    if (!m_raster.holdsPixels()) {
        return QRect();
    }
    return canvasRect().adjusted(-kClipReachMargin, -kClipReachMargin, kClipReachMargin,
                                 kClipReachMargin);
}

void GdiPlayer::combineClip(const ClipArea& area, ClipArea::Combine mode) {
    m_dc.clip = ClipArea::Combined(m_dc.clip, area, mode, canvasRect(), m_work, clipReach());
    applyClip();
}

ClipArea GdiPlayer::logicalArea(const QRectF& logical) const {
    const QTransform toPicture = transform();
    if (const auto pixels = PixelRect(toPicture, logical)) {
        return ClipArea(QRegion(*pixels));
    }
    QPainterPath area;
    area.addRect(logical.normalized());
    return ClipArea(toPicture.map(area));
}

void GdiPlayer::intersectClip(const QRectF& logical) {
    combineClip(logicalArea(logical), ClipArea::Combine::And);
}

void GdiPlayer::excludeClip(const QRectF& logical) {
    combineClip(logicalArea(logical), ClipArea::Combine::Diff);
}

void GdiPlayer::offsetClip(QPointF logical) {
    if (!m_dc.clip) {
        return;
    }
    const QTransform toPicture = transform();
    const QPointF by = toPicture.map(logical) - toPicture.map(QPointF(0, 0));
    m_dc.clip = m_dc.clip->translated(by);
    applyClip();
}

std::optional<QRegion> GdiPlayer::pictureRegion(const GdiRegion& region) {
    const QTransform toPicture = region.device ? m_deviceToPicture : transform();
    std::vector<QRect> rects;
    rects.reserve(region.rects.size());
    for (const QRect& rect : region.rects) {
        // From the corners: QRect's own width and height overflow near the int limits.
        const QRectF area(QPointF(rect.left(), rect.top()),
                          QPointF(double(rect.right()) + 1, double(rect.bottom()) + 1));
        if (const auto pixels = PixelRect(toPicture, area)) {
            rects.push_back(*pixels);
        } else {
            rects.push_back(BoundedAlignedRect(toPicture.mapRect(area)));
        }
    }
    return RegionOfRects(rects, m_work);
}

void GdiPlayer::selectClipRegion(const std::optional<GdiRegion>& region, ClipArea::Combine mode) {
    if (!region) {
        if (mode == ClipArea::Combine::Copy) { // a null region clears the clip
            m_dc.clip.reset();
            applyClip();
        }
        return;
    }
    if (const auto pixels = pictureRegion(*region)) {
        combineClip(ClipArea(*pixels), mode);
    }
}

void GdiPlayer::selectClipRegionObject(qint64 slot) {
    selectClipRegion(regionObject(slot), ClipArea::Combine::Copy);
}

void GdiPlayer::selectClipPath(RegionMode mode) {
    QPainterPath area = m_path;
    area.setFillRule(m_dc.fillRule);
    abortPath();
    combineClip(ClipArea(area), mode);
}

} // namespace lumadesk

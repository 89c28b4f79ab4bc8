#pragma once

#include "picture/metafile/gdi_constants.h"

#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <optional>
#include <variant>
#include <vector>

namespace lumadesk {

// The union of many rectangles, merged pairwise so the cost stays near n log n (adding
// them one by one to a region costs n squared).
QRegion RegionOfRects(const std::vector<QRect>& rects);

// A device context's clip area in picture pixels: a pixel region while every piece was an
// axis-aligned rectangle (region operations stay linear in their rectangles), a path once a
// rotated shape or a clip path takes part.
class ClipArea {
public:
    using Combine = RegionMode;

    ClipArea() = default;
    explicit ClipArea(QRegion region) : m_area(std::move(region)) {}
    explicit ClipArea(QPainterPath path) : m_area(std::move(path)) {}

    // Combines with another area; Copy replaces. `bounds` stands for "no clip" in the
    // operations that need an extent (Diff and Xor from everything).
    static std::optional<ClipArea> Combined(const std::optional<ClipArea>& current,
                                            const ClipArea& other, Combine mode,
                                            const QRect& bounds);

    ClipArea translated(QPoint by) const;
    void applyTo(class QPainter& painter) const;
    QRect boundingRect() const;
    bool isRegion() const { return std::holds_alternative<QRegion>(m_area); }
    QPainterPath path() const;

private:
    std::variant<QRegion, QPainterPath> m_area;
};

// The whole pixels a rectangle touches, cut to a range where pixel arithmetic cannot overflow
// (a hostile file's coordinates can be any double).
QRect BoundedAlignedRect(const QRectF& rect);

// A rectangle mapped by an axis-aligned transform as whole pixels; nothing when the
// transform rotates or shears.
std::optional<QRect> PixelRect(const QTransform& transform, const QRectF& rect);

} // namespace lumadesk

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

class DrawingWork;

// Region operations take their pieces from the picture's work: a few thousand rectangles can
// make a region of millions of pieces (narrow overlapping columns, each edge a new band).
// Work units for each piece a region operation may make.
inline constexpr double kRegionPieceWork = 32;

enum class RegionOp { Unite, Intersect, Xor, Subtract };

// a op b, or nothing (and the work spent) when the pieces it may make do not fit the work.
std::optional<QRegion> BoundedRegionOp(const QRegion& a, const QRegion& b, RegionOp op,
                                       DrawingWork& work);

// The union of many rectangles, merged pairwise so the cost stays near n log n (adding
// them one by one to a region costs n squared); nothing when it does not fit the work.
std::optional<QRegion> RegionOfRects(const std::vector<QRect>& rects, DrawingWork& work);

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
    // operations that need an extent (Diff and Xor from everything). Paths are cut to `reach`
    // first, when it is not empty: outside the part of the picture being drawn (and a margin)
    // their shape makes no pixel, and path operations cost the crossings of their edges,
    // which a zigzag makes by the ten thousand. When the operation does not fit the work, the
    // current area stays and the work is spent.
    static std::optional<ClipArea> Combined(const std::optional<ClipArea>& current,
                                            const ClipArea& other, Combine mode,
                                            const QRect& bounds, DrawingWork& work,
                                            const QRect& reach = QRect());

    // Moved by whole pixels; a move that would take it past the pixel range stops there.
    ClipArea translated(QPointF by) const;
    void applyTo(class QPainter& painter) const;
    QRect boundingRect() const;
    bool isRegion() const { return std::holds_alternative<QRegion>(m_area); }
    QPainterPath path() const;
    // Rectangles of a region or elements of a path: what each drawing through it costs more.
    qsizetype pieces() const;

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

/*
 * Combines clip areas, each held as a pixel region or a painter path, and charges the estimated
 * cost to the shared DrawingWork before Qt does the operation. A refused charge comes back as
 * nullopt from the helpers, and ClipArea::Combined then keeps the area it had. Two regions combine
 * into a region, while a path on either side makes the result a path. Coordinates are clamped on
 * their way from double to int.
 */
#include "picture/metafile/clip_region.h"

#include "picture/picture_limits.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumadesk {

namespace {

// Bands and the most pieces in one band: QRegion keeps its rectangles in bands of equal top.
std::pair<qint64, qint64> BandsAndWidest(const QRegion& region) {
    qint64 bands = 0, widest = 0, inBand = 0;
    int top = 0;
    for (const QRect& rect : region) {
        // The test for no bands yet opens the first band even when its top equals the initial 0.
        if (bands == 0 || rect.top() != top) {
            ++bands;
            top = rect.top();
            inBand = 0;
        }
        widest = std::max(widest, ++inBand);
    }
    return {bands, widest};
}

// The result's edges are both operands' edges, so its bands at most twice theirs together;
// in one band each operand adds at most its own widest band's pieces.
double PiecesBound(const QRegion& a, const QRegion& b) {
    const auto [bandsA, widestA] = BandsAndWidest(a);
    const auto [bandsB, widestB] = BandsAndWidest(b);
    // Computed in double, so large band and piece counts cannot overflow the product.
    return 2.0 * double(bandsA + bandsB) * double(widestA + widestB);
}

} // namespace

std::optional<QRegion> BoundedRegionOp(const QRegion& a, const QRegion& b, RegionOp op,
                                       DrawingWork& work) {
    // The operands' own rectangles are charged too. For two single rectangles the bound is 2 * (1
    // + 1) * (1 + 1) = 8, plus 1 + 1 makes 10 pieces, or 320 units at 32 each.
    if (!work.takeWhole((PiecesBound(a, b) + a.rectCount() + b.rectCount()) * kRegionPieceWork)) {
        return std::nullopt;
    }
    switch (op) {
    case RegionOp::Unite:
        return a.united(b);
    case RegionOp::Intersect:
        return a.intersected(b);
    case RegionOp::Xor:
        return a.xored(b);
    default:
        return a.subtracted(b);
    }
}

std::optional<QRegion> RegionOfRects(const std::vector<QRect>& rects, DrawingWork& work) {
    std::vector<QRegion> level;
    level.reserve(rects.size());
    for (const QRect& rect : rects) {
        if (!rect.isEmpty()) {
            level.emplace_back(rect);
        }
    }
    while (level.size() > 1) {
        std::vector<QRegion> next;
        next.reserve(level.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
            auto united = BoundedRegionOp(level[i], level[i + 1], RegionOp::Unite, work);
            if (!united) {
                return std::nullopt;
            }
            next.push_back(std::move(*united));
        }
        // The odd one out moves up unmerged and uncharged, so five regions become three, then two,
        // then one.
        if (level.size() % 2 != 0) {
            next.push_back(std::move(level.back()));
        }
        level = std::move(next);
    }
    // No usable rectangle gives an empty region, which callers can tell from nullopt, the sign
    // that the work ran out.
    return level.empty() ? QRegion() : level.front();
}

namespace {
// 2^28 leaves room in a 32-bit int: two edges at opposite limits are 2^29 apart.
constexpr double kPixelRange = 1 << 28;
}

// Normalizing first lets a rectangle with negative width or height count as the area it covers;
// one with no area, or wholly outside the range, gives a null QRect.
QRect BoundedAlignedRect(const QRectF& rect) {
    const QRectF range(-kPixelRange, -kPixelRange, 2 * kPixelRange, 2 * kPixelRange);
    const QRectF inside = rect.normalized().intersected(range);
    return inside.isEmpty() ? QRect() : inside.toAlignedRect();
}

std::optional<QRect> PixelRect(const QTransform& transform, const QRectF& rect) {
    // A quarter turn is refused as well, since it sets m12 and m21 although its result would be
    // axis-aligned.
    if (transform.m12() != 0 || transform.m21() != 0 || transform.type() == QTransform::TxProject) {
        return std::nullopt;
    }
    const QRectF mapped = transform.mapRect(rect.normalized());
    const auto edge = [](double value) {
        return static_cast<int>(std::clamp(std::round(value), -kPixelRange, kPixelRange));
    };
    const int left = edge(mapped.left()), top = edge(mapped.top());
    // This QRect constructor takes the last pixel inclusively, hence the - 1. Edges 2.4 and 5.6
    // round to 2 and 6, giving pixels 2 to 5; edges 2.1 and 2.4 both round to 2, giving an empty
    // width.
    return QRect(QPoint(left, top), QPoint(edge(mapped.right()) - 1, edge(mapped.bottom()) - 1));
}

QPainterPath ClipArea::path() const {
    if (const auto* path = std::get_if<QPainterPath>(&m_area)) {
        return *path;
    }
    QPainterPath path;
    path.addRegion(std::get<QRegion>(m_area));
    return path;
}

QRect ClipArea::boundingRect() const {
    if (const auto* region = std::get_if<QRegion>(&m_area)) {
        return region->boundingRect();
    }
    return BoundedAlignedRect(std::get<QPainterPath>(m_area).boundingRect());
}

ClipArea ClipArea::translated(QPointF by) const {
    const QRect bounds = boundingRect();
    const auto step = [](double value, int low, int high) {
        // Keeps every edge inside the pixel range, so the integer moves cannot overflow.
        const double lowest = -kPixelRange - low, highest = kPixelRange - high;
        // Keeping 0 within the limits keeps them in order for clamp and lets an area already past
        // the range stay put. With the right edge at 2^28 - 10, a move of 50 becomes 10; a NaN or
        // infinite move becomes 0.
        return static_cast<int>(std::round(std::clamp(
            std::isfinite(value) ? value : 0.0, std::min(lowest, 0.0), std::max(highest, 0.0))));
    };
    const QPoint whole(step(by.x(), bounds.left(), bounds.right()),
                       step(by.y(), bounds.top(), bounds.bottom()));
    if (const auto* region = std::get_if<QRegion>(&m_area)) {
        return ClipArea(region->translated(whole));
    }
    return ClipArea(std::get<QPainterPath>(m_area).translated(whole));
}

void ClipArea::applyTo(QPainter& painter) const {
    if (const auto* region = std::get_if<QRegion>(&m_area)) {
        painter.setClipRegion(*region);
    } else {
        painter.setClipPath(std::get<QPainterPath>(m_area));
    }
}

qsizetype ClipArea::pieces() const {
    if (const auto* region = std::get_if<QRegion>(&m_area)) {
        return region->rectCount();
    }
    return std::get<QPainterPath>(m_area).elementCount();
}

namespace {

// Path operations cut every element of one against the other's.
constexpr double kPathElementPairWork = 4;

// The path within `reach` (nothing cut when reach is empty); cutting by a rectangle is one
// pass over the path's elements.
QPainterPath Within(const QPainterPath& path, const QRect& reach) {
    if (reach.isEmpty() || QRectF(reach).contains(path.boundingRect())) {
        return path;
    }
    QPainterPath box;
    box.addRect(reach);
    QPainterPath cut = path.intersected(box);
    cut.setFillRule(path.fillRule());
    return cut;
}

std::optional<QPainterPath> BoundedPathOp(const QPainterPath& a, const QPainterPath& b,
                                          ClipArea::Combine mode, DrawingWork& work) {
    const double elements = double(a.elementCount()) + b.elementCount();
    // The product dominates for long paths: 100 and 200 elements cost 300 * 32 + 100 * 200 * 4 =
    // 89,600 units.
    if (!work.takeWhole(elements * kRegionPieceWork +
                        double(a.elementCount()) * b.elementCount() * kPathElementPairWork)) {
        return std::nullopt;
    }
    switch (mode) {
    case ClipArea::Combine::And:
        return a.intersected(b);
    case ClipArea::Combine::Or:
        return a.united(b);
    case ClipArea::Combine::Xor:
        // QPainterPath has no xor of its own, so it is built as the union less the intersection.
        return a.united(b).subtracted(a.intersected(b));
    default:
        return a.subtracted(b);
    }
}

RegionOp RegionOpOf(ClipArea::Combine mode) {
    switch (mode) {
    case ClipArea::Combine::And:
        return RegionOp::Intersect;
    case ClipArea::Combine::Or:
        return RegionOp::Unite;
    case ClipArea::Combine::Xor:
        return RegionOp::Xor;
    // Copy would land here too, but Combined answers it before asking for an operation.
    default:
        return RegionOp::Subtract;
    }
}

} // namespace

std::optional<ClipArea> ClipArea::Combined(const std::optional<ClipArea>& current,
                                           const ClipArea& other, Combine mode, const QRect& bounds,
                                           DrawingWork& work, const QRect& reach) {
    if (mode == Combine::Copy) {
        return other;
    }
    // No current area means unclipped, so And is simply the other area and costs no work.
    if (!current) {
        switch (mode) {
        case Combine::And:
            return other;
        case Combine::Or:
            return std::nullopt; // everything already
        default:
            // Recurses once only, as the current area is now set; if the work is refused, the
            // result is the bounds rather than no clip.
            return Combined(ClipArea(QRegion(bounds)), other, mode, bounds, work, reach);
        }
    }
    if (current->isRegion() && other.isRegion()) {
        const auto region =
            BoundedRegionOp(std::get<QRegion>(current->m_area), std::get<QRegion>(other.m_area),
                            RegionOpOf(mode), work);
        return region ? ClipArea(*region) : current;
    }
    // Cutting both operands to the same reach leaves the result inside it unchanged for each mode,
    // and the pair cost is then counted on the cut paths.
    const auto path =
        BoundedPathOp(Within(current->path(), reach), Within(other.path(), reach), mode, work);
    return path ? ClipArea(*path) : current;
}

} // namespace lumadesk

#include "picture/metafile/clip_region.h"

#include <QPainter>
#include <cmath>

namespace lumadesk {

QRegion RegionOfRects(const std::vector<QRect>& rects) {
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
            next.push_back(level[i].united(level[i + 1]));
        }
        if (level.size() % 2 != 0) {
            next.push_back(std::move(level.back()));
        }
        level = std::move(next);
    }
    return level.empty() ? QRegion() : level.front();
}

namespace {
constexpr double kPixelRange = 1 << 28;
}

QRect BoundedAlignedRect(const QRectF& rect) {
    const QRectF range(-kPixelRange, -kPixelRange, 2 * kPixelRange, 2 * kPixelRange);
    const QRectF inside = rect.normalized().intersected(range);
    return inside.isEmpty() ? QRect() : inside.toAlignedRect();
}

std::optional<QRect> PixelRect(const QTransform& transform, const QRectF& rect) {
    if (transform.m12() != 0 || transform.m21() != 0 || transform.type() == QTransform::TxProject) {
        return std::nullopt;
    }
    const QRectF mapped = transform.mapRect(rect.normalized());
    const auto edge = [](double value) {
        return static_cast<int>(std::clamp(std::round(value), -kPixelRange, kPixelRange));
    };
    const int left = edge(mapped.left()), top = edge(mapped.top());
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

ClipArea ClipArea::translated(QPoint by) const {
    if (const auto* region = std::get_if<QRegion>(&m_area)) {
        return ClipArea(region->translated(by));
    }
    return ClipArea(std::get<QPainterPath>(m_area).translated(by));
}

void ClipArea::applyTo(QPainter& painter) const {
    if (const auto* region = std::get_if<QRegion>(&m_area)) {
        painter.setClipRegion(*region);
    } else {
        painter.setClipPath(std::get<QPainterPath>(m_area));
    }
}

std::optional<ClipArea> ClipArea::Combined(const std::optional<ClipArea>& current,
                                           const ClipArea& other, Combine mode,
                                           const QRect& bounds) {
    if (mode == Combine::Copy) {
        return other;
    }
    if (!current) {
        switch (mode) {
        case Combine::And:
            return other;
        case Combine::Or:
            return std::nullopt; // everything already
        default:
            return Combined(ClipArea(QRegion(bounds)), other, mode, bounds);
        }
    }
    if (current->isRegion() && other.isRegion()) {
        const QRegion& a = std::get<QRegion>(current->m_area);
        const QRegion& b = std::get<QRegion>(other.m_area);
        switch (mode) {
        case Combine::And:
            return ClipArea(a.intersected(b));
        case Combine::Or:
            return ClipArea(a.united(b));
        case Combine::Xor:
            return ClipArea(a.xored(b));
        default:
            return ClipArea(a.subtracted(b));
        }
    }
    const QPainterPath a = current->path();
    const QPainterPath b = other.path();
    switch (mode) {
    case Combine::And:
        return ClipArea(a.intersected(b));
    case Combine::Or:
        return ClipArea(a.united(b));
    case Combine::Xor:
        return ClipArea(a.united(b).subtracted(a.intersected(b)));
    default:
        return ClipArea(a.subtracted(b));
    }
}

} // namespace lumadesk

// Drawing of lines, shapes, arcs and paths, each paid for from the work budget; the clip
// is in gdi_player_clip.cpp, pens and brushes in gdi_player_pens.cpp, the mapping and the
// object table in gdi_player_state.cpp.
#include "picture/metafile/gdi_player.h"

#include "picture/metafile/raster_operation.h"

#include <algorithm>
#include <cmath>

namespace lumadesk {
namespace {

// What every drawing costs besides its pixels (the painter's set-up), so a flood of empty
// ones ends too.
constexpr double kDrawWork = 16;
// Each piece of the clip costs every drawing through it (the rasteriser cuts spans by them).
constexpr double kClipPieceWork = 4;
// The scan converter steps every edge over each row it spans, and keeps each row's edges in
// order by insertion: rows crossed by thousands of edges cost their square.
constexpr double kEdgeRowWork = 0.25;
constexpr double kEdgeOrderWork = 0.25;

// The rows the scan converter steps each edge over: a zigzag across the whole picture costs
// its points times its height however small its area. A stroke's outline has edges on both
// sides of each segment, each longer by the pen's width.
double EdgeRows(const QPainterPath& path, double penWidth, int canvasRows) {
    double rows = 0;
    for (int i = 1; i < path.elementCount(); ++i) {
        const double span = std::abs(path.elementAt(i).y - path.elementAt(i - 1).y);
        rows += std::min(span + penWidth, double(canvasRows)) * (penWidth > 0 ? 2 : 1);
    }
    return rows;
}

QRectF Normalised(const QRectF& rect) {
    return rect.normalized();
}

// GDI takes a logical point to the nearest device pixel before it draws.
double NearestPixel(double value) {
    return std::floor(value + 0.5);
}

// A path holds whole device points, as GDI keeps it.
QPointF OnPixel(QPointF point) {
    return QPointF(NearestPixel(point.x()), NearestPixel(point.y()));
}

QPainterPath OnPixels(QPainterPath path) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        path.setElementPositionAt(i, NearestPixel(element.x), NearestPixel(element.y));
    }
    return path;
}

// Whether a transform keeps rectangles upright (scales and moves only).
bool Upright(const QTransform& transform) {
    return transform.m12() == 0 && transform.m21() == 0;
}

} // namespace

GdiPlayer::GdiPlayer(Rasteriser& raster, QTransform deviceToPicture, QSizeF devicePixelsPerMm,
                     int objectSlots, QPoint origin, DrawingWork work)
    : m_raster(raster),
      m_deviceToPicture(deviceToPicture * QTransform::fromTranslate(-origin.x(), -origin.y())),
      m_devicePixelsPerMm(devicePixelsPerMm),
      m_objects(static_cast<std::size_t>(std::max(objectSlots, 0))), m_work(work) {
    for (qint64 slot = 0; slot < static_cast<qint64>(m_objects.size()); ++slot) {
        m_freeSlots.insert(m_freeSlots.end(), slot);
    }
}

bool GdiPlayer::spend(const QRectF& pictureArea, double factor, double extra) {
    const QRectF area = pictureArea.intersected(QRectF(canvasRect()));
    const double clipPieces = m_dc.clip ? double(m_dc.clip->pieces()) : 0;
    return m_work.takeWhole(std::max(area.width() * area.height(), 0.0) * factor + extra +
                            kDrawWork + clipPieces * kClipPieceWork);
}

void GdiPlayer::drawMapped(const QPainterPath& mapped, bool fill, bool stroke) {
    if (m_dc.rop2 == Rop2::Nop) {
        return;
    }
    QPainterPath path = mapped;
    path.setFillRule(m_dc.fillRule);
    const QPen strokePen = stroke ? pen() : QPen(Qt::NoPen);
    const QBrush fillBrush = fill ? brush() : QBrush(Qt::NoBrush);
    if (strokePen.style() == Qt::NoPen && fillBrush.style() == Qt::NoBrush) {
        return;
    }
    const double margin = strokePen.style() == Qt::NoPen ? 0 : strokePen.widthF() / 2 + 1;
    const QRectF touched = path.boundingRect().adjusted(-margin, -margin, margin, margin);
    // At least one row: a recording to measure the drawing has no canvas.
    const double rows = std::max(std::min(touched.height(), double(canvasRect().height())), 1.0);
    const double edgeRows = EdgeRows(path, 2 * margin, canvasRect().height());
    if (!spend(touched, 1, edgeRows * kEdgeRowWork + edgeRows * edgeRows / rows * kEdgeOrderWork)) {
        return;
    }
    const QPainter::CompositionMode mode = Rop2CompositionMode(m_dc.rop2);
    if (const std::optional<QColor> paper = hatchPaper(); fill && paper) {
        m_raster.fill(path, *paper, mode);
    }
    m_raster.shape(path, strokePen, fillBrush, mode);
}

std::optional<QColor> GdiPlayer::hatchPaper() const {
    if (m_dc.brush.style == BrushStyle::Hatched && m_dc.opaqueBackground) {
        return m_dc.backgroundColour;
    }
    return std::nullopt;
}

void GdiPlayer::draw(const QPainterPath& logical, bool fill, bool stroke) {
    const QPainterPath mapped = OnPixels(transform().map(logical));
    if (m_pathOpen) {
        m_path.addPath(mapped);
        return;
    }
    drawMapped(mapped, fill, stroke);
}

void GdiPlayer::drawInBox(const QRectF& logical, bool fill, const BoxShape& shape) {
    const QTransform toPicture = transform();
    if (!Upright(toPicture)) { // turned by the world transform: the outline itself is mapped
        draw(shape(Normalised(logical), QTransform(), false), fill, true);
        return;
    }
    const QRectF mapped = toPicture.mapRect(Normalised(logical));
    QRectF box(QPointF(NearestPixel(mapped.left()), NearestPixel(mapped.top())),
               QPointF(NearestPixel(mapped.right()), NearestPixel(mapped.bottom())));
    if (m_dc.graphicsMode == GraphicsMode::Compatible) {
        box.setRight(std::max(box.left(), box.right() - 1));
        box.setBottom(std::max(box.top(), box.bottom() - 1));
    }
    if (box.isEmpty()) {
        return;
    }
    const QPainterPath path = shape(box, toPicture, toPicture.determinant() < 0);
    if (m_pathOpen) {
        m_path.addPath(path);
        return;
    }
    drawMapped(path, fill, true);
}

void GdiPlayer::moveTo(QPointF point) {
    m_dc.position = point;
    if (m_pathOpen) {
        m_path.moveTo(OnPixel(transform().map(point)));
    }
}

void GdiPlayer::lineTo(QPointF point) {
    if (m_pathOpen) {
        if (m_path.elementCount() == 0) {
            m_path.moveTo(OnPixel(transform().map(m_dc.position)));
        }
        m_path.lineTo(OnPixel(transform().map(point)));
    } else {
        QPainterPath line(m_dc.position);
        line.lineTo(point);
        draw(line, false, true);
    }
    m_dc.position = point;
}

void GdiPlayer::polyline(const QPolygonF& points) {
    if (points.size() < 2) {
        return;
    }
    QPainterPath path;
    path.addPolygon(points);
    draw(path, false, true);
}

void GdiPlayer::polylineTo(const QPolygonF& points) {
    for (const QPointF& point : points) {
        lineTo(point);
    }
}

void GdiPlayer::polyBezier(const QPolygonF& points, bool fromCurrent) {
    qsizetype at = 0;
    QPointF start = m_dc.position;
    if (!fromCurrent) {
        if (points.isEmpty()) {
            return;
        }
        start = points[0];
        at = 1;
    }
    if (fromCurrent && m_pathOpen) {
        // The curves continue the path's figure from the current position, as lines do;
        // joining them as a path of their own would drop a figure's start after a move.
        const QTransform toPicture = transform();
        if (m_path.elementCount() == 0) {
            m_path.moveTo(OnPixel(toPicture.map(start)));
        }
        for (; at + 3 <= points.size(); at += 3) {
            m_path.cubicTo(OnPixel(toPicture.map(points[at])),
                           OnPixel(toPicture.map(points[at + 1])),
                           OnPixel(toPicture.map(points[at + 2])));
            m_dc.position = points[at + 2];
        }
        return;
    }
    QPainterPath path(start);
    for (; at + 3 <= points.size(); at += 3) {
        path.cubicTo(points[at], points[at + 1], points[at + 2]);
    }
    if (fromCurrent) {
        m_dc.position = path.currentPosition();
    }
    draw(path, false, true);
}

void GdiPlayer::polygons(const std::vector<QPolygonF>& polygons) {
    QPainterPath path;
    for (const QPolygonF& polygon : polygons) {
        if (polygon.size() >= 2) {
            path.addPolygon(polygon);
            path.closeSubpath();
        }
    }
    draw(path, true, true);
}

void GdiPlayer::rectangle(const QRectF& rect) {
    drawInBox(rect, true, [](const QRectF& box, const QTransform&, bool) {
        QPainterPath path;
        path.addRect(box);
        return path;
    });
}

void GdiPlayer::roundRect(const QRectF& rect, QSizeF corner) {
    drawInBox(rect, true, [corner](const QRectF& box, const QTransform& toBox, bool) {
        QPainterPath path;
        path.addRoundedRect(box, std::abs(corner.width() * toBox.m11()) / 2,
                            std::abs(corner.height() * toBox.m22()) / 2);
        return path;
    });
}

void GdiPlayer::ellipse(const QRectF& rect) {
    drawInBox(rect, true, [](const QRectF& box, const QTransform&, bool) {
        QPainterPath path;
        path.addEllipse(box);
        return path;
    });
}

QPainterPath GdiPlayer::arcPath(const QRectF& box, QPointF start, QPointF end,
                                bool mirrored) const {
    const QPointF centre = box.center();
    const auto angle = [&](QPointF point) {
        return std::atan2(-(point.y() - centre.y()) * box.width(),
                          (point.x() - centre.x()) * box.height()) *
               180 / M_PI;
    };
    const double from = angle(start);
    double sweep = angle(end) - from;
    // y grows downward, so the default (counterclockwise) direction sweeps up; a mapping that
    // mirrors the logical space turns the logical direction round on the device.
    if (m_dc.clockwise != mirrored) {
        if (sweep >= 0) {
            sweep -= 360;
        }
    } else if (sweep <= 0) {
        sweep += 360;
    }
    QPainterPath path;
    path.arcMoveTo(box, from); // else the arc would be joined to (0, 0)
    path.arcTo(box, from, sweep);
    return path;
}

void GdiPlayer::arc(const QRectF& rect, QPointF start, QPointF end, ArcKind kind) {
    if (Normalised(rect).isEmpty()) {
        return;
    }
    // GM_COMPATIBLE keeps the direction on the device, GM_ADVANCED in logical space.
    const bool advanced = m_dc.graphicsMode == GraphicsMode::Advanced;
    drawInBox(rect, kind != ArcKind::Arc,
              [&](const QRectF& box, const QTransform& toBox, bool mirrored) {
                  const QPainterPath arc =
                      arcPath(box, toBox.map(start), toBox.map(end), advanced && mirrored);
                  QPainterPath path;
                  if (kind == ArcKind::Pie) {
                      path.moveTo(box.center());
                      path.lineTo(arc.elementAt(0)); // connectPath would drop a lone move
                      path.connectPath(arc);
                      path.closeSubpath();
                      return path;
                  }
                  path = arc;
                  if (kind == ArcKind::Chord) {
                      path.closeSubpath();
                  }
                  return path;
              });
}

void GdiPlayer::arcTo(const QRectF& rect, QPointF start, QPointF end) {
    const QRectF box = Normalised(rect);
    if (box.isEmpty()) {
        return;
    }
    const QPainterPath arc = arcPath(box, start, end, false);
    QPainterPath path(m_dc.position);
    path.lineTo(arc.elementAt(0)); // connectPath would drop a lone move
    path.connectPath(arc);
    m_dc.position = path.currentPosition();
    draw(path, false, true);
}

void GdiPlayer::angleArc(QPointF centre, double radius, double start, double sweep) {
    if (!std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(sweep)) {
        return;
    }
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(m_dc.position);
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, std::clamp(sweep, -3600.0, 3600.0));
    if (arc.elementCount() == 0) { // a zero radius: the arc is its centre, reached by the line
        path.lineTo(centre);
    } else {
        path.lineTo(arc.elementAt(0)); // connectPath would drop a lone move
        path.connectPath(arc);
    }
    m_dc.position = path.currentPosition();
    draw(path, false, true);
}

void GdiPlayer::polyDraw(const QPolygonF& points, const std::vector<quint8>& types) {
    QPainterPath path(m_dc.position);
    const qsizetype count = std::min<qsizetype>(points.size(), qsizetype(types.size()));
    for (qsizetype i = 0; i < count; ++i) {
        const quint8 type = types[std::size_t(i)] & ~PointType::CloseFigure;
        if (type == PointType::MoveTo) {
            path.moveTo(points[i]);
        } else if (type == PointType::LineTo) {
            path.lineTo(points[i]);
        } else if (type == PointType::BezierTo && i + 2 < count) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        }
        if (types[std::size_t(std::min(i, count - 1))] & PointType::CloseFigure) {
            path.closeSubpath();
        }
    }
    m_dc.position = path.currentPosition();
    draw(path, false, true);
}

void GdiPlayer::setPixel(QPointF point, QColor colour) {
    const QPointF mapped = transform().map(point);
    const QPointF at(NearestPixel(mapped.x()), NearestPixel(mapped.y()));
    if (!QRectF(canvasRect()).contains(at) || !spend(QRectF(at, QSizeF(1, 1)))) {
        return;
    }
    m_raster.fillRects(QRegion(QRect(at.toPoint(), QSize(1, 1))), colour,
                       QPainter::CompositionMode_SourceOver);
}

void GdiPlayer::beginPath() {
    m_path = QPainterPath();
    m_pathOpen = true;
}

void GdiPlayer::abortPath() {
    m_path = QPainterPath();
    m_pathOpen = false;
}

void GdiPlayer::closeFigure() {
    if (m_pathOpen) {
        m_path.closeSubpath();
    }
}

void GdiPlayer::fillPath() {
    drawMapped(m_path, true, false);
    abortPath();
}

void GdiPlayer::strokePath() {
    drawMapped(m_path, false, true);
    abortPath();
}

void GdiPlayer::strokeAndFillPath() {
    drawMapped(m_path, true, true);
    abortPath();
}

} // namespace lumadesk

#include "picture/metafile/gdi_player.h"

#include "picture/metafile/raster_operation.h"

#include <algorithm>
#include <cmath>

namespace lumadesk {
namespace {

// Bounds that keep a hostile metafile from asking the rasteriser for absurd work.
constexpr double kMaxPenWidth = 4096;
constexpr std::size_t kMaxSavedStates = 1024;
// The pixels a metafile may paint in all, about a second of filling here: a few kilobytes of
// records filling a large canvas thousands of times stop there, with what was drawn so far.
constexpr double kWorkPixels = 1e9;

constexpr int kPenStyleMask = 0x0f;
constexpr int kPenNull = 5;
constexpr int kPenEndCapMask = 0x0f00;
constexpr int kPenJoinMask = 0xf000;

double SafeExtent(double value) {
    return value == 0 || !std::isfinite(value) ? 1 : value;
}

Qt::BrushStyle HatchStyle(int hatch) {
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

QRectF Normalised(const QRectF& rect) {
    return rect.normalized();
}

} // namespace

QColor ColourRef(quint32 value) {
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

GdiPlayer::GdiPlayer(QPainter& painter, QTransform deviceToPicture, QSizeF devicePixelsPerMm,
                     int objectSlots)
    : m_painter(painter), m_deviceToPicture(deviceToPicture),
      m_devicePixelsPerMm(devicePixelsPerMm),
      m_objects(static_cast<std::size_t>(std::max(objectSlots, 0))), m_workLeft(kWorkPixels) {
    for (qint64 slot = 0; slot < static_cast<qint64>(m_objects.size()); ++slot) {
        m_freeSlots.insert(m_freeSlots.end(), slot);
    }
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

QTransform GdiPlayer::transform() const {
    double sx = 1;
    double sy = 1;
    const QSizeF window(SafeExtent(m_dc.windowExt.width()), SafeExtent(m_dc.windowExt.height()));
    switch (m_dc.mapMode) {
    case 2:
        sx = 0.1;
        sy = -0.1;
        break; // MM_LOMETRIC
    case 3:
        sx = 0.01;
        sy = -0.01;
        break; // MM_HIMETRIC
    case 4:
        sx = 0.254;
        sy = -0.254;
        break; // MM_LOENGLISH
    case 5:
        sx = 0.0254;
        sy = -0.0254;
        break; // MM_HIENGLISH
    case 6:
        sx = 25.4 / 1440;
        sy = -25.4 / 1440;
        break; // MM_TWIPS
    case 7:    // MM_ISOTROPIC
    case 8:    // MM_ANISOTROPIC
        sx = m_dc.viewportExt.width() / window.width();
        sy = m_dc.viewportExt.height() / window.height();
        if (m_dc.mapMode == 7) {
            const double uniform = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(uniform, sx);
            sy = std::copysign(uniform, sy);
        }
        break;
    default:
        break;
    }
    if (m_dc.mapMode >= 2 && m_dc.mapMode <= 6) {
        sx *= m_devicePixelsPerMm.width();
        sy *= m_devicePixelsPerMm.height();
    }
    QTransform page;
    page.translate(m_dc.viewportOrg.x(), m_dc.viewportOrg.y());
    page.scale(sx, sy);
    page.translate(-m_dc.windowOrg.x(), -m_dc.windowOrg.y());
    return m_dc.world * page * m_deviceToPicture;
}

double GdiPlayer::scale() const {
    return std::sqrt(std::abs(transform().determinant()));
}

void GdiPlayer::setMapMode(int mode) {
    m_dc.mapMode = mode >= 1 && mode <= 8 ? mode : 1;
}
void GdiPlayer::setWindowOrg(QPointF origin) {
    m_dc.windowOrg = origin;
}
void GdiPlayer::setWindowExt(QSizeF extent) {
    m_dc.windowExt = extent;
}
void GdiPlayer::setViewportOrg(QPointF origin) {
    m_dc.viewportOrg = origin;
}
void GdiPlayer::setViewportExt(QSizeF extent) {
    m_dc.viewportExt = extent;
}
void GdiPlayer::offsetWindowOrg(QPointF by) {
    m_dc.windowOrg += by;
}
void GdiPlayer::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom != 0 && yDenom != 0) {
        m_dc.windowExt =
            QSizeF(m_dc.windowExt.width() * xNum / xDenom, m_dc.windowExt.height() * yNum / yDenom);
    }
}
void GdiPlayer::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom != 0 && yDenom != 0) {
        m_dc.viewportExt = QSizeF(m_dc.viewportExt.width() * xNum / xDenom,
                                  m_dc.viewportExt.height() * yNum / yDenom);
    }
}
void GdiPlayer::setWorldTransform(const QTransform& world) {
    m_dc.world = world;
}

void GdiPlayer::modifyWorldTransform(const QTransform& by, int mode) {
    switch (mode) {
    case 1:
        m_dc.world = QTransform();
        break;
    case 2:
        m_dc.world = by * m_dc.world;
        break;
    case 3:
        m_dc.world = m_dc.world * by;
        break;
    case 4:
        m_dc.world = by;
        break;
    default:
        break;
    }
}

void GdiPlayer::saveDc() {
    if (m_saved.size() < kMaxSavedStates) {
        m_saved.push_back(m_dc);
    }
}

void GdiPlayer::restoreDc(int which) {
    const qint64 count = static_cast<qint64>(m_saved.size());
    const qint64 index = which < 0 ? count + which : qint64{which} - 1;
    if (index < 0 || index >= count) {
        return;
    }
    m_dc = m_saved[static_cast<std::size_t>(index)];
    m_saved.resize(static_cast<std::size_t>(index));
    applyClip();
}

void GdiPlayer::applyClip() {
    if (m_dc.clip) {
        m_dc.clip->applyTo(m_painter);
    } else {
        m_painter.setClipping(false);
    }
}

QRect GdiPlayer::canvasRect() const {
    const QPaintDevice* device = m_painter.device();
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

void GdiPlayer::combineClip(const ClipArea& area, ClipArea::Combine mode) {
    m_dc.clip = ClipArea::Combined(m_dc.clip, area, mode, canvasRect());
    applyClip();
}

ClipArea GdiPlayer::logicalArea(const QRectF& logical) const {
    const QTransform toPicture = transform();
    if (const auto pixels = PixelRect(toPicture, logical)) {
        return ClipArea(QRegion(*pixels));
    }
    QPainterPath area;
    area.addRect(Normalised(logical));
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
    m_dc.clip = m_dc.clip->translated(by.toPoint());
    applyClip();
}

QRegion GdiPlayer::pictureRegion(const GdiRegion& region) const {
    const QTransform toPicture = region.device ? m_deviceToPicture : transform();
    std::vector<QRect> rects;
    rects.reserve(region.rects.size());
    for (const QRect& rect : region.rects) {
        if (const auto pixels = PixelRect(toPicture, QRectF(rect))) {
            rects.push_back(*pixels);
        } else {
            rects.push_back(BoundedAlignedRect(toPicture.mapRect(QRectF(rect))));
        }
    }
    return RegionOfRects(rects);
}

void GdiPlayer::selectClipRegion(const std::optional<GdiRegion>& region, ClipArea::Combine mode) {
    if (!region) {
        if (mode == ClipArea::Combine::Copy) { // a null region clears the clip
            m_dc.clip.reset();
            applyClip();
        }
        return;
    }
    combineClip(ClipArea(pictureRegion(*region)), mode);
}

void GdiPlayer::selectClipRegionObject(qint64 slot) {
    selectClipRegion(regionObject(slot), ClipArea::Combine::Copy);
}

std::optional<GdiRegion> GdiPlayer::regionObject(qint64 slot) const {
    if (slot < 0 || slot >= static_cast<qint64>(m_objects.size())) {
        return std::nullopt;
    }
    const auto& object = m_objects[static_cast<std::size_t>(slot)];
    if (object) {
        if (const auto* region = std::get_if<GdiRegion>(&*object)) {
            return *region;
        }
    }
    return std::nullopt;
}

std::optional<GdiBrush> GdiPlayer::brushObject(qint64 slot) const {
    if (slot < 0 || slot >= static_cast<qint64>(m_objects.size())) {
        return std::nullopt;
    }
    const auto& object = m_objects[static_cast<std::size_t>(slot)];
    if (object) {
        if (const auto* brush = std::get_if<GdiBrush>(&*object)) {
            return *brush;
        }
    }
    return std::nullopt;
}

void GdiPlayer::addObject(GdiObject object) {
    if (m_freeSlots.empty()) {
        return;
    }
    const qint64 slot = *m_freeSlots.begin();
    m_freeSlots.erase(m_freeSlots.begin());
    m_objects[static_cast<std::size_t>(slot)] = std::move(object);
}

void GdiPlayer::setObject(qint64 slot, GdiObject object) {
    if (slot < 0 || slot >= static_cast<qint64>(m_objects.size())) {
        return;
    }
    m_freeSlots.erase(slot);
    m_objects[static_cast<std::size_t>(slot)] = std::move(object);
}

void GdiPlayer::selectObject(qint64 slot) {
    if (slot < 0 || slot >= static_cast<qint64>(m_objects.size())) {
        return;
    }
    const auto& object = m_objects[static_cast<std::size_t>(slot)];
    if (!object) {
        return;
    }
    if (const auto* pen = std::get_if<GdiPen>(&*object)) {
        m_dc.pen = *pen;
    } else if (const auto* brush = std::get_if<GdiBrush>(&*object)) {
        m_dc.brush = *brush;
    } else if (const auto* font = std::get_if<GdiFont>(&*object)) {
        m_dc.font = *font;
    } else if (const auto* region = std::get_if<GdiRegion>(&*object)) {
        selectClipRegion(*region, ClipArea::Combine::Copy); // selecting a region clips to it
    }
}

void GdiPlayer::selectStockObject(quint32 index) {
    switch (index) {
    case 0:
        m_dc.brush = GdiBrush{GdiBrush::kSolid, Qt::white, 0, {}};
        break;
    case 1:
        m_dc.brush = GdiBrush{GdiBrush::kSolid, QColor(192, 192, 192), 0, {}};
        break;
    case 2:
        m_dc.brush = GdiBrush{GdiBrush::kSolid, QColor(128, 128, 128), 0, {}};
        break;
    case 3:
        m_dc.brush = GdiBrush{GdiBrush::kSolid, QColor(64, 64, 64), 0, {}};
        break;
    case 4:
        m_dc.brush = GdiBrush{GdiBrush::kSolid, Qt::black, 0, {}};
        break;
    case 5:
        m_dc.brush = GdiBrush{GdiBrush::kNull, Qt::black, 0, {}};
        break;
    case 6:
        m_dc.pen = GdiPen{0, 0, Qt::white};
        break;
    case 7:
        m_dc.pen = GdiPen{0, 0, Qt::black};
        break;
    case 8:
        m_dc.pen = GdiPen{kPenNull, 0, Qt::black};
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        m_dc.font = GdiFont{};
        break;
    default:
        break;
    }
}

void GdiPlayer::deleteObject(qint64 slot) {
    if (slot < 0 || slot >= static_cast<qint64>(m_objects.size())) {
        return;
    }
    m_objects[static_cast<std::size_t>(slot)].reset();
    m_freeSlots.insert(slot);
}

QPen GdiPlayer::pen() const {
    const int style = m_dc.pen.style & kPenStyleMask;
    if (style == kPenNull) {
        return Qt::NoPen;
    }
    const double width = std::clamp(m_dc.pen.width * scale(), 0.0, kMaxPenWidth);
    QPen pen(m_dc.pen.colour, width < 1 ? 0 : width);
    if (width <= 1) {
        switch (style) {
        case 1:
            pen.setStyle(Qt::DashLine);
            break;
        case 2:
            pen.setStyle(Qt::DotLine);
            break;
        case 3:
            pen.setStyle(Qt::DashDotLine);
            break;
        case 4:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        default:
            break;
        }
    }
    switch (m_dc.pen.style & kPenEndCapMask) {
    case 0x100:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case 0x200:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (m_dc.pen.style & kPenJoinMask) {
    case 0x1000:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
}

QBrush GdiPlayer::brush() const {
    return brushOf(m_dc.brush);
}

QBrush GdiPlayer::brushOf(const GdiBrush& brush) const {
    switch (brush.style) {
    case GdiBrush::kNull:
        return Qt::NoBrush;
    case GdiBrush::kHatched:
        return QBrush(brush.colour, HatchStyle(brush.hatch));
    case GdiBrush::kSolid:
        return QBrush(brush.colour);
    default:
        if (brush.monochrome && brush.pattern.colorCount() == 2) {
            // A monochrome pattern takes the DC's colours: 0 bits the text colour, 1 bits
            // the background colour.
            QImage pattern = brush.pattern;
            pattern.setColorTable({m_dc.textColour.rgb(), m_dc.backgroundColour.rgb()});
            // In colour, or Qt would paint a one-bit texture in the brush's own colour.
            return QBrush(pattern.convertToFormat(QImage::Format_RGB32));
        }
        return brush.pattern.isNull() ? QBrush(brush.colour) : QBrush(brush.pattern);
    }
}

bool GdiPlayer::spend(const QRectF& pictureArea, double factor) {
    if (m_workLeft <= 0) {
        return false;
    }
    const QRectF area = pictureArea.intersected(QRectF(canvasRect()));
    // Every drawing costs at least a little, so a flood of empty ones ends too.
    m_workLeft -= std::max(area.width() * area.height(), 0.0) * factor + 16;
    return true;
}

void GdiPlayer::drawMapped(const QPainterPath& mapped, bool fill, bool stroke) {
    if (m_dc.rop2 == kRop2Nop) {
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
    if (!spend(path.boundingRect().adjusted(-margin, -margin, margin, margin))) {
        return;
    }
    m_painter.save();
    m_painter.setCompositionMode(Rop2CompositionMode(m_dc.rop2));
    if (fill && m_dc.brush.style == GdiBrush::kHatched && m_dc.opaqueBackground) {
        m_painter.fillPath(path, m_dc.backgroundColour);
    }
    m_painter.setPen(strokePen);
    m_painter.setBrush(fillBrush);
    m_painter.drawPath(path);
    m_painter.restore();
}

void GdiPlayer::draw(const QPainterPath& logical, bool fill, bool stroke) {
    const QPainterPath mapped = transform().map(logical);
    if (m_pathOpen) {
        m_path.addPath(mapped);
        return;
    }
    drawMapped(mapped, fill, stroke);
}

void GdiPlayer::moveTo(QPointF point) {
    m_dc.position = point;
    if (m_pathOpen) {
        m_path.moveTo(transform().map(point));
    }
}

void GdiPlayer::lineTo(QPointF point) {
    if (m_pathOpen) {
        if (m_path.elementCount() == 0) {
            m_path.moveTo(transform().map(m_dc.position));
        }
        m_path.lineTo(transform().map(point));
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
            m_path.moveTo(toPicture.map(start));
        }
        for (; at + 3 <= points.size(); at += 3) {
            m_path.cubicTo(toPicture.map(points[at]), toPicture.map(points[at + 1]),
                           toPicture.map(points[at + 2]));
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
    QPainterPath path;
    path.addRect(Normalised(rect));
    draw(path, true, true);
}

void GdiPlayer::roundRect(const QRectF& rect, QSizeF corner) {
    QPainterPath path;
    path.addRoundedRect(Normalised(rect), std::abs(corner.width()) / 2,
                        std::abs(corner.height()) / 2);
    draw(path, true, true);
}

void GdiPlayer::ellipse(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(Normalised(rect));
    draw(path, true, true);
}

QPainterPath GdiPlayer::arcPath(const QRectF& box, QPointF start, QPointF end) const {
    const QPointF centre = box.center();
    const auto angle = [&](QPointF point) {
        return std::atan2(-(point.y() - centre.y()) * box.width(),
                          (point.x() - centre.x()) * box.height()) *
               180 / M_PI;
    };
    const double from = angle(start);
    double sweep = angle(end) - from;
    // Logical y grows downward, so the default (counterclockwise) direction sweeps up.
    if (m_dc.clockwise) {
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
    const QRectF box = Normalised(rect);
    if (box.isEmpty()) {
        return;
    }
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        const QPainterPath arc = arcPath(box, start, end);
        path.moveTo(box.center());
        path.lineTo(arc.elementAt(0)); // connectPath would drop a lone move
        path.connectPath(arc);
        path.closeSubpath();
    } else {
        path = arcPath(box, start, end);
        if (kind == ArcKind::Chord) {
            path.closeSubpath();
        }
    }
    draw(path, kind != ArcKind::Arc, true);
}

void GdiPlayer::arcTo(const QRectF& rect, QPointF start, QPointF end) {
    const QRectF box = Normalised(rect);
    if (box.isEmpty()) {
        return;
    }
    const QPainterPath arc = arcPath(box, start, end);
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
    path.lineTo(arc.elementAt(0)); // connectPath would drop a lone move
    path.connectPath(arc);
    m_dc.position = path.currentPosition();
    draw(path, false, true);
}

void GdiPlayer::polyDraw(const QPolygonF& points, const std::vector<quint8>& types) {
    constexpr quint8 kClose = 1, kLineTo = 2, kBezierTo = 4, kMoveTo = 6;
    QPainterPath path(m_dc.position);
    const qsizetype count = std::min<qsizetype>(points.size(), qsizetype(types.size()));
    for (qsizetype i = 0; i < count; ++i) {
        const quint8 type = types[std::size_t(i)] & ~kClose;
        if (type == kMoveTo) {
            path.moveTo(points[i]);
        } else if (type == kLineTo) {
            path.lineTo(points[i]);
        } else if (type == kBezierTo && i + 2 < count) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        }
        if (types[std::size_t(std::min(i, count - 1))] & kClose) {
            path.closeSubpath();
        }
    }
    m_dc.position = path.currentPosition();
    draw(path, false, true);
}

void GdiPlayer::setPixel(QPointF point, QColor colour) {
    const QPointF at = transform().map(point);
    if (!QRectF(canvasRect()).contains(at) || !spend(QRectF(at, QSizeF(1, 1)))) {
        return;
    }
    m_painter.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), colour);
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

void GdiPlayer::selectClipPath(int mode) {
    QPainterPath area = m_path;
    area.setFillRule(m_dc.fillRule);
    abortPath();
    const auto combine = mode >= 1 && mode <= 5 ? ClipArea::Combine(mode) : ClipArea::Combine::Copy;
    combineClip(ClipArea(area), combine);
}

} // namespace lumadesk

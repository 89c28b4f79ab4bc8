#include "app/picture/gdi_player.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace lumadesk {
namespace {

// Bounds that keep a hostile metafile from asking the rasteriser for absurd work.
constexpr double kMaxPenWidth = 4096;
constexpr int kMaxFontPixels = 2048;
constexpr int kDefaultFontPixels = 12;
constexpr std::size_t kMaxSavedStates = 1024;

constexpr int kPenStyleMask = 0x0f;
constexpr int kPenNull = 5;
constexpr int kPenEndCapMask = 0x0f00;
constexpr int kPenJoinMask = 0xf000;
constexpr int kBrushSolid = 0;
constexpr int kBrushNull = 1;
constexpr int kBrushHatched = 2;
constexpr int kTextAlignUpdateCp = 1;
constexpr int kTextAlignHorizontal = 6;
constexpr int kTextAlignRight = 2;
constexpr int kTextAlignCenter = 6;
constexpr int kTextAlignVertical = 24;
constexpr int kTextAlignBottom = 8;
constexpr int kTextAlignBaseline = 24;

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
      m_objects(static_cast<std::size_t>(std::max(objectSlots, 0))) {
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
        m_painter.setClipPath(*m_dc.clip);
    } else {
        m_painter.setClipping(false);
    }
}

void GdiPlayer::intersectClip(const QRectF& logical) {
    QPainterPath area;
    area.addRect(Normalised(logical));
    setDeviceClip(transform().map(area) * m_deviceToPicture.inverted(), true);
}

void GdiPlayer::setDeviceClip(const std::optional<QPainterPath>& device, bool intersect) {
    if (!device) {
        m_dc.clip.reset();
    } else {
        const QPainterPath mapped = m_deviceToPicture.map(*device);
        m_dc.clip = (intersect && m_dc.clip) ? m_dc.clip->intersected(mapped) : mapped;
    }
    applyClip();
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
    }
}

void GdiPlayer::selectStockObject(quint32 index) {
    switch (index) {
    case 0:
        m_dc.brush = GdiBrush{kBrushSolid, Qt::white, 0, {}};
        break;
    case 1:
        m_dc.brush = GdiBrush{kBrushSolid, QColor(192, 192, 192), 0, {}};
        break;
    case 2:
        m_dc.brush = GdiBrush{kBrushSolid, QColor(128, 128, 128), 0, {}};
        break;
    case 3:
        m_dc.brush = GdiBrush{kBrushSolid, QColor(64, 64, 64), 0, {}};
        break;
    case 4:
        m_dc.brush = GdiBrush{kBrushSolid, Qt::black, 0, {}};
        break;
    case 5:
        m_dc.brush = GdiBrush{kBrushNull, Qt::black, 0, {}};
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
    switch (m_dc.brush.style) {
    case kBrushNull:
        return Qt::NoBrush;
    case kBrushHatched:
        return QBrush(m_dc.brush.colour, HatchStyle(m_dc.brush.hatch));
    case kBrushSolid:
        return QBrush(m_dc.brush.colour);
    default:
        return m_dc.brush.pattern.isNull() ? QBrush(m_dc.brush.colour) : QBrush(m_dc.brush.pattern);
    }
}

void GdiPlayer::drawMapped(const QPainterPath& mapped, bool fill, bool stroke) {
    QPainterPath path = mapped;
    path.setFillRule(m_dc.fillRule);
    if (fill && m_dc.brush.style == kBrushHatched && m_dc.opaqueBackground) {
        m_painter.fillPath(path, m_dc.backgroundColour);
    }
    m_painter.setPen(stroke ? pen() : QPen(Qt::NoPen));
    m_painter.setBrush(fill ? brush() : QBrush(Qt::NoBrush));
    m_painter.drawPath(path);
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
    QPainterPath path(start);
    for (; at + 3 <= points.size(); at += 3) {
        path.cubicTo(points[at], points[at + 1], points[at + 2]);
    }
    if (fromCurrent) {
        m_dc.position = path.currentPosition();
        if (m_pathOpen && m_path.elementCount() > 0) {
            m_path.connectPath(transform().map(path));
            return;
        }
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

void GdiPlayer::arc(const QRectF& rect, QPointF start, QPointF end, ArcKind kind) {
    const QRectF box = Normalised(rect);
    if (box.isEmpty()) {
        return;
    }
    const QPointF centre = box.center();
    const auto angle = [&](QPointF point) {
        return std::atan2(-(point.y() - centre.y()) * box.width(),
                          (point.x() - centre.x()) * box.height()) *
               180 / M_PI;
    };
    const double from = angle(start);
    double sweep = angle(end) - from;
    if (sweep <= 0) {
        sweep += 360;
    }
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(centre);
        path.arcTo(box, from, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, from);
        path.arcTo(box, from, sweep);
        if (kind == ArcKind::Chord) {
            path.closeSubpath();
        }
    }
    draw(path, kind != ArcKind::Arc, true);
}

void GdiPlayer::text(QPointF reference, const QString& text,
                     const std::optional<QRectF>& opaqueRect) {
    const QTransform toPicture = transform();
    if (opaqueRect) {
        m_painter.fillPath(
            [&] {
                QPainterPath area;
                area.addRect(Normalised(*opaqueRect));
                return toPicture.map(area);
            }(),
            m_dc.backgroundColour);
    }
    if (text.isEmpty()) {
        return;
    }
    const bool fromCurrent = (m_dc.textAlign & kTextAlignUpdateCp) != 0;
    const QPointF anchor = toPicture.map(fromCurrent ? m_dc.position : reference);
    const double verticalScale = std::hypot(toPicture.m21(), toPicture.m22());
    QFont font(m_dc.font.face.isEmpty() ? QStringLiteral("Sans") : m_dc.font.face);
    const double pixels =
        m_dc.font.height == 0 ? kDefaultFontPixels : std::abs(m_dc.font.height) * verticalScale;
    font.setPixelSize(std::clamp(static_cast<int>(std::lround(pixels)), 1, kMaxFontPixels));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(m_dc.font.weight, 1, 1000)));
    font.setItalic(m_dc.font.italic);
    font.setUnderline(m_dc.font.underline);
    font.setStrikeOut(m_dc.font.strikeOut);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double x = 0;
    switch (m_dc.textAlign & kTextAlignHorizontal) {
    case kTextAlignCenter:
        x = -width / 2;
        break;
    case kTextAlignRight:
        x = -width;
        break;
    default:
        break;
    }
    double y = metrics.ascent();
    switch (m_dc.textAlign & kTextAlignVertical) {
    case kTextAlignBaseline:
        y = 0;
        break;
    case kTextAlignBottom:
        y = -metrics.descent();
        break;
    default:
        break;
    }
    m_painter.save();
    m_painter.translate(anchor);
    m_painter.rotate(-m_dc.font.escapement / 10.0);
    if (m_dc.opaqueBackground && !opaqueRect) {
        m_painter.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()),
                           m_dc.backgroundColour);
    }
    m_painter.setFont(font);
    m_painter.setPen(m_dc.textColour);
    m_painter.drawText(QPointF(x, y), text);
    m_painter.restore();
    if (fromCurrent) {
        const double horizontalScale = std::hypot(toPicture.m11(), toPicture.m12());
        if (horizontalScale > 0) {
            m_dc.position.rx() += width / horizontalScale;
        }
    }
}

void GdiPlayer::image(const QRectF& logicalDest, const QImage& image, const QRectF& source) {
    if (image.isNull()) {
        return;
    }
    const QRectF target = transform().mapRect(Normalised(logicalDest));
    const QRectF from = source.isEmpty() ? QRectF(image.rect()) : source;
    m_painter.drawImage(target, image, from);
}

void GdiPlayer::fillRectWithBrush(const QRectF& logical) {
    QPainterPath path;
    path.addRect(Normalised(logical));
    m_painter.fillPath(transform().map(path), brush());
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

void GdiPlayer::selectClipPath() {
    m_dc.clip = m_path;
    applyClip();
    abortPath();
}

} // namespace lumadesk

/*
 * Turns GDI-style drawing calls into QPainter output on one canvas. Setters and selected objects
 * change a device context, m_dc, which holds the mapping, clip, pen, brush, font and current
 * position. Shape methods build a path in logical units, transform() maps it to picture pixels,
 * and draw() either records it in the open path or passes it to drawMapped() for painting. Results
 * are painted in picture pixels, so the painter is expected to carry no transform of its own.
 * Painting is charged to a shared pixel budget through spend(), and once that is used up later
 * calls draw nothing.
 */
#include "app/picture/gdi_player.h"

#include "app/picture/raster_operation.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <algorithm>
#include <cmath>

namespace lumadesk {
namespace {

// Bounds that keep a hostile metafile from asking the rasteriser for absurd work.
constexpr double kMaxPenWidth = 4096;
// Applied after the logical height has been scaled to picture pixels, so a large mapping scale is
// bounded as well as a large height.
constexpr int kMaxFontPixels = 2048;
constexpr int kDefaultFontPixels = 12;
// Saves beyond this depth are dropped, so a later relative restore counts back from the last state
// that was kept.
constexpr std::size_t kMaxSavedStates = 1024;
// The pixels a metafile may paint in all, about a second of filling here: a few kilobytes of
// records filling a large canvas thousands of times stop there, with what was drawn so far.
constexpr double kWorkPixels = 1e9;
// Blits through the raster operations read and write every pixel several times.
constexpr double kRopWorkFactor = 4;
// Bounds the memory of each working image in blitThroughPixels: on a canvas 4000 pixels wide, a
// strip of 256 rows at 4 bytes a pixel takes about 4 MB.
constexpr int kRopStripRows = 256;

constexpr int kEtoOpaque = 0x2;
constexpr int kEtoClipped = 0x4;

// A pen style packs three fields: the line style in the low four bits, the end cap in bits 8 to 11
// and the join in bits 12 to 15. For example 0x2201 is a dashed line with flat caps and mitred
// joins.
constexpr int kPenStyleMask = 0x0f;
constexpr int kPenNull = 5;
constexpr int kPenEndCapMask = 0x0f00;
constexpr int kPenJoinMask = 0xf000;
constexpr int kBrushSolid = 0;
constexpr int kBrushNull = 1;
constexpr int kBrushHatched = 2;
// The alignment word also packs fields. Centre (6) contains the bit of right (2), and baseline
// (24) that of bottom (8), so mask the field first and compare the whole value; testing single
// bits would confuse them.
constexpr int kTextAlignUpdateCp = 1;
constexpr int kTextAlignHorizontal = 6;
constexpr int kTextAlignRight = 2;
constexpr int kTextAlignCenter = 6;
constexpr int kTextAlignVertical = 24;
constexpr int kTextAlignBottom = 8;
constexpr int kTextAlignBaseline = 24;

// Makes an extent fit to divide by: zero, infinity and NaN become 1. Negative extents pass
// through, because their sign mirrors the axis.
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

// Swaps the edges of a rectangle given right to left or bottom to top. After this, isEmpty()
// rejects a box for having no width or height, not for being mirrored.
QRectF Normalised(const QRectF& rect) {
    return rect.normalized();
}

} // namespace

// Red sits in the lowest byte, the reverse of QRgb: 0x0000FF is pure red and 0xFF0000 pure blue.
// The top byte is ignored, so the colour is opaque.
QColor ColourRef(quint32 value) {
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// The painter is used for the whole life of the player, so it must outlive it. The object table
// gets its size here and does not grow; a negative slot count gives an empty table, in which no
// object can be stored.
GdiPlayer::GdiPlayer(QPainter& painter, QTransform deviceToPicture, QSizeF devicePixelsPerMm,
                     int objectSlots)
    : m_painter(painter), m_deviceToPicture(deviceToPicture),
      m_devicePixelsPerMm(devicePixelsPerMm),
      m_objects(static_cast<std::size_t>(std::max(objectSlots, 0))), m_workLeft(kWorkPixels) {
    // All slots start out free. They are added in rising order, which is what the insertion hint
    // at the end expects.
    for (qint64 slot = 0; slot < static_cast<qint64>(m_objects.size()); ++slot) {
        m_freeSlots.insert(m_freeSlots.end(), slot);
    }
    // Without antialiasing a pixel is either painted or left, so shapes that share an edge do not
    // show a blended seam.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

// Builds the mapping from logical units to picture pixels afresh from m_dc at each call, so a
// mapping change takes effect with the next drawing. For example, a window extent of 1000, a
// viewport extent of 500 and a viewport origin of 10 in mode 8 take x = 200 to 200 * 0.5 + 10 =
// 110 device units, before the device-to-picture step.
QTransform GdiPlayer::transform() const {
    double sx = 1;
    double sy = 1;
    const QSizeF window(SafeExtent(m_dc.windowExt.width()), SafeExtent(m_dc.windowExt.height()));
    // Modes 2 to 6 give a fixed length per unit, in millimetres at this point, with a negative y
    // scale because their y axis points up. The window and viewport extents play no part in them.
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
            // Both axes take the smaller magnitude but keep their own signs, so mirroring
            // survives. A 100 by 100 window on a 200 by -300 viewport gives 2 and -3, which become
            // 2 and -2.
            const double uniform = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(uniform, sx);
            sy = std::copysign(uniform, sy);
        }
        break;
    // The remaining modes map one unit to one device pixel; the origins below still apply.
    default:
        break;
    }
    // Turns millimetres per unit into device pixels per unit. In mode 2 at 4 pixels per
    // millimetre, 100 units are 10 mm and so 40 pixels.
    if (m_dc.mapMode >= 2 && m_dc.mapMode <= 6) {
        sx *= m_devicePixelsPerMm.width();
        sy *= m_devicePixelsPerMm.height();
    }
    // QTransform applies the call made last to the point first: the window origin is subtracted,
    // then the scale applied, then the viewport origin added.
    QTransform page;
    page.translate(m_dc.viewportOrg.x(), m_dc.viewportOrg.y());
    page.scale(sx, sy);
    page.translate(-m_dc.windowOrg.x(), -m_dc.windowOrg.y());
    // In a QTransform product the left factor acts first, so the order is world, then page, then
    // picture. Swapping factors would, for instance, rotate about the wrong origin.
    return m_dc.world * page * m_deviceToPicture;
}

// One length factor for things such as pen widths that cannot scale by axis: the square root of
// the change in area. Scales of 2 and 8 give 4, and rotation or mirroring does not alter it.
double GdiPlayer::scale() const {
    return std::sqrt(std::abs(transform().determinant()));
}

// An unknown mode falls back to 1, so m_dc.mapMode stays within 1 to 8.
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
// A zero in either denominator leaves both axes as they were, so the extent is not changed by
// halves. The product is taken first and in floating point, so 300 scaled by 1/2 gives 150 with no
// integer rounding.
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

// Mode 1 resets the world transform, 2 applies the new one before the present one, 3 applies it
// after, and 4 replaces it. Other modes change nothing. Modes 2 and 3 differ as soon as, say, a
// scale meets a translation.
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

// Copies the whole device context, clip and current position included. The object table, the open
// path and the remaining work budget lie outside m_dc, so a restore does not bring them back.
void GdiPlayer::saveDc() {
    if (m_saved.size() < kMaxSavedStates) {
        m_saved.push_back(m_dc);
    }
}

void GdiPlayer::restoreDc(int which) {
    const qint64 count = static_cast<qint64>(m_saved.size());
    // Negative numbers count back from the newest save, positive ones forward from the oldest,
    // starting at 1. With three saves, -1 gives index 2 and 1 gives index 0; zero gives -1 and is
    // rejected below.
    const qint64 index = which < 0 ? count + which : qint64{which} - 1;
    if (index < 0 || index >= count) {
        return;
    }
    m_dc = m_saved[static_cast<std::size_t>(index)];
    // Drops the restored state and those saved after it, so it cannot be restored a second time.
    m_saved.resize(static_cast<std::size_t>(index));
    // The painter keeps its own clip, which would still be that of the state just left.
    applyClip();
}

// Copies the clip of m_dc to the painter. Code that changes m_dc.clip must call this afterwards,
// or the two drift apart. It must run outside a painter save and restore pair, which would undo
// it.
void GdiPlayer::applyClip() {
    if (m_dc.clip) {
        m_dc.clip->applyTo(m_painter);
    } else {
        m_painter.setClipping(false);
    }
}

// Without a paint device the rectangle is empty, so setPixel rejects its points and spend()
// charges just the flat minimum.
QRect GdiPlayer::canvasRect() const {
    const QPaintDevice* device = m_painter.device();
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

// Expects the area in picture pixels; callers map it first. Since the clip is stored in those
// units, later mapping changes do not move it.
void GdiPlayer::combineClip(const ClipArea& area, ClipArea::Combine mode) {
    m_dc.clip = ClipArea::Combined(m_dc.clip, area, mode, canvasRect());
    applyClip();
}

// Uses a pixel region when PixelRect can express the mapped rectangle as one, and otherwise keeps
// the exact outline as a path, as under rotation.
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
    // The argument is a distance, not a point. Subtracting the mapped origin removes the
    // translation: with a scale of 2 and a shift of 10, an offset of 5 maps to 20 - 10 = 10
    // pixels.
    const QPointF by = toPicture.map(logical) - toPicture.map(QPointF(0, 0));
    // Rounded to whole pixels, so an offset below half a pixel leaves the clip where it is.
    m_dc.clip = m_dc.clip->translated(by.toPoint());
    applyClip();
}

QRegion GdiPlayer::pictureRegion(const GdiRegion& region) const {
    // Regions marked as device are already past the world and page mapping, so just the last step
    // applies to them.
    const QTransform toPicture = region.device ? m_deviceToPicture : transform();
    std::vector<QRect> rects;
    rects.reserve(region.rects.size());
    for (const QRect& rect : region.rects) {
        if (const auto pixels = PixelRect(toPicture, QRectF(rect))) {
            rects.push_back(*pixels);
        } else {
            // A rectangle that is not a pixel rectangle after mapping is replaced by its upright
            // bounding box, since a QRegion holds upright rectangles.
            rects.push_back(BoundedAlignedRect(toPicture.mapRect(QRectF(rect))));
        }
    }
    return RegionOfRects(rects);
}

// A null region has a meaning in Copy mode alone; in the other modes the call leaves the clip
// alone.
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

// A slot that is out of range, empty or holds another kind of object reads as no region, and with
// Copy that clears the clip. This differs from selectObject, which ignores such a slot.
void GdiPlayer::selectClipRegionObject(qint64 slot) {
    selectClipRegion(regionObject(slot), ClipArea::Combine::Copy);
}

// Returns a copy, so the result stays valid after the slot is deleted or replaced.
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

// An empty result fits the brush argument of fillRegion and frameRegion, where it stands for the
// current brush.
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

// The object goes into the first free slot, and later calls refer to it by that number. Adding and
// deleting must therefore keep their order, or the numbers shift. With a full table the object is
// dropped.
void GdiPlayer::addObject(GdiObject object) {
    if (m_freeSlots.empty()) {
        return;
    }
    const qint64 slot = *m_freeSlots.begin();
    m_freeSlots.erase(m_freeSlots.begin());
    m_objects[static_cast<std::size_t>(slot)] = std::move(object);
}

// Here the caller picks the slot, and an object already there is replaced.
void GdiPlayer::setObject(qint64 slot, GdiObject object) {
    if (slot < 0 || slot >= static_cast<qint64>(m_objects.size())) {
        return;
    }
    // Taken off the free list first, or addObject could hand out the same slot and overwrite this
    // object.
    m_freeSlots.erase(slot);
    m_objects[static_cast<std::size_t>(slot)] = std::move(object);
}

// Selecting copies the object into m_dc, so deleting or replacing the slot later does not change
// what is selected. A bad or empty slot keeps the current selection.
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

// Numbers 0 to 5 are brushes, 6 to 8 pens, and those listed from 10 to 17 all reset the font to
// the defaults of GdiFont. The numbers left out, such as 9 and 15, change nothing.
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
        // Width 0 stays 0 at any scale, which pen() turns into a line one pixel wide.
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

// Returns the slot to the free list for addObject to use again; a selected copy in m_dc lives on.
void GdiPlayer::deleteObject(qint64 slot) {
    if (slot < 0 || slot >= static_cast<qint64>(m_objects.size())) {
        return;
    }
    m_objects[static_cast<std::size_t>(slot)].reset();
    m_freeSlots.insert(slot);
}

// Builds the pen for paths already in picture pixels, so the width is scaled here and not by the
// painter.
QPen GdiPlayer::pen() const {
    const int style = m_dc.pen.style & kPenStyleMask;
    if (style == kPenNull) {
        return Qt::NoPen;
    }
    const double width = std::clamp(m_dc.pen.width * scale(), 0.0, kMaxPenWidth);
    // Widths below one pixel become 0, which Qt draws one pixel wide. A width of 3 at a scale of
    // 0.25 is 0.75 and so becomes a hairline instead of vanishing.
    QPen pen(m_dc.pen.colour, width < 1 ? 0 : width);
    // Dash patterns apply to thin lines alone: width 3 at scale 0.25 may be dashed, while at scale
    // 2 it is 6 pixels and solid. Styles without a case are solid too.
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
    // A plain style with no cap or join bits gets round caps and joins through the defaults here
    // and below.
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

// Other styles are taken as image patterns; if there is no image, the brush's colour is used as a
// solid fill.
QBrush GdiPlayer::brushOf(const GdiBrush& brush) const {
    switch (brush.style) {
    case kBrushNull:
        return Qt::NoBrush;
    case kBrushHatched:
        return QBrush(brush.colour, HatchStyle(brush.hatch));
    case kBrushSolid:
        return QBrush(brush.colour);
    default:
        return brush.pattern.isNull() ? QBrush(brush.colour) : QBrush(brush.pattern);
    }
}

// Asks for leave to paint, and the caller must not paint when it returns false. The budget is
// tested before the charge, so the drawing that exhausts it still goes through. Filling a 1000 by
// 1000 canvas costs 1,000,016, so 1000 fills pass, leaving -16,000, and the next is refused.
bool GdiPlayer::spend(const QRectF& pictureArea, double factor) {
    if (m_workLeft <= 0) {
        return false;
    }
    // Parts outside the canvas are not charged, so a huge shape costs at most one canvas times the
    // factor.
    const QRectF area = pictureArea.intersected(QRectF(canvasRect()));
    // Every drawing costs at least a little, so a flood of empty ones ends too.
    m_workLeft -= std::max(area.width() * area.height(), 0.0) * factor + 16;
    return true;
}

// Takes a path already in picture pixels and applies the fill rule, pen, brush and mix mode in
// force now. For a recorded path these are the values at the time of painting, not of recording.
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
    // Half the pen width plus a pixel on each side, so 4 for a pen of width 6. Without it a
    // horizontal line, whose bounding box has no height, would be charged next to nothing.
    const double margin = strokePen.style() == Qt::NoPen ? 0 : strokePen.widthF() / 2 + 1;
    if (!spend(path.boundingRect().adjusted(-margin, -margin, margin, margin))) {
        return;
    }
    // Saved so that the composition mode, pen and brush do not carry over into later drawing, such
    // as setPixel, which relies on the default mode.
    m_painter.save();
    m_painter.setCompositionMode(Rop2CompositionMode(m_dc.rop2));
    // A hatch brush paints its lines alone. In opaque mode the gaps are filled first, under the
    // same composition mode as the hatch.
    if (fill && m_dc.brush.style == kBrushHatched && m_dc.opaqueBackground) {
        m_painter.fillPath(path, m_dc.backgroundColour);
    }
    m_painter.setPen(strokePen);
    m_painter.setBrush(fillBrush);
    m_painter.drawPath(path);
    m_painter.restore();
}

// While a path is open the shape is recorded and not painted, and the fill and stroke flags are
// dropped: the call that ends the path decides those. Points are recorded after mapping, so later
// mapping changes do not move them.
void GdiPlayer::draw(const QPainterPath& logical, bool fill, bool stroke) {
    const QPainterPath mapped = transform().map(logical);
    if (m_pathOpen) {
        m_path.addPath(mapped);
        return;
    }
    drawMapped(mapped, fill, stroke);
}

void GdiPlayer::moveTo(QPointF point) {
    // The current position is kept in logical units, so a change of mapping moves where it falls
    // in the picture.
    m_dc.position = point;
    if (m_pathOpen) {
        m_path.moveTo(transform().map(point));
    }
}

void GdiPlayer::lineTo(QPointF point) {
    // An open path is extended directly. Going through draw() would add each line as a separate
    // figure, and closeFigure could then not close a run of lines into one outline.
    if (m_pathOpen) {
        if (m_path.elementCount() == 0) {
            // A path begun without a move starts at the current position; QPainterPath would
            // otherwise start its first line at (0, 0).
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

// Fewer than two points draw nothing. Unlike polylineTo, this leaves the current position alone.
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

// Curves take points in threes, two controls and an end, after a start that is either the current
// position or the first point. One or two points left over are ignored: eight points without
// fromCurrent give one start and two curves, and the eighth is unused.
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
            // Continues the figure under construction; draw() would add the curves as a figure of
            // their own, which closeFigure would close separately.
            m_path.connectPath(transform().map(path));
            return;
        }
    }
    draw(path, false, true);
}

// Puts all polygons in one path so that the fill rule sees them together: with odd-even filling an
// inner polygon cuts a hole, which separate drawings could not do. Polygons of fewer than two
// points are skipped.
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
    // The corner gives the full width and height of the corner ellipse, while Qt wants radii: 20
    // by 10 becomes 10 and 5. The sign is ignored.
    path.addRoundedRect(Normalised(rect), std::abs(corner.width()) / 2,
                        std::abs(corner.height()) / 2);
    draw(path, true, true);
}

void GdiPlayer::ellipse(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(Normalised(rect));
    draw(path, true, true);
}

// Gives the part of the ellipse in the box between the rays from its centre through start and end;
// the points need not lie on the ellipse. The box must be normalised and not empty, which the
// callers check.
QPainterPath GdiPlayer::arcPath(const QRectF& box, QPointF start, QPointF end) const {
    const QPointF centre = box.center();
    const auto angle = [&](QPointF point) {
        // Weighting by width and height turns the ray's direction into the ellipse angle that
        // arcTo expects, and the minus sign turns y upward. In a 200 by 100 box, a point 100 right
        // of and 50 above the centre gives atan2(10000, 10000), or 45 degrees, although the ray
        // itself rises by about 27.
        return std::atan2(-(point.y() - centre.y()) * box.width(),
                          (point.x() - centre.x()) * box.height()) *
               180 / M_PI;
    };
    const double from = angle(start);
    // The raw difference may have the wrong sign for the direction, so a full turn is added or
    // taken off. From 90 to 0 degrees it is -90, which clockwise keeps and counterclockwise makes
    // 270. Equal angles give a full ellipse, not nothing.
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

// A pie runs from the centre to the arc's start, along the arc and back; a chord closes the arc
// with a straight line. A plain arc is stroked but not filled. The current position is neither
// used nor moved.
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

// Unlike arc(), draws a line from the current position to the start of the arc and leaves the
// position at the arc's end.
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

// Takes angles in degrees, counterclockwise from the right as Qt does, and joins the current
// position to the arc's start. Non-finite numbers are refused first, because a NaN would pass
// through the clamp below.
void GdiPlayer::angleArc(QPointF centre, double radius, double start, double sweep) {
    if (!std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(sweep)) {
        return;
    }
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(m_dc.position);
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    // Limits the sweep to ten turns either way.
    arc.arcTo(box, start, std::clamp(sweep, -3600.0, 3600.0));
    path.lineTo(arc.elementAt(0)); // connectPath would drop a lone move
    path.connectPath(arc);
    m_dc.position = path.currentPosition();
    draw(path, false, true);
}

// Each type byte holds a kind plus a flag in the lowest bit that closes the figure. Types 6, 2, 3
// make a triangle: move, line, then line and close. If the lists differ in length, the extra
// entries are ignored.
void GdiPlayer::polyDraw(const QPolygonF& points, const std::vector<quint8>& types) {
    constexpr quint8 kClose = 1, kLineTo = 2, kBezierTo = 4, kMoveTo = 6;
    QPainterPath path(m_dc.position);
    const qsizetype count = std::min<qsizetype>(points.size(), qsizetype(types.size()));
    for (qsizetype i = 0; i < count; ++i) {
        // The close flag is masked off before the kind is compared. Move (6) shares bits with line
        // (2) and curve (4), so the comparison must be on the whole value.
        const quint8 type = types[std::size_t(i)] & ~kClose;
        if (type == kMoveTo) {
            path.moveTo(points[i]);
        } else if (type == kLineTo) {
            path.lineTo(points[i]);
        } else if (type == kBezierTo && i + 2 < count) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        }
        // After a curve the index has moved to its end point, so the flag is read from the third
        // entry and not the first.
        if (types[std::size_t(std::min(i, count - 1))] & kClose) {
            path.closeSubpath();
        }
    }
    m_dc.position = path.currentPosition();
    draw(path, false, true);
}

// Paints at once, even while a path is open, and without the mix mode. Points outside the canvas
// are dropped before they are charged.
void GdiPlayer::setPixel(QPointF point, QColor colour) {
    const QPointF at = transform().map(point);
    if (!QRectF(canvasRect()).contains(at) || !spend(QRectF(at, QSizeF(1, 1)))) {
        return;
    }
    // Rounding down picks the pixel that contains the point: 3.7 falls in pixel 3, where rounding
    // to nearest would choose 4.
    m_painter.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), colour);
}

namespace {

// The pixel size of a LOGFONT height: negative gives the em height, positive the cell height
// (em plus internal leading).
QFont FontForHeight(QFont font, double height) {
    if (height == 0) {
        font.setPixelSize(kDefaultFontPixels);
        return font;
    }
    const double pixels = std::abs(height);
    font.setPixelSize(std::clamp(static_cast<int>(std::lround(pixels)), 1, kMaxFontPixels));
    // A cell height needs a second step: the font is measured at the wanted size and shrunk in
    // proportion. If 20 is asked for and the cell at size 20 measures 25, the size becomes 20 * 20
    // / 25 = 16.
    if (height > 0) {
        const QFontMetricsF metrics(font);
        const double cell = metrics.ascent() + metrics.descent();
        if (cell > 0) {
            font.setPixelSize(std::clamp(static_cast<int>(std::lround(pixels * pixels / cell)), 1,
                                         kMaxFontPixels));
        }
    }
    return font;
}

} // namespace

// Text is laid out in picture pixels relative to one mapped anchor point. The mapping therefore
// reaches it through the font height, the advances and the anchor, not by transforming the glyphs,
// and rotation comes from the font's escapement alone.
void GdiPlayer::text(const GdiText& output) {
    const QTransform toPicture = transform();
    // Reads the optional rectangle unchecked, so test output.rect before calling it.
    const auto pictureRect = [&]() {
        QPainterPath area;
        area.addRect(Normalised(*output.rect));
        return toPicture.map(area);
    };
    // Comes before the test for empty text, because a call with no characters may still be meant
    // to fill its rectangle.
    if ((output.options & kEtoOpaque) && output.rect) {
        const QPainterPath area = pictureRect();
        if (spend(area.boundingRect())) {
            m_painter.fillPath(area, m_dc.backgroundColour);
        }
    }
    const qsizetype count =
        output.glyphs.empty() ? output.text.size() : qsizetype(output.glyphs.size());
    if (count == 0 || m_dc.rop2 == kRop2Nop) {
        return;
    }
    const bool fromCurrent = (m_dc.textAlign & kTextAlignUpdateCp) != 0;
    const QPointF anchor = toPicture.map(fromCurrent ? m_dc.position : output.reference);
    // The lengths of the mapped unit vectors, which unlike m22 and m11 alone stay right when the
    // transform rotates.
    const double verticalScale = std::hypot(toPicture.m21(), toPicture.m22());
    const double horizontalScale = std::hypot(toPicture.m11(), toPicture.m12());
    QFont font(m_dc.font.face.isEmpty() ? QStringLiteral("Sans") : m_dc.font.face);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(m_dc.font.weight, 1, 1000)));
    font.setItalic(m_dc.font.italic);
    font.setUnderline(m_dc.font.underline);
    font.setStrikeOut(m_dc.font.strikeOut);
    font = FontForHeight(font, m_dc.font.height * verticalScale);
    const QFontMetricsF metrics(font);

    // Pen positions along the baseline, in picture pixels from the first character.
    std::vector<double> positions(static_cast<std::size_t>(count) + 1, 0.0);
    QRawFont raw;
    QList<quint32> glyphIndexes;
    QList<QPointF> glyphAdvances;
    if (!output.glyphs.empty()) {
        raw = QRawFont::fromFont(font);
        glyphIndexes = QList<quint32>(output.glyphs.begin(), output.glyphs.end());
        if (raw.isValid()) {
            glyphAdvances = raw.advancesForGlyphIndexes(glyphIndexes);
        }
    }
    // Each advance comes from the caller's list while it lasts, then from the raw font for glyph
    // indexes, or from the measured character for text. A list that is too short is therefore
    // allowed.
    for (qsizetype i = 0; i < count; ++i) {
        double advance = 0;
        if (std::size_t(i) < output.advances.size()) {
            advance = output.advances[std::size_t(i)] * horizontalScale;
        } else if (!output.glyphs.empty()) {
            advance = i < glyphAdvances.size() ? glyphAdvances[i].x() : 0;
        } else {
            advance = metrics.horizontalAdvance(output.text.at(i));
        }
        positions[std::size_t(i) + 1] = positions[std::size_t(i)] + advance;
    }
    // Plain text is measured as a whole because it is drawn as a whole below; the sum of single
    // characters would miss kerning and ligatures.
    const double width = output.advances.empty() && output.glyphs.empty()
                             ? metrics.horizontalAdvance(output.text)
                             : positions.back();
    // Left edge relative to the anchor: for a width of 80 it is -40 when centred and -80 when
    // right-aligned.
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
    // Baseline relative to the anchor, with y downward. Top alignment, the default, puts it one
    // ascent below the anchor and bottom alignment one descent above.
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
    // The escapement is in tenths of a degree counterclockwise, while QPainter turns clockwise for
    // positive angles: 900 becomes -90.
    const double angle = -m_dc.font.escapement / 10.0;
    // The text's cell in the unrotated frame at the anchor; it serves both for the charge and for
    // the opaque background.
    const QRectF box(x, y - metrics.ascent(), width, metrics.height());
    if (spend(QTransform().translate(anchor.x(), anchor.y()).rotate(angle).mapRect(box))) {
        m_painter.save();
        if ((output.options & kEtoClipped) && output.rect) {
            // Must come before the translation and rotation, since the rectangle is already in
            // picture pixels. Intersecting keeps the clip of the device context in force.
            m_painter.setClipPath(pictureRect(), Qt::IntersectClip);
        }
        m_painter.setCompositionMode(Rop2CompositionMode(m_dc.rop2));
        m_painter.translate(anchor);
        m_painter.rotate(angle);
        // With the opaque option the background is the rectangle's business, handled above, so the
        // text cell is not filled as well.
        if (m_dc.opaqueBackground && !(output.options & kEtoOpaque)) {
            m_painter.fillRect(box, m_dc.backgroundColour);
        }
        m_painter.setFont(font);
        m_painter.setPen(m_dc.textColour);
        if (!output.glyphs.empty()) {
            if (raw.isValid()) {
                QList<QPointF> at;
                at.reserve(count);
                for (qsizetype i = 0; i < count; ++i) {
                    at.append(QPointF(positions[std::size_t(i)], 0));
                }
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes(glyphIndexes);
                run.setPositions(at);
                run.setUnderline(m_dc.font.underline);
                run.setStrikeOut(m_dc.font.strikeOut);
                m_painter.drawGlyphRun(QPointF(x, y), run);
            }
        } else if (output.advances.empty()) {
            m_painter.drawText(QPointF(x, y), output.text);
        } else {
            for (qsizetype i = 0; i < count; ++i) {
                const QChar c = output.text.at(i);
                // A surrogate pair is drawn in one piece at its first half. Drawing the second
                // half alone would not give a character, though its advance still counts in the
                // positions.
                if (c.isLowSurrogate()) {
                    continue;
                }
                const QString one =
                    c.isHighSurrogate() && i + 1 < count ? output.text.mid(i, 2) : QString(c);
                m_painter.drawText(QPointF(x + positions[std::size_t(i)], y), one);
            }
        }
        m_painter.restore();
    }
    // Done even when the budget refused the drawing, so the current position stays the same either
    // way. The width goes back to logical units, and the test avoids dividing by zero under a
    // collapsed mapping.
    if (fromCurrent && horizontalScale > 0) {
        m_dc.position.rx() += width / horizontalScale;
    }
}

// Handles plain copies, pattern fills and solid black or white with ordinary painter calls, and
// leaves masks and other operations to blitThroughPixels, which costs four times as much.
void GdiPlayer::blit(const GdiBlit& blit) {
    // The third byte of the operation is the truth table of the raster operation: 0x00CC0020 gives
    // 0xCC.
    const quint8 code = (blit.rop >> 16) & 0xFF;
    // With a mask this shortcut would be wrong, because the background operation may still change
    // pixels.
    if (code == 0xAA && blit.mask.isNull()) {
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
    // A source 50 wide onto x = 100 with width -100 scales by -2, so source x = 0 lands on 100 and
    // x = 50 on 0, which mirrors the image. Zero source extents are left out, as they would divide
    // by zero.
    if (hasSource && from.width() != 0 && from.height() != 0) {
        sourceToLogical.translate(dest.x(), dest.y());
        sourceToLogical.scale(dest.width() / from.width(), dest.height() / from.height());
        sourceToLogical.translate(-from.x(), -from.y());
    }
    const QTransform sourceToPicture = sourceToLogical * toPicture;
    if (blit.mask.isNull()) {
        switch (code) {
        case 0xCC: // SRCCOPY
            if (hasSource && spend(mapped.boundingRect())) {
                m_painter.save();
                // The image is drawn in its own coordinates and the transform does the scaling,
                // mirroring and rotation.
                m_painter.setTransform(sourceToPicture);
                m_painter.drawImage(from.topLeft(), blit.source, from);
                m_painter.restore();
            }
            return;
        case 0xF0: // PATCOPY
            if (spend(mapped.boundingRect())) {
                if (m_dc.brush.style == kBrushHatched && m_dc.opaqueBackground) {
                    m_painter.fillPath(mapped, m_dc.backgroundColour);
                }
                m_painter.fillPath(mapped, brush());
            }
            return;
        case 0x00: // BLACKNESS
        case 0xFF: // WHITENESS
            if (spend(mapped.boundingRect())) {
                m_painter.fillPath(mapped, code == 0 ? Qt::black : Qt::white);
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

// Combines source, pattern and destination pixel by pixel. It has to read the destination back, so
// it works on a QImage canvas and does nothing on other devices.
void GdiPlayer::blitThroughPixels(const GdiBlit& blit, const QTransform& sourceToPicture) {
    QImage* canvas = m_painter.device() && m_painter.device()->devType() == QInternal::Image
                         ? static_cast<QImage*>(m_painter.device())
                         : nullptr;
    if (!canvas) {
        return;
    }
    const quint8 fore = (blit.rop >> 16) & 0xFF;
    // With a mask, the top byte holds the operation for black mask pixels. 0xAACC0020 copies the
    // source where the mask is white and keeps the destination where it is black; without a mask
    // one operation serves all pixels.
    const quint8 back = blit.mask.isNull() ? fore : quint8((blit.rop >> 24) & 0xFF);
    QPainterPath destArea;
    destArea.addRect(blit.destination.normalized());
    QRect whole =
        BoundedAlignedRect(transform().map(destArea).boundingRect()).intersected(canvasRect());
    // Cuts the work and its charge down to the clip's bounding box; the painter's clip still
    // shapes the result when it is drawn.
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
        // Moves the strip's top left corner to (0, 0) of the working images.
        const QTransform sourceToArea =
            sourceToPicture * QTransform::fromTranslate(-area.x(), -area.y());
        const auto drawnFrom = [&](const QImage& image) {
            QImage pixels(area.size(), QImage::Format_RGB32);
            // Places the image does not cover, or covers transparently, read as white.
            pixels.fill(Qt::white);
            QPainter painter(&pixels);
            painter.setTransform(sourceToArea);
            painter.drawImage(from.topLeft(), image, from);
            return pixels;
        };
        const bool usesSource = RopUsesSource(fore) || RopUsesSource(back);
        const bool usesPattern = RopUsesPattern(fore) || RopUsesPattern(back);
        QImage source = usesSource ? drawnFrom(blit.source) : QImage();
        // The mask goes through the same rectangle and transform as the source, so the two line up
        // pixel for pixel.
        QImage mask = blit.mask.isNull() ? QImage() : drawnFrom(blit.mask);
        QImage pattern;
        if (usesPattern) {
            pattern = QImage(area.size(), QImage::Format_RGB32);
            pattern.fill(m_dc.brush.style == kBrushHatched && m_dc.opaqueBackground
                             ? m_dc.backgroundColour
                             : QColor(Qt::white));
            QPainter painter(&pattern);
            // Anchors the pattern to the canvas and not to the strip. Otherwise it would start
            // afresh at each strip and show a seam every 256 rows.
            painter.setBrushOrigin(-area.topLeft());
            painter.fillRect(pattern.rect(), brush());
        }
        // A separate copy, so writing the result cannot change what is read. Straight alpha keeps
        // the colour values unscaled for the bitwise operations.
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
            // The second row is computed just when it differs; the selection below therefore must
            // not read backRow when the operations are equal.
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
        // The result is already in canvas pixels, so no transform may be applied to it.
        m_painter.resetTransform();
        if (!PixelRect(transform(), blit.destination)) { // rotated: only inside the destination
            m_painter.setClipPath(transform().map(destArea), Qt::IntersectClip);
        }
        // Writes the result as it stands, alpha included, instead of blending it over the canvas.
        m_painter.setCompositionMode(QPainter::CompositionMode_Source);
        m_painter.drawImage(area.topLeft(), result);
        m_painter.restore();
    };
    // Strips do not overlap, so each reads rows that earlier ones left untouched. QRect::bottom()
    // is the last row itself, hence the + 1: 600 rows go as 256, 256 and 88.
    for (int top = whole.top(); top <= whole.bottom(); top += kRopStripRows) {
        blitStrip(QRect(whole.left(), top, whole.width(),
                        std::min(kRopStripRows, whole.bottom() - top + 1)));
    }
}

void GdiPlayer::gradientRect(const QRectF& logical, QColor from, QColor to, bool vertical) {
    QPainterPath area;
    area.addRect(Normalised(logical));
    const QPainterPath mapped = transform().map(area);
    const QRectF box = mapped.boundingRect();
    if (!spend(box)) {
        return;
    }
    const QTransform toPicture = transform();
    // The ends come from the rectangle as given, not normalised, so a mirrored rectangle runs its
    // colours the other way. The filled area is the same in both cases.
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
    // Twice the signed area. Its sign cancels in the weights, so either winding works, and zero
    // means the points lie on a line and would divide by zero. For (0,0), (10,0), (0,10) it is
    // 100, and the pixel centre (2.5, 2.5) gets weights 0.5, 0.25 and 0.25.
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
            // A negative weight means the point is outside. Such pixels stay transparent, so
            // drawing the image leaves the canvas there as it was.
            if (w0 < 0 || w1 < 0 || w2 < 0) {
                continue;
            }
            // Blends one channel and clamps it, as rounding could step just outside 0 to 255.
            // Alpha is not blended; painted pixels are opaque.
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

// Paints with the brush given or, without one, the current one. It goes straight to the painter,
// so an open path does not record it.
void GdiPlayer::fillRegion(const GdiRegion& region, const std::optional<GdiBrush>& brush) {
    const QRegion pixels = pictureRegion(region);
    if (!spend(QRectF(pixels.boundingRect()))) {
        return;
    }
    const QBrush fill = brush ? brushOf(*brush) : this->brush();
    for (const QRect& rect : pixels) {
        m_painter.fillRect(rect, fill);
    }
}

void GdiPlayer::frameRegion(const GdiRegion& region, const std::optional<GdiBrush>& brush,
                            QSizeF size) {
    const QRegion pixels = pictureRegion(region);
    const QTransform toPicture = region.device ? m_deviceToPicture : transform();
    // At least one pixel, so a thin frame does not disappear when the picture is scaled down.
    const int dx =
        std::max(1, static_cast<int>(std::lround(std::abs(size.width() * toPicture.m11()))));
    const int dy =
        std::max(1, static_cast<int>(std::lround(std::abs(size.height() * toPicture.m22()))));
    // The frame is the region less the region shrunk by the frame's width and height.
    const QRegion inner = pixels.intersected(pixels.translated(dx, 0))
                              .intersected(pixels.translated(-dx, 0))
                              .intersected(pixels.translated(0, dy))
                              .intersected(pixels.translated(0, -dy));
    const QRegion frame = pixels.subtracted(inner);
    if (!spend(QRectF(frame.boundingRect()))) {
        return;
    }
    const QBrush fill = brush ? brushOf(*brush) : this->brush();
    for (const QRect& rect : frame) {
        m_painter.fillRect(rect, fill);
    }
}

void GdiPlayer::invertRegion(const GdiRegion& region) {
    const QRegion pixels = pictureRegion(region);
    if (!spend(QRectF(pixels.boundingRect()))) {
        return;
    }
    m_painter.save();
    // This mode ignores the brush colour, so the white below has no effect on the result. The
    // rectangles of a QRegion do not overlap, which matters here: a pixel inverted twice would be
    // back where it started.
    m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const QRect& rect : pixels) {
        m_painter.fillRect(rect, Qt::white);
    }
    m_painter.restore();
}

// Starts recording and discards a path left over from before. From here draw() collects shapes
// until the path is painted, used as a clip or aborted.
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
    // The path is already in picture pixels, so it goes to drawMapped and not to draw(), which
    // would map it again and, with the path still open, append it to itself.
    drawMapped(m_path, true, false);
    // Painting uses the path up, so the next shapes are drawn directly again.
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
    // Copied first because abortPath() empties m_path. The fill rule is the one in force now and
    // decides which enclosed parts count as inside the clip.
    QPainterPath area = m_path;
    area.setFillRule(m_dc.fillRule);
    abortPath();
    // Modes 1 to 5 are taken as the enumerators of ClipArea::Combine with the same numbers, so
    // those values must keep matching; other modes replace the clip.
    const auto combine = mode >= 1 && mode <= 5 ? ClipArea::Combine(mode) : ClipArea::Combine::Copy;
    combineClip(ClipArea(area), combine);
}

} // namespace lumadesk

// The device context's mapping (map mode, window, viewport and world transform), its saved
// states and its object table.
#include "picture/metafile/gdi_player.h"

#include <algorithm>
#include <cmath>

namespace lumadesk {
namespace {

// Bounds that keep a hostile metafile from growing the player's state without end.
constexpr std::size_t kMaxSavedStates = 1024;

// A zero or non-finite window extent maps as 1, not as a division by zero.
double SafeExtent(double value) {
    return value == 0 || !std::isfinite(value) ? 1 : value;
}

} // namespace

// Built afresh from the DC on each call, so a changed origin, extent or mode counts from the next
// record drawn, while a clip already set stays where it was mapped.
QTransform GdiPlayer::transform() const {
    double sx = 1;
    double sy = 1;
    const QSizeF window(SafeExtent(m_dc.windowExt.width()), SafeExtent(m_dc.windowExt.height()));
    switch (m_dc.mapMode) {
    case MapMode::LoMetric:
        // In the metric modes the factors are millimetres per logical unit, turned into device
        // pixels after the switch. The negative sy makes y grow upwards.
        sx = 0.1;
        sy = -0.1;
        break;
    case MapMode::HiMetric:
        sx = 0.01;
        sy = -0.01;
        break;
    case MapMode::LoEnglish:
        sx = 0.254;
        sy = -0.254;
        break;
    case MapMode::HiEnglish:
        sx = 0.0254;
        sy = -0.0254;
        break;
    case MapMode::Twips:
        // There are 1440 units to an inch of 25.4 millimetres.
        sx = 25.4 / 1440;
        sy = -25.4 / 1440;
        break;
    case MapMode::Isotropic:
    case MapMode::Anisotropic:
        // A window of 1000 by 500 on a viewport of 200 by 200 gives 0.2 and 0.4; Isotropic takes
        // the smaller, 0.2, for both axes. The signs are copied back so that an axis flipped by a
        // negative extent stays flipped.
        sx = m_dc.viewportExt.width() / window.width();
        sy = m_dc.viewportExt.height() / window.height();
        if (m_dc.mapMode == MapMode::Isotropic) {
            const double uniform = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(uniform, sx);
            sy = std::copysign(uniform, sy);
        }
        break;
    default:
        break;
    }
    // This range test relies on the modes with millimetre factors lying together in the enum's
    // order; a mode added between them would be scaled too.
    if (m_dc.mapMode >= MapMode::LoMetric && m_dc.mapMode <= MapMode::Twips) {
        sx *= m_devicePixelsPerMm.width();
        sy *= m_devicePixelsPerMm.height();
    }
    QTransform page;
    // The last call acts first on a point: subtract the window origin, scale, add the viewport
    // origin. With window origin 100, scale 0.2 and viewport origin 10, x 150 becomes 50 * 0.2 +
    // 10 = 20.
    page.translate(m_dc.viewportOrg.x(), m_dc.viewportOrg.y());
    page.scale(sx, sy);
    page.translate(-m_dc.windowOrg.x(), -m_dc.windowOrg.y());
    // In Qt's products the left factor acts first, so the order is world, page, then device to
    // picture.
    return m_dc.world * page * m_deviceToPicture;
}

double GdiPlayer::scale() const {
    // The geometric mean of the two axis scales: 2 and 8 give 4. The determinant is negative when
    // one axis is flipped, hence the absolute value.
    return std::sqrt(std::abs(transform().determinant()));
}

void GdiPlayer::setMapMode(MapMode mode) {
    // A value outside the enum's range falls back to Text.
    m_dc.mapMode = mode >= MapMode::Text && mode <= MapMode::Anisotropic ? mode : MapMode::Text;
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
    // One zero denominator leaves both axes as they were, not just its own.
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

void GdiPlayer::modifyWorldTransform(const QTransform& by, WorldTransformMode mode) {
    switch (mode) {
    case WorldTransformMode::Identity:
        m_dc.world = QTransform();
        break;
    case WorldTransformMode::LeftMultiply:
        // LeftMultiply applies the new transform to points before the current one, RightMultiply
        // after it.
        m_dc.world = by * m_dc.world;
        break;
    case WorldTransformMode::RightMultiply:
        m_dc.world = m_dc.world * by;
        break;
    case WorldTransformMode::Set:
        m_dc.world = by;
        break;
    default:
        break;
    }
}

void GdiPlayer::saveDc() {
    // At the bound a further save is dropped, and the current state carries on unchanged.
    if (m_saved.size() < kMaxSavedStates) {
        m_saved.push_back(m_dc);
    }
}

void GdiPlayer::restoreDc(int which) {
    const qint64 count = static_cast<qint64>(m_saved.size());
    // Negative numbers count back from the latest save, positive ones from the first, starting at
    // 1. With three saved, -1 gives index 2 and 1 gives index 0; 0 gives -1 and is ignored. The
    // 64-bit sum cannot overflow for extreme values.
    const qint64 index = which < 0 ? count + which : qint64{which} - 1;
    if (index < 0 || index >= count) {
        return;
    }
    m_dc = m_saved[static_cast<std::size_t>(index)];
    // The restored state and those saved after it are dropped, so the copy above has to come
    // first.
    m_saved.resize(static_cast<std::size_t>(index));
    // The rasteriser keeps its own clip, which would otherwise stay that of the state just left.
    applyClip();
}

// Out of range, empty and holding another kind of object all give nullopt, which
// selectClipRegionObject turns into clearing the clip.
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

// Passed on to fillRegion or frameRegion, a nullopt stands for the DC's own brush.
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
    // The table does not grow here: with no free slot the object is dropped.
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
    // An occupied slot must not stay listed as free, or addObject would later overwrite it. Any
    // object already there is replaced.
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
    // Pens, brushes and fonts are copied into the DC, so deleting or replacing the slot later does
    // not change what is selected.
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

void GdiPlayer::selectStockObject(StockObject object) {
    switch (object) {
    case StockObject::WhiteBrush:
        m_dc.brush = GdiBrush{BrushStyle::Solid, Qt::white, {}, {}};
        break;
    case StockObject::LightGreyBrush:
        m_dc.brush = GdiBrush{BrushStyle::Solid, QColor(192, 192, 192), {}, {}};
        break;
    case StockObject::GreyBrush:
        m_dc.brush = GdiBrush{BrushStyle::Solid, QColor(128, 128, 128), {}, {}};
        break;
    case StockObject::DarkGreyBrush:
        m_dc.brush = GdiBrush{BrushStyle::Solid, QColor(64, 64, 64), {}, {}};
        break;
    case StockObject::BlackBrush:
        m_dc.brush = GdiBrush{BrushStyle::Solid, Qt::black, {}, {}};
        break;
    case StockObject::NullBrush:
        m_dc.brush = GdiBrush{BrushStyle::Null, Qt::black, {}, {}};
        break;
    case StockObject::WhitePen:
        // Width 0 makes pen() return a one-pixel line whatever the mapping.
        m_dc.pen = GdiPen{PenStyle::Solid, 0, Qt::white};
        break;
    case StockObject::BlackPen:
        m_dc.pen = GdiPen{PenStyle::Solid, 0, Qt::black};
        break;
    case StockObject::NullPen:
        m_dc.pen = GdiPen{PenStyle::Null, 0, Qt::black};
        break;
    case StockObject::OemFixedFont:
    case StockObject::AnsiFixedFont:
    case StockObject::AnsiVariableFont:
    case StockObject::SystemFont:
    case StockObject::DeviceDefaultFont:
    case StockObject::SystemFixedFont:
    case StockObject::DefaultGuiFont:
        // The stock fonts are not told apart; each selects the default GdiFont.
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
    // Listing the slot as free lets addObject use it again.
    m_freeSlots.insert(slot);
}

} // namespace lumadesk

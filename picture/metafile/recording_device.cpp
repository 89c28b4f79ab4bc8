/*
 * Lets an ordinary QPainter paint onto a list of text lines instead of pixels. The device hands
 * the painter its engine; the painter reports changed state through updateState and then calls a
 * draw method, which maps its geometry by the stored transform and appends to the shared list.
 * Rectangles and polygons pass through drawPath, so they give the same fill and stroke lines as
 * paths. The list is not cleared between painters, so calls of successive painters follow each
 * other in it.
 */
#include "picture/metafile/recording_device.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>

namespace lumadesk {
namespace {

// Rounds outwards to whole pixels: a 2x2 area at 0.5,0.5 is written as "0,0 3x3".
QString Box(const QRectF& area) {
    const QRect whole = area.toAlignedRect();
    return QStringLiteral("%1,%2 %3x%4")
        .arg(whole.x())
        .arg(whole.y())
        .arg(whole.width())
        .arg(whole.height());
}

// HexRgb leaves out alpha, so a translucent colour reads like the opaque one.
QString Colour(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

} // namespace

// Takes every feature, so the painter hands over paths, images and text as they are and
// the transform as state: each call is written once, mapped to device pixels.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged dirty are taken; the rest keep their last value. The transform must
    // be stored before the clip is looked at, because the clip is mapped by it.
    void updateState(const QPaintEngineState& state) override {
        const QPaintEngine::DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform) {
            m_transform = state.transform();
        }
        if (dirty & DirtyPen) {
            m_pen = state.pen();
        }
        if (dirty & DirtyBrush) {
            m_brush = state.brush();
        }
        // Switching the clip off comes first: a path or region that is dirty in the same update is
        // then not written.
        if (dirty & DirtyClipEnabled && !state.isClipEnabled()) {
            m_calls << QStringLiteral("clip none");
        } else if (dirty & DirtyClipPath) {
            const QPainterPath path = m_transform.map(state.clipPath());
            m_calls << QStringLiteral("clip path %1 elements %2")
                           .arg(path.elementCount())
                           .arg(Box(path.boundingRect()));
        } else if (dirty & DirtyClipRegion) {
            const QRegion region = m_transform.map(state.clipRegion());
            m_calls << QStringLiteral("clip region %1 rects %2")
                           .arg(region.rectCount())
                           .arg(Box(region.boundingRect()));
        }
    }

    // One path can give two lines, the fill before the stroke. Both carry the bounds of the path
    // itself: the stroke's box is not widened by the pen, and the width is the pen's own, not
    // scaled by the transform.
    void drawPath(const QPainterPath& path) override {
        const QRectF bounds = m_transform.map(path).boundingRect();
        if (m_brush.style() != Qt::NoBrush) {
            m_calls << QStringLiteral("fill %1 %2").arg(Box(bounds), Colour(m_brush.color()));
        }
        if (m_pen.style() != Qt::NoPen) {
            m_calls << QStringLiteral("stroke %1 %2 width %3")
                           .arg(Box(bounds), Colour(m_pen.color()))
                           .arg(m_pen.widthF());
        }
    }

    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            QPainterPath path;
            path.addRect(rects[i]);
            drawPath(path);
        }
    }

    // A polyline stays open and has no inside to fill. As drawPath reads the stored brush, it is
    // taken away for the call and put back afterwards; without that, later shapes would lose their
    // fill until the painter sent a new brush.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode) {
            path.closeSubpath();
        }
        const QBrush brush = m_brush;
        if (mode == PolylineMode) {
            m_brush = Qt::NoBrush;
        }
        drawPath(path);
        m_brush = brush;
    }

    // Only the place is written, not the pixels or the source rectangle. Under a rotation it is
    // the box around the turned image.
    void drawImage(const QRectF& area, const QImage&, const QRectF&,
                   Qt::ImageConversionFlags) override {
        m_calls << QStringLiteral("image %1").arg(Box(m_transform.mapRect(area)));
    }

    void drawPixmap(const QRectF& area, const QPixmap&, const QRectF&) override {
        m_calls << QStringLiteral("image %1").arg(Box(m_transform.mapRect(area)));
    }

    // Text takes its colour from the pen, not the brush. The size is the font's pixel size before
    // the transform, and -1 for a font set in points.
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QPointF mapped = m_transform.map(at);
        m_calls << QStringLiteral("text \"%1\" at %2,%3 size %4 %5")
                       .arg(item.text())
                       .arg(qRound(mapped.x()))
                       .arg(qRound(mapped.y()))
                       .arg(item.font().pixelSize())
                       .arg(Colour(m_pen.color()));
    }

    // Public so that RecordingDevice::calls() can return it by reference; the engine lives as long
    // as its device.
    QStringList m_calls;

private:
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
};

RecordingDevice::RecordingDevice(QSize size)
    : m_size(size), m_engine(std::make_unique<RecordingEngine>()) {}

// Defined here because the unique_ptr needs the complete RecordingEngine to delete it; the header
// only declares that class.
RecordingDevice::~RecordingDevice() = default;

QPaintEngine* RecordingDevice::paintEngine() const {
    return m_engine.get();
}

const QStringList& RecordingDevice::calls() const {
    return m_engine->m_calls;
}

int RecordingDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmWidthMM:
        // An inch is 25.4 mm, or 96 pixels here, hence 254 / 960. Multiplying first keeps the
        // integer division from giving 0: 100 pixels become 25400 / 960 = 26 mm.
        return m_size.width() * 254 / 960;
    case PdmHeightMM:
        return m_size.height() * 254 / 960;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        // The 2^32 values of 32 bits do not fit an int.
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt's fixed-point form of the ratio 1 is the scale itself.
        return int(devicePixelRatioFScale());
    default:
        return 0;
    }
}

} // namespace lumadesk

// The rasteriser over QPainter: fills, figures, text runs and blits in the region's pixels,
// and the raster operations that read the region's pixels back.
#include "picture/metafile/painter_rasteriser.h"

#include "picture/metafile/raster_operation.h"
#include "picture/picture_limits.h"

#include <algorithm>

namespace lumadesk {
namespace {

// Blits through the raster operations work in strips of rows, so the working copies stay
// small whatever the region's size.
constexpr int kRopStripRows = 256;

QImage* ImageDevice(const QPainter& painter) {
    QPaintDevice* device = painter.device();
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

} // namespace

PainterRasteriser::PainterRasteriser(QPainter& painter, QPoint origin)
    : m_painter(painter), m_origin(origin) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    // Hatches and patterns line up with the picture's origin, wherever the region starts.
    m_painter.setBrushOrigin(-origin);
}

QSize PainterRasteriser::size() const {
    const QPaintDevice* device = m_painter.device();
    // A recording that measures the drawing reports what it holds so far, whose size
    // overflows once the drawing reaches the int limits.
    return device ? QSize(std::max(device->width(), 0), std::max(device->height(), 0)) : QSize();
}

bool PainterRasteriser::holdsPixels() const {
    return ImageDevice(m_painter) != nullptr;
}

void PainterRasteriser::setClip(const std::optional<ClipArea>& clip) {
    if (!clip) {
        m_painter.setClipping(false);
    } else {
        clip->applyTo(m_painter);
    }
}

void PainterRasteriser::fill(const QPainterPath& path, const QBrush& brush,
                             QPainter::CompositionMode mode) {
    m_painter.save();
    m_painter.setCompositionMode(mode);
    m_painter.fillPath(path, brush);
    m_painter.restore();
}

void PainterRasteriser::fillRects(const QRegion& pixels, const QBrush& brush,
                                  QPainter::CompositionMode mode) {
    m_painter.save();
    m_painter.setCompositionMode(mode);
    for (const QRect& rect : pixels) {
        m_painter.fillRect(rect, brush);
    }
    m_painter.restore();
}

void PainterRasteriser::shape(const QPainterPath& path, const QPen& pen, const QBrush& brush,
                              QPainter::CompositionMode mode) {
    m_painter.save();
    m_painter.setCompositionMode(mode);
    m_painter.setPen(pen);
    m_painter.setBrush(brush);
    m_painter.drawPath(path);
    m_painter.restore();
}

void PainterRasteriser::text(const TextRun& run, const DrawingWork& work) {
    m_painter.save();
    if (run.clip) {
        m_painter.setClipPath(*run.clip, Qt::IntersectClip);
    }
    m_painter.setCompositionMode(run.mode);
    m_painter.setTransform(run.toRegion);
    if (run.background) {
        m_painter.fillRect(*run.background, run.backgroundColour);
    }
    m_painter.setFont(run.font);
    m_painter.setPen(run.colour);
    if (run.glyphs) {
        m_painter.drawGlyphRun(run.origin, *run.glyphs);
    } else {
        textPieces(run, work);
    }
    m_painter.restore();
}

void PainterRasteriser::textPieces(const TextRun& run, const DrawingWork& work) {
    for (std::size_t i = 0; i < run.pieces.size() && !work.pastDeadline(); ++i) {
        m_painter.drawText(QPointF(run.origin.x() + run.pieces[i].offset, run.origin.y()),
                           run.pieces[i].text);
    }
}

void PainterRasteriser::blit(const RasterBlit& blit) {
    const quint8 fore = (blit.rop >> 16) & 0xFF;
    if (fore == Rop3::SrcCopy && blit.mask.isNull()) {
        m_painter.save();
        m_painter.setTransform(blit.sourceToRegion);
        m_painter.drawImage(blit.sourceRect.topLeft(), blit.source, blit.sourceRect);
        m_painter.restore();
        return;
    }
    QImage* canvas = ImageDevice(m_painter);
    if (!canvas) {
        return;
    }
    const QRect whole = blit.area;
    for (int top = whole.top(); top <= whole.bottom(); top += kRopStripRows) {
        blitStrip(blit, *canvas,
                  QRect(whole.left(), top, whole.width(),
                        std::min(kRopStripRows, whole.bottom() - top + 1)));
    }
}

void PainterRasteriser::blitStrip(const RasterBlit& blit, QImage& canvas, const QRect& area) {
    const quint8 fore = (blit.rop >> 16) & 0xFF;
    const quint8 back = blit.mask.isNull() ? fore : quint8((blit.rop >> 24) & 0xFF);
    const QTransform sourceToArea =
        blit.sourceToRegion * QTransform::fromTranslate(-area.x(), -area.y());
    const auto drawnFrom = [&](const QImage& image) {
        QImage pixels(area.size(), QImage::Format_RGB32);
        pixels.fill(Qt::white);
        QPainter painter(&pixels);
        painter.setTransform(sourceToArea);
        painter.drawImage(blit.sourceRect.topLeft(), image, blit.sourceRect);
        return pixels;
    };
    const bool usesSource = RopUsesSource(fore) || RopUsesSource(back);
    const bool usesPattern = RopUsesPattern(fore) || RopUsesPattern(back);
    QImage source = usesSource ? drawnFrom(blit.source) : QImage();
    QImage mask = blit.mask.isNull() ? QImage() : drawnFrom(blit.mask);
    QImage pattern;
    if (usesPattern) {
        pattern = QImage(area.size(), QImage::Format_RGB32);
        pattern.fill(blit.patternPaper);
        QPainter painter(&pattern);
        painter.setBrushOrigin(-area.topLeft() - m_origin);
        painter.fillRect(pattern.rect(), blit.pattern);
    }
    const QImage destination =
        canvas.copy(area).convertToFormat(QImage::Format_ARGB32); // straight alpha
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
    m_painter.resetTransform();
    if (!blit.upright) { // rotated: only inside the destination
        m_painter.setClipPath(blit.destination, Qt::IntersectClip);
    }
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    m_painter.drawImage(area.topLeft(), result);
    m_painter.restore();
}

void PainterRasteriser::image(QPoint at, const QImage& pixels) {
    m_painter.drawImage(at, pixels);
}

} // namespace lumadesk

// The rasteriser over QPainter: fills, figures, text runs and blits in the region's pixels,
// and the raster operations that read the region's pixels back.
#include "picture/metafile/painter_rasteriser.h"

#include "picture/metafile/raster_operation.h"
#include "picture/picture_limits.h"

#include <QFontMetricsF>
#include <QHash>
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

// Each piece is shaped, outlined and filled on its own, which for large glyphs costs far more
// than its pixels. A piece whose ink cannot reach the region is left out before any of that;
// and a piece drawn again where it was, over pixels its last drawing left as they were, would
// leave them so again, so the rest of such a repeat is left out too (a flood of glyphs on one
// spot settles within a few hundred drawings, as each blends its edges toward the colour).
void PainterRasteriser::textPieces(const TextRun& run, const DrawingWork& work) {
    QImage* canvas = ImageDevice(m_painter);
    const QRect region(QPoint(0, 0), size());
    const QFontMetricsF metrics(run.font);
    const double margin = 2 + run.font.pixelSize() / 8.0;
    QHash<QString, QRectF> inkOf; // run space, at the baseline's start
    const auto reach = [&](const TextRun::Piece& piece, QPointF at) {
        auto ink = inkOf.find(piece.text);
        if (ink == inkOf.end()) {
            // The ink as the font measures it, with the cell that underline and strike-out
            // lines take, and a margin for edge pixels of an outline that hinting moved.
            const QRectF cell(0, -metrics.ascent(), metrics.horizontalAdvance(piece.text),
                              metrics.ascent() + metrics.descent() + 2 * metrics.lineWidth());
            ink = inkOf.insert(piece.text, metrics.boundingRect(piece.text)
                                               .united(cell)
                                               .adjusted(-margin, -margin, margin, margin));
        }
        // Cut to the region before turning to whole pixels: a piece far off (a mapping that
        // throws it millions of pixels away) is beyond what an int rectangle holds.
        const QRectF within =
            run.toRegion.mapRect(ink->translated(at)).adjusted(-2, -2, 2, 2) & QRectF(region);
        if (!(within.width() > 0 && within.height() > 0)) { // also a mapping gone NaN
            return QRect();
        }
        return within.toAlignedRect() & region;
    };
    const bool settles = canvas && run.mode == QPainter::CompositionMode_SourceOver;
    const auto sameAs = [&](std::size_t i, std::size_t j) {
        return run.pieces[i].offset == run.pieces[j].offset &&
               run.pieces[i].text == run.pieces[j].text;
    };
    bool lastLeftPixels = false; // the last piece drawn changed nothing it could reach
    for (std::size_t i = 0; i < run.pieces.size() && !work.pastDeadline(); ++i) {
        const TextRun::Piece& piece = run.pieces[i];
        const QPointF at(run.origin.x() + piece.offset, run.origin.y());
        const bool repeat = i > 0 && sameAs(i, i - 1);
        if (repeat && lastLeftPixels) {
            continue;
        }
        lastLeftPixels = false;
        if (!canvas) { // measuring: every piece counts
            m_painter.drawText(at, piece.text);
            continue;
        }
        const QRect touched = reach(piece, at);
        if (touched.isEmpty()) {
            continue;
        }
        QImage before;
        if (settles && i + 1 < run.pieces.size() && sameAs(i + 1, i)) {
            before = canvas->copy(touched);
        }
        m_painter.drawText(at, piece.text);
        lastLeftPixels = !before.isNull() && canvas->copy(touched) == before;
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

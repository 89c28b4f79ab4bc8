#pragma once

#include "picture/metafile/rasteriser.h"

namespace lumadesk {

// Draws with a QPainter whose device holds the picture from `origin` (a picture pixel) on:
// an image for pixels, or a QPicture that measures what is drawn.
class PainterRasteriser : public Rasteriser {
public:
    PainterRasteriser(QPainter& painter, QPoint origin);

    QSize size() const override;
    bool holdsPixels() const override;
    void setClip(const std::optional<ClipArea>& clip) override;
    void fill(const QPainterPath& path, const QBrush& brush,
              QPainter::CompositionMode mode) override;
    void fillRects(const QRegion& pixels, const QBrush& brush,
                   QPainter::CompositionMode mode) override;
    void shape(const QPainterPath& path, const QPen& pen, const QBrush& brush,
               QPainter::CompositionMode mode) override;
    void text(const TextRun& run, const DrawingWork& work) override;
    void blit(const RasterBlit& blit) override;
    void image(QPoint at, const QImage& pixels) override;

private:
    void textPieces(const TextRun& run, const DrawingWork& work);
    void blitStrip(const RasterBlit& blit, QImage& canvas, const QRect& area);

    QPainter& m_painter;
    QPoint m_origin;
};

} // namespace lumadesk

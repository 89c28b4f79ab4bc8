#pragma once

#include "picture/metafile/rasteriser.h"

#include <QStringList>

namespace lumadesk {

// A rasteriser that draws nothing and writes each call as a line of text, in the region's
// pixels: what the device context asks of the pixels, record by record, for tests that look
// at calls rather than pixels and for tracing by hand. Lines:
//   clip none | clip region N rects L,T WxH | clip path N elements L,T WxH
//   fill L,T WxH PAINT | fill N rects L,T WxH PAINT | stroke L,T WxH #rrggbb width W
//   text "TEXT" at X,Y size P #rrggbb [matrix M11,M12,M21,M22] [clipped L,T WxH]
//   glyphs N at X,Y size P #rrggbb [matrix ...]
//   blit L,T WxH rop 0xRRRRRRRR [source WxH] [mask] | image L,T WxH
// PAINT is #rrggbb, "hatch #rrggbb", "pattern" or "gradient"; a call drawn in another
// composition than source-over ends with "op N" (QPainter's CompositionMode).
class RecordingRasteriser : public Rasteriser {
public:
    explicit RecordingRasteriser(QSize size) : m_size(size) {}

    const QStringList& calls() const { return m_calls; }

    QSize size() const override { return m_size; }
    // It stands for a region of pixels, so raster operations are asked of it too.
    bool holdsPixels() const override { return true; }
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
    QSize m_size;
    QStringList m_calls;
};

} // namespace lumadesk

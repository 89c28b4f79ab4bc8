#pragma once

#include "picture/metafile/clip_region.h"

#include <QBrush>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QTransform>
#include <optional>
#include <vector>

namespace lumadesk {

class DrawingWork;

// One text output as the device context laid it out. The run has its own space: pixels of
// the font's height, the baseline's start at `origin`; `toRegion` takes it into the region.
struct TextRun {
    QTransform toRegion;
    QFont font;
    QColor colour;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    QPointF origin;
    // The cell behind the text (run space), painted first in `backgroundColour`.
    std::optional<QRectF> background;
    QColor backgroundColour;
    // Only inside this (region pixels): the clipping rectangle of ETO_CLIPPED.
    std::optional<QPainterPath> clip;
    // Glyph indices of the font (ETO_GLYPH_INDEX), or characters placed piece by piece, each
    // piece at its own offset from `origin`.
    std::optional<QGlyphRun> glyphs;
    struct Piece {
        double offset = 0;
        QString text;
    };
    std::vector<Piece> pieces;
};

// A blit with its raster operation, once the device context has mapped it: the source (if the
// operation reads one) onto the region, the ROP3 in bits 16-23 (MaskBlt's background ROP3 in
// bits 24-31) and the brush the pattern is drawn with. `area` holds the whole pixels the blit
// may change; a rotated blit changes only those inside `destination`.
struct RasterBlit {
    QImage source;
    QRectF sourceRect;
    QTransform sourceToRegion;
    QImage mask;
    quint32 rop = 0;
    QBrush pattern;
    QColor patternPaper = Qt::white; // under a hatched pattern
    QPainterPath destination;
    QRect area;
    bool upright = true;
};

// What the device context asks of the pixels of one region of the picture: every call is in
// the region's own pixels (the picture's, less the region's origin), with its paint, pen and
// composition given as data, and the clip set as data whenever the context's clip changes.
// The painter rasteriser draws; the recording one writes each call as a line of text.
class Rasteriser {
public:
    virtual ~Rasteriser() = default;

    // The region's size in pixels (what a measuring rasteriser has reached so far).
    virtual QSize size() const = 0;
    // Whether the region holds pixels a raster operation can read (a measuring one does not).
    virtual bool holdsPixels() const = 0;

    // Nothing: no clip. Applies to every later call until the next.
    virtual void setClip(const std::optional<ClipArea>& clip) = 0;

    virtual void fill(const QPainterPath& path, const QBrush& brush,
                      QPainter::CompositionMode mode) = 0;
    virtual void fillRects(const QRegion& pixels, const QBrush& brush,
                           QPainter::CompositionMode mode) = 0;
    // A figure filled with the brush, then outlined with the pen (either may be none).
    virtual void shape(const QPainterPath& path, const QPen& pen, const QBrush& brush,
                       QPainter::CompositionMode mode) = 0;
    // Stops between pieces once the work's deadline has passed.
    virtual void text(const TextRun& run, const DrawingWork& work) = 0;
    virtual void blit(const RasterBlit& blit) = 0;
    // Pixels of the device context's own making (a gradient), over what is there.
    virtual void image(QPoint at, const QImage& pixels) = 0;
};

} // namespace lumadesk

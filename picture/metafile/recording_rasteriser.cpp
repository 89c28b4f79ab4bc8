/*
 * Writes what the device context asks of a region as text, one or more lines a call, in the order
 * the calls arrive. The small helpers format boxes, paints, matrices and composition modes, and
 * the overrides join them into lines. A clip is written once, when it is set, and holds for the
 * lines after it until the next clip line. Geometry is taken as region pixels as it stands, except
 * that of text, which is first mapped out of the run's own space.
 */
#include "picture/metafile/recording_rasteriser.h"

#include <cmath>

namespace lumadesk {
namespace {

// Rounds outwards, so the box covers every pixel the area touches: 1.2 to 3.1 across is written as
// x 1, width 3.
QString Box(const QRectF& area) {
    const QRect whole = area.toAlignedRect();
    return QStringLiteral("%1,%2 %3x%4")
        .arg(whole.x())
        .arg(whole.y())
        .arg(whole.width())
        .arg(whole.height());
}

QString Colour(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// The default takes in each remaining style, even an empty brush, which would read as a hatch;
// shape() therefore tests for Qt::NoBrush before it fills.
QString Paint(const QBrush& brush) {
    switch (brush.style()) {
    case Qt::SolidPattern:
        return Colour(brush.color());
    case Qt::LinearGradientPattern:
    case Qt::RadialGradientPattern:
    case Qt::ConicalGradientPattern:
        return QStringLiteral("gradient");
    case Qt::TexturePattern:
        return QStringLiteral("pattern");
    default:
        return QStringLiteral("hatch ") + Colour(brush.color());
    }
}

// Starts with a space so that it can be appended to a finished line, and is empty for source-over
// to keep the common lines short.
QString Op(QPainter::CompositionMode mode) {
    return mode == QPainter::CompositionMode_SourceOver ? QString()
                                                        : QStringLiteral(" op %1").arg(int(mode));
}

// Two decimals keep the lines steady against rounding noise: 0.70710678 is written as 0.71.
QString Number(double value) {
    return QString::number(std::round(value * 100) / 100);
}

// The run's turn, slant and scale, when it has any.
QString Matrix(const QTransform& transform) {
    // The shift is left out because the positions written are already mapped. The comparison is
    // exact, so a scale of 1.001 still gives a matrix, though its numbers round to 1,0,0,1.
    if (transform.m11() == 1 && transform.m12() == 0 && transform.m21() == 0 &&
        transform.m22() == 1) {
        return QString();
    }
    return QStringLiteral(" matrix %1,%2,%3,%4")
        .arg(Number(transform.m11()), Number(transform.m12()), Number(transform.m21()),
             Number(transform.m22()));
}

// Rounds to the nearest pixel, unlike Box, as a point has no extent to cover.
QString Point(QPointF point) {
    return QStringLiteral("%1,%2").arg(qRound(point.x())).arg(qRound(point.y()));
}

} // namespace

void RecordingRasteriser::setClip(const std::optional<ClipArea>& clip) {
    if (!clip) {
        m_calls << QStringLiteral("clip none");
    } else if (clip->isRegion()) {
        m_calls << QStringLiteral("clip region %1 rects %2")
                       .arg(clip->pieces())
                       .arg(Box(clip->boundingRect()));
    } else {
        // The bounds alone would not tell a curved clip from a plain one; the element count helps
        // to.
        const QPainterPath path = clip->path();
        m_calls << QStringLiteral("clip path %1 elements %2")
                       .arg(path.elementCount())
                       .arg(Box(path.boundingRect()));
    }
}

void RecordingRasteriser::fill(const QPainterPath& path, const QBrush& brush,
                               QPainter::CompositionMode mode) {
    m_calls << QStringLiteral("fill %1 %2").arg(Box(path.boundingRect()), Paint(brush)) + Op(mode);
}

void RecordingRasteriser::fillRects(const QRegion& pixels, const QBrush& brush,
                                    QPainter::CompositionMode mode) {
    m_calls << QStringLiteral("fill %1 rects %2 %3")
                       .arg(pixels.rectCount())
                       .arg(Box(pixels.boundingRect()), Paint(brush)) +
                   Op(mode);
}

// Fill comes before stroke, the order in which they are painted, and both carry the mode. The
// stroke's box is that of the path, without the pen's width.
void RecordingRasteriser::shape(const QPainterPath& path, const QPen& pen, const QBrush& brush,
                                QPainter::CompositionMode mode) {
    const QRectF bounds = path.boundingRect();
    if (brush.style() != Qt::NoBrush) {
        fill(path, brush, mode);
    }
    if (pen.style() != Qt::NoPen) {
        m_calls << QStringLiteral("stroke %1 %2 width %3")
                           .arg(Box(bounds), Colour(pen.color()))
                           .arg(pen.widthF()) +
                       Op(mode);
    }
}

void RecordingRasteriser::text(const TextRun& run, const DrawingWork&) {
    // The cell lies under the text, so its line comes first. mapRect gives the upright box around
    // it, which is larger than the cell when the run is turned.
    if (run.background) {
        m_calls << QStringLiteral("fill %1 %2")
                           .arg(Box(run.toRegion.mapRect(*run.background)),
                                Colour(run.backgroundColour)) +
                       Op(run.mode);
    }
    // Size, colour, matrix, clip and mode are the same for the whole run, so they are built once
    // and ended onto each glyph or piece line.
    const QString look =
        QStringLiteral(" size %1 %2").arg(run.font.pixelSize()).arg(Colour(run.colour)) +
        Matrix(run.toRegion) +
        (run.clip ? QStringLiteral(" clipped ") + Box(run.clip->boundingRect()) : QString()) +
        Op(run.mode);
    if (run.glyphs) {
        m_calls << QStringLiteral("glyphs %1 at %2")
                           .arg(run.glyphs->glyphIndexes().size())
                           .arg(Point(run.toRegion.map(run.origin))) +
                       look;
    }
    for (const TextRun::Piece& piece : run.pieces) {
        // The offset is added in run space, before mapping: origin 10,20 with offset 15 under a
        // scale of 2 lands at 50,40.
        const QPointF at = run.toRegion.map(run.origin + QPointF(piece.offset, 0));
        // Text and position go in with one arg() call, so a "%2" within the text stays as it is.
        m_calls << QStringLiteral("text \"%1\" at %2").arg(piece.text, Point(at)) + look;
    }
}

void RecordingRasteriser::blit(const RasterBlit& blit) {
    // The whole code is padded to eight hex digits, so 0xCC0020 reads 0x00cc0020 and the
    // background operation in the top byte keeps its place.
    QString call = QStringLiteral("blit %1 rop 0x%2")
                       .arg(Box(blit.destination.boundingRect()))
                       .arg(blit.rop, 8, 16, QLatin1Char('0'));
    if (!blit.source.isNull()) {
        call += QStringLiteral(" source %1x%2").arg(blit.source.width()).arg(blit.source.height());
    }
    // Only the presence of a mask is written, not its size.
    if (!blit.mask.isNull()) {
        call += QStringLiteral(" mask");
    }
    m_calls << call;
}

void RecordingRasteriser::image(QPoint at, const QImage& pixels) {
    // The pixels are placed one to one, so the box has the image's own size.
    m_calls << QStringLiteral("image %1").arg(Box(QRectF(at, pixels.size())));
}

} // namespace lumadesk

// The device context's pens and brushes as Qt's, and COLORREF values as colours.
#include "picture/metafile/gdi_player.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace lumadesk {
namespace {

// Bounds that keep a hostile metafile from asking the rasteriser for absurd work.
constexpr double kMaxPenWidth = 4096;

Qt::BrushStyle HatchPattern(HatchStyle hatch) {
    switch (hatch) {
    case HatchStyle::Horizontal:
        return Qt::HorPattern;
    case HatchStyle::Vertical:
        return Qt::VerPattern;
    case HatchStyle::ForwardDiagonal:
        return Qt::FDiagPattern;
    case HatchStyle::BackwardDiagonal:
        return Qt::BDiagPattern;
    case HatchStyle::Cross:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

} // namespace

QColor ColourRef(quint32 value) {
    // PALETTEINDEX(n) (0x0100nnnn) names an entry of the palette; the player selects none, so
    // it is the default palette's, the system's twenty static colours (past its end: the first).
    constexpr quint32 kPaletteIndex = 0x01;
    static const QRgb kDefaultPalette[] = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192),
        qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
        qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};
    if ((value >> 24) == kPaletteIndex) {
        const quint32 index = value & 0xffff;
        return QColor(index < std::size(kDefaultPalette) ? kDefaultPalette[index]
                                                         : kDefaultPalette[0]);
    }
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

QPen GdiPlayer::pen() const {
    const int style = m_dc.pen.style & PenStyle::StyleMask;
    if (style == PenStyle::Null) {
        return Qt::NoPen;
    }
    // GDI maps a pen's width as the logical points (0, 0) and (width, 0), each to its nearest
    // pixel: where the mapping puts the origin can make a width one pixel more or less.
    // Widths of one pixel or less draw one-pixel lines.
    const QTransform toPicture = transform();
    const auto nearest = [](QPointF point) {
        return QPointF(std::floor(point.x() + 0.5), std::floor(point.y() + 0.5));
    };
    const QPointF across =
        nearest(toPicture.map(QPointF(m_dc.pen.width, 0))) - nearest(toPicture.map(QPointF(0, 0)));
    const double mapped = std::hypot(across.x(), across.y());
    const double width =
        std::clamp(std::isfinite(mapped) ? mapped : kMaxPenWidth, 0.0, kMaxPenWidth);
    QPen pen(m_dc.pen.colour, width <= 1 ? 0 : width);
    if (width <= 1) {
        switch (style) {
        case PenStyle::Dash:
            pen.setStyle(Qt::DashLine);
            break;
        case PenStyle::Dot:
            pen.setStyle(Qt::DotLine);
            break;
        case PenStyle::DashDot:
            pen.setStyle(Qt::DashDotLine);
            break;
        case PenStyle::DashDotDot:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        default:
            break;
        }
    }
    if (pen.isCosmetic()) {
        // A one-pixel line leaves its last pixel out ("up to, but not including" its point).
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }
    switch (m_dc.pen.style & PenStyle::EndCapMask) {
    case PenStyle::EndCapSquare:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case PenStyle::EndCapFlat:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (m_dc.pen.style & PenStyle::JoinMask) {
    case PenStyle::JoinBevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case PenStyle::JoinMiter:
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

QBrush GdiPlayer::brushOf(const GdiBrush& brush) const {
    switch (brush.style) {
    case BrushStyle::Null:
        return Qt::NoBrush;
    case BrushStyle::Hatched:
        return QBrush(brush.colour, HatchPattern(brush.hatch));
    case BrushStyle::Solid:
        return QBrush(brush.colour);
    default:
        if (brush.monochrome && brush.pattern.colorCount() == 2) {
            // A monochrome pattern takes the DC's colours: 0 bits the text colour, 1 bits
            // the background colour.
            QImage pattern = brush.pattern;
            pattern.setColorTable({m_dc.textColour.rgb(), m_dc.backgroundColour.rgb()});
            // In colour, or Qt would paint a one-bit texture in the brush's own colour.
            return QBrush(pattern.convertToFormat(QImage::Format_RGB32));
        }
        return brush.pattern.isNull() ? QBrush(brush.colour) : QBrush(brush.pattern);
    }
}

} // namespace lumadesk

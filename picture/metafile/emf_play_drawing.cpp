// Enhanced-metafile drawing records onto the device-context stand-in: shapes, text,
// regions, bitmaps and gradients.
#include "picture/metafile/emf_play.h"

namespace lumadesk::emf {
namespace {

void Arc(GdiPlayer& player, const EmrArc& arc, GdiPlayer::ArcKind kind) {
    player.arc(arc.box, arc.start, arc.end, kind);
}

void AngleArc(GdiPlayer& player, const EmrAngleArc& arc) {
    player.angleArc(arc.centre, arc.radius, arc.startAngle, arc.sweepAngle);
}

void PolyPolyline(GdiPlayer& player, const std::vector<QPolygonF>& lines) {
    for (const QPolygonF& line : lines) {
        player.polyline(line);
    }
}

void PolyDraw(GdiPlayer& player, const EmrPolyDraw& draw) {
    player.polyDraw(draw.points, draw.types);
}

void Texts(GdiPlayer& player, const std::vector<GdiText>& texts) {
    for (const GdiText& text : texts) {
        player.text(text);
    }
}

std::optional<GdiBrush> BrushIn(const GdiPlayer& player, quint32 handle) {
    if (handle & kStockObjectBit) {
        return std::nullopt; // stock brushes through the selected one is close enough
    }
    return player.brushObject(handle);
}

void FillRegion(GdiPlayer& player, const EmrRegion& fill) {
    if (fill.region) {
        player.fillRegion(*fill.region, BrushIn(player, fill.brush));
    }
}

void FrameRegion(GdiPlayer& player, const EmrRegion& frame) {
    if (frame.region) {
        player.frameRegion(*frame.region, BrushIn(player, frame.brush), frame.frame);
    }
}

void PaintRegion(GdiPlayer& player, const EmrRegion& paint) {
    if (paint.region) {
        player.fillRegion(*paint.region, std::nullopt);
    }
}

void InvertRegion(GdiPlayer& player, const EmrRegion& invert) {
    if (invert.region) {
        player.invertRegion(*invert.region);
    }
}

} // namespace

void PlayDrawingRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    const int charset = player.font().charset;
    switch (type) {
    case LineTo:
        player.lineTo(ReadPoint(record));
        break;
    case SetPixelV: {
        const EmrSetPixel pixel = ReadSetPixel(record);
        player.setPixel(pixel.point, pixel.colour);
        break;
    }
    case Ellipse:
        player.ellipse(ReadBox(record));
        break;
    case Rectangle:
        player.rectangle(ReadBox(record));
        break;
    case RoundRect: {
        const EmrRoundRect round = ReadRoundRect(record);
        player.roundRect(round.box, round.corner);
        break;
    }
    case Arc:
        emf::Arc(player, ReadArc(record), GdiPlayer::ArcKind::Arc);
        break;
    case Chord:
        emf::Arc(player, ReadArc(record), GdiPlayer::ArcKind::Chord);
        break;
    case Pie:
        emf::Arc(player, ReadArc(record), GdiPlayer::ArcKind::Pie);
        break;
    case ArcTo: {
        const EmrArc arc = ReadArc(record);
        player.arcTo(arc.box, arc.start, arc.end);
        break;
    }
    case AngleArc:
        emf::AngleArc(player, ReadAngleArc(record));
        break;
    case Polygon:
    case Polygon16:
        player.polygons({ReadPoly(record, type == Polygon16)});
        break;
    case Polyline:
    case Polyline16:
        player.polyline(ReadPoly(record, type == Polyline16));
        break;
    case PolylineTo:
    case PolylineTo16:
        player.polylineTo(ReadPoly(record, type == PolylineTo16));
        break;
    case PolyBezier:
    case PolyBezier16:
        player.polyBezier(ReadPoly(record, type == PolyBezier16), false);
        break;
    case PolyBezierTo:
    case PolyBezierTo16:
        player.polyBezier(ReadPoly(record, type == PolyBezierTo16), true);
        break;
    case PolyPolygon:
    case PolyPolygon16:
        player.polygons(ReadPolyPoly(record, type == PolyPolygon16));
        break;
    case PolyPolyline:
    case PolyPolyline16:
        emf::PolyPolyline(player, ReadPolyPoly(record, type == PolyPolyline16));
        break;
    case PolyDraw:
    case PolyDraw16:
        emf::PolyDraw(player, ReadPolyDraw(record, type == PolyDraw16));
        break;
    case ExtTextOutA:
    case ExtTextOutW:
        player.text(ReadExtTextOut(record, type == ExtTextOutW, charset));
        break;
    case PolyTextOutA:
    case PolyTextOutW:
        Texts(player, ReadPolyTextOut(record, type == PolyTextOutW, charset));
        break;
    case SmallTextOut:
        player.text(ReadSmallTextOut(record, charset));
        break;
    case FillRgn:
        FillRegion(player, ReadFillRgn(record));
        break;
    case FrameRgn:
        FrameRegion(player, ReadFrameRgn(record));
        break;
    case PaintRgn:
        PaintRegion(player, ReadPaintOrInvertRgn(record));
        break;
    case InvertRgn:
        InvertRegion(player, ReadPaintOrInvertRgn(record));
        break;
    case BitBlt:
        player.blit(ReadBitBlt(record));
        break;
    case StretchBlt:
        player.blit(ReadStretchBlt(record));
        break;
    case StretchDiBits:
        player.blit(ReadStretchDiBits(record));
        break;
    case MaskBlt:
        emf::MaskBlt(player, ReadMaskBlt(record));
        break;
    case PlgBlt:
        emf::PlgBlt(player, ReadPlgBlt(record));
        break;
    case SetDiBitsToDevice:
        emf::SetDiBitsToDevice(player, ReadSetDiBitsToDevice(record));
        break;
    case TransparentBlt:
        emf::TransparentBlt(player, ReadTransparentBlt(record));
        break;
    case AlphaBlend:
        emf::AlphaBlend(player, ReadAlphaBlend(record));
        break;
    case GradientFill:
        emf::GradientFill(player, ReadGradientFill(record));
        break;
    default:
        break;
    }
}

} // namespace lumadesk::emf

// Enhanced-metafile drawing records onto the device-context stand-in: shapes, text,
// regions, bitmaps and gradients.
#include "picture/metafile/emf_play.h"

namespace lumadesk::emf {
namespace {

// Arc, Chord and Pie records carry the same fields, so one helper serves all three and the
// caller's kind tells them apart.
void Arc(GdiPlayer& player, const EmrArc& arc, GdiPlayer::ArcKind kind) {
    player.arc(arc.box, arc.start, arc.end, kind);
}

void AngleArc(GdiPlayer& player, const EmrAngleArc& arc) {
    player.angleArc(arc.centre, arc.radius, arc.startAngle, arc.sweepAngle);
}

// Each line goes to the player by itself, in record order, whereas PolyPolygon hands over its
// whole list in one call. A line whose count is zero arrives as an empty polygon and is still
// passed on.
void PolyPolyline(GdiPlayer& player, const std::vector<QPolygonF>& lines) {
    for (const QPolygonF& line : lines) {
        player.polyline(line);
    }
}

// Points and types have equal length: ReadPolyDraw makes one type for each point left after
// cutting to the record, and a type byte past the end reads as 0.
void PolyDraw(GdiPlayer& player, const EmrPolyDraw& draw) {
    player.polyDraw(draw.points, draw.types);
}

void Texts(GdiPlayer& player, const std::vector<GdiText>& texts) {
    for (const GdiText& text : texts) {
        player.text(text);
    }
}

// Turns a region record's brush handle into the optional brush the player takes. An empty result
// is also what PaintRegion passes, so a stock handle fills just as PaintRgn does.
std::optional<GdiBrush> BrushIn(const GdiPlayer& player, quint32 handle) {
    if (handle & kStockObjectBit) {
        return std::nullopt; // stock brushes through the selected one is close enough
    }
    return player.brushObject(handle);
}

// The region is missing when the record has no room for its 32-byte region header, and then
// nothing is drawn. A header that counts no rectangles still gives a region, an empty one, which
// does reach the player.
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

// PaintRgn names no brush and its reader leaves the handle at 0, so that field must not be looked
// up here.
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

// Lines, arcs and shapes.
bool PlayShapeRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    // True means the number belongs to this group, not that anything was drawn. Fields are read
    // only inside the matching case, so a type from another group costs no decoding.
    switch (type) {
    case LineTo:
        player.lineTo(ReadPoint(record));
        return true;
    case SetPixelV: {
        const EmrSetPixel pixel = ReadSetPixel(record);
        player.setPixel(pixel.point, pixel.colour);
        return true;
    }
    case Ellipse:
        player.ellipse(ReadBox(record));
        return true;
    case Rectangle:
        player.rectangle(ReadBox(record));
        return true;
    case RoundRect: {
        const EmrRoundRect round = ReadRoundRect(record);
        player.roundRect(round.box, round.corner);
        return true;
    }
    case Arc:
        // The using enum makes Arc an enumerator in this scope, which hides the helper function;
        // the emf:: prefix reaches it.
        emf::Arc(player, ReadArc(record), GdiPlayer::ArcKind::Arc);
        return true;
    case Chord:
        emf::Arc(player, ReadArc(record), GdiPlayer::ArcKind::Chord);
        return true;
    case Pie:
        emf::Arc(player, ReadArc(record), GdiPlayer::ArcKind::Pie);
        return true;
    case ArcTo: {
        const EmrArc arc = ReadArc(record);
        player.arcTo(arc.box, arc.start, arc.end);
        return true;
    }
    case AngleArc:
        emf::AngleArc(player, ReadAngleArc(record));
        return true;
    default:
        return false;
    }
}

// Point lists: polygons, polylines, Bezier curves and PolyDraw.
bool PlayPolyRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    // Each pair differs only in point size, and the comparison with the ...16 name tells the
    // reader which one applies. Three points from offset 28 end at 40 in Polygon16 (4 bytes each)
    // and at 52 in Polygon (8 bytes each).
    switch (type) {
    case Polygon:
    case Polygon16:
        // A list of one, so a single polygon takes the same player call as PolyPolygon.
        player.polygons({ReadPoly(record, type == Polygon16)});
        return true;
    case Polyline:
    case Polyline16:
        player.polyline(ReadPoly(record, type == Polyline16));
        return true;
    case PolylineTo:
    case PolylineTo16:
        player.polylineTo(ReadPoly(record, type == PolylineTo16));
        return true;
    case PolyBezier:
    case PolyBezier16:
        player.polyBezier(ReadPoly(record, type == PolyBezier16), false);
        return true;
    case PolyBezierTo:
    case PolyBezierTo16:
        player.polyBezier(ReadPoly(record, type == PolyBezierTo16), true);
        return true;
    case PolyPolygon:
    case PolyPolygon16:
        player.polygons(ReadPolyPoly(record, type == PolyPolygon16));
        return true;
    case PolyPolyline:
    case PolyPolyline16:
        emf::PolyPolyline(player, ReadPolyPoly(record, type == PolyPolyline16));
        return true;
    case PolyDraw:
    case PolyDraw16:
        emf::PolyDraw(player, ReadPolyDraw(record, type == PolyDraw16));
        return true;
    default:
        return false;
    }
}

// Text and regions.
bool PlayTextOrRegionRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    // Taken from the player when the record plays, so the record that selects the font has to be
    // played before its text.
    const int charset = player.font().charset;
    switch (type) {
    case ExtTextOutA:
    case ExtTextOutW:
        player.text(ReadExtTextOut(record, type == ExtTextOutW, charset));
        return true;
    case PolyTextOutA:
    case PolyTextOutW:
        Texts(player, ReadPolyTextOut(record, type == PolyTextOutW, charset));
        return true;
    case SmallTextOut:
        player.text(ReadSmallTextOut(record, charset));
        return true;
    case FillRgn:
        FillRegion(player, ReadFillRgn(record));
        return true;
    case FrameRgn:
        FrameRegion(player, ReadFrameRgn(record));
        return true;
    case PaintRgn:
        PaintRegion(player, ReadPaintOrInvertRgn(record));
        return true;
    case InvertRgn:
        InvertRegion(player, ReadPaintOrInvertRgn(record));
        return true;
    default:
        return false;
    }
}

// Bitmaps and gradients.
bool PlayBitmapRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    switch (type) {
    case BitBlt:
        player.blit(ReadBitBlt(record));
        return true;
    case StretchBlt:
        player.blit(ReadStretchBlt(record));
        return true;
    case StretchDiBits:
        player.blit(ReadStretchDiBits(record));
        return true;
    // The three cases above read straight into a finished blit; the records from here on need
    // their own step between reading and drawing.
    case MaskBlt:
        emf::MaskBlt(player, ReadMaskBlt(record));
        return true;
    case PlgBlt:
        emf::PlgBlt(player, ReadPlgBlt(record));
        return true;
    case SetDiBitsToDevice:
        emf::SetDiBitsToDevice(player, ReadSetDiBitsToDevice(record));
        return true;
    case TransparentBlt:
        emf::TransparentBlt(player, ReadTransparentBlt(record));
        return true;
    case AlphaBlend:
        emf::AlphaBlend(player, ReadAlphaBlend(record));
        return true;
    case GradientFill:
        emf::GradientFill(player, ReadGradientFill(record));
        return true;
    default:
        return false;
    }
}

} // namespace

// The groups share no record number, so their order decides only how many switches are tried:
// AlphaBlend (114) falls through three before the last one takes it. False means that no group
// knows the type.
bool PlayDrawingRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    return PlayShapeRecord(player, type, record) || PlayPolyRecord(player, type, record) ||
           PlayTextOrRegionRecord(player, type, record) || PlayBitmapRecord(player, type, record);
}

} // namespace lumadesk::emf

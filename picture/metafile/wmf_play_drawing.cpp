// Windows-metafile drawing records onto the device-context stand-in: shapes, text, regions
// and bitmaps.
#include "picture/metafile/wmf_play.h"

namespace lumadesk::wmf {
namespace {

// Takes the record as a whole, so the caller's switch reads it once and uses both point and
// colour.
void SetPixel(GdiPlayer& player, const MetaSetPixel& pixel) {
    player.setPixel(pixel.point, pixel.colour);
}

// The box comes first here although the record stores the corner size ahead of it; the reader has
// already put them in order.
void RoundRect(GdiPlayer& player, const MetaRoundRect& round) {
    player.roundRect(round.box, round.corner);
}

// One helper for three functions, which differ only in the kind given by the caller.
void Arc(GdiPlayer& player, const MetaArc& arc, GdiPlayer::ArcKind kind) {
    player.arc(arc.box, arc.start, arc.end, kind);
}

// The region slot is resolved first; without a region the brush is not even looked up.
void FillRegion(GdiPlayer& player, const MetaRegion& fill) {
    if (const auto region = player.regionObject(fill.region)) {
        player.fillRegion(*region, player.brushObject(fill.brush));
    }
}

// As for filling, with the border's width and height passed along in logical units.
void FrameRegion(GdiPlayer& player, const MetaRegion& frame) {
    if (const auto region = player.regionObject(frame.region)) {
        player.frameRegion(*region, player.brushObject(frame.brush), frame.frame);
    }
}

// No brush belongs to this record. Its brush field is a filler 0 and must not be taken for slot 0.
void PaintRegion(GdiPlayer& player, const MetaRegion& paint) {
    if (const auto region = player.regionObject(paint.region)) {
        player.fillRegion(*region, std::nullopt);
    }
}

// Needs no brush, so only the region slot is read.
void InvertRegion(GdiPlayer& player, const MetaRegion& invert) {
    if (const auto region = player.regionObject(invert.region)) {
        player.invertRegion(*region);
    }
}

// An empty value means the reader found nothing to draw, and the player is not called.
void Blit(GdiPlayer& player, const std::optional<GdiBlit>& blit) {
    if (blit) {
        player.blit(*blit);
    }
}

} // namespace

// Handles one record and keeps nothing itself: position, objects and clip live in the player, so
// records must arrive in file order.
void PlayDrawingRecord(GdiPlayer& player, Function function, const WmfRecord& record) {
    using enum Function;
    // Taken once before the switch: one record plays per call, so the font cannot change before
    // the text is read.
    const int charset = player.font().charset;
    switch (function) {
    case MoveTo:
        player.moveTo(ReadPoint(record));
        break;
    case LineTo:
        player.lineTo(ReadPoint(record));
        break;
    case SetPixel:
        // The `wmf::` is needed: the using-enum above makes SetPixel name the enumerator, which
        // hides the helper. The same goes for the other qualified calls.
        wmf::SetPixel(player, ReadSetPixel(record));
        break;
    case Polygon:
        // A single polygon goes in as a list of one, sharing the path of PolyPolygon.
        player.polygons({ReadPoly(record)});
        break;
    case Polyline:
        player.polyline(ReadPoly(record));
        break;
    case PolyPolygon:
        player.polygons(ReadPolyPolygon(record));
        break;
    case Rectangle:
        player.rectangle(ReadBox(record));
        break;
    case Ellipse:
        player.ellipse(ReadBox(record));
        break;
    case RoundRect:
        wmf::RoundRect(player, ReadRoundRect(record));
        break;
    case Arc:
        wmf::Arc(player, ReadArc(record), GdiPlayer::ArcKind::Arc);
        break;
    case Pie:
        wmf::Arc(player, ReadArc(record), GdiPlayer::ArcKind::Pie);
        break;
    case Chord:
        wmf::Arc(player, ReadArc(record), GdiPlayer::ArcKind::Chord);
        break;
    case TextOut:
        player.text(ReadTextOut(record, charset));
        break;
    case ExtTextOut:
        player.text(ReadExtTextOut(record, charset));
        break;
    case FillRegion:
        wmf::FillRegion(player, ReadFillRegion(record));
        break;
    case FrameRegion:
        wmf::FrameRegion(player, ReadFrameRegion(record));
        break;
    case PaintRegion:
        wmf::PaintRegion(player, ReadPaintOrInvertRegion(record));
        break;
    case InvertRegion:
        wmf::InvertRegion(player, ReadPaintOrInvertRegion(record));
        break;
    case PatBlt:
        player.blit(ReadPatBlt(record));
        break;
    case DibBitBlt:
        player.blit(ReadDibBitBlt(record));
        break;
    case DibStretchBlt:
        player.blit(ReadDibStretchBlt(record));
        break;
    case StretchDib:
        player.blit(ReadStretchDib(record));
        break;
    case SetDibToDev:
        Blit(player, ReadSetDibToDev(record));
        break;
    // Functions that are not drawing records leave the player as it was.
    default:
        break;
    }
}

} // namespace lumadesk::wmf

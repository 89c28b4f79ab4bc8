// The enhanced-metafile record kinds: each row reads its record and plays it onto the
// device-context stand-in, or says why the kind is passed over.
#include "picture/metafile/emf_play.h"

#include <array>

namespace lumadesk::emf {
namespace {

// Gives an enumerator as the plain number that the table and the file use. It is constexpr so that
// the table can be built, and its order asserted, at compile time. The rows written with a bare
// number instead are all ignored kinds.
constexpr quint32 N(RecordType type) {
    return quint32(type);
}

// One handle field serves two namespaces: objects that the metafile created itself, and the
// system's stock objects, which no record creates. The stock bit tells them apart, so it has to be
// tested before the handle is used as an object number.
void SelectByHandle(GdiPlayer& player, quint32 handle) {
    if (handle & kStockObjectBit) {
        // The flag is cleared first, since StockObject holds the bare number: in the format,
        // handle 0x80000005 means stock object 5.
        player.selectStockObject(StockObject(handle & ~kStockObjectBit));
    } else {
        player.selectObject(handle);
    }
}

// Shared by the pen, brush and font rows, with Object deduced from what the reader returns. The
// record is taken by value so that its object can be moved into the player. Creating an object
// does not select it; a later EMR_SELECTOBJECT names it by the same handle.
template <typename Object> void Create(GdiPlayer& player, EmrCreate<Object> create) {
    player.setObject(create.handle, std::move(create.object));
}

// Arc, chord and pie records have the same fields and differ only in how the curve is closed, so
// the row supplies the kind. EMR_ARCTO has the same fields too but goes to another player method,
// as it continues from the current position.
void PlayArc(GdiPlayer& player, const EmrArc& arc, GdiPlayer::ArcKind kind) {
    player.arc(arc.box, arc.start, arc.end, kind);
}

// Finds the brush that a region record names without selecting it: the player is const here, so
// the selected brush stays as it was for the records that follow. An empty result tells the region
// calls to use the selected brush.
std::optional<GdiBrush> BrushIn(const GdiPlayer& player, quint32 handle) {
    if (handle & kStockObjectBit) {
        return std::nullopt; // a stock brush draws as the selected one
    }
    return player.brushObject(handle);
}

// A record without a readable region draws nothing, and its brush is not looked up. The brush may
// be empty, the region may not: there is no fallback area to fill.
void FillRegion(GdiPlayer& player, const EmrRegion& fill) {
    if (fill.region) {
        player.fillRegion(*fill.region, BrushIn(player, fill.brush));
    }
}

// Works as FillRegion does, with the border's thickness passed on as well. EmrRegion is shared by
// the fill, frame, paint and invert records; of these only the frame row uses that thickness.
void FrameRegion(GdiPlayer& player, const EmrRegion& frame) {
    if (frame.region) {
        player.frameRegion(*frame.region, BrushIn(player, frame.brush), frame.frame);
    }
}

// Plays the strings of one record in the order they are stored, so a later one covers an earlier
// one where they overlap. The charset they were read with was taken once, before the first was
// drawn.
void Texts(GdiPlayer& player, const std::vector<GdiText>& texts) {
    for (const GdiText& text : texts) {
        player.text(text);
    }
}

// Each line gets a call of its own, so the end of one is not joined to the start of the next. The
// poly-polygon rows do the opposite and pass all their figures in one call, because overlapping
// figures are filled together under the polygon fill mode and can leave holes.
void PolylineEach(GdiPlayer& player, const std::vector<QPolygonF>& lines) {
    for (const QPolygonF& line : lines) {
        player.polyline(line);
    }
}

// Text records do not state a charset; the byte strings of the A kinds depend on the font selected
// at that moment. It is therefore asked of the player while the record is being played, after the
// font selections before it have taken effect, and cannot be worked out when the file is loaded.
int Charset(const GdiPlayer& player) {
    return player.font().charset;
}

using enum RecordType;
using Play = EmfPlayCall;
// The three levels go with fixed columns in the table below: a drawn row has a play function and
// no note, a partly drawn row has both, and an ignored row has a null function and a note giving
// the reason. Keep to this when a row is added or changes its level.
constexpr Support kDrawn = Support::Drawn;
constexpr Support kPartly = Support::Partly;
constexpr Support kIgnored = Support::Ignored;
// Describes the limit set by BrushIn, and so belongs to the two rows that go through it,
// EMR_FILLRGN and EMR_FRAMERGN. If BrushIn came to resolve stock handles, both rows would become
// drawn and lose this note.
constexpr std::string_view kStockBrush = "a stock brush's handle draws with the selected brush";

// Sorted by number. The sizes are those of the fixed fields, header included.
constexpr auto kKinds = std::to_array<EmfRecordKind>({
    {N(Header), "EMR_HEADER", 88, kIgnored, nullptr, "read at load"},
    {N(PolyBezier), "EMR_POLYBEZIER", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polyBezier(ReadPoly(r, false), false); }},
    {N(Polygon), "EMR_POLYGON", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polygons({ReadPoly(r, false)}); }},
    {N(Polyline), "EMR_POLYLINE", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polyline(ReadPoly(r, false)); }},
    {N(PolyBezierTo), "EMR_POLYBEZIERTO", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polyBezier(ReadPoly(r, false), true); }},
    {N(PolylineTo), "EMR_POLYLINETO", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polylineTo(ReadPoly(r, false)); }},
    {N(PolyPolyline), "EMR_POLYPOLYLINE", 32, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { PolylineEach(p, ReadPolyPoly(r, false)); }},
    {N(PolyPolygon), "EMR_POLYPOLYGON", 32, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polygons(ReadPolyPoly(r, false)); }},
    {N(SetWindowExtEx), "EMR_SETWINDOWEXTEX", 16, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setWindowExt(ReadExtent(r)); }},
    {N(SetWindowOrgEx), "EMR_SETWINDOWORGEX", 16, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setWindowOrg(ReadPoint(r)); }},
    {N(SetViewportExtEx), "EMR_SETVIEWPORTEXTEX", 16, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setViewportExt(ReadExtent(r)); }},
    {N(SetViewportOrgEx), "EMR_SETVIEWPORTORGEX", 16, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setViewportOrg(ReadPoint(r)); }},
    {13, "EMR_SETBRUSHORGEX", 16, kIgnored, nullptr, "patterns start at the picture's origin"},
    {N(Eof), "EMR_EOF", 20, kIgnored, nullptr, "ends the records"},
    {N(SetPixelV), "EMR_SETPIXELV", 20, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // The colour comes with the record, so neither the selected pen nor the brush has a say
         // in it.
         const EmrSetPixel pixel = ReadSetPixel(r);
         p.setPixel(pixel.point, pixel.colour);
     }},
    {16, "EMR_SETMAPPERFLAGS", 12, kIgnored, nullptr, "fonts are matched without the mapper's flags"},
    {N(SetMapMode), "EMR_SETMAPMODE", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setMapMode(MapMode(ReadValue(r))); }},
    {N(SetBkMode), "EMR_SETBKMODE", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setBackgroundMode(BackgroundMode(ReadValue(r))); }},
    {N(SetPolyFillMode), "EMR_SETPOLYFILLMODE", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setPolyFillMode(PolyFillMode(ReadValue(r))); }},
    {N(SetRop2), "EMR_SETROP2", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setRop2(Rop2(ReadValue(r))); }},
    {21, "EMR_SETSTRETCHBLTMODE", 12, kIgnored, nullptr, "stretched bitmaps always take the nearest pixel"},
    {N(SetTextAlign), "EMR_SETTEXTALIGN", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setTextAlign(ReadValue(r)); }},
    {23, "EMR_SETCOLORADJUSTMENT", 32, kIgnored, nullptr, "colours are drawn as recorded"},
    {N(SetTextColor), "EMR_SETTEXTCOLOR", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setTextColour(ReadColour(r)); }},
    {N(SetBkColor), "EMR_SETBKCOLOR", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setBackgroundColour(ReadColour(r)); }},
    {N(OffsetClipRgn), "EMR_OFFSETCLIPRGN", 16, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.offsetClip(ReadPoint(r)); }},
    {N(MoveToEx), "EMR_MOVETOEX", 16, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.moveTo(ReadPoint(r)); }},
    {28, "EMR_SETMETARGN", 8, kIgnored, nullptr, "no meta region: the clip alone limits drawing"},
    {N(ExcludeClipRect), "EMR_EXCLUDECLIPRECT", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.excludeClip(ReadBox(r)); }},
    {N(IntersectClipRect), "EMR_INTERSECTCLIPRECT", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.intersectClip(ReadBox(r)); }},
    {N(ScaleViewportExtEx), "EMR_SCALEVIEWPORTEXTEX", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // Numerators and denominators are passed on separately instead of as a ratio: in whole
         // numbers 3 / 2 is 1, and the scaling would be lost. A larger viewport extent enlarges
         // the drawing, as it is the device side of the mapping.
         const EmrScaleExtent s = ReadScaleExtent(r);
         p.scaleViewportExt(s.xNum, s.xDenom, s.yNum, s.yDenom);
     }},
    {N(ScaleWindowExtEx), "EMR_SCALEWINDOWEXTEX", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // The window is the logical side of the mapping, so this works the other way round from
         // the viewport row: in the modes that use extents, doubling the window extent halves what
         // is drawn.
         const EmrScaleExtent s = ReadScaleExtent(r);
         p.scaleWindowExt(s.xNum, s.xDenom, s.yNum, s.yDenom);
     }},
    {N(SaveDc), "EMR_SAVEDC", 8, kDrawn, [](GdiPlayer& p, const EmfRecord&) { p.saveDc(); }},
    {N(RestoreDc), "EMR_RESTOREDC", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.restoreDc(ReadValue(r)); }},
    {N(SetWorldTransform), "EMR_SETWORLDTRANSFORM", 32, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setWorldTransform(ReadSetWorldTransform(r)); }},
    {N(ModifyWorldTransform), "EMR_MODIFYWORLDTRANSFORM", 36, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // The mode says whether the matrix is applied before or after the current one, or whether
         // the transform is reset, so the two values must travel together. Order matters: with a
         // scale of 2 and a shift of 10, the point 5 ends at 20 when scaled first and at 30 when
         // shifted first.
         const EmrModifyWorldTransform modify = ReadModifyWorldTransform(r);
         p.modifyWorldTransform(modify.xform, modify.mode);
     }},
    {N(SelectObject), "EMR_SELECTOBJECT", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { SelectByHandle(p, ReadHandle(r)); }},
    {N(CreatePen), "EMR_CREATEPEN", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { Create(p, ReadCreatePen(r)); }},
    {N(CreateBrushIndirect), "EMR_CREATEBRUSHINDIRECT", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { Create(p, ReadCreateBrushIndirect(r)); }},
    {N(DeleteObject), "EMR_DELETEOBJECT", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.deleteObject(ReadHandle(r)); }},
    {N(AngleArc), "EMR_ANGLEARC", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // The last value is a sweep and not an end angle: a start of 30 with a sweep of 60 ends
         // at 90 degrees. The other arc records give their ends by points instead, which is why
         // this one does not go through PlayArc.
         const EmrAngleArc arc = ReadAngleArc(r);
         p.angleArc(arc.centre, arc.radius, arc.startAngle, arc.sweepAngle);
     }},
    {N(Ellipse), "EMR_ELLIPSE", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.ellipse(ReadBox(r)); }},
    {N(Rectangle), "EMR_RECTANGLE", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.rectangle(ReadBox(r)); }},
    {N(RoundRect), "EMR_ROUNDRECT", 32, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // The record states the full width and height of the ellipse that rounds the corners, not
         // its radii: a corner of 10 by 10 curves with a radius of 5.
         const EmrRoundRect round = ReadRoundRect(r);
         p.roundRect(round.box, round.corner);
     }},
    {N(Arc), "EMR_ARC", 40, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { PlayArc(p, ReadArc(r), GdiPlayer::ArcKind::Arc); }},
    {N(Chord), "EMR_CHORD", 40, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // A chord is closed by a straight line between its ends, a pie by two lines through the
         // centre, and an arc stays open.
         PlayArc(p, ReadArc(r), GdiPlayer::ArcKind::Chord);
     }},
    {N(Pie), "EMR_PIE", 40, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { PlayArc(p, ReadArc(r), GdiPlayer::ArcKind::Pie); }},
    {48, "EMR_SELECTPALETTE", 12, kIgnored, nullptr, "colours are drawn as recorded"},
    {49, "EMR_CREATEPALETTE", 12, kIgnored, nullptr, "colours are drawn as recorded"},
    {50, "EMR_SETPALETTEENTRIES", 20, kIgnored, nullptr, "colours are drawn as recorded"},
    {51, "EMR_RESIZEPALETTE", 16, kIgnored, nullptr, "colours are drawn as recorded"},
    {52, "EMR_REALIZEPALETTE", 8, kIgnored, nullptr, "colours are drawn as recorded"},
    {53, "EMR_EXTFLOODFILL", 24, kIgnored, nullptr, "a flood fill reads the device's pixels"},
    {N(LineTo), "EMR_LINETO", 16, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.lineTo(ReadPoint(r)); }},
    {N(ArcTo), "EMR_ARCTO", 40, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // This arc is joined to the current position by a line and leaves that position at its
         // end, so it can be one piece of a longer outline. EMR_ARC does neither.
         const EmrArc arc = ReadArc(r);
         p.arcTo(arc.box, arc.start, arc.end);
     }},
    {N(PolyDraw), "EMR_POLYDRAW", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // Points and types run in parallel, one type for each point, telling whether it starts a
         // figure, ends a line or belongs to a Bézier curve. They are read in one go because the
         // types are stored after the points.
         const EmrPolyDraw draw = ReadPolyDraw(r, false);
         p.polyDraw(draw.points, draw.types);
     }},
    {N(SetArcDirection), "EMR_SETARCDIRECTION", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.setArcDirection(ArcDirection(ReadValue(r))); }},
    {58, "EMR_SETMITERLIMIT", 12, kIgnored, nullptr, "joins are mitred to Qt's limit"},
    {N(BeginPath), "EMR_BEGINPATH", 8, kDrawn,
     [](GdiPlayer& p, const EmfRecord&) { p.beginPath(); }},
    {N(EndPath), "EMR_ENDPATH", 8, kDrawn, [](GdiPlayer& p, const EmfRecord&) { p.endPath(); }},
    {N(CloseFigure), "EMR_CLOSEFIGURE", 8, kDrawn,
     [](GdiPlayer& p, const EmfRecord&) { p.closeFigure(); }},
    {N(FillPath), "EMR_FILLPATH", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord&) { p.fillPath(); }},
    {N(StrokeAndFillPath), "EMR_STROKEANDFILLPATH", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord&) { p.strokeAndFillPath(); }},
    {N(StrokePath), "EMR_STROKEPATH", 24, kDrawn,
     [](GdiPlayer& p, const EmfRecord&) { p.strokePath(); }},
    {65, "EMR_FLATTENPATH", 8, kIgnored, nullptr, "paths are flattened when drawn"},
    {66, "EMR_WIDENPATH", 8, kIgnored, nullptr, "a widened path is not made"},
    {N(SelectClipPath), "EMR_SELECTCLIPPATH", 12, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.selectClipPath(RegionModeOf(ReadValue(r))); }},
    {N(AbortPath), "EMR_ABORTPATH", 8, kDrawn,
     [](GdiPlayer& p, const EmfRecord&) { p.abortPath(); }},
    {kCommentRecord, "EMR_COMMENT", 12, kIgnored, nullptr, "a comment draws nothing"},
    {N(FillRgn), "EMR_FILLRGN", 32, kPartly,
     [](GdiPlayer& p, const EmfRecord& r) { FillRegion(p, ReadFillRgn(r)); }, kStockBrush},
    {N(FrameRgn), "EMR_FRAMERGN", 40, kPartly,
     [](GdiPlayer& p, const EmfRecord& r) { FrameRegion(p, ReadFrameRgn(r)); }, kStockBrush},
    {N(InvertRgn), "EMR_INVERTRGN", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // Inverting and painting share a reader, since both records hold only bounds and a
         // region. With no region there is nothing to invert, so the row does nothing.
         if (const EmrRegion invert = ReadPaintOrInvertRgn(r); invert.region) {
             p.invertRegion(*invert.region);
         }
     }},
    {N(PaintRgn), "EMR_PAINTRGN", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // The record names no brush: its fixed part is 28 bytes, where EMR_FILLRGN has 32 with
         // the 4-byte handle. An empty brush makes the player use the selected one, just as
         // BrushIn does for stock handles.
         if (const EmrRegion paint = ReadPaintOrInvertRgn(r); paint.region) {
             p.fillRegion(*paint.region, std::nullopt);
         }
     }},
    {N(ExtSelectClipRgn), "EMR_EXTSELECTCLIPRGN", 16, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // Unlike the region rows above, this one passes the region on even when it is absent. In
         // the format, a copy without a region removes the clip, so skipping the call would leave
         // the old clip in force. The fixed size of 16 allows for this: 8 bytes of record header,
         // the region's size and the mode.
         const EmrExtSelectClipRgn select = ReadExtSelectClipRgn(r);
         p.selectClipRegion(select.region, select.mode);
     }},
    {N(BitBlt), "EMR_BITBLT", 100, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.blit(ReadBitBlt(r)); }},
    {N(StretchBlt), "EMR_STRETCHBLT", 108, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.blit(ReadStretchBlt(r)); }},
    {N(MaskBlt), "EMR_MASKBLT", 128, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { emf::MaskBlt(p, ReadMaskBlt(r)); }},
    {N(PlgBlt), "EMR_PLGBLT", 140, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { emf::PlgBlt(p, ReadPlgBlt(r)); }},
    {N(SetDiBitsToDevice), "EMR_SETDIBITSTODEVICE", 76, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         emf::SetDiBitsToDevice(p, ReadSetDiBitsToDevice(r));
     }},
    {N(StretchDiBits), "EMR_STRETCHDIBITS", 80, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.blit(ReadStretchDiBits(r)); }},
    {N(ExtCreateFontIndirectW), "EMR_EXTCREATEFONTINDIRECTW", 104, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { Create(p, ReadExtCreateFont(r)); }},
    {N(ExtTextOutA), "EMR_EXTTEXTOUTA", 76, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.text(ReadExtTextOut(r, false, Charset(p))); }},
    {N(ExtTextOutW), "EMR_EXTTEXTOUTW", 76, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.text(ReadExtTextOut(r, true, Charset(p))); }},
    {N(PolyBezier16), "EMR_POLYBEZIER16", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polyBezier(ReadPoly(r, true), false); }},
    {N(Polygon16), "EMR_POLYGON16", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polygons({ReadPoly(r, true)}); }},
    {N(Polyline16), "EMR_POLYLINE16", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polyline(ReadPoly(r, true)); }},
    {N(PolyBezierTo16), "EMR_POLYBEZIERTO16", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polyBezier(ReadPoly(r, true), true); }},
    {N(PolylineTo16), "EMR_POLYLINETO16", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polylineTo(ReadPoly(r, true)); }},
    {N(PolyPolyline16), "EMR_POLYPOLYLINE16", 32, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { PolylineEach(p, ReadPolyPoly(r, true)); }},
    {N(PolyPolygon16), "EMR_POLYPOLYGON16", 32, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.polygons(ReadPolyPoly(r, true)); }},
    {N(PolyDraw16), "EMR_POLYDRAW16", 28, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) {
         // The flag selects 16-bit coordinates, which halves each point from 8 bytes to 4; the
         // types remain one byte each. The result has the same form as in the 32-bit row, so the
         // player sees no difference.
         const EmrPolyDraw draw = ReadPolyDraw(r, true);
         p.polyDraw(draw.points, draw.types);
     }},
    {N(CreateMonoBrush), "EMR_CREATEMONOBRUSH", 32, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { Create(p, ReadCreateMonoBrush(r)); }},
    {N(CreateDibPatternBrushPt), "EMR_CREATEDIBPATTERNBRUSHPT", 32, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { Create(p, ReadCreatePatternBrush(r)); }},
    {N(ExtCreatePen), "EMR_EXTCREATEPEN", 52, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { Create(p, ReadExtCreatePen(r)); }},
    {N(PolyTextOutA), "EMR_POLYTEXTOUTA", 36, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { Texts(p, ReadPolyTextOut(r, false, Charset(p))); }},
    {N(PolyTextOutW), "EMR_POLYTEXTOUTW", 36, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { Texts(p, ReadPolyTextOut(r, true, Charset(p))); }},
    {98, "EMR_SETICMMODE", 12, kIgnored, nullptr, "colours are drawn as recorded"},
    {99, "EMR_CREATECOLORSPACE", 12, kIgnored, nullptr, "colours are drawn as recorded"},
    {100, "EMR_SETCOLORSPACE", 12, kIgnored, nullptr, "colours are drawn as recorded"},
    {101, "EMR_DELETECOLORSPACE", 12, kIgnored, nullptr, "colours are drawn as recorded"},
    {102, "EMR_GLSRECORD", 12, kIgnored, nullptr, "OpenGL records draw nothing here"},
    {103, "EMR_GLSBOUNDEDRECORD", 28, kIgnored, nullptr, "OpenGL records draw nothing here"},
    {104, "EMR_PIXELFORMAT", 48, kIgnored, nullptr, "OpenGL records draw nothing here"},
    {105, "EMR_DRAWESCAPE", 16, kIgnored, nullptr, "a printer escape draws nothing"},
    {106, "EMR_EXTESCAPE", 16, kIgnored, nullptr, "a printer escape draws nothing"},
    {N(SmallTextOut), "EMR_SMALLTEXTOUT", 36, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { p.text(ReadSmallTextOut(r, Charset(p))); }},
    {109, "EMR_FORCEUFIMAPPING", 16, kIgnored, nullptr, "fonts are matched by face, not by font file"},
    {110, "EMR_NAMEDESCAPE", 20, kIgnored, nullptr, "a printer escape draws nothing"},
    {111, "EMR_COLORCORRECTPALETTE", 24, kIgnored, nullptr, "colours are drawn as recorded"},
    {112, "EMR_SETICMPROFILEA", 20, kIgnored, nullptr, "colours are drawn as recorded"},
    {113, "EMR_SETICMPROFILEW", 20, kIgnored, nullptr, "colours are drawn as recorded"},
    {N(AlphaBlend), "EMR_ALPHABLEND", 108, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { emf::AlphaBlend(p, ReadAlphaBlend(r)); }},
    {115, "EMR_SETLAYOUT", 12, kIgnored, nullptr, "right-to-left layouts draw left to right"},
    {N(TransparentBlt), "EMR_TRANSPARENTBLT", 108, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { emf::TransparentBlt(p, ReadTransparentBlt(r)); }},
    {N(GradientFill), "EMR_GRADIENTFILL", 36, kDrawn,
     [](GdiPlayer& p, const EmfRecord& r) { emf::GradientFill(p, ReadGradientFill(r)); }},
    {119, "EMR_SETLINKEDUFIS", 16, kIgnored, nullptr, "fonts are matched by face, not by font file"},
    {120, "EMR_SETTEXTJUSTIFICATION", 16, kIgnored, nullptr,
     "text is spaced by its own advances"},
    {121, "EMR_COLORMATCHTOTARGETW", 24, kIgnored, nullptr, "colours are drawn as recorded"},
    {122, "EMR_CREATECOLORSPACEW", 12, kIgnored, nullptr, "colours are drawn as recorded"},
});

// A row in the wrong place stops the build: number 13 put after EMR_EOF, which is 14, would fail
// here. Only the order is checked and equal neighbours pass, so a new row also needs a number that
// no other row has.
static_assert(std::is_sorted(kKinds.begin(), kKinds.end(),
                             [](const auto& a, const auto& b) { return a.number < b.number; }));

// "EMF+" in a comment's identifier: the records of GDI+, which GDI's own playback passes
// over, as the GDI records drawn after them stand for them.
constexpr quint32 kEmfPlusIdentifier = 0x2B464D45;

// Gives the remark reported with a record: the row's own, except for comments that carry EMF+
// data, which the row alone cannot tell from others. The texts are literals, so the returned view
// remains valid after the record is gone.
std::string_view NoteOf(const EmfRecordKind* kind, const EmfRecord& record) {
    // The kind is tested before it is used, as it is null for a type that the table lacks. The
    // identifier follows the type, the size and the data length, 4 bytes each, hence offset 12.
    // Its stored bytes 45 4D 46 2B read as 0x2B464D45 in little-endian order.
    if (kind && kind->number == kCommentRecord && record.u32(12) == kEmfPlusIdentifier) {
        return "EMF+ (GDI's playback ignores it)";
    }
    return kind ? kind->note : std::string_view();
}

} // namespace

// The span refers to the constant table itself, which lasts as long as the program, so callers may
// keep it and nothing is copied.
std::span<const EmfRecordKind> EnhancedRecordKinds() {
    return kKinds;
}

// Handles a single record; what carries over from one to the next is kept in the player. The place
// has no effect on drawing and is only reported. The caller advances it after each call, so after
// a first record of 108 bytes at index 0 and offset 0, the second is reported at index 1 and
// offset 108.
void PlayRecord(GdiPlayer& player, quint32 type, const EmfRecord& record, RecordPlace place,
                const RecordObserver* observer) {
    const EmfRecordKind* kind = FindRecordKind(EnhancedRecordKinds(), type);
    // Two cases draw nothing: a type without a row, and a row without a play function. Neither
    // stops the playback. The row's size is not consulted here, so a record whose length differs
    // from it is still handed to its reader.
    if (kind && kind->play) {
        kind->play(player, record);
    }
    // Every record that gets this far is reported, unknown ones with their number and an empty
    // name. Reporting comes after playing, so the observer hears of a record once its drawing is
    // done, and an exception thrown while playing would leave that record unreported. The outcome
    // is judged from the row together with the record's actual length.
    ReportRecord({place.index, place.offset, type, kind ? kind->name : std::string_view(),
                  record.size(), OutcomeOf(kind, record.size()), NoteOf(kind, record)},
                 observer);
}

} // namespace lumadesk::emf

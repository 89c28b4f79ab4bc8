// The Windows-metafile record kinds: each row reads its record and plays it onto the
// device-context stand-in, or says why the kind is passed over.
#include "picture/metafile/wmf_play.h"

#include <algorithm>
#include <array>

namespace lumadesk::wmf {
namespace {

// Rows hold the function as a bare number, because the table mixes named functions with ones
// written as a value, such as 0x0037. Being constexpr lets the order check below the table run
// while compiling.
constexpr quint32 N(Function function) {
    return quint32(function);
}

// Shared by the arc, pie and chord rows: ReadArc reads the same words for all three, so the kind
// passed in is all that tells them apart.
void PlayArc(GdiPlayer& player, const MetaArc& arc, GdiPlayer::ArcKind kind) {
    player.arc(arc.box, arc.start, arc.end, kind);
}

// Serves the SetDibToDev row, whose reader may give no bitmap; the record then draws nothing. The
// other bitmap rows hand their reader's result straight to the player.
void Blit(GdiPlayer& player, const std::optional<GdiBlit>& blit) {
    if (blit) {
        player.blit(*blit);
    }
}

// Scales the extent in force by a ratio for each axis, so the result depends on the records before
// it. Under a placeable header PlayRecord skips this row, which leaves the viewport extent set by
// PlayAll alone.
void ScaleViewport(GdiPlayer& player, const MetaScaleExtent& scale) {
    player.scaleViewportExt(scale.xNum, scale.xDenom, scale.yNum, scale.yDenom);
}

// Unlike its viewport twin, this is played under a placeable header too: it changes how
// coordinates map into the frame, not the frame itself.
void ScaleWindow(GdiPlayer& player, const MetaScaleExtent& scale) {
    player.scaleWindowExt(scale.xNum, scale.xDenom, scale.yNum, scale.yDenom);
}

// Text records hold bytes without naming their character set, so the font selected at that moment
// decides. It has to be asked while the record plays, since an earlier SelectObject may have
// changed it.
int Charset(const GdiPlayer& player) {
    return player.font().charset;
}

using enum Function;
// A drawn row has a call and no note, a partly drawn one has both, and an ignored one has a null
// call and a note with the reason. PlayRecord relies on the null to pass a kind over.
constexpr Support kDrawn = Support::Drawn;
constexpr Support kPartly = Support::Partly;
constexpr Support kIgnored = Support::Ignored;
// Notes travel to the observer as string views; literals like these last for the whole run, so a
// view of them never dangles.
constexpr std::string_view kColoursAsRecorded = "colours are drawn as recorded";
// Used for the two bitmap kinds without a DIB; their DIB counterparts have rows of their own that
// are played.
constexpr std::string_view kOldBitmap = "a device-dependent bitmap of the oldest metafiles";

// Sorted by function number. The sizes are those of the fixed fields, header included.
constexpr auto kKinds = std::to_array<WmfRecordKind>({
    {N(SaveDc), "META_SAVEDC", 6, kDrawn, [](GdiPlayer& p, const WmfRecord&) { p.saveDc(); }},
    {N(RealizePalette), "META_REALIZEPALETTE", 6, kIgnored, nullptr, kColoursAsRecorded},
    {0x0037, "META_SETPALENTRIES", 10, kIgnored, nullptr, kColoursAsRecorded},
    {N(CreatePalette), "META_CREATEPALETTE", 10, kPartly,
     [](GdiPlayer& p, const WmfRecord&) { p.addObject(GdiPlaceholder{}); },
     "takes its slot in the object table; colours are drawn as recorded"},
    {N(SetBkMode), "META_SETBKMODE", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setBackgroundMode(BackgroundMode(ReadValue(r))); }},
    {N(SetMapMode), "META_SETMAPMODE", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setMapMode(MapMode(ReadValue(r))); }},
    {N(SetRop2), "META_SETROP2", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setRop2(Rop2(ReadValue(r))); }},
    {0x0105, "META_SETRELABS", 6, kIgnored, nullptr, "has no effect in GDI either"},
    {N(SetPolyFillMode), "META_SETPOLYFILLMODE", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setPolyFillMode(PolyFillMode(ReadValue(r))); }},
    {0x0107, "META_SETSTRETCHBLTMODE", 8, kIgnored, nullptr,
     "stretched bitmaps always take the nearest pixel"},
    {N(SetTextCharExtra), "META_SETTEXTCHAREXTRA", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setTextCharacterExtra(ReadValue(r)); }},
    {N(RestoreDc), "META_RESTOREDC", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.restoreDc(ReadValue(r)); }},
    {N(InvertRegion), "META_INVERTREGION", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) {
         // The record names its region by object slot. When the lookup finds no region there, the
         // record changes nothing.
         if (const auto region = p.regionObject(ReadPaintOrInvertRegion(r).region)) {
             p.invertRegion(*region);
         }
     }},
    {N(PaintRegion), "META_PAINTREGION", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) {
         // This record names no brush, so nullopt is passed instead of a lookup. The reader fills
         // its brush field with 0, which must not be looked up: slot 0 is an ordinary slot.
         if (const auto region = p.regionObject(ReadPaintOrInvertRegion(r).region)) {
             p.fillRegion(*region, std::nullopt);
         }
     }},
    {N(SelectClipRegion), "META_SELECTCLIPREGION", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.selectClipRegionObject(ReadSlot(r)); }},
    {N(SelectObject), "META_SELECTOBJECT", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.selectObject(ReadSlot(r)); }},
    {N(SetTextAlign), "META_SETTEXTALIGN", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setTextAlign(ReadFlags(r)); }},
    {0x0139, "META_RESIZEPALETTE", 8, kIgnored, nullptr, kColoursAsRecorded},
    {N(DibCreatePatternBrush), "META_DIBCREATEPATTERNBRUSH", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.addObject(ReadDibCreatePatternBrush(r)); }},
    {0x0149, "META_SETLAYOUT", 10, kIgnored, nullptr, "right-to-left layouts draw left to right"},
    {N(DeleteObject), "META_DELETEOBJECT", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.deleteObject(ReadSlot(r)); }},
    {N(CreatePatternBrush), "META_CREATEPATTERNBRUSH", 6, kPartly,
     [](GdiPlayer& p, const WmfRecord&) { p.addObject(GdiPlaceholder{}); },
     "takes its slot in the object table; its device-dependent pattern is not drawn"},
    {N(SetBkColor), "META_SETBKCOLOR", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setBackgroundColour(ReadColour(r)); }},
    {N(SetTextColor), "META_SETTEXTCOLOR", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setTextColour(ReadColour(r)); }},
    {0x020A, "META_SETTEXTJUSTIFICATION", 10, kIgnored, nullptr,
     "text is spaced by its own advances"},
    {N(SetWindowOrg), "META_SETWINDOWORG", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setWindowOrg(ReadPoint(r)); }},
    {N(SetWindowExt), "META_SETWINDOWEXT", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setWindowExt(ReadExtent(r)); }},
    {N(SetViewportOrg), "META_SETVIEWPORTORG", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setViewportOrg(ReadPoint(r)); }},
    {N(SetViewportExt), "META_SETVIEWPORTEXT", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.setViewportExt(ReadExtent(r)); }},
    {N(OffsetWindowOrg), "META_OFFSETWINDOWORG", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.offsetWindowOrg(ReadPoint(r)); }},
    {N(OffsetViewportOrg), "META_OFFSETVIEWPORTORG", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.offsetViewportOrg(ReadPoint(r)); }},
    {N(LineTo), "META_LINETO", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.lineTo(ReadPoint(r)); }},
    {N(MoveTo), "META_MOVETO", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.moveTo(ReadPoint(r)); }},
    {N(OffsetClipRgn), "META_OFFSETCLIPRGN", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.offsetClip(ReadPoint(r)); }},
    {N(FillRegion), "META_FILLREGION", 10, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) {
         // Both values are object slots: words 3 and 5 mean the region in slot 3 and the brush in
         // slot 5. Only the region decides whether anything is filled.
         const MetaRegion fill = ReadFillRegion(r);
         if (const auto region = p.regionObject(fill.region)) {
             p.fillRegion(*region, p.brushObject(fill.brush));
         }
     }},
    {0x0231, "META_SETMAPPERFLAGS", 10, kIgnored, nullptr, "fonts are matched without the mapper's flags"},
    {0x0234, "META_SELECTPALETTE", 8, kIgnored, nullptr, kColoursAsRecorded},
    {N(CreatePenIndirect), "META_CREATEPENINDIRECT", 16, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.addObject(ReadCreatePen(r)); }},
    {N(CreateFontIndirect), "META_CREATEFONTINDIRECT", 24, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.addObject(ReadCreateFont(r)); }},
    {N(CreateBrushIndirect), "META_CREATEBRUSHINDIRECT", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.addObject(ReadCreateBrush(r)); }},
    {N(Polygon), "META_POLYGON", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.polygons({ReadPoly(r)}); }},
    {N(Polyline), "META_POLYLINE", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.polyline(ReadPoly(r)); }},
    {N(ScaleWindowExt), "META_SCALEWINDOWEXT", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { ScaleWindow(p, ReadScaleExtent(r)); }},
    {N(ScaleViewportExt), "META_SCALEVIEWPORTEXT", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { ScaleViewport(p, ReadScaleExtent(r)); }},
    {N(ExcludeClipRect), "META_EXCLUDECLIPRECT", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.excludeClip(ReadBox(r)); }},
    {N(IntersectClipRect), "META_INTERSECTCLIPRECT", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.intersectClip(ReadBox(r)); }},
    {N(Ellipse), "META_ELLIPSE", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.ellipse(ReadBox(r)); }},
    {0x0419, "META_FLOODFILL", 14, kIgnored, nullptr, "a flood fill reads the device's pixels"},
    {N(Rectangle), "META_RECTANGLE", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.rectangle(ReadBox(r)); }},
    {N(SetPixel), "META_SETPIXEL", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) {
         // The colour takes the first two words and the point follows, y first: words 0x00FF, 0,
         // 20, 10 set a red pixel at (10, 20).
         const MetaSetPixel pixel = ReadSetPixel(r);
         p.setPixel(pixel.point, pixel.colour);
     }},
    {N(FrameRegion), "META_FRAMEREGION", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) {
         // Region slot, brush slot, then the border's height and width: words 4, 1, 2, 3 frame the
         // region in slot 4 with brush 1, 3 units wide and 2 high.
         const MetaRegion frame = ReadFrameRegion(r);
         if (const auto region = p.regionObject(frame.region)) {
             p.frameRegion(*region, p.brushObject(frame.brush), frame.frame);
         }
     }},
    {0x0436, "META_ANIMATEPALETTE", 10, kIgnored, nullptr, kColoursAsRecorded},
    {N(TextOut), "META_TEXTOUT", 12, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.text(ReadTextOut(r, Charset(p))); }},
    {N(PolyPolygon), "META_POLYPOLYGON", 8, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.polygons(ReadPolyPolygon(r)); }},
    {0x0548, "META_EXTFLOODFILL", 16, kIgnored, nullptr, "a flood fill reads the device's pixels"},
    {N(RoundRect), "META_ROUNDRECT", 18, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) {
         // The corner size precedes the box, height first: words 10, 20, 100, 200, 0, 0 give a box
         // from (0, 0) to (200, 100) with corners 20 wide and 10 high.
         const MetaRoundRect round = ReadRoundRect(r);
         p.roundRect(round.box, round.corner);
     }},
    {N(PatBlt), "META_PATBLT", 18, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.blit(ReadPatBlt(r)); }},
    {0x0626, "META_ESCAPE", 10, kIgnored, nullptr, "a printer escape draws nothing"},
    {N(CreateRegion), "META_CREATEREGION", 28, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.addObject(ReadCreateRegion(r)); }},
    {N(Arc), "META_ARC", 22, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { PlayArc(p, ReadArc(r), GdiPlayer::ArcKind::Arc); }},
    {N(Pie), "META_PIE", 22, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { PlayArc(p, ReadArc(r), GdiPlayer::ArcKind::Pie); }},
    {N(Chord), "META_CHORD", 22, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) {
         PlayArc(p, ReadArc(r), GdiPlayer::ArcKind::Chord);
     }},
    {0x0922, "META_BITBLT", 22, kIgnored, nullptr, kOldBitmap},
    {N(DibBitBlt), "META_DIBBITBLT", 22, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.blit(ReadDibBitBlt(r)); }},
    {N(ExtTextOut), "META_EXTTEXTOUT", 14, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.text(ReadExtTextOut(r, Charset(p))); }},
    {0x0B23, "META_STRETCHBLT", 26, kIgnored, nullptr, kOldBitmap},
    {N(DibStretchBlt), "META_DIBSTRETCHBLT", 26, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.blit(ReadDibStretchBlt(r)); }},
    {N(SetDibToDev), "META_SETDIBTODEV", 24, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { Blit(p, ReadSetDibToDev(r)); }},
    {N(StretchDib), "META_STRETCHDIB", 28, kDrawn,
     [](GdiPlayer& p, const WmfRecord& r) { p.blit(ReadStretchDib(r)); }},
});

// A row added out of order stops the build here. Equal numbers count as sorted, so a new row must
// also be compared with the numbers already listed.
static_assert(std::is_sorted(kKinds.begin(), kKinds.end(),
                             [](const auto& a, const auto& b) { return a.number < b.number; }));

// A placeable header fixes the frame: the viewport is the picture's, and only the scaled
// map modes keep it.
bool FixedByPlaceableHeader(quint32 function, const WmfRecord& record) {
    // Window origin, extent and scaling are left out on purpose: they move the drawing within the
    // frame and still play. A function without a row here falls to the default and is not held
    // back.
    switch (Function(function)) {
    case SetViewportOrg:
    case SetViewportExt:
    case OffsetViewportOrg:
    case ScaleViewportExt:
        return true;
    case SetMapMode: {
        // The recorded value decides: 8 (MM_ANISOTROPIC) plays, while 1 (MM_TEXT) is passed over
        // because it would drop the extents PlayAll set. A missing word reads as 0, which is
        // neither scaled mode, so it is passed over as well.
        const MapMode mode = MapMode(ReadValue(record));
        return mode != MapMode::Isotropic && mode != MapMode::Anisotropic;
    }
    default:
        return false;
    }
}

} // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const WmfRecordKind> WindowsRecordKinds() {
    return kKinds;
}

// Must be called once per record in file order, since selected objects, mapping and position build
// up in the player from one call to the next. The report follows the playing, so an exception
// thrown by a row leaves that record unreported.
void PlayRecord(GdiPlayer& player, quint32 function, const ByteReader& bytes, RecordPlace place,
                bool placeable, const RecordObserver* observer) {
    // Drops the 6-byte header for the readers; `bytes` stays whole, because the sizes in the table
    // count the header.
    const WmfRecord record(bytes);
    // Null for a function the table does not list; each use below has to test it.
    const WmfRecordKind* kind = FindRecordKind(WindowsRecordKinds(), function);
    // Without a placeable header nothing is fixed, and the record's own viewport and map mode
    // apply.
    const bool fixed = placeable && FixedByPlaceableHeader(function, record);
    // Three cases skip the call: a function not listed, an ignored row, and a record the placeable
    // header overrules.
    if (kind && kind->play && !fixed) {
        // The row's size is not a condition for playing. A LineTo of 8 bytes instead of 10 holds
        // only y, and its missing x reads as 0.
        kind->play(player, record);
    }
    // An unlisted function is reported too, with an empty name and note, so the observer still
    // sees its index, offset and number.
    PlayedRecord played{place.index,
                        place.offset,
                        function,
                        kind ? kind->name : std::string_view(),
                        bytes.size(),
                        OutcomeOf(kind, bytes.size()),
                        kind ? kind->note : std::string_view()};
    // OutcomeOf knows only the row and the size, and would judge a skipped SetViewportExt by its
    // drawn row. This has to come after the report is filled in, to replace that outcome.
    if (fixed) {
        played.outcome = RecordOutcome::Ignored;
        played.note = "the placeable header fixes the frame";
    }
    // PlayAll passes a null observer by default, and the pointer goes on untested, so ReportRecord
    // has to accept null.
    ReportRecord(played, observer);
}

} // namespace lumadesk::wmf

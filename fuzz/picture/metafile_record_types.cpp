/*
 * Holds two tables of numeric record types, one for each metafile kind, and hands out a view of
 * the table that matches a given kind. Both are built at compile time from the enumerators in the
 * metafile headers. Retype in record_operations.cpp draws an entry at random and writes it over a
 * record's own type.
 */
#include "fuzz/picture/metafile_record_types.h"

#include "picture/metafile/emf_records.h"
#include "picture/metafile/wmf_records.h"

#include <array>

namespace lumadesk::fuzz {
namespace {

// The array length comes from the number of arguments, so adding a type to a list needs no count
// changed. Converting to 32 bits gives both enums one element type, which lets a single span type
// serve either table.
template <typename... Types> constexpr auto TypeTable(Types... values) {
    return std::array<std::uint32_t, sizeof...(Types)>{static_cast<std::uint32_t>(values)...};
}

// Each table has its own lambda because both enums have names such as SaveDc and Polygon, and two
// using enum declarations in one scope would clash.
constexpr auto kEnhancedTypes = [] {
    using enum emf::RecordType;
    return TypeTable(
        PolyBezier, Polygon, Polyline, PolyBezierTo, PolylineTo, PolyPolyline, PolyPolygon,
        SetWindowExtEx, SetWindowOrgEx, SetViewportExtEx, SetViewportOrgEx, SetPixelV, SetMapMode,
        SetBkMode, SetPolyFillMode, SetRop2, SetTextAlign, SetTextColor, SetBkColor, OffsetClipRgn,
        MoveToEx, ExcludeClipRect, IntersectClipRect, ScaleViewportExtEx, ScaleWindowExtEx, SaveDc,
        RestoreDc, SetWorldTransform, ModifyWorldTransform, SelectObject, CreatePen,
        CreateBrushIndirect, DeleteObject, AngleArc, Ellipse, Rectangle, RoundRect, Arc, Chord, Pie,
        LineTo, ArcTo, PolyDraw, SetArcDirection, BeginPath, EndPath, CloseFigure, FillPath,
        StrokeAndFillPath, StrokePath, SelectClipPath, AbortPath, FillRgn, FrameRgn, InvertRgn,
        PaintRgn, ExtSelectClipRgn, BitBlt, StretchBlt, MaskBlt, PlgBlt, SetDiBitsToDevice,
        StretchDiBits, ExtCreateFontIndirectW, ExtTextOutA, ExtTextOutW, PolyBezier16, Polygon16,
        Polyline16, PolyBezierTo16, PolylineTo16, PolyPolyline16, PolyPolygon16, PolyDraw16,
        CreateMonoBrush, CreateDibPatternBrushPt, ExtCreatePen, PolyTextOutA, PolyTextOutW,
        SmallTextOut, AlphaBlend, TransparentBlt, GradientFill);
}();

// SetRecordType keeps only the low 16 bits for this kind, so a value listed here has to fit in
// them.
constexpr auto kWindowsTypes = [] {
    using enum wmf::Function;
    return TypeTable(SaveDc, RealizePalette, CreatePalette, SetBkMode, SetMapMode, SetRop2,
                     SetPolyFillMode, RestoreDc, InvertRegion, PaintRegion, SelectClipRegion,
                     SelectObject, SetTextAlign, DibCreatePatternBrush, DeleteObject,
                     CreatePatternBrush, SetBkColor, SetTextColor, SetWindowOrg, SetWindowExt,
                     SetViewportOrg, SetViewportExt, OffsetWindowOrg, OffsetViewportOrg, LineTo,
                     MoveTo, OffsetClipRgn, FillRegion, CreatePenIndirect, CreateFontIndirect,
                     CreateBrushIndirect, Polygon, Polyline, ScaleWindowExt, ScaleViewportExt,
                     ExcludeClipRect, IntersectClipRect, Ellipse, Rectangle, SetPixel, FrameRegion,
                     TextOut, PolyPolygon, RoundRect, PatBlt, CreateRegion, Arc, Pie, Chord,
                     DibBitBlt, ExtTextOut, DibStretchBlt, SetDibToDev, StretchDib);
}();

} // namespace

// The span points at constants with static storage, so it stays valid for the whole run. Callers
// pick an index below its size, so neither table may be empty.
std::span<const std::uint32_t> KnownRecordTypes(MetafileKind kind) {
    if (kind == MetafileKind::Enhanced) {
        return kEnhancedTypes;
    }
    return kWindowsTypes;
}

} // namespace lumadesk::fuzz

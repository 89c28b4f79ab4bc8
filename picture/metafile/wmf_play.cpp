// Windows-metafile records onto the device-context stand-in: mapping, state and objects
// here, drawing in wmf_play_drawing.cpp.
#include "picture/metafile/wmf_play.h"

namespace lumadesk::wmf {
namespace {

void ScaleViewportExt(GdiPlayer& player, const MetaScaleExtent& scale) {
    player.scaleViewportExt(scale.xNum, scale.xDenom, scale.yNum, scale.yDenom);
}

void ScaleWindowExt(GdiPlayer& player, const MetaScaleExtent& scale) {
    player.scaleWindowExt(scale.xNum, scale.xDenom, scale.yNum, scale.yDenom);
}

// A placeable header fixes the frame, so only the scaled modes keep it.
void SetMapMode(GdiPlayer& player, MapMode mode, bool placeable) {
    if (!placeable || mode == MapMode::Isotropic || mode == MapMode::Anisotropic) {
        player.setMapMode(mode);
    }
}

// The viewport: the device's part of the mapping, which a placeable header fixes.
bool PlayViewportRecord(GdiPlayer& player, Function function, const WmfRecord& record) {
    using enum Function;
    switch (function) {
    case SetViewportOrg:
        player.setViewportOrg(ReadPoint(record));
        return true;
    case SetViewportExt:
        player.setViewportExt(ReadExtent(record));
        return true;
    case OffsetViewportOrg:
        player.offsetViewportOrg(ReadPoint(record));
        return true;
    case ScaleViewportExt:
        wmf::ScaleViewportExt(player, ReadScaleExtent(record));
        return true;
    default:
        return false;
    }
}

} // namespace

void PlayRecord(GdiPlayer& player, Function function, const WmfRecord& record, bool placeable) {
    if (!placeable && PlayViewportRecord(player, function, record)) {
        return;
    }
    using enum Function;
    switch (function) {
    case SetMapMode:
        wmf::SetMapMode(player, MapMode(ReadValue(record)), placeable);
        break;
    case SetWindowOrg:
        player.setWindowOrg(ReadPoint(record));
        break;
    case SetWindowExt:
        player.setWindowExt(ReadExtent(record));
        break;
    case OffsetWindowOrg:
        player.offsetWindowOrg(ReadPoint(record));
        break;
    case ScaleWindowExt:
        wmf::ScaleWindowExt(player, ReadScaleExtent(record));
        break;
    case SetRop2:
        player.setRop2(Rop2(ReadValue(record)));
        break;
    case SetBkColor:
        player.setBackgroundColour(ReadColour(record));
        break;
    case SetBkMode:
        player.setBackgroundMode(BackgroundMode(ReadValue(record)));
        break;
    case SetPolyFillMode:
        player.setPolyFillMode(PolyFillMode(ReadValue(record)));
        break;
    case SetTextAlign:
        player.setTextAlign(ReadFlags(record));
        break;
    case SetTextColor:
        player.setTextColour(ReadColour(record));
        break;
    case SaveDc:
        player.saveDc();
        break;
    case RestoreDc:
        player.restoreDc(ReadValue(record));
        break;
    case ExcludeClipRect:
        player.excludeClip(ReadBox(record));
        break;
    case IntersectClipRect:
        player.intersectClip(ReadBox(record));
        break;
    case OffsetClipRgn:
        player.offsetClip(ReadPoint(record));
        break;
    case SelectClipRegion:
        player.selectClipRegionObject(ReadSlot(record));
        break;
    case SelectObject:
        player.selectObject(ReadSlot(record));
        break;
    case DeleteObject:
        player.deleteObject(ReadSlot(record));
        break;
    case CreatePenIndirect:
        player.addObject(ReadCreatePen(record));
        break;
    case CreateBrushIndirect:
        player.addObject(ReadCreateBrush(record));
        break;
    case CreateFontIndirect:
        player.addObject(ReadCreateFont(record));
        break;
    case DibCreatePatternBrush:
        player.addObject(ReadDibCreatePatternBrush(record));
        break;
    case CreateRegion:
        player.addObject(ReadCreateRegion(record));
        break;
    case CreatePatternBrush:
    case CreatePalette:
        player.addObject(GdiPlaceholder{}); // takes a slot, draws nothing here
        break;
    default:
        PlayDrawingRecord(player, function, record);
        break;
    }
}

} // namespace lumadesk::wmf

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

// The window, modes, colours and saved states.
bool PlayStateRecord(GdiPlayer& player, Function function, const WmfRecord& record,
                     bool placeable) {
    using enum Function;
    switch (function) {
    case SetMapMode:
        wmf::SetMapMode(player, MapMode(ReadValue(record)), placeable);
        return true;
    case SetWindowOrg:
        player.setWindowOrg(ReadPoint(record));
        return true;
    case SetWindowExt:
        player.setWindowExt(ReadExtent(record));
        return true;
    case OffsetWindowOrg:
        player.offsetWindowOrg(ReadPoint(record));
        return true;
    case ScaleWindowExt:
        wmf::ScaleWindowExt(player, ReadScaleExtent(record));
        return true;
    case SetRop2:
        player.setRop2(Rop2(ReadValue(record)));
        return true;
    case SetBkColor:
        player.setBackgroundColour(ReadColour(record));
        return true;
    case SetBkMode:
        player.setBackgroundMode(BackgroundMode(ReadValue(record)));
        return true;
    case SetPolyFillMode:
        player.setPolyFillMode(PolyFillMode(ReadValue(record)));
        return true;
    case SetTextAlign:
        player.setTextAlign(ReadFlags(record));
        return true;
    case SetTextColor:
        player.setTextColour(ReadColour(record));
        return true;
    case SaveDc:
        player.saveDc();
        return true;
    case RestoreDc:
        player.restoreDc(ReadValue(record));
        return true;
    default:
        return false;
    }
}

// Clipping and the object table.
bool PlayClipOrObjectRecord(GdiPlayer& player, Function function, const WmfRecord& record) {
    using enum Function;
    switch (function) {
    case ExcludeClipRect:
        player.excludeClip(ReadBox(record));
        return true;
    case IntersectClipRect:
        player.intersectClip(ReadBox(record));
        return true;
    case OffsetClipRgn:
        player.offsetClip(ReadPoint(record));
        return true;
    case SelectClipRegion:
        player.selectClipRegionObject(ReadSlot(record));
        return true;
    case SelectObject:
        player.selectObject(ReadSlot(record));
        return true;
    case DeleteObject:
        player.deleteObject(ReadSlot(record));
        return true;
    case CreatePenIndirect:
        player.addObject(ReadCreatePen(record));
        return true;
    case CreateBrushIndirect:
        player.addObject(ReadCreateBrush(record));
        return true;
    case CreateFontIndirect:
        player.addObject(ReadCreateFont(record));
        return true;
    case DibCreatePatternBrush:
        player.addObject(ReadDibCreatePatternBrush(record));
        return true;
    case CreateRegion:
        player.addObject(ReadCreateRegion(record));
        return true;
    case CreatePatternBrush:
    case CreatePalette:
        player.addObject(GdiPlaceholder{}); // takes a slot, draws nothing here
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
    if (!PlayStateRecord(player, function, record, placeable) &&
        !PlayClipOrObjectRecord(player, function, record)) {
        PlayDrawingRecord(player, function, record);
    }
}

} // namespace lumadesk::wmf

// Enhanced-metafile records onto the device-context stand-in: state, objects and paths here,
// drawing in emf_play_drawing.cpp.
#include "picture/metafile/emf_play.h"

namespace lumadesk::emf {
namespace {

void SelectObject(GdiPlayer& player, quint32 handle) {
    if (handle & kStockObjectBit) {
        player.selectStockObject(StockObject(handle & ~kStockObjectBit));
    } else {
        player.selectObject(handle);
    }
}

template <typename Object> void Create(GdiPlayer& player, EmrCreate<Object> create) {
    player.setObject(create.handle, std::move(create.object));
}

void ScaleViewportExt(GdiPlayer& player, const EmrScaleExtent& scale) {
    player.scaleViewportExt(scale.xNum, scale.xDenom, scale.yNum, scale.yDenom);
}

void ScaleWindowExt(GdiPlayer& player, const EmrScaleExtent& scale) {
    player.scaleWindowExt(scale.xNum, scale.xDenom, scale.yNum, scale.yDenom);
}

void ModifyWorldTransform(GdiPlayer& player, const EmrModifyWorldTransform& modify) {
    player.modifyWorldTransform(modify.xform, modify.mode);
}

void SelectClipRegion(GdiPlayer& player, const EmrExtSelectClipRgn& select) {
    player.selectClipRegion(select.region, select.mode);
}

// The mapping: window, viewport, map mode and world transform.
bool PlayMappingRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    switch (type) {
    case SetWindowExtEx:
        player.setWindowExt(ReadExtent(record));
        return true;
    case SetWindowOrgEx:
        player.setWindowOrg(ReadPoint(record));
        return true;
    case SetViewportExtEx:
        player.setViewportExt(ReadExtent(record));
        return true;
    case SetViewportOrgEx:
        player.setViewportOrg(ReadPoint(record));
        return true;
    case ScaleViewportExtEx:
        ScaleViewportExt(player, ReadScaleExtent(record));
        return true;
    case ScaleWindowExtEx:
        ScaleWindowExt(player, ReadScaleExtent(record));
        return true;
    case SetMapMode:
        player.setMapMode(MapMode(ReadValue(record)));
        return true;
    case SetWorldTransform:
        player.setWorldTransform(ReadSetWorldTransform(record));
        return true;
    case ModifyWorldTransform:
        emf::ModifyWorldTransform(player, ReadModifyWorldTransform(record));
        return true;
    default:
        return false;
    }
}

// Drawing state: modes, colours, the current position and saved states.
bool PlayStateRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    switch (type) {
    case SetBkMode:
        player.setBackgroundMode(BackgroundMode(ReadValue(record)));
        return true;
    case SetPolyFillMode:
        player.setPolyFillMode(PolyFillMode(ReadValue(record)));
        return true;
    case SetRop2:
        player.setRop2(Rop2(ReadValue(record)));
        return true;
    case SetArcDirection:
        player.setArcDirection(ArcDirection(ReadValue(record)));
        return true;
    case SetTextAlign:
        player.setTextAlign(ReadValue(record));
        return true;
    case SetTextColor:
        player.setTextColour(ReadColour(record));
        return true;
    case SetBkColor:
        player.setBackgroundColour(ReadColour(record));
        return true;
    case MoveToEx:
        player.moveTo(ReadPoint(record));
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

// Clipping.
bool PlayClipRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    switch (type) {
    case ExcludeClipRect:
        player.excludeClip(ReadBox(record));
        return true;
    case IntersectClipRect:
        player.intersectClip(ReadBox(record));
        return true;
    case OffsetClipRgn:
        player.offsetClip(ReadPoint(record));
        return true;
    case ExtSelectClipRgn:
        SelectClipRegion(player, ReadExtSelectClipRgn(record));
        return true;
    case SelectClipPath:
        player.selectClipPath(RegionModeOf(ReadValue(record)));
        return true;
    default:
        return false;
    }
}

// The object table.
bool PlayObjectRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    switch (type) {
    case SelectObject:
        emf::SelectObject(player, ReadHandle(record));
        return true;
    case DeleteObject:
        player.deleteObject(ReadHandle(record));
        return true;
    case CreatePen:
        Create(player, ReadCreatePen(record));
        return true;
    case ExtCreatePen:
        Create(player, ReadExtCreatePen(record));
        return true;
    case CreateBrushIndirect:
        Create(player, ReadCreateBrushIndirect(record));
        return true;
    case CreateMonoBrush:
        Create(player, ReadCreateMonoBrush(record));
        return true;
    case CreateDibPatternBrushPt:
        Create(player, ReadCreatePatternBrush(record));
        return true;
    case ExtCreateFontIndirectW:
        Create(player, ReadExtCreateFont(record));
        return true;
    default:
        return false;
    }
}

// Paths.
bool PlayPathRecord(GdiPlayer& player, RecordType type) {
    using enum RecordType;
    switch (type) {
    case BeginPath:
        player.beginPath();
        return true;
    case EndPath:
        player.endPath();
        return true;
    case CloseFigure:
        player.closeFigure();
        return true;
    case FillPath:
        player.fillPath();
        return true;
    case StrokePath:
        player.strokePath();
        return true;
    case StrokeAndFillPath:
        player.strokeAndFillPath();
        return true;
    case AbortPath:
        player.abortPath();
        return true;
    default:
        return false;
    }
}

} // namespace

void PlayRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    if (!PlayMappingRecord(player, type, record) && !PlayStateRecord(player, type, record) &&
        !PlayClipRecord(player, type, record) && !PlayObjectRecord(player, type, record) &&
        !PlayPathRecord(player, type)) {
        PlayDrawingRecord(player, type, record);
    }
}

} // namespace lumadesk::emf

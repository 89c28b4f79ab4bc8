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

} // namespace

void PlayRecord(GdiPlayer& player, RecordType type, const EmfRecord& record) {
    using enum RecordType;
    switch (type) {
    case SetWindowExtEx:
        player.setWindowExt(ReadExtent(record));
        break;
    case SetWindowOrgEx:
        player.setWindowOrg(ReadPoint(record));
        break;
    case SetViewportExtEx:
        player.setViewportExt(ReadExtent(record));
        break;
    case SetViewportOrgEx:
        player.setViewportOrg(ReadPoint(record));
        break;
    case ScaleViewportExtEx:
        ScaleViewportExt(player, ReadScaleExtent(record));
        break;
    case ScaleWindowExtEx:
        ScaleWindowExt(player, ReadScaleExtent(record));
        break;
    case SetMapMode:
        player.setMapMode(MapMode(ReadValue(record)));
        break;
    case SetWorldTransform:
        player.setWorldTransform(ReadSetWorldTransform(record));
        break;
    case ModifyWorldTransform:
        emf::ModifyWorldTransform(player, ReadModifyWorldTransform(record));
        break;
    case SetBkMode:
        player.setBackgroundMode(BackgroundMode(ReadValue(record)));
        break;
    case SetPolyFillMode:
        player.setPolyFillMode(PolyFillMode(ReadValue(record)));
        break;
    case SetRop2:
        player.setRop2(Rop2(ReadValue(record)));
        break;
    case SetArcDirection:
        player.setArcDirection(ArcDirection(ReadValue(record)));
        break;
    case SetTextAlign:
        player.setTextAlign(ReadValue(record));
        break;
    case SetTextColor:
        player.setTextColour(ReadColour(record));
        break;
    case SetBkColor:
        player.setBackgroundColour(ReadColour(record));
        break;
    case MoveToEx:
        player.moveTo(ReadPoint(record));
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
    case ExtSelectClipRgn:
        SelectClipRegion(player, ReadExtSelectClipRgn(record));
        break;
    case SelectClipPath:
        player.selectClipPath(RegionModeOf(ReadValue(record)));
        break;
    case SelectObject:
        emf::SelectObject(player, ReadHandle(record));
        break;
    case DeleteObject:
        player.deleteObject(ReadHandle(record));
        break;
    case CreatePen:
        Create(player, ReadCreatePen(record));
        break;
    case ExtCreatePen:
        Create(player, ReadExtCreatePen(record));
        break;
    case CreateBrushIndirect:
        Create(player, ReadCreateBrushIndirect(record));
        break;
    case CreateMonoBrush:
    case CreateDibPatternBrushPt:
        Create(player, ReadCreatePatternBrush(record));
        break;
    case ExtCreateFontIndirectW:
        Create(player, ReadExtCreateFont(record));
        break;
    case BeginPath:
        player.beginPath();
        break;
    case EndPath:
        player.endPath();
        break;
    case CloseFigure:
        player.closeFigure();
        break;
    case FillPath:
        player.fillPath();
        break;
    case StrokePath:
        player.strokePath();
        break;
    case StrokeAndFillPath:
        player.strokeAndFillPath();
        break;
    case AbortPath:
        player.abortPath();
        break;
    default:
        PlayDrawingRecord(player, type, record);
        break;
    }
}

} // namespace lumadesk::emf

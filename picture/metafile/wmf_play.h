#pragma once

#include "picture/metafile/gdi_player.h"
#include "picture/metafile/wmf_records.h"

namespace lumadesk::wmf {

// Plays one record onto the player; records it does not draw are passed over. With a
// placeable header the frame is fixed: the viewport records and the unscaled map modes are
// passed over too.
void PlayRecord(GdiPlayer& player, Function function, const WmfRecord& record, bool placeable);

// The drawing records (shapes, text, regions, bitmaps); the part of PlayRecord after the
// state and object records.
void PlayDrawingRecord(GdiPlayer& player, Function function, const WmfRecord& record);

} // namespace lumadesk::wmf

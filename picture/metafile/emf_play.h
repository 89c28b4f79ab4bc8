#pragma once

#include "picture/metafile/emf_records.h"
#include "picture/metafile/gdi_player.h"

namespace lumadesk::emf {

// Plays one record onto the player; records it does not draw are passed over.
void PlayRecord(GdiPlayer& player, RecordType type, const EmfRecord& record);

// The drawing records (shapes, text, regions, bitmaps); the part of PlayRecord after the
// state, object and path records. False for a record it does not draw.
bool PlayDrawingRecord(GdiPlayer& player, RecordType type, const EmfRecord& record);

// Bitmap records with more to them than one blit (emf_play_bitmaps.cpp).
void MaskBlt(GdiPlayer& player, EmrMaskBlt maskBlt);
void PlgBlt(GdiPlayer& player, const EmrPlgBlt& plgBlt);
void SetDiBitsToDevice(GdiPlayer& player, const EmrSetDiBitsToDevice& set);
void TransparentBlt(GdiPlayer& player, EmrTransparentBlt blt);
void AlphaBlend(GdiPlayer& player, EmrAlphaBlend blend);
void GradientFill(GdiPlayer& player, const EmrGradientFill& fill);

} // namespace lumadesk::emf

#pragma once

#include "picture/metafile/emf_records.h"
#include "picture/metafile/gdi_player.h"
#include "picture/metafile/record_kinds.h"

#include <span>

namespace lumadesk::emf {

inline constexpr quint32 kCommentRecord = 70;

using EmfPlayCall = void (*)(GdiPlayer& player, const EmfRecord& record);
using EmfRecordKind = RecordKind<EmfPlayCall>;

// Every kind of record the player knows, sorted by number.
std::span<const EmfRecordKind> EnhancedRecordKinds();

// Plays one record by its row of the table (a number without one is passed over) and
// reports what became of it.
void PlayRecord(GdiPlayer& player, quint32 type, const EmfRecord& record, RecordPlace place,
                const RecordObserver* observer);

// Bitmap records with more to them than one blit (emf_play_bitmaps.cpp).
void MaskBlt(GdiPlayer& player, EmrMaskBlt maskBlt);
void PlgBlt(GdiPlayer& player, const EmrPlgBlt& plgBlt);
void SetDiBitsToDevice(GdiPlayer& player, const EmrSetDiBitsToDevice& set);
void TransparentBlt(GdiPlayer& player, EmrTransparentBlt blt);
void AlphaBlend(GdiPlayer& player, EmrAlphaBlend blend);
void GradientFill(GdiPlayer& player, const EmrGradientFill& fill);

} // namespace lumadesk::emf

#pragma once

#include "picture/byte_reader.h"
#include "picture/metafile/gdi_player.h"
#include "picture/metafile/record_kinds.h"
#include "picture/metafile/wmf_records.h"

#include <span>

namespace lumadesk::wmf {

using WmfPlayCall = void (*)(GdiPlayer& player, const WmfRecord& record);
using WmfRecordKind = RecordKind<WmfPlayCall>;

// Every kind of record the player knows, sorted by function number.
std::span<const WmfRecordKind> WindowsRecordKinds();

// Plays one record (`bytes`, its header included) by its row of the table (a function
// without one is passed over) and reports what became of it. With a placeable header the
// frame is fixed: the viewport records and the unscaled map modes are passed over too.
void PlayRecord(GdiPlayer& player, quint32 function, const ByteReader& bytes, RecordPlace place,
                bool placeable, const RecordObserver* observer);

} // namespace lumadesk::wmf

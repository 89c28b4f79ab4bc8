#pragma once

#include "base/failure.h"
#include "picture/decoders.h"
#include "picture/metafile/record_loop.h"
#include "picture/picture_limits.h"

#include <QByteArray>
#include <QSize>

namespace lumadesk {

class PixelBudget;

// Every metafile fails with the same text.
Failure InvalidMetafile();

// Takes from the load's pixel budget what the whole picture's canvas and its whole-picture
// drawing would hold, as if both were made now, and refuses the metafile as not valid when
// the recorded size is empty or does not fit: a size that no canvas could hold is refused at
// load, though a drawing of the part shown holds only that part.
void TakeMetafileCanvas(QSize size, PixelBudget& budget);

// The records from `at` up to where they end (see ForEachRecord): a loaded metafile keeps
// these bytes, copied, so it outlives the file they were read from. The copy is taken from
// the load's budget; a file whose records do not fit is refused as not valid.
QByteArray CheckedRecords(const QByteArray& file, qsizetype at, RecordFraming framing,
                          PixelBudget& budget);

// The longest side a canvas can have: a canvas one pixel wide, 4 bytes a pixel, at the
// pixel-buffer bound. Checked before a drawing's measured bounds become whole pixels.
inline constexpr int kMaxCanvasSide = static_cast<int>(kMaxPixelBufferBytes / 4);

// Object tables are as large as their 16-bit counts allow, no larger.
inline constexpr int kMaxMetafileObjects = 65535;

} // namespace lumadesk

#pragma once

#include "base/failure.h"
#include "picture/decoders.h"
#include "picture/picture_limits.h"

#include <QImage>
#include <QSize>

namespace lumadesk {

class PixelBudget;

// Every metafile fails with the same text.
Failure InvalidMetafile();

// A transparent bitmap of the metafile's own size, refused as not valid when the
// recorded size is empty or beyond what is left of the load's pixel budget.
QImage MetafileCanvas(QSize size, PixelBudget& budget);

// A metafile played onto its canvas keeps its own transparency in every view.
GraphicPtr PlayedMetafile(QImage canvas);

// The longest side a canvas can have: a canvas one pixel wide, 4 bytes a pixel, at the
// pixel-buffer bound. Checked before a drawing's measured bounds become whole pixels.
inline constexpr int kMaxCanvasSide = static_cast<int>(kMaxPixelBufferBytes / 4);

// Object tables are as large as their 16-bit counts allow, no larger.
inline constexpr int kMaxMetafileObjects = 65535;

} // namespace lumadesk

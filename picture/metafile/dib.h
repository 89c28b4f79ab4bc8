#pragma once

#include "picture/byte_reader.h"

#include <QImage>

namespace lumadesk {

// How a 32-bit DIB's fourth byte counts: ignored as in most blits, or premultiplied alpha as
// AlphaBlend with per-pixel alpha (AC_SRC_ALPHA) reads it.
enum class DibAlpha { Ignored, Premultiplied };

// A device-independent bitmap as metafiles embed it: info header, colours, then bits.
// Decoded by the bitmap reader behind a file header made for it; null when unreadable.
QImage DecodeDib(const ByteReader& header, const ByteReader& bits,
                 DibAlpha alpha = DibAlpha::Ignored);

} // namespace lumadesk

namespace lumadesk {

// Size of the info header with its colour table in a packed DIB, or 0 when unreadable.
qsizetype PackedDibHeaderSize(const ByteReader& dib);

} // namespace lumadesk

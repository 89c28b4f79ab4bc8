#pragma once

#include "picture/byte_reader.h"

#include <QImage>

namespace lumadesk {

// How a DIB is read: in its colours as most records draw it; a 32-bit one with its fourth
// byte as premultiplied alpha, as AlphaBlend with per-pixel alpha (AC_SRC_ALPHA) reads it;
// or a 1-bit one as its bits (index 0 and 1, whatever its colour table), which monochrome
// brushes colour with the DC's text and background colours.
enum class DibReading { Colours, PremultipliedAlpha, MonochromeBits };

// A device-independent bitmap as metafiles embed it: info header, colours, then bits.
// Decoded by the bitmap reader behind a file header made for it; null when unreadable.
QImage DecodeDib(const ByteReader& header, const ByteReader& bits,
                 DibReading reading = DibReading::Colours);

} // namespace lumadesk

namespace lumadesk {

// Size of the info header with its colour table in a packed DIB, or 0 when unreadable.
qsizetype PackedDibHeaderSize(const ByteReader& dib);

} // namespace lumadesk

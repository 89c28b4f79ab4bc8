#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace lumadesk {

// 16- and 32-bit bitmaps read pixel by pixel from their colour masks, for what Qt's BMP reader
// gets wrong: channels wider than 8 bits or narrower than 3 are scaled to 8 bits (a 1-bit
// channel's 1 is 255), not shifted. Nothing when the file is no such bitmap.
std::optional<QImage> ReadBitFieldsBitmap(const QByteArray& file);

// A 32-bit BI_RGB bitmap (or one whose bit fields name the usual bytes) with its fourth byte
// as premultiplied alpha, as AlphaBlend's per-pixel alpha reads it. Nothing when the file is
// no such bitmap.
std::optional<QImage> ReadPremultipliedBitmap(const QByteArray& file);

} // namespace lumadesk

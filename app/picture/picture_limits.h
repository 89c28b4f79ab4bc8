#pragma once

#include <cstdint>

namespace lumadesk {

// The largest pixel buffer a decoder accepts: a scan up to this size loads, a header
// claiming more is refused with the decoder's own "not valid" message.
inline constexpr std::int64_t kMaxPixelBufferBytes = std::int64_t{2} * 1024 * 1024 * 1024;

// True when a width x height bitmap of bytesPerPixel fits the bound (and is not negative).
bool FitsPixelBufferLimit(std::int64_t width, std::int64_t height, int bytesPerPixel);

// Raises Qt's image allocation limit to the same bound; the decoders that read through
// Qt call it before each read, so nobody has to remember it at start-up.
void ConfigurePictureLimits();

} // namespace lumadesk

#pragma once

#include <cstddef>

namespace lumadesk {

// Decodes one GIF image's pixel data (its minimum code size byte, then the data
// sub-blocks) into pixelCount palette indices. Unlike giflib it takes every minimum code
// size whose codes fit the format's 12 bits (up to 11; giflib stops at 8, the largest
// palette's), and a code table that fills up without a clear code (the encoder then goes
// on with 12-bit codes and adds nothing, as the format allows). False for anything else
// malformed: a code size beyond 12 bits, a code beyond the table or a literal beyond a
// palette index, data that ends before pixelCount pixels.
bool DecodeGifLzw(const unsigned char* data, std::size_t size, std::size_t pixelCount,
                  unsigned char* pixels);

} // namespace lumadesk

#pragma once

#include "picture/metafile/gdi_constants.h"

#include <QPainter>
#include <cstdint>

namespace lumadesk {

// A ternary raster operation (ROP3): the boolean function of pattern, source and
// destination bits whose truth table is the code, bit P*4 + S*2 + D.
std::uint32_t TernaryRop(std::uint8_t code, std::uint32_t pattern, std::uint32_t source,
                         std::uint32_t destination);

// Which operands an operation reads.
bool RopUsesSource(std::uint8_t code);
bool RopUsesPattern(std::uint8_t code);
bool RopUsesDestination(std::uint8_t code);

// Combines whole rows of RGB values (alpha ignored) by the operation, the common codes
// without the general truth-table walk. Any of pattern/source may be null when unused.
void ApplyTernaryRop(std::uint8_t code, const std::uint32_t* pattern, const std::uint32_t* source,
                     const std::uint32_t* destination, std::uint32_t* result, int count);

// The binary raster operation of lines and fills (SetROP2), as QPainter's composition mode;
// Rop2::Nop is the caller's to handle because nothing is drawn.
QPainter::CompositionMode Rop2CompositionMode(Rop2 rop2);

} // namespace lumadesk

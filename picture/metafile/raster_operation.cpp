#include "picture/metafile/raster_operation.h"

namespace lumadesk {

std::uint32_t TernaryRop(std::uint8_t code, std::uint32_t pattern, std::uint32_t source,
                         std::uint32_t destination) {
    std::uint32_t result = 0;
    for (int term = 0; term < 8; ++term) {
        if ((code >> term) & 1) {
            result |= ((term & 4) ? pattern : ~pattern) & ((term & 2) ? source : ~source) &
                      ((term & 1) ? destination : ~destination);
        }
    }
    return result;
}

// An operand matters when flipping it changes the truth table.
bool RopUsesSource(std::uint8_t code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}
bool RopUsesPattern(std::uint8_t code) {
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}
bool RopUsesDestination(std::uint8_t code) {
    return ((code >> 1) & 0x55) != (code & 0x55);
}

void ApplyTernaryRop(std::uint8_t code, const std::uint32_t* p, const std::uint32_t* s,
                     const std::uint32_t* d, std::uint32_t* r, int count) {
    constexpr std::uint32_t kRgb = 0x00FFFFFF;
    switch (code) {
    case 0x00: // BLACKNESS
        for (int i = 0; i < count; ++i)
            r[i] = 0;
        return;
    case 0xFF: // WHITENESS
        for (int i = 0; i < count; ++i)
            r[i] = kRgb;
        return;
    case 0x55: // DSTINVERT
        for (int i = 0; i < count; ++i)
            r[i] = ~d[i] & kRgb;
        return;
    case 0xAA: // destination unchanged
        for (int i = 0; i < count; ++i)
            r[i] = d[i] & kRgb;
        return;
    case 0xCC: // SRCCOPY
        for (int i = 0; i < count; ++i)
            r[i] = s[i] & kRgb;
        return;
    case 0x33: // NOTSRCCOPY
        for (int i = 0; i < count; ++i)
            r[i] = ~s[i] & kRgb;
        return;
    case 0x88: // SRCAND
        for (int i = 0; i < count; ++i)
            r[i] = s[i] & d[i] & kRgb;
        return;
    case 0xEE: // SRCPAINT
        for (int i = 0; i < count; ++i)
            r[i] = (s[i] | d[i]) & kRgb;
        return;
    case 0x66: // SRCINVERT
        for (int i = 0; i < count; ++i)
            r[i] = (s[i] ^ d[i]) & kRgb;
        return;
    case 0x44: // SRCERASE
        for (int i = 0; i < count; ++i)
            r[i] = s[i] & ~d[i] & kRgb;
        return;
    case 0xF0: // PATCOPY
        for (int i = 0; i < count; ++i)
            r[i] = p[i] & kRgb;
        return;
    case 0x5A: // PATINVERT
        for (int i = 0; i < count; ++i)
            r[i] = (p[i] ^ d[i]) & kRgb;
        return;
    case 0xC0: // MERGECOPY
        for (int i = 0; i < count; ++i)
            r[i] = p[i] & s[i] & kRgb;
        return;
    case 0xB8: // PSDPxax, ((D ^ P) & S) ^ P: source bits choose destination (1) or pattern (0)
        for (int i = 0; i < count; ++i)
            r[i] = ((s[i] & d[i]) | (~s[i] & p[i])) & kRgb;
        return;
    case 0xE2: // DSPDxax, ((P ^ D) & S) ^ D: source bits choose pattern (1) or destination (0)
        for (int i = 0; i < count; ++i)
            r[i] = ((s[i] & p[i]) | (~s[i] & d[i])) & kRgb;
        return;
    default: {
        const std::uint32_t zero = 0;
        for (int i = 0; i < count; ++i) {
            r[i] = TernaryRop(code, p ? p[i] : zero, s ? s[i] : zero, d ? d[i] : zero) & kRgb;
        }
        return;
    }
    }
}

QPainter::CompositionMode Rop2CompositionMode(int rop2) {
    switch (rop2) {
    case 1:
        return QPainter::RasterOp_ClearDestination;
    case 2:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case 3:
        return QPainter::RasterOp_NotSourceAndDestination;
    case 4:
        return QPainter::RasterOp_NotSource;
    case 5:
        return QPainter::RasterOp_SourceAndNotDestination;
    case 6:
        return QPainter::RasterOp_NotDestination;
    case 7:
        return QPainter::RasterOp_SourceXorDestination;
    case 8:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case 9:
        return QPainter::RasterOp_SourceAndDestination;
    case 10:
        return QPainter::RasterOp_NotSourceXorDestination;
    case 12:
        return QPainter::RasterOp_NotSourceOrDestination;
    case 14:
        return QPainter::RasterOp_SourceOrNotDestination;
    case 15:
        return QPainter::RasterOp_SourceOrDestination;
    case 16:
        return QPainter::RasterOp_SetDestination;
    default: // R2_COPYPEN and anything unknown
        return QPainter::CompositionMode_SourceOver;
    }
}

} // namespace lumadesk

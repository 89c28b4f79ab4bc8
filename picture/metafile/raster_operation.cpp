/*
 * Computes the Windows raster operations bit by bit on 32-bit pixels, and maps the two-operand
 * ones to QPainter modes. A ternary code is its own truth table: PainterRasteriser asks whether
 * source and pattern matter to it, prepares those that do, then hands whole rows to
 * ApplyTernaryRop, which runs named codes in plain loops and the rest through TernaryRop. Row
 * results carry zero in the top byte, so the caller sets alpha itself.
 */
#include "picture/metafile/raster_operation.h"

namespace lumadesk {

std::uint32_t TernaryRop(std::uint8_t code, std::uint32_t pattern, std::uint32_t source,
                         std::uint32_t destination) {
    std::uint32_t result = 0;
    // Bit number `term` of the code is the result where the pattern, source and destination bits
    // spell term as 4, 2 and 1. Code 0xCC has bits 2, 3, 6 and 7 set, the terms with source 1, so
    // its result is the source.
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
    // 0x33 keeps terms 0, 1, 4 and 5, where source is 0, and the shift lays their source-1
    // partners over them. 0xCC gives 0x33 against 0, so source matters; 0xF0 gives 0x30 twice, so
    // it does not.
    return ((code >> 2) & 0x33) != (code & 0x33);
}
bool RopUsesPattern(std::uint8_t code) {
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}
bool RopUsesDestination(std::uint8_t code) {
    return ((code >> 1) & 0x55) != (code & 0x55);
}

// Pointers for operands the code ignores may be null, so a named case must read only operands its
// truth table depends on.
void ApplyTernaryRop(std::uint8_t code, const std::uint32_t* p, const std::uint32_t* s,
                     const std::uint32_t* d, std::uint32_t* r, int count) {
    constexpr std::uint32_t kRgb = 0x00FFFFFF;
    switch (code) {
    case Rop3::Blackness:
        for (int i = 0; i < count; ++i)
            r[i] = 0;
        return;
    case Rop3::Whiteness:
        for (int i = 0; i < count; ++i)
            r[i] = kRgb;
        return;
    case Rop3::DstInvert:
        // Inverting also flips the top byte, which the mask clears again.
        for (int i = 0; i < count; ++i)
            r[i] = ~d[i] & kRgb;
        return;
    case Rop3::Destination:
        for (int i = 0; i < count; ++i)
            r[i] = d[i] & kRgb;
        return;
    case Rop3::SrcCopy:
        for (int i = 0; i < count; ++i)
            r[i] = s[i] & kRgb;
        return;
    case Rop3::NotSrcCopy:
        for (int i = 0; i < count; ++i)
            r[i] = ~s[i] & kRgb;
        return;
    case Rop3::SrcAnd:
        for (int i = 0; i < count; ++i)
            r[i] = s[i] & d[i] & kRgb;
        return;
    case Rop3::SrcPaint:
        for (int i = 0; i < count; ++i)
            r[i] = (s[i] | d[i]) & kRgb;
        return;
    case Rop3::SrcInvert:
        for (int i = 0; i < count; ++i)
            r[i] = (s[i] ^ d[i]) & kRgb;
        return;
    case Rop3::SrcErase:
        for (int i = 0; i < count; ++i)
            r[i] = s[i] & ~d[i] & kRgb;
        return;
    case Rop3::PatCopy:
        for (int i = 0; i < count; ++i)
            r[i] = p[i] & kRgb;
        return;
    case Rop3::PatInvert:
        for (int i = 0; i < count; ++i)
            r[i] = (p[i] ^ d[i]) & kRgb;
        return;
    case Rop3::MergeCopy:
        for (int i = 0; i < count; ++i)
            r[i] = p[i] & s[i] & kRgb;
        return;
    case Rop3::PsdPxax: // ((D ^ P) & S) ^ P: source bits choose destination (1) or pattern (0)
        for (int i = 0; i < count; ++i)
            r[i] = ((s[i] & d[i]) | (~s[i] & p[i])) & kRgb;
        return;
    case Rop3::DspDxax: // ((P ^ D) & S) ^ D: source bits choose pattern (1) or destination (0)
        for (int i = 0; i < count; ++i)
            r[i] = ((s[i] & p[i]) | (~s[i] & d[i])) & kRgb;
        return;
    default: {
        // Zero stands in for a null operand; any value would do, as the truth table does not
        // depend on an operand left out.
        const std::uint32_t zero = 0;
        for (int i = 0; i < count; ++i) {
            r[i] = TernaryRop(code, p ? p[i] : zero, s ? s[i] : zero, d ? d[i] : zero) & kRgb;
        }
        return;
    }
    }
}

// Qt's source is the pen here and its destination the canvas. Rop2::Nop has no case and would
// paint as SourceOver, so callers must return before drawing, as GdiPlayer::text does.
QPainter::CompositionMode Rop2CompositionMode(Rop2 rop2) {
    switch (rop2) {
    case Rop2::Black:
        return QPainter::RasterOp_ClearDestination;
    case Rop2::NotMergePen:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case Rop2::MaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case Rop2::NotCopyPen:
        return QPainter::RasterOp_NotSource;
    case Rop2::MaskPenNot:
        return QPainter::RasterOp_SourceAndNotDestination;
    case Rop2::Not:
        return QPainter::RasterOp_NotDestination;
    case Rop2::XorPen:
        return QPainter::RasterOp_SourceXorDestination;
    case Rop2::NotMaskPen:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case Rop2::MaskPen:
        return QPainter::RasterOp_SourceAndDestination;
    case Rop2::NotXorPen:
        return QPainter::RasterOp_NotSourceXorDestination;
    case Rop2::MergeNotPen:
        return QPainter::RasterOp_NotSourceOrDestination;
    case Rop2::MergePenNot:
        return QPainter::RasterOp_SourceOrNotDestination;
    case Rop2::MergePen:
        return QPainter::RasterOp_SourceOrDestination;
    case Rop2::White:
        return QPainter::RasterOp_SetDestination;
    default: // Rop2::CopyPen and anything unknown
        return QPainter::CompositionMode_SourceOver;
    }
}

} // namespace lumadesk

// Field offsets of the enhanced-metafile blits and gradient fills.
#include "picture/metafile/emf_records.h"

namespace lumadesk::emf {
namespace {

constexpr quint32 kAcSrcAlpha = 0x01;

// A blit's common part: bounds at 8, destination at 24, ROP at 40, source origin at 44, the
// source bitmap's offsets at 84 (none when its header size at 88 is 0); StretchBlt and the
// blends add the source extent at 100.
GdiBlit BlitAt(const EmfRecord& record, bool stretched) {
    GdiBlit blit;
    blit.destination = QRectF(record.point(24), record.extent(32));
    blit.rop = record.u32(40);
    if (record.u32(88) != 0) {
        blit.source = record.dib(84);
        blit.sourceRect =
            QRectF(record.point(44), stretched ? record.extent(100) : blit.destination.size());
    }
    return blit;
}

// TRIVERTEX colours are 16 bits a channel; the high byte is the 8-bit value.
QColor VertexColour(const EmfRecord& record, qsizetype at) {
    return QColor(record.u16(at) >> 8, record.u16(at + 2) >> 8, record.u16(at + 4) >> 8);
}

} // namespace

GdiBlit ReadBitBlt(const EmfRecord& record) {
    return BlitAt(record, false);
}

GdiBlit ReadStretchBlt(const EmfRecord& record) {
    return BlitAt(record, true);
}

// As BitBlt, with the mask's origin at 100 and its bitmap's offsets at 112.
EmrMaskBlt ReadMaskBlt(const EmfRecord& record) {
    return {BlitAt(record, false), record.dib(112), QPoint(record.i32(100), record.i32(104))};
}

// Bounds at 8, the three destination corners at 24, source origin at 48 and extent at 56,
// the source bitmap's offsets at 96.
EmrPlgBlt ReadPlgBlt(const EmfRecord& record) {
    return {record.point(24), record.point(32), record.point(40),
            QRectF(record.point(48), record.extent(56)), record.dib(96)};
}

// Bounds at 8, destination at 24, source origin at 32 and extent at 40, bitmap offsets at 48.
EmrSetDiBitsToDevice ReadSetDiBitsToDevice(const EmfRecord& record) {
    return {record.point(24), QRectF(record.point(32), record.extent(40)), record.dib(48)};
}

// Bounds at 8, destination at 24, source origin at 32 and extent at 40, bitmap offsets at 48
// (no bitmap when the header size at 52 is 0), ROP at 68, destination extent at 72.
GdiBlit ReadStretchDiBits(const EmfRecord& record) {
    GdiBlit blit;
    blit.destination = QRectF(record.point(24), record.extent(72));
    blit.sourceRect = QRectF(record.point(32), record.extent(40));
    blit.rop = record.u32(68);
    if (record.u32(52) != 0) {
        blit.source = record.dib(48);
    }
    return blit;
}

// A StretchBlt whose ROP field holds the transparent colour.
EmrTransparentBlt ReadTransparentBlt(const EmfRecord& record) {
    GdiBlit blit = BlitAt(record, true);
    const QColor key = ColourRef(blit.rop);
    blit.rop = kSrcCopyRop;
    return {blit, key};
}

// A StretchBlt whose ROP field holds the BLENDFUNCTION: constant alpha in bits 16-23.
EmrAlphaBlend ReadAlphaBlend(const EmfRecord& record) {
    GdiBlit blit = BlitAt(record, true);
    // BLENDFUNCTION in the ROP's place: SourceConstantAlpha in bits 16-23, AlphaFormat in
    // 24-31; AC_SRC_ALPHA makes the source's fourth byte its premultiplied alpha.
    const int constantAlpha = (blit.rop >> 16) & 0xFF;
    // AC_SRC_ALPHA is a bit: writers set others beside it.
    if (((blit.rop >> 24) & kAcSrcAlpha) != 0 && !blit.source.isNull()) {
        blit.source = record.dib(84, DibReading::PremultipliedAlpha);
    }
    blit.rop = kSrcCopyRop;
    return {blit, constantAlpha};
}

// Bounds at 8, vertex count at 24, shape count at 28, mode at 32, vertices (TRIVERTEX of
// 16 bytes: point, then colour) from 36, then the shapes' vertex indices.
EmrGradientFill ReadGradientFill(const EmfRecord& record) {
    constexpr qsizetype kVertexSize = 16;
    const qsizetype vertices =
        std::min<qsizetype>(record.u32(24), (record.size() - 36) / kVertexSize);
    const qsizetype shapes = record.u32(28);
    EmrGradientFill fill{GradientMode(record.u32(32)), {}, {}, {}};
    for (qsizetype i = 0; i < vertices; ++i) {
        const qsizetype at = 36 + i * kVertexSize;
        fill.vertices.push_back({record.point(at), VertexColour(record, at + 8)});
    }
    const qsizetype shapesAt = 36 + std::max<qsizetype>(vertices, 0) * kVertexSize;
    if (fill.mode == GradientMode::Triangle) {
        const qsizetype count = std::min<qsizetype>(shapes, (record.size() - shapesAt) / 12);
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype at = shapesAt + i * 12;
            fill.triangles.push_back({record.u32(at), record.u32(at + 4), record.u32(at + 8)});
        }
        return fill;
    }
    const qsizetype count = std::min<qsizetype>(shapes, (record.size() - shapesAt) / 8);
    for (qsizetype i = 0; i < count; ++i) {
        fill.rects.push_back({record.u32(shapesAt + i * 8), record.u32(shapesAt + i * 8 + 4)});
    }
    return fill;
}

} // namespace lumadesk::emf

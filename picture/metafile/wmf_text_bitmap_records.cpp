// Word indices of the Windows-metafile text and bitmap records.
#include "picture/metafile/font_charset.h"
#include "picture/metafile/wmf_records.h"

namespace lumadesk::wmf {
namespace {

QString TextAt(const WmfRecord& record, qsizetype at, qsizetype length, int charset) {
    return DecodeFontText(record.params().bytes(at, std::max<qsizetype>(length, 0)), charset);
}

// One advance per byte of text: a double-byte character takes the sum of its two; none when
// they do not add up to the characters.
std::vector<double> Advances(const ByteReader& params, qsizetype at, int length,
                             qsizetype characters) {
    std::vector<double> advances;
    if (!params.has(at, qsizetype{length} * 2)) {
        return advances;
    }
    for (qsizetype i = 0; i < length; ++i) {
        const double advance = *params.i16(at + i * 2);
        if (qsizetype(advances.size()) < characters) {
            advances.push_back(advance);
        } else if (!advances.empty()) {
            advances.back() += advance;
        }
    }
    if (qsizetype(advances.size()) != characters) {
        advances.clear();
    }
    return advances;
}

// The DIB blits: ROP (words 0-1), then from `firstWord` [source height, width] source y, x,
// destination height, width, y, x, then the DIB; without a DIB (a pattern blit) a reserved
// word comes before the coordinates.
GdiBlit DibBlit(const WmfRecord& record, int firstWord, bool stretched) {
    GdiBlit blit;
    blit.rop = record.dword(0);
    const int sourceWords = stretched ? 4 : 2;
    const bool withBitmap = record.size() > qsizetype{firstWord + sourceWords + 4} * 2 + 2;
    const int at = withBitmap ? firstWord : firstWord + 1;
    const int destAt = at + sourceWords;
    blit.destination = QRectF(record.word(destAt + 3), record.word(destAt + 2),
                              record.word(destAt + 1), record.word(destAt));
    if (withBitmap) {
        blit.source = record.packedDib(qsizetype{destAt + 4} * 2).value_or(QImage());
    }
    blit.sourceRect = stretched ? QRectF(record.word(at + 3), record.word(at + 2),
                                         record.word(at + 1), record.word(at))
                                : QRectF(record.word(at + 1), record.word(at),
                                         blit.destination.width(), blit.destination.height());
    return blit;
}

} // namespace

// Length, the bytes (padded to a word), then y and x.
GdiText ReadTextOut(const WmfRecord& record, int charset) {
    const int length = record.word(0);
    const qsizetype after = 2 + ((std::max(length, 0) + 1) & ~1);
    const ByteReader& params = record.params();
    GdiText text;
    text.reference = QPointF(params.i16(after + 2).value_or(0), params.i16(after).value_or(0));
    text.text = TextAt(record, 2, length, charset);
    return text;
}

// y, x, length, options, the rectangle (left, top, right, bottom) with ETO_OPAQUE or
// ETO_CLIPPED, the bytes (padded to a word), then optional advances.
GdiText ReadExtTextOut(const WmfRecord& record, int charset) {
    GdiText text;
    text.reference = record.point(0);
    const int length = std::max(record.word(2), 0);
    text.options = record.uword(3);
    qsizetype textAt = 8;
    if ((text.options & (Eto::Opaque | Eto::Clipped)) && record.hasWords(8)) {
        text.rect = QRectF(QPointF(record.word(4), record.word(5)),
                           QPointF(record.word(6), record.word(7)));
        textAt = 16;
    }
    text.text = TextAt(record, textAt, length, charset);
    const qsizetype dxAt = textAt + ((length + 1) & ~1);
    text.advances = Advances(record.params(), dxAt, length, text.text.size());
    return text;
}

// ROP, then destination height, width, y, x.
GdiBlit ReadPatBlt(const WmfRecord& record) {
    GdiBlit blit;
    blit.rop = record.dword(0);
    blit.destination = QRectF(record.word(5), record.word(4), record.word(3), record.word(2));
    return blit;
}

GdiBlit ReadDibBitBlt(const WmfRecord& record) {
    return DibBlit(record, 2, false);
}

GdiBlit ReadDibStretchBlt(const WmfRecord& record) {
    return DibBlit(record, 2, true);
}

// As DibStretchBlt with the colour usage word before the coordinates.
GdiBlit ReadStretchDib(const WmfRecord& record) {
    return DibBlit(record, 3, true);
}

// Colour usage, scan count, start scan, source y, x, height, width, destination y, x, DIB.
std::optional<GdiBlit> ReadSetDibToDev(const WmfRecord& record) {
    constexpr qsizetype kDibAt = 18;
    const std::optional<QImage> source = record.packedDib(kDibAt);
    if (!source) {
        return std::nullopt;
    }
    GdiBlit blit;
    blit.source = *source;
    const QSizeF size(record.word(6), record.word(5));
    // Source rows count from the bitmap's bottom.
    blit.sourceRect = QRectF(record.word(4), blit.source.height() - record.word(3) - size.height(),
                             size.width(), size.height());
    blit.destination = QRectF(QPointF(record.word(8), record.word(7)), size);
    return blit;
}

} // namespace lumadesk::wmf

// Field offsets of the enhanced-metafile text records.
#include "picture/metafile/emf_records.h"

#include "picture/metafile/font_charset.h"

#include <algorithm>

namespace lumadesk::emf {
namespace {

// Each string of PolyTextOut is one EMRTEXT of this size after the shared header.
constexpr qsizetype kEmrTextSize = 40;

// An EMRTEXT at `at`: reference (0), length (8), string offset (12), options (16), rectangle
// (20), advances offset (36); the offsets count from the record's start.
GdiText EmrTextAt(const EmfRecord& record, qsizetype at, bool wide, int charset) {
    GdiText text;
    text.reference = record.point(at);
    const qsizetype length = record.u32(at + 8);
    const qsizetype textAt = record.u32(at + 12);
    text.options = static_cast<int>(record.u32(at + 16));
    const qsizetype dxAt = record.u32(at + 36);
    const ByteReader& bytes = record.bytes();
    const qsizetype unit = wide ? 2 : 1;
    const qsizetype available =
        textAt <= record.size() ? (record.size() - textAt) / unit : qsizetype{0};
    const qsizetype count = std::clamp<qsizetype>(length, 0, available);
    if (wide && (text.options & Eto::GlyphIndex)) {
        for (qsizetype i = 0; i < count; ++i) {
            text.glyphs.push_back(record.u16(textAt + i * 2));
        }
    } else if (wide) {
        for (qsizetype i = 0; i < count; ++i) {
            text.text.append(QChar(record.u16(textAt + i * 2)));
        }
    } else {
        text.text = DecodeFontText(bytes.bytes(textAt, count), charset);
    }
    // One advance per character; with ETO_PDY a pair (across, down) per character.
    const qsizetype step = (text.options & Eto::Pdy) ? 8 : 4;
    if (dxAt > 0 && bytes.has(dxAt, count * step)) {
        for (qsizetype i = 0; i < count; ++i) {
            text.advances.push_back(record.i32(dxAt + i * step));
        }
    }
    if (text.options & (Eto::Opaque | Eto::Clipped)) {
        text.rect = record.rect(at + 20);
    }
    return text;
}

// The graphics mode the text records carry at 24.
GraphicsMode ModeAt(const EmfRecord& record) {
    return record.u32(24) == quint32(GraphicsMode::Advanced) ? GraphicsMode::Advanced
                                                             : GraphicsMode::Compatible;
}

} // namespace

// Bounds at 8, graphics mode at 24, scales at 28 and 32, the EMRTEXT at 36.
GdiText ReadExtTextOut(const EmfRecord& record, bool wide, int charset) {
    GdiText text = EmrTextAt(record, 36, wide, charset);
    text.mode = ModeAt(record);
    return text;
}

// As ExtTextOut, with the string count at 36 and the EMRTEXTs from 40.
std::vector<GdiText> ReadPolyTextOut(const EmfRecord& record, bool wide, int charset) {
    const qsizetype strings =
        std::min<qsizetype>(record.u32(36), (record.size() - 40) / kEmrTextSize);
    std::vector<GdiText> texts;
    for (qsizetype i = 0; i < strings; ++i) {
        texts.push_back(EmrTextAt(record, 40 + i * kEmrTextSize, wide, charset));
        texts.back().mode = ModeAt(record);
    }
    return texts;
}

// Reference at 8, length at 16, options at 20, graphics mode and scales, then the clip
// rectangle at 36 unless ETO_NO_RECT, then the characters (bytes with ETO_SMALL_CHARS).
GdiText ReadSmallTextOut(const EmfRecord& record, int charset) {
    GdiText text;
    text.reference = record.point(8);
    const qsizetype length = std::max<qint32>(record.i32(16), 0);
    const quint32 options = record.u32(20);
    text.options = static_cast<int>(options & ~Eto::GlyphIndex);
    qsizetype at = 36;
    if (!(options & Eto::NoRect)) {
        text.rect = record.rect(36);
        at += 16;
    }
    const ByteReader& bytes = record.bytes();
    if (options & Eto::SmallChars) {
        text.text = DecodeFontText(bytes.bytes(at, length), charset);
        return text;
    }
    for (qsizetype i = 0; i < length && bytes.has(at + i * 2, 2); ++i) {
        const quint16 unit = *bytes.u16(at + i * 2);
        if (options & Eto::GlyphIndex) {
            text.glyphs.push_back(unit);
        } else {
            text.text.append(QChar(unit));
        }
    }
    return text;
}

} // namespace lumadesk::emf

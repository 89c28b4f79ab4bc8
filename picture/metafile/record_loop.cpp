/*
 * Reads the header of one metafile record in either framing and decides whether the records go on.
 * RecordAt picks the reader for the framing, and ForEachRecord steps by the size it returns, so a
 * size that passes here must move the loop forward.
 */
#include "picture/metafile/record_loop.h"

namespace lumadesk {
namespace {

constexpr quint32 kEnhancedEof = 14;
constexpr quint32 kWindowsEof = 0;

std::optional<RecordSpan> EnhancedRecordAt(const ByteReader& file, qsizetype at) {
    if (!file.has(at, 8)) {
        return std::nullopt;
    }
    const RecordSpan record{*file.u32(at), qsizetype{*file.u32(at + 4)}};
    // A size of 0 would keep the loop at the same offset. The end record gives nothing too, so it
    // is never played.
    if (record.size < 8 || record.size % 4 != 0 || record.type == kEnhancedEof) {
        return std::nullopt;
    }
    return record;
}

std::optional<RecordSpan> WindowsRecordAt(const ByteReader& file, qsizetype at) {
    if (!file.has(at, 6)) {
        return std::nullopt;
    }
    // The size comes first and counts 16-bit words: 3 words make 6 bytes, the smallest record
    // accepted.
    const RecordSpan record{*file.u16(at + 4), qsizetype{*file.u32(at)} * 2};
    if (record.size < 6 || record.type == kWindowsEof) {
        return std::nullopt;
    }
    return record;
}

} // namespace

std::optional<RecordSpan> RecordAt(const ByteReader& file, qsizetype at, RecordFraming framing) {
    return framing == RecordFraming::Enhanced ? EnhancedRecordAt(file, at)
                                              : WindowsRecordAt(file, at);
}

} // namespace lumadesk

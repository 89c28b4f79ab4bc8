#pragma once

#include "picture/byte_reader.h"

#include <optional>

namespace lumadesk {

// More records than any drawing needs; a file past it shows what came before.
inline constexpr qint64 kMaxMetafileRecords = 4'000'000;

// How records are framed: EMF gives type (32 bits) then size in bytes, a multiple of 4;
// WMF gives size in 16-bit words (32 bits) then its function (16 bits).
enum class RecordFraming { Enhanced, Windows };

struct RecordSpan {
    quint32 type;
    qsizetype size; // bytes, header included
};

// The record at `at`, or nothing where the records end: the end-of-file record, a size too
// small for the record's own header (or not a multiple of 4 in EMF), or no room for a header.
std::optional<RecordSpan> RecordAt(const ByteReader& file, qsizetype at, RecordFraming framing);

// Calls play(type, record) for each record from `at` (the bytes of the record, header
// included, cut to the file) until the records end, kMaxMetafileRecords are read or play
// returns false.
template <typename Play>
void ForEachRecord(const ByteReader& file, qsizetype at, RecordFraming framing, Play&& play) {
    for (qint64 records = 0; records < kMaxMetafileRecords; ++records) {
        const std::optional<RecordSpan> record = RecordAt(file, at, framing);
        if (!record || !play(record->type, file.slice(at, record->size))) {
            return;
        }
        at += record->size;
    }
}

} // namespace lumadesk

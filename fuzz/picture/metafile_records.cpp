/*
 * Cuts a metafile into head, records and end-of-file record, and puts such parts back together as
 * one file. SplitRecords finds the end of the head, then steps from record to record by their size
 * fields until it meets the end-of-file type or a size it can't use. JoinRecords goes the other
 * way and trusts no stored size: it pads each part and writes sizes and totals from the real
 * lengths. In between, a caller may change the parts freely, with RestoreHeadIdentity called after
 * the head's bytes were altered. Differences between the two kinds are mostly kept in small
 * helpers that branch on the kind.
 */
#include "fuzz/picture/metafile_records.h"

#include <algorithm>

namespace lumadesk::fuzz {
namespace {

constexpr std::uint32_t kEmfHeaderType = 1;
constexpr std::uint32_t kEmfEofType = 14;
// The header fields the player reads end at byte 88: a shorter header is no EMF to it.
constexpr std::size_t kEmfMinHeaderSize = 88;
constexpr std::size_t kEmfBytesAt = 48;
constexpr std::size_t kEmfRecordsAt = 52;

constexpr std::uint32_t kWmfPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kWmfPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;
constexpr std::uint16_t kWmfHeaderWords = 9;
// This offset and the two below count from the WMF header itself, so users add the placeable
// header's 22 bytes when there is one.
constexpr std::size_t kWmfHeaderWordsAt = 2;
constexpr std::size_t kWmfFileWordsAt = 6;
constexpr std::size_t kWmfLargestRecordAt = 12;
constexpr std::uint32_t kWmfEofFunction = 0;

bool IsEnhanced(MetafileKind kind) {
    return kind == MetafileKind::Enhanced;
}

// The record's size in bytes as its own size field gives it.
std::size_t DeclaredSize(MetafileKind kind, const Bytes& file, std::size_t at) {
    // A size field past the end reads as 0, which callers reject as too small. The WMF count is
    // widened before doubling, so with a 64-bit size_t a huge count can't wrap round to a small
    // size.
    return IsEnhanced(kind) ? std::size_t{ReadU32(file, at + 4)}
                            : std::size_t{ReadU32(file, at)} * 2;
}

// WMF stores 16-bit words, so 6 bytes are written as 3. The halving is exact only for even sizes,
// which RecordFootprint ensures.
void WriteSize(MetafileKind kind, Bytes& file, std::size_t at, std::size_t bytes) {
    if (IsEnhanced(kind)) {
        WriteU32(file, at + 4, static_cast<std::uint32_t>(bytes));
    } else {
        WriteU32(file, at, static_cast<std::uint32_t>(bytes / 2));
    }
}

Bytes CanonicalEof(MetafileKind kind) {
    if (IsEnhanced(kind)) {
        // No palette entries, palette offset 16, and the record's size repeated last.
        Bytes eof(20);
        WriteU32(eof, 0, kEmfEofType);
        WriteU32(eof, 4, 20);
        WriteU32(eof, 12, 16);
        WriteU32(eof, 16, 20);
        return eof;
    }
    Bytes eof(6);
    // Three words are 6 bytes, just a size and a function. The function stays zero from the
    // vector's initialisation, which is kWmfEofFunction.
    WriteU32(eof, 0, 3);
    return eof;
}

// Where the records start, or nothing when the file has no header of its kind.
std::optional<std::size_t> HeadSize(MetafileKind kind, const Bytes& file) {
    if (IsEnhanced(kind)) {
        const std::size_t size = DeclaredSize(kind, file, 0);
        // The size must also be a multiple of 4 and lie within the file, so that the first record
        // starts aligned and the head can be sliced without running past the end.
        if (file.size() < 8 || ReadU32(file, 0) != kEmfHeaderType || size < kEmfMinHeaderSize ||
            size % 4 != 0 || size > file.size()) {
            return std::nullopt;
        }
        return size;
    }
    // The header starts at byte 0 or 22, so the smallest accepted file has 18 or 40 bytes.
    const std::size_t headerAt = ReadU32(file, 0) == kWmfPlaceableKey ? kWmfPlaceableSize : 0;
    if (file.size() < headerAt + kWmfHeaderSize ||
        ReadU16(file, headerAt + kWmfHeaderWordsAt) != kWmfHeaderWords) {
        return std::nullopt;
    }
    return headerAt + kWmfHeaderSize;
}

} // namespace

std::size_t RecordHeadSize(MetafileKind kind) {
    return IsEnhanced(kind) ? 8 : 6;
}

std::size_t RecordAlignment(MetafileKind kind) {
    return IsEnhanced(kind) ? 4 : 2;
}

std::size_t RecordFootprint(MetafileKind kind, std::size_t bytes) {
    const std::size_t alignment = RecordAlignment(kind);
    // Rounds up after applying the minimum. For EMF, 13 bytes take 16 and 3 bytes take 8; for WMF,
    // 7 take 8 and an empty record takes 6.
    return (std::max(bytes, RecordHeadSize(kind)) + alignment - 1) / alignment * alignment;
}

std::uint32_t RecordType(MetafileKind kind, const Bytes& record) {
    return IsEnhanced(kind) ? ReadU32(record, 0) : ReadU16(record, 4);
}

void SetRecordType(MetafileKind kind, Bytes& record, std::uint32_t type) {
    if (IsEnhanced(kind)) {
        WriteU32(record, 0, type);
    } else {
        WriteU16(record, 4, static_cast<std::uint16_t>(type));
    }
}

std::optional<MetafileRecords> SplitRecords(MetafileKind kind,
                                            std::span<const std::uint8_t> bytes) {
    const Bytes file(bytes.begin(), bytes.end());
    const std::optional<std::size_t> headSize = HeadSize(kind, file);
    if (!headSize) {
        return std::nullopt;
    }
    const auto slice = [&](std::size_t at, std::size_t size) {
        return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + size));
    };
    MetafileRecords records{kind, slice(0, *headSize), {}, {}};
    const std::uint32_t eofType = IsEnhanced(kind) ? kEmfEofType : kWmfEofFunction;
    std::size_t at = *headSize;
    // The subtraction can't wrap: the head lies within the file, and at only moves on by sizes
    // that fit in what is left.
    while (file.size() - at >= RecordHeadSize(kind)) {
        const std::size_t size = DeclaredSize(kind, file, at);
        // The lower bound also keeps the loop moving, since a size of 0 would leave at where it is
        // forever.
        const bool fits = size >= RecordHeadSize(kind) && size % RecordAlignment(kind) == 0 &&
                          size <= file.size() - at;
        Bytes record = fits ? slice(at, size) : Bytes{};
        // The type is read from the file, not from record, which is empty when the size doesn't
        // fit. An end-of-file record with a bad size is thus still recognised, and the canonical
        // one replaces it below.
        if (RecordType(kind, slice(at, RecordHeadSize(kind))) == eofType) {
            records.eof = std::move(record);
            break;
        }
        if (!fits) {
            break;
        }
        records.records.push_back(std::move(record));
        at += size;
    }
    if (records.eof.empty()) {
        records.eof = CanonicalEof(kind);
    }
    return records;
}

// Adds the same footprints JoinRecords produces, so a size limit can be checked before joining. An
// EMF head of 88, a record of 13 and an end of 20 bytes give 88 + 16 + 20 = 124.
std::size_t JoinedSize(const MetafileRecords& file) {
    std::size_t size =
        RecordFootprint(file.kind, file.head.size()) + RecordFootprint(file.kind, file.eof.size());
    for (const Bytes& record : file.records) {
        size += RecordFootprint(file.kind, record.size());
    }
    return size;
}

Bytes JoinRecords(const MetafileRecords& file) {
    const MetafileKind kind = file.kind;
    Bytes joined = file.head;
    joined.resize(RecordFootprint(kind, joined.size()));
    if (IsEnhanced(kind)) {
        WriteSize(kind, joined, 0, joined.size());
    }
    std::size_t largest = 0;
    const auto append = [&](const Bytes& record) {
        const std::size_t at = joined.size();
        const std::size_t size = RecordFootprint(kind, record.size());
        joined.insert(joined.end(), record.begin(), record.end());
        // Fills the padding with zeros, and must come before WriteSize, which skips a field that
        // isn't yet inside the buffer.
        joined.resize(at + size);
        WriteSize(kind, joined, at, size);
        largest = std::max(largest, size);
    };
    for (const Bytes& record : file.records) {
        append(record);
    }
    append(file.eof);
    if (IsEnhanced(kind)) {
        WriteU32(joined, kEmfBytesAt, static_cast<std::uint32_t>(joined.size()));
        // The two extra records are the header and the end-of-file record, so 3 records are
        // counted as 5.
        WriteU32(joined, kEmfRecordsAt, static_cast<std::uint32_t>(file.records.size() + 2));
    } else {
        // The WMF header counts from itself: the placeable header is not part of it.
        const std::size_t headerAt = file.head.size() - kWmfHeaderSize;
        // Both WMF totals are in words. With a placeable header and only a 6-byte end record, the
        // file has 46 bytes and the field gets (46 - 22) / 2 = 12.
        WriteU32(joined, headerAt + kWmfFileWordsAt,
                 static_cast<std::uint32_t>((joined.size() - headerAt) / 2));
        WriteU32(joined, headerAt + kWmfLargestRecordAt, static_cast<std::uint32_t>(largest / 2));
    }
    return joined;
}

void RestoreHeadIdentity(MetafileRecords& file) {
    if (IsEnhanced(file.kind)) {
        WriteU32(file.head, 0, kEmfHeaderType);
        return;
    }
    // The placeable header is recognised by the head's length, because a mutation may have
    // overwritten the key itself. A WMF head must hold at least 18 bytes for the subtraction
    // below.
    if (file.head.size() == kWmfPlaceableSize + kWmfHeaderSize) {
        WriteU32(file.head, 0, kWmfPlaceableKey);
    }
    WriteU16(file.head, file.head.size() - kWmfHeaderSize + kWmfHeaderWordsAt, kWmfHeaderWords);
}

std::uint32_t ReadU32(const Bytes& bytes, std::size_t at) {
    // The whole field is checked first, so one that straddles the end gives 0 and not its lower
    // half. Bytes 78 56 34 12 (hex) read as 0x12345678.
    return at + 4 > bytes.size()
               ? 0
               : std::uint32_t{ReadU16(bytes, at)} | std::uint32_t{ReadU16(bytes, at + 2)} << 16;
}

std::uint16_t ReadU16(const Bytes& bytes, std::size_t at) {
    return at + 2 > bytes.size() ? 0 : static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void WriteU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    // Checking all four bytes here keeps WriteU16 from storing the low half of a field whose high
    // half falls outside.
    if (at + 4 <= bytes.size()) {
        WriteU16(bytes, at, static_cast<std::uint16_t>(value));
        WriteU16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
    }
}

void WriteU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    if (at + 2 <= bytes.size()) {
        bytes[at] = static_cast<std::uint8_t>(value);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
}

} // namespace lumadesk::fuzz

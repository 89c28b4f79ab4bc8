#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A metafile cut at its record boundaries, so a fuzzer's mutation can work on whole records
// and the file be put back together with every size and count true.
namespace lumadesk::fuzz {

using Bytes = std::vector<std::uint8_t>;

// EMF: records of type (u32) and size in bytes (u32, a multiple of 4), the header record
// first. WMF: an optional placeable header and the 18-byte header, then records of size in
// 16-bit words (u32) and function (u16).
enum class MetafileKind { Enhanced, Windows };

struct MetafileRecords {
    MetafileKind kind;
    // EMF: the header record. WMF: the placeable header, if any, and the header.
    Bytes head;
    // Each record whole, its own type and size included; the end-of-file record is not here.
    std::vector<Bytes> records;
    Bytes eof;
};

// Bytes of a record's own type and size, and the multiple its length keeps.
std::size_t RecordHeadSize(MetafileKind kind);
std::size_t RecordAlignment(MetafileKind kind);
// Bytes a record of `bytes` takes in the joined file: padded to its multiple, and never less
// than its own type and size.
std::size_t RecordFootprint(MetafileKind kind, std::size_t bytes);

std::uint32_t RecordType(MetafileKind kind, const Bytes& record);
void SetRecordType(MetafileKind kind, Bytes& record, std::uint32_t type);

// The records of `file`, or nothing when it does not start with a header of its kind. A
// record whose size does not fit ends the records there, as a missing end-of-file does: the
// rest is dropped and an end-of-file record put in its place.
std::optional<MetafileRecords> SplitRecords(MetafileKind kind, std::span<const std::uint8_t> file);

// The file again, every record's size field set from its length (padded to its multiple),
// the EMF header's byte and record counts and the WMF header's size and largest record set.
Bytes JoinRecords(const MetafileRecords& file);
std::size_t JoinedSize(const MetafileRecords& file);

// The header fields a mutation of the head keeps, so the file is still taken for its kind:
// the EMF header's type, the WMF's placeable key and header length.
void RestoreHeadIdentity(MetafileRecords& file);

// Little-endian fields; a field that does not fit is read as 0 and not written.
std::uint32_t ReadU32(const Bytes& bytes, std::size_t at);
std::uint16_t ReadU16(const Bytes& bytes, std::size_t at);
void WriteU32(Bytes& bytes, std::size_t at, std::uint32_t value);
void WriteU16(Bytes& bytes, std::size_t at, std::uint16_t value);

} // namespace lumadesk::fuzz

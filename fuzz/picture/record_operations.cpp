#include "fuzz/picture/record_operations.h"

#include "fuzz/picture/metafile_record_types.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>
#include <vector>

namespace lumadesk::fuzz {
namespace {

// Values at the edges of the ranges the player computes with: zero, signs, 16-bit and 32-bit
// limits, and small negatives that turn into huge counts when taken as unsigned.
constexpr std::array<std::int32_t, 15> kEdgeValues32 = {
    0,      1,      -1,     -2,      -8,      0x7F,      0x80,     0xFF,
    0x7FFF, 0x8000, 0xFFFF, 0x10000, -0x8000, INT32_MIN, INT32_MAX};
constexpr std::array<std::int16_t, 9> kEdgeValues16 = {0,    1,    -1,     -2,       -8,
                                                       0x7F, 0xFF, 0x7FFF, INT16_MIN};

bool IsEnhanced(const MetafileRecords& file) {
    return file.kind == MetafileKind::Enhanced;
}

std::size_t Footprint(const MetafileRecords& file, const Bytes& record) {
    return RecordFootprint(file.kind, record.size());
}

// The head is picked as often as any one record.
bool PicksHead(const MetafileRecords& file, RandomEngine& random) {
    return Pick(random, file.records.size() + 1) == file.records.size();
}

// The head's bytes mutated at their length, so the records keep their place; what a
// shortening mutation leaves free keeps the original's bytes.
void MutateHead(MetafileRecords& file, const ByteMutator& mutateBytes) {
    const std::size_t from = IsEnhanced(file) ? RecordHeadSize(file.kind) : 0;
    Bytes bytes(file.head.begin() + static_cast<std::ptrdiff_t>(from), file.head.end());
    const std::size_t mutated =
        std::min(mutateBytes(bytes.data(), bytes.size(), bytes.size()), bytes.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(mutated),
              file.head.begin() + static_cast<std::ptrdiff_t>(from));
    RestoreHeadIdentity(file);
}

bool MutateBody(MetafileRecords& file, std::size_t maxSize, RandomEngine& random,
                const ByteMutator& mutateBytes) {
    const std::size_t total = JoinedSize(file);
    if (total > maxSize) {
        return false;
    }
    if (PicksHead(file, random)) {
        MutateHead(file, mutateBytes);
        return true;
    }
    Bytes& record = file.records[Pick(random, file.records.size())];
    const std::size_t headSize = RecordHeadSize(file.kind);
    const std::size_t alignment = RecordAlignment(file.kind);
    // Room for the body to grow to, kept to the alignment so padding never passes maxSize.
    const std::size_t capacity =
        (Footprint(file, record) - headSize + maxSize - total) / alignment * alignment;
    Bytes body(record.begin() + static_cast<std::ptrdiff_t>(headSize), record.end());
    if (body.empty()) {
        // Byte mutators want something to work on; an empty body starts as one zero field.
        if (capacity < alignment) {
            return false;
        }
        body.assign(alignment, 0);
    }
    const std::size_t length = body.size();
    body.resize(capacity);
    body.resize(std::min(mutateBytes(body.data(), length, capacity), capacity));
    record.resize(headSize);
    record.insert(record.end(), body.begin(), body.end());
    record.resize(Footprint(file, record));
    return true;
}

bool SetField(MetafileRecords& file, RandomEngine& random) {
    // EMF fields are mostly 32-bit and WMF ones 16-bit; each has some of the other width.
    const bool wide = (Pick(random, 4) == 0) != IsEnhanced(file);
    const std::size_t width = wide ? 4 : 2;
    const std::size_t headSize = RecordHeadSize(file.kind);
    // The head, and each record with a field of that width after its type and size.
    std::vector<Bytes*> targets = {&file.head};
    for (Bytes& record : file.records) {
        if (record.size() >= headSize + width) {
            targets.push_back(&record);
        }
    }
    const std::size_t target = Pick(random, targets.size());
    Bytes& bytes = *targets[target];
    const std::size_t from = target == 0 ? 0 : headSize;
    const std::size_t at = from + Pick(random, (bytes.size() - from - width) / 2 + 1) * 2;
    if (wide) {
        WriteU32(bytes, at,
                 static_cast<std::uint32_t>(kEdgeValues32[Pick(random, kEdgeValues32.size())]));
    } else {
        WriteU16(bytes, at,
                 static_cast<std::uint16_t>(kEdgeValues16[Pick(random, kEdgeValues16.size())]));
    }
    RestoreHeadIdentity(file);
    return true;
}

bool Retype(MetafileRecords& file, RandomEngine& random) {
    if (file.records.empty()) {
        return false;
    }
    const auto types = KnownRecordTypes(file.kind);
    SetRecordType(file.kind, file.records[Pick(random, file.records.size())],
                  types[Pick(random, types.size())]);
    return true;
}

bool Duplicate(MetafileRecords& file, std::size_t maxSize, RandomEngine& random) {
    if (file.records.empty()) {
        return false;
    }
    Bytes copy = file.records[Pick(random, file.records.size())];
    if (JoinedSize(file) + Footprint(file, copy) > maxSize) {
        return false;
    }
    const std::size_t at = Pick(random, file.records.size() + 1);
    file.records.insert(file.records.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
    return true;
}

bool Delete(MetafileRecords& file, RandomEngine& random) {
    if (file.records.empty()) {
        return false;
    }
    const std::size_t at = Pick(random, file.records.size());
    file.records.erase(file.records.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool Swap(MetafileRecords& file, RandomEngine& random) {
    const std::size_t count = file.records.size();
    if (count < 2) {
        return false;
    }
    const std::size_t first = Pick(random, count);
    const std::size_t second = (first + 1 + Pick(random, count - 1)) % count;
    std::swap(file.records[first], file.records[second]);
    return true;
}

} // namespace

std::size_t Pick(RandomEngine& random, std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

bool ApplyRecordOperation(RecordOperation operation, MetafileRecords& file, std::size_t maxSize,
                          RandomEngine& random, const ByteMutator& mutateBytes) {
    switch (operation) {
    case RecordOperation::MutateBody:
        return MutateBody(file, maxSize, random, mutateBytes);
    case RecordOperation::SetField:
        return SetField(file, random);
    case RecordOperation::Retype:
        return Retype(file, random);
    case RecordOperation::Duplicate:
        return Duplicate(file, maxSize, random);
    case RecordOperation::Delete:
        return Delete(file, random);
    case RecordOperation::Swap:
        return Swap(file, random);
    }
    return false;
}

} // namespace lumadesk::fuzz

#include "fuzz/picture/metafile_mutator.h"

#include <algorithm>
#include <array>
#include <optional>

namespace lumadesk::fuzz {
namespace {

struct Weighted {
    std::optional<RecordOperation> operation; // none: a plain byte mutation of the whole file
    std::size_t weight;
};

// Body and field changes reach the most drawing code; the plain byte mutation keeps the
// framing's own checks in reach.
constexpr std::array<Weighted, 7> kOperations = {{
    {RecordOperation::MutateBody, 4},
    {RecordOperation::SetField, 3},
    {RecordOperation::Retype, 2},
    {RecordOperation::Duplicate, 2},
    {RecordOperation::Delete, 1},
    {RecordOperation::Swap, 1},
    {std::nullopt, 1},
}};

std::optional<RecordOperation> PickOperation(RandomEngine& random) {
    std::size_t total = 0;
    for (const Weighted& entry : kOperations) {
        total += entry.weight;
    }
    std::size_t roll = Pick(random, total);
    for (const Weighted& entry : kOperations) {
        if (roll < entry.weight) {
            return entry.operation;
        }
        roll -= entry.weight;
    }
    return std::nullopt;
}

// Operations that cannot apply (no records, no room) give way to another pick.
constexpr int kAttempts = 4;
// One call in this many crosses over; the rest decline.
constexpr std::size_t kCrossOverShare = 2;
// A run spliced in holds up to this many records.
constexpr std::size_t kMaxSplicedRecords = 8;

std::size_t Output(const Bytes& bytes, std::uint8_t* out, std::size_t maxSize) {
    if (bytes.size() > maxSize) {
        return 0;
    }
    std::copy(bytes.begin(), bytes.end(), out);
    return bytes.size();
}

} // namespace

std::size_t MutateMetafile(MetafileKind kind, std::uint8_t* data, std::size_t size,
                           std::size_t maxSize, unsigned int draw, const ByteMutator& mutateBytes) {
    RandomEngine random(draw);
    std::optional<MetafileRecords> file = SplitRecords(kind, {data, size});
    for (int attempt = 0; file && attempt < kAttempts; ++attempt) {
        const std::optional<RecordOperation> operation = PickOperation(random);
        if (!operation) {
            break;
        }
        MetafileRecords mutated = *file;
        if (ApplyRecordOperation(*operation, mutated, maxSize, random, mutateBytes)) {
            if (const std::size_t written = Output(JoinRecords(mutated), data, maxSize)) {
                return written;
            }
        }
    }
    return mutateBytes(data, size, maxSize);
}

std::size_t CrossOverMetafiles(MetafileKind kind, std::span<const std::uint8_t> first,
                               std::span<const std::uint8_t> second, std::uint8_t* out,
                               std::size_t maxOutSize, unsigned int draw) {
    RandomEngine random(draw);
    if (Pick(random, kCrossOverShare) != 0) {
        return 0;
    }
    std::optional<MetafileRecords> into = SplitRecords(kind, first);
    const std::optional<MetafileRecords> from = SplitRecords(kind, second);
    if (!into || !from || from->records.empty()) {
        return 0;
    }
    const std::size_t start = Pick(random, from->records.size());
    const std::size_t count =
        1 + Pick(random, std::min(from->records.size() - start, kMaxSplicedRecords));
    auto at =
        into->records.begin() + static_cast<std::ptrdiff_t>(Pick(random, into->records.size() + 1));
    std::size_t size = JoinedSize(*into);
    std::size_t spliced = 0;
    for (; spliced < count; ++spliced) {
        const Bytes& record = from->records[start + spliced];
        size += record.size(); // records of a split file keep their alignment
        if (size > maxOutSize) {
            break;
        }
        at = into->records.insert(at, record) + 1;
    }
    return spliced ? Output(JoinRecords(*into), out, maxOutSize) : 0;
}

} // namespace lumadesk::fuzz

#pragma once

#include "fuzz/picture/metafile_records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>

// Mutations of whole records: each keeps the file's framing, so the player reads past the
// mutated record instead of stopping at a broken size field.
namespace lumadesk::fuzz {

using RandomEngine = std::minstd_rand;

// Mutates data[0, size) in place to at most maxSize bytes and returns the new size:
// libFuzzer's LLVMFuzzerMutate in the fuzzers.
using ByteMutator =
    std::function<std::size_t(std::uint8_t* data, std::size_t size, std::size_t maxSize)>;

enum class RecordOperation {
    MutateBody, // the bytes after one record's type and size, or the head's bytes
    SetField,   // one 16- or 32-bit field of a record or of the head to an edge value
    Retype,     // one record becomes another type the player draws
    Duplicate,  // a copy of one record somewhere in the file
    Delete,
    Swap,
};

// Applies the operation to a record the engine picks (MutateBody and SetField may pick the
// head, whose length then stays). False, with the file unchanged, when there is no record to
// work on or the file would grow past maxSize.
bool ApplyRecordOperation(RecordOperation operation, MetafileRecords& file, std::size_t maxSize,
                          RandomEngine& random, const ByteMutator& mutateBytes);

// A number in [0, count), count > 0.
std::size_t Pick(RandomEngine& random, std::size_t count);

} // namespace lumadesk::fuzz

#pragma once

#include "fuzz/picture/metafile_records.h"
#include "fuzz/picture/record_operations.h"

#include <cstddef>
#include <cstdint>
#include <span>

// A record-aware mutator for the metafile fuzzers, in libFuzzer's custom-mutator shape but
// free of libFuzzer itself: the byte-level mutation comes in as a callback.
namespace lumadesk::fuzz {

// Mutates the metafile in data[0, size) in place, to at most maxSize bytes, and returns its
// new size. draw, the random value libFuzzer gives each call, picks a record operation; a file that
// does not split into records, and now and then any file, gets a plain byte mutation instead, so
// broken framing is still tried.
std::size_t MutateMetafile(MetafileKind kind, std::uint8_t* data, std::size_t size,
                           std::size_t maxSize, unsigned int draw, const ByteMutator& mutateBytes);

// A run of records from `second` spliced between records of `first`, written to out (at most
// maxOutSize bytes); returns its size, or 0 when either file does not split into records or
// the draw declines. Declining some calls keeps crossover to a share of the mutations: libFuzzer
// picks between the custom mutator and the custom crossover evenly.
std::size_t CrossOverMetafiles(MetafileKind kind, std::span<const std::uint8_t> first,
                               std::span<const std::uint8_t> second, std::uint8_t* out,
                               std::size_t maxOutSize, unsigned int draw);

} // namespace lumadesk::fuzz

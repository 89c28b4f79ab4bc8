#pragma once

#include "fuzz/picture/metafile_records.h"

#include <cstdint>
#include <span>

namespace lumadesk::fuzz {

// The record types the player draws (neither header nor end-of-file), for a mutation that
// turns one record into another: a byte flip in a type field rarely lands on a known type.
std::span<const std::uint32_t> KnownRecordTypes(MetafileKind kind);

} // namespace lumadesk::fuzz

// libFuzzer's custom mutation hooks for a metafile fuzzer: whole-record mutations that keep the
// framing. Linked into the libFuzzer build only, which provides LLVMFuzzerMutate; each target
// names its kind in LUMADESK_FUZZ_METAFILE_KIND (Enhanced or Windows).
#include "fuzz/picture/metafile_mutator.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr lumadesk::fuzz::MetafileKind kKind =
    lumadesk::fuzz::MetafileKind::LUMADESK_FUZZ_METAFILE_KIND;
} // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int draw) {
    return lumadesk::fuzz::MutateMetafile(kKind, data, size, maxSize, draw, LLVMFuzzerMutate);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* first, std::size_t firstSize,
                                                 const std::uint8_t* second, std::size_t secondSize,
                                                 std::uint8_t* out, std::size_t maxOutSize,
                                                 unsigned int draw) {
    return lumadesk::fuzz::CrossOverMetafiles(kKind, {first, firstSize}, {second, secondSize}, out,
                                              maxOutSize, draw);
}

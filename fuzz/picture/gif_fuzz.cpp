// Arbitrary bytes as a gif file.
#include "fuzz/picture/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumadesk::fuzz::DecodeOne(lumadesk::DecodeGif, data, size);
}

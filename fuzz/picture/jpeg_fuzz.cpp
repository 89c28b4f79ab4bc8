// Arbitrary bytes as a jpeg file.
#include "fuzz/picture/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lumadesk::fuzz::DecodeOne(
        [](const QByteArray& bytes, lumadesk::PixelBudget& budget) {
            // The lambda fixes the colour depth, since DecodeOne hands a decoder only the bytes
            // and the budget.
            return lumadesk::DecodeJpeg(bytes, budget, lumadesk::kTrueColourDepth);
        },
        data, size);
}

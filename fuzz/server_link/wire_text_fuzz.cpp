// Wire text both ways on arbitrary bytes: every byte string decodes to UTF-8 that encodes back
// to the same bytes, text that can be carried comes back whole, and the visible form of any text
// holds no control character.
#include "server_link/wire_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = lumadesk::DecodeWireText(bytes);
    if (lumadesk::EncodeWireTextExactly(text) != bytes || lumadesk::EncodeWireText(text) != bytes) {
        std::abort();
    }
    // The same bytes taken as UTF-8 text: when all of it can be carried, it comes back whole.
    const auto exact = lumadesk::EncodeWireTextExactly(bytes);
    if (exact && lumadesk::DecodeWireText(*exact) != bytes) {
        std::abort();
    }
    for (const std::string_view visible :
         {lumadesk::VisibleText(bytes), lumadesk::VisibleText(text)}) {
        for (const char c : visible) {
            const auto value = static_cast<unsigned char>(c);
            if (value < 0x20 || value == 0x7F) {
                std::abort();
            }
        }
        // C1 controls in UTF-8 are 0xC2 0x80 to 0xC2 0x9F.
        for (std::size_t i = 0; i + 1 < visible.size(); ++i) {
            const auto lead = static_cast<unsigned char>(visible[i]);
            const auto next = static_cast<unsigned char>(visible[i + 1]);
            if (lead == 0xC2 && next >= 0x80 && next <= 0x9F) {
                std::abort();
            }
        }
    }
    return 0;
}

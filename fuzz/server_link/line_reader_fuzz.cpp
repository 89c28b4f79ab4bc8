// Feeds arbitrary reply bytes, in arbitrary pieces, to the line framing.
#include "base/failure.h"
#include "server_link/line_buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the piece size, as the network would.
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    lumadesk::LineBuffer buffer;
    try {
        while (!rest.empty()) {
            const auto now = rest.substr(0, piece);
            rest.remove_prefix(now.size());
            buffer.append(now);
            while (auto line = buffer.takeLine()) {
                if (line->size() > lumadesk::LineBuffer::kMaxLineLength) {
                    std::abort();
                }
            }
        }
    } catch (const lumadesk::Failure&) {
        if (buffer.pending().size() <= lumadesk::LineBuffer::kMaxLineLength) {
            std::abort(); // refused a line that was within the limit
        }
    }
    return 0;
}

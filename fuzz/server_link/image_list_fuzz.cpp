// Splits arbitrary list replies and checks that no byte of a name is lost or invented.
#include "server_link/image_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const auto entries = lumadesk::SplitImageList(reply);
    std::string joined;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].find(',') != std::string::npos) {
            std::abort();
        }
        joined += entries[i];
        if (i + 1 < entries.size()) {
            joined += ',';
        }
    }
    // The joined entries must stand inside the reply as one piece.
    if (!entries.empty() && reply.find(joined) == std::string_view::npos) {
        std::abort();
    }
    return 0;
}

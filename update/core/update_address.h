#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumadesk {

struct UpdateAddress {
    std::string host;
    std::string path;
};

// An update page address: an optional "http://" in any case, the host, and the path from the
// first "/" on. Another scheme, a port number, no "/" after the host or no host: empty.
std::optional<UpdateAddress> SplitUpdateAddress(std::string_view address);

} // namespace lumadesk

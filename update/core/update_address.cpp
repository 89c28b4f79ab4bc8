#include "update/core/update_address.h"
#include "base/ascii_case.h"

#include <algorithm>

namespace lumadesk {

namespace {

constexpr std::string_view kScheme = "http://";

// A host is a name or an address, never a scheme, a port, credentials or anything blank.
bool usableHost(std::string_view host) {
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == ':' || c == '@' || c == '?' || c == '#' || c == '\\' || byte <= ' ' ||
               byte >= 0x7f;
    });
}

} // namespace

std::optional<UpdateAddress> SplitUpdateAddress(std::string_view address) {
    if (AsciiStartsWithIgnoringCase(address, kScheme)) {
        address.remove_prefix(kScheme.size());
    }
    const std::size_t slash = address.find('/');
    if (slash == std::string_view::npos || !usableHost(address.substr(0, slash))) {
        return std::nullopt;
    }
    return UpdateAddress{std::string(address.substr(0, slash)), std::string(address.substr(slash))};
}

} // namespace lumadesk

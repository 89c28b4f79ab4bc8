#include "update/core/update_address.h"

#include <algorithm>
#include <cctype>

namespace lumadesk {

namespace {

constexpr std::string_view kScheme = "http://";

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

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
    if (startsWithIgnoringCase(address, kScheme)) {
        address.remove_prefix(kScheme.size());
    }
    const std::size_t slash = address.find('/');
    if (slash == std::string_view::npos || !usableHost(address.substr(0, slash))) {
        return std::nullopt;
    }
    return UpdateAddress{std::string(address.substr(0, slash)), std::string(address.substr(slash))};
}

} // namespace lumadesk

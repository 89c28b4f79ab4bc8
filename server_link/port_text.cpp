#include "server_link/port_text.h"

#include "base/failure.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

namespace lumadesk {

int ConvertPortText(const std::string& text) {
    const auto invalid = [&text] { return Failure("'" + text + "' is not a valid integer value"); };

    std::string_view rest(text);
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (rest.starts_with('$')) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        rest.remove_prefix(2);
    }
    // from_chars takes no sign or prefix of its own, so what is left must be bare digits.
    if (rest.empty() || rest.front() == '+' || rest.front() == '-') {
        throw invalid();
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    if (error != std::errc() || end != rest.data() + rest.size()) {
        throw invalid();
    }
    if (base == 16) {
        // Hexadecimal spells the 32 bits themselves: "$FFFFFFFF" is -1, "0x80000000" the
        // lowest integer. The port goes on as it is and the connect fails on it.
        if (magnitude > std::numeric_limits<std::uint32_t>::max()) {
            throw invalid();
        }
        const auto bits = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
        return static_cast<std::int32_t>(bits);
    }
    const std::uint64_t limit =
        negative ? std::uint64_t{1} << 31 : std::uint64_t{std::numeric_limits<int>::max()};
    if (magnitude > limit) {
        throw invalid();
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<int>(negative ? -value : value);
}

} // namespace lumadesk

#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Letter case of the ASCII letters only: protocol words, file extensions, host names and the
// installation's own names compare the same in every locale, and bytes above 0x7F (Windows-1252
// or UTF-8 letters) are never folded.
namespace lumadesk {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLowered(std::string_view text) {
    std::string lowered(text);
    std::ranges::transform(lowered, lowered.begin(), AsciiLower);
    return lowered;
}

constexpr bool AsciiEqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
}

constexpr bool AsciiStartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           AsciiEqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Where `needle` starts in `text`, letter case ignored; npos when it does not occur.
constexpr std::size_t AsciiFindIgnoringCase(std::string_view text, std::string_view needle) {
    const auto found = std::ranges::search(text, needle, {}, AsciiLower, AsciiLower);
    return found.empty() && !needle.empty()
               ? std::string_view::npos
               : static_cast<std::size_t>(found.begin() - text.begin());
}

} // namespace lumadesk

#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Letter case of the ASCII letters only: protocol words, file extensions, host names and the
// installation's own names compare the same in every locale, and bytes above 0x7F (Windows-1252
// or UTF-8 letters) are never folded. (Plain iterator algorithms: clang 14, which builds the
// fuzz targets, cannot compile libstdc++ 12's ranges algorithms.)
namespace lumadesk {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool AsciiSameLetter(char a, char b) {
    return AsciiLower(a) == AsciiLower(b);
}

inline std::string AsciiLowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), AsciiLower);
    return lowered;
}

constexpr bool AsciiEqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), AsciiSameLetter);
}

constexpr bool AsciiStartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           AsciiEqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Where `needle` starts in `text`, letter case ignored; npos when it does not occur.
constexpr std::size_t AsciiFindIgnoringCase(std::string_view text, std::string_view needle) {
    const auto found =
        std::search(text.begin(), text.end(), needle.begin(), needle.end(), AsciiSameLetter);
    return found == text.end() && !needle.empty() ? std::string_view::npos
                                                  : static_cast<std::size_t>(found - text.begin());
}

} // namespace lumadesk

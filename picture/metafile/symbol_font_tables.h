#pragma once

#include <span>
#include <string_view>
#include <utility>

namespace lumadesk {

// A symbol font's character code and the Unicode character of its symbol.
using SymbolCode = std::pair<char16_t, char16_t>;

struct SymbolFace {
    std::u16string_view name;
    std::span<const SymbolCode> symbols;
};

// The Windows symbol fonts whose codes are known, each with its codes in ascending order.
std::span<const SymbolFace> SymbolFaces();

} // namespace lumadesk

#pragma once

#include <span>
#include <string_view>

namespace lumadesk {

// The names the programs read from their own folder at start (Qt's configuration files and
// whatever a traced start shows), kept in names_read_at_start.txt.
std::span<const std::string_view> ReadAtStartNames();

} // namespace lumadesk

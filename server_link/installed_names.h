#pragma once

#include <span>
#include <string_view>

namespace lumadesk {

// Every name that the installation puts directly into the program's folder (the panel, its
// companions, documents, folders), collected from the install rules when the panel is built.
std::span<const std::string_view> InstalledNames();

} // namespace lumadesk

#pragma once

#include "picture/picture.h"

namespace lumadesk {

// The product logo's three fixed pictures, built into the program.
inline constexpr char kPreviewLogoResource[] = ":/logos/preview_logo.gif"; // 250 x 66
inline constexpr char kSmallLogoResource[] = ":/logos/small_logo.gif";     // 100 x 26
inline constexpr char kUprightLogoResource[] = ":/logos/upright_logo.gif"; // 26 x 100

// One of the logos above as a GIF picture; empty if the resource is missing.
Picture LoadProductLogo(const char* resource);

} // namespace lumadesk

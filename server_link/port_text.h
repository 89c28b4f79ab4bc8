#pragma once

#include <string>

namespace lumadesk {

// Converts the operator's port text: leading spaces, an optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x". Anything else, or a value outside the signed 32-bit
// range, fails with "'<text>' is not a valid integer value".
int ConvertPortText(const std::string& text);

} // namespace lumadesk

#pragma once

#include <string>

namespace lumadesk {

// Converts the operator's port text: leading spaces, an optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x". Hexadecimal gives the 32 bits of the integer, so
// "$FFFFFFFF" is -1. Anything else, a decimal value outside the signed 32-bit range or more
// than 32 bits of hexadecimal, fails with "'<text>' is not a valid integer value".
int ConvertPortText(const std::string& text);

} // namespace lumadesk

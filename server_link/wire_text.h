#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumadesk {

// Text on the scan-server wire is single bytes of Windows-1252, the code page of the
// workstations the scanning server was written for; everything on our side is UTF-8. The five
// byte values that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// C1 control characters of the same number (U+0081 and so on), as Windows itself converts
// them, so every byte string decodes to text that encodes back to the very same bytes.

// The UTF-8 text of wire bytes; every byte string has one.
std::string DecodeWireText(std::string_view wireBytes);

// The wire bytes of UTF-8 text. A character Windows-1252 cannot hold, and a byte that is not
// UTF-8, goes out as "?", as Windows sends such characters.
std::string EncodeWireText(std::string_view utf8);

// The wire bytes of UTF-8 text, or nothing when some character cannot go on the wire as it is.
std::optional<std::string> EncodeWireTextExactly(std::string_view utf8);

// The text with every control character (below U+0020, U+007F and the C1 controls U+0080 to
// U+009F) and every byte that is not UTF-8 written as "\xHH", so that text from a server can be
// shown without a terminal acting on it; the characters in keep stay as they are.
std::string VisibleText(std::string_view utf8, std::string_view keep = {});

} // namespace lumadesk

#pragma once

#include <QString>
#include <optional>

namespace lumadesk {

// Text in a Windows symbol font that is not installed (Wingdings, Wingdings 2 and 3,
// Webdings), as the Unicode symbols its character codes stand for, so another font draws the
// symbols instead of Latin letters.
// Codes with no listed symbol become spaces, keeping their place. Nothing when the face is
// no such font or is installed.
std::optional<QString> SymbolFontText(const QString& face, const QString& text);

} // namespace lumadesk

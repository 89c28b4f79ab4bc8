#pragma once

#include <string>
#include <string_view>

namespace lumadesk {

// The program's name on the taskbar and the title of the plain and error boxes. The main
// window shows its own caption instead.
inline constexpr std::string_view kApplicationTitle = "Pannello di ORVEX Lumadesk";

// The error box's text: a "." is added when the last character comes after "." in
// character-code order, so "Connection refused." or "Fatto!" stay as they are.
std::string ErrorBoxText(std::string_view message);

} // namespace lumadesk

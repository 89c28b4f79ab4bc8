#pragma once

#include <functional>
#include <string>

namespace lumadesk {

// The event loop's box for a failure no handler caught: the application title, the error
// icon, the text with its closing "." and one "OK". The program goes on after it.
void ShowErrorBox(const std::string& message);

// Tests answer the box themselves; an empty handler brings the real box back.
void SetErrorBoxHandler(std::function<void(const std::string&)> handler);

} // namespace lumadesk

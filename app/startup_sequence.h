#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumadesk {

// One window of the start-up set: `create` builds it and hands it to the set, `formCreate` is
// its creation step (may be empty).
struct WindowCreation {
    std::function<void()> create;
    std::function<void()> formCreate;
};

// Creates the windows in order. A failure in a creation step goes to showError and start-up
// goes on with the next window, which keeps the failed one in the set.
void CreateWindowsInOrder(const std::vector<WindowCreation>& windows,
                          const std::function<void(const std::string&)>& showError);

} // namespace lumadesk

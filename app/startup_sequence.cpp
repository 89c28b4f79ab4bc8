/*
 * Builds windows strictly one after another, reporting failed creation steps.
 */
#include "app/startup_sequence.h"

#include <exception>

namespace lumadesk {

void CreateWindowsInOrder(const std::vector<WindowCreation>& windows,
                          const std::function<void(const std::string&)>& showError) {
    for (const WindowCreation& window : windows) {
        // Outside the try, so an exception here ends the whole sequence and reaches the caller.
        window.create();
        if (!window.formCreate) {
            continue;
        }
        try {
            window.formCreate();
        } catch (const std::exception& error) {
            showError(error.what());
        }
    }
}

} // namespace lumadesk

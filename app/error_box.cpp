/*
 * Failures go to the handler if one is set, otherwise to a modal box that blocks until dismissed.
 */
#include "app/error_box.h"

#include "app/message_box_factory.h"

namespace lumadesk {
namespace {

// Built on first use, so initialisation order cannot matter.
std::function<void(const std::string&)>& Handler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

} // namespace

void ShowErrorBox(const std::string& message) {
    if (Handler()) {
        Handler()(message);
        return;
    }
    MakeErrorBox(message)->exec();
}

void SetErrorBoxHandler(std::function<void(const std::string&)> handler) {
    Handler() = std::move(handler);
}

} // namespace lumadesk

/*
 * Ties SANE's start and end to the life of one object and copies its device list and status texts
 * into strings of our own.
 */
#include "sane_library.h"

#include "base/failure.h"

namespace lumadesk::demo {

SaneLibrary::SaneLibrary() {
    SANE_Int version = 0;
    const SANE_Status status = sane_init(&version, nullptr);
    if (status != SANE_STATUS_GOOD) {
        throw Failure("SANE non si avvia: " + SaneStatusText(status));
    }
}

SaneLibrary::~SaneLibrary() {
    // Device handles must be closed before this, so a SaneDevice has to go before the SaneLibrary.
    sane_exit();
}

std::vector<SaneLibrary::Device> SaneLibrary::Devices() const {
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        throw Failure("SANE non elenca gli scanner: " + SaneStatusText(status));
    }
    std::vector<Device> devices;
    // The list ends with a null pointer and belongs to SANE, which may reuse it at the next call;
    // hence the copies.
    for (; list != nullptr && *list != nullptr; ++list) {
        const SANE_Device& device = **list;
        // A std::string must not be built from null.
        auto text = [](const char* value) { return std::string(value ? value : ""); };
        devices.push_back(
            {text(device.name), text(device.vendor), text(device.model), text(device.type)});
    }
    return devices;
}

std::string SaneStatusText(SANE_Status status) {
    const char* text = sane_strstatus(status);
    return text ? text : "status " + std::to_string(static_cast<int>(status));
}

} // namespace lumadesk::demo

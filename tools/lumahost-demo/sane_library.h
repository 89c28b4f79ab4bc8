#pragma once

#include <sane/sane.h>

#include <string>
#include <vector>

namespace lumadesk::demo {

// SANE for the whole process: initialised once, ended when this object goes.
class SaneLibrary {
public:
    struct Device {
        std::string name;
        std::string vendor;
        std::string model;
        std::string type;
    };

    // Throws lumadesk::Failure when SANE cannot start.
    SaneLibrary();
    ~SaneLibrary();
    SaneLibrary(const SaneLibrary&) = delete;
    SaneLibrary& operator=(const SaneLibrary&) = delete;

    // The devices SANE finds now, local and on the network.
    std::vector<Device> Devices() const;
};

// SANE's own text for a status ("Document feeder jammed", "Device busy", ...).
std::string SaneStatusText(SANE_Status status);

} // namespace lumadesk::demo

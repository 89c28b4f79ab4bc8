#pragma once

#include "tools/lumahost-demo/scanner.h"

#include <string>
#include <utility>
#include <vector>

namespace lumadesk::demo {

enum class ScanMode { Color, Gray, Lineart };

struct SaneSettings {
    std::string device;   // a SANE device name: test:0, airscan:e0:..., epson2:net:...
    int resolution = 300; // dots per inch
    ScanMode mode = ScanMode::Color;
    std::string source; // empty: the device's own choice
    // Further device options, NAME=VALUE, set in order after the ones above.
    std::vector<std::pair<std::string, std::string>> options;
    int quality = 85; // JPEG quality
    // The newest scans kept in the folder; older ones go as new ones come.
    std::size_t keptScans = 1000;
};

// Scans one page from a SANE device per request and stores it as a JPEG. The page goes from
// sane_read into the JPEG encoder line by line and is never held whole. The device is opened
// for each scan and released after it, whatever the outcome. Needs a live SaneLibrary.
class SaneScanner : public Scanner {
public:
    SaneScanner(std::filesystem::path folder, SaneSettings settings);

    std::string Scan(const ScanJob& job) override;

private:
    std::filesystem::path m_folder;
    SaneSettings m_settings;
};

} // namespace lumadesk::demo

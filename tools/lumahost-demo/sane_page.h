#pragma once

#include "tools/lumahost-demo/sane_scanner.h"

#include <filesystem>
#include <stop_token>
#include <string>

namespace lumadesk::demo {

class SaneDevice;

// Every scan of a device carries it in its JPEG comment, followed by the station's id; only
// files that do are ever removed (the oldest ones, past the number kept).
inline constexpr char kSaneScanMark[] = "Lumahost: postazione ";

// Sets the device up as the settings ask, scans one page and writes it to target as a JPEG,
// line by line as sane_read delivers it. Throws lumadesk::Failure with the device's reason,
// ScanCancelled when stop is requested.
void ScanPageInto(SaneDevice& device, const SaneSettings& settings, const std::string& stationId,
                  const std::filesystem::path& target, const std::stop_token& stop);

} // namespace lumadesk::demo

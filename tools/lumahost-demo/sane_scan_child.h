#pragma once

#include "tools/lumahost-demo/sane_scanner.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace lumadesk::demo {

// What a scanning child writes on its standard output before it releases the device: the
// first word, then for a failure its text.
inline constexpr std::string_view kScanDone = "ok";
inline constexpr std::string_view kScanFailed = "error ";
inline constexpr std::string_view kScanStopped = "cancelled";

// The child's side of one SANE scan (lumahost-demo --scan-page-into PATH and the scanner
// options): reads the station's id from standard input, scans one page into PATH and reports
// the outcome on standard output, which it then closes. Only after that does it release the
// device and SANE, which some backends can take a long time over or never finish; the server
// has its answer by then. SIGTERM cancels the scan. Returns the process's exit status.
int RunSaneScanChild(const SaneSettings& settings, const std::filesystem::path& target);

} // namespace lumadesk::demo

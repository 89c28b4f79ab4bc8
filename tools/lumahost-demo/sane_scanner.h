#pragma once

#include "tools/lumahost-demo/child_process.h"
#include "tools/lumahost-demo/scanner.h"

#include <chrono>
#include <memory>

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

// How long a scanning child is waited for.
struct SaneChildPatience {
    // How long a child may take to release the device after its answer, before the next
    // scan (or the server's stop) ends it.
    std::chrono::milliseconds release{10'000};
    // How long a child told to stop (SIGTERM) may take to cancel through the device before
    // it is killed.
    std::chrono::milliseconds cancel{5'000};
};

// Scans one page from a SANE device per request and stores it as a JPEG. The page goes from
// sane_read into the JPEG encoder line by line and is never held whole. Each scan runs in a
// child process of its own (program --scan-page-into PATH with the settings as options), which
// opens the device, answers, and only then releases it: a backend that hangs or crashes, or
// that cancels its reader thread at a bad moment and deadlocks, costs one child, never the
// server or the next scan.
class SaneScanner : public Scanner {
public:
    // program is this server's own executable (a stand-in in tests).
    SaneScanner(std::filesystem::path folder, SaneSettings settings, std::filesystem::path program,
                SaneChildPatience patience = {});
    ~SaneScanner() override;

    std::string Scan(const ScanJob& job) override;

private:
    std::vector<std::string> childArguments(const std::filesystem::path& target) const;
    void endPreviousChild();

    std::filesystem::path m_folder;
    SaneSettings m_settings;
    std::filesystem::path m_program;
    SaneChildPatience m_patience;
    // The last scan's child, still releasing the device after its answer.
    std::unique_ptr<ChildProcess> m_releasing;
};

} // namespace lumadesk::demo

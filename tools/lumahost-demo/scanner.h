#pragma once

#include <filesystem>
#include <string>

namespace lumadesk::demo {

// Makes one new image in the served folder per scan request. Calls come one at a time.
class Scanner {
public:
    virtual ~Scanner() = default;

    // Returns the new file's name; throws lumadesk::Failure with the reason (Italian) on failure.
    virtual std::string Scan(const std::string& stationId) = 0;
};

// Reserves a fresh "scan_YYYYMMDD_HHMMSS_N.<ext>" in a folder. The image is written to
// "<name>.part" (never listed) and renamed when complete, so a client never lists half a scan.
class ScanFileName {
public:
    ScanFileName(const std::filesystem::path& folder, const std::string& extension);

    const std::string& name() const { return m_name; }
    std::filesystem::path partPath() const;
    // Renames the finished .part file to its name.
    void Publish() const;
    void Discard() const;

private:
    std::filesystem::path m_folder;
    std::string m_name;
};

} // namespace lumadesk::demo

#pragma once

#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace lumadesk::demo {

// One scan request as the scanner sees it.
struct ScanJob {
    std::string stationId;
    // Requested when the client has gone or the server stops: the scan ends early and leaves
    // no file behind.
    std::stop_token stop;
};

// Thrown by a scanner that ended a scan because its job was stopped.
class ScanCancelled : public std::runtime_error {
public:
    ScanCancelled() : std::runtime_error("scansione annullata") {}
};

// Makes one new image in the served folder per scan request. Calls come one at a time.
// Three sources implement it: a drawn page, an operator's command, and a SANE device.
class Scanner {
public:
    virtual ~Scanner() = default;

    // Returns the new file's name; throws lumadesk::Failure with the reason on failure and
    // ScanCancelled when the job was stopped.
    virtual std::string Scan(const ScanJob& job) = 0;
};

// Reserves a fresh "scan_YYYYMMDD_HHMMSS_N.<ext>" in a folder. The image is written to
// "<name>.part" (never listed) and renamed when complete, so a client never lists half a scan.
class ScanFileName {
public:
    ScanFileName(const std::filesystem::path& folder, const std::string& extension);

    const std::string& name() const { return m_name; }
    std::filesystem::path partPath() const;
    // Flushes the finished .part file to the disk and renames it to its name, flushing the
    // folder too: a scan answered as done survives a power cut.
    void Publish() const;
    void Discard() const;

private:
    std::filesystem::path m_folder;
    std::string m_name;
};

// Removes the "scan_*.part" files a crash or kill of an earlier run left in the folder.
void RemoveUnfinishedScans(const std::filesystem::path& folder);

} // namespace lumadesk::demo

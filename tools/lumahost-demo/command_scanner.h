#pragma once

#include "tools/lumahost-demo/scanner.h"

#include <chrono>

namespace lumadesk::demo {

// Runs an operator-given shell command (for example SANE's scanimage) per scan and keeps its
// standard output as the new image. The client's station id reaches the command only as the
// environment variable LUMAHOST_STATION_ID, never as part of the command text. A stopped job
// ends the command at once.
class CommandScanner : public Scanner {
public:
    // The panel gives up after 120 s without a reply byte; answer before that.
    static constexpr std::chrono::seconds kTimeLimit{100};

    CommandScanner(std::filesystem::path folder, std::string command, std::string extension);

    std::string Scan(const ScanJob& job) override;

private:
    std::filesystem::path m_folder;
    std::string m_command;
    std::string m_extension;
};

} // namespace lumadesk::demo

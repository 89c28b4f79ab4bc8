#pragma once

#include "tools/lumadesk-cli/run_command_line.h"

#include <sstream>
#include <string>
#include <vector>

namespace lumadesk::cli::test {

// What one run of the command line left: its exit code and both streams.
struct CliRun {
    int code;
    std::string out;
    std::string err;
};

inline CliRun RunCli(const std::vector<std::string>& words) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCommandLine(words, out, err);
    return {code, out.str(), err.str()};
}

} // namespace lumadesk::cli::test

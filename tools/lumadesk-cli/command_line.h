#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumadesk::cli {

// A command line that cannot be understood; the program answers it with its usage and exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    std::string command; // empty when the line names none (`--help`, `--version`)
    std::vector<std::string> arguments;
    std::map<std::string, std::string> options; // "--port" -> "8090"
    std::set<std::string> flags;                // "--help", "-h"
    // Words before "--" that begin with a dash but name no flag ("-x"): an argument if the
    // command takes one there ("-" may well name a file), else an unknown option.
    std::set<std::string> dashWords;

    std::string option(const std::string& name, const std::string& fallback) const;
    bool has(const std::string& flag) const { return flags.contains(flag); }
};

// Options take a value ("--port 8090" or "--port=8090") and may stand anywhere, as may flags,
// which take none; the first other word is the command, the rest are its arguments. "--" ends
// the options, so an argument may start with a dash.
CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::vector<std::string>& knownOptions,
                             const std::vector<std::string>& knownFlags);

} // namespace lumadesk::cli

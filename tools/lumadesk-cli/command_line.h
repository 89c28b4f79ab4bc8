#pragma once

#include <map>
#include <optional>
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
    std::string command;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> options; // "--port" -> "8090"

    std::string option(const std::string& name, const std::string& fallback) const;
};

// Options take a value ("--port 8090" or "--port=8090") and may stand anywhere; the first other
// word is the command, the rest are its arguments. "--" ends the options.
CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::vector<std::string>& knownOptions);

} // namespace lumadesk::cli

#include "command_line.h"

#include <algorithm>

namespace lumadesk::cli {

std::string CommandLine::option(const std::string& name, const std::string& fallback) const {
    const auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
}

CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::vector<std::string>& knownOptions) {
    CommandLine line;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || !word.starts_with("--")) {
            positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const auto equals = word.find('=');
        const std::string name = word.substr(0, equals);
        if (std::find(knownOptions.begin(), knownOptions.end(), name) == knownOptions.end()) {
            throw UsageError("unknown option " + name);
        }
        if (equals != std::string::npos) {
            line.options[name] = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            line.options[name] = words[++i];
        } else {
            throw UsageError("option " + name + " needs a value");
        }
    }
    if (positional.empty()) {
        throw UsageError("no command given");
    }
    line.command = positional.front();
    line.arguments.assign(positional.begin() + 1, positional.end());
    return line;
}

} // namespace lumadesk::cli

/*
 * Sorts the words of a command line into command, arguments, options and flags in one pass from
 * left to right. The caller supplies the known names, and the first word that cannot be placed
 * ends the parse with a UsageError. Bare words are gathered first; only after the loop does the
 * first of them become the command, so options may stand before it, and so may "--".
 */
#include "command_line.h"

#include <algorithm>

namespace lumadesk::cli {
namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::string CommandLine::option(const std::string& name, const std::string& fallback) const {
    const auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
}

CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const std::vector<std::string>& knownOptions,
                             const std::vector<std::string>& knownFlags) {
    CommandLine line;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded) {
            positional.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (contains(knownFlags, word)) {
            // Flags are looked up before the dash test below, so a known "-h" does not end up
            // among the arguments.
            line.flags.insert(word);
        } else if (!word.starts_with("--")) {
            // A lone "-" or "-x" that is no flag is an argument: "-" may well name a file.
            positional.push_back(word);
            if (word.size() > 1 && word.starts_with('-')) {
                line.dashWords.insert(word);
            }
        } else {
            const auto equals = word.find('=');
            // Without "=" the position is npos and the whole word is the name. Only the first "="
            // splits, so "--dir=a=b" gives "a=b" and "--dir=" an empty value.
            const std::string name = word.substr(0, equals);
            if (contains(knownFlags, name)) {
                throw UsageError("option " + name + " takes no value");
            }
            if (!contains(knownOptions, name)) {
                throw UsageError("unknown option " + name);
            }
            if (equals != std::string::npos) {
                line.options[name] = word.substr(equals + 1);
            } else if (i + 1 < words.size()) {
                // The next word is taken as it stands, dashes or not, and the loop skips it; a
                // repeated option keeps its last value.
                line.options[name] = words[++i];
            } else {
                throw UsageError("option " + name + " needs a value");
            }
        }
    }
    if (!positional.empty()) {
        line.command = positional.front();
        line.arguments.assign(positional.begin() + 1, positional.end());
    }
    return line;
}

} // namespace lumadesk::cli

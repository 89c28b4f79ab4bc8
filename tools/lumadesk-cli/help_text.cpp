/*
 * Builds the usage lines and help pages as strings from the tables behind Commands() and
 * Options(), so a new table entry appears in them without a change to this code. UsageLine makes a
 * command's one-line form, which both help pages share with the hint after a command's usage
 * error. Descriptions go through wrapped, which breaks and indents them; headings and usage lines
 * keep their full length. Nothing is printed here: the caller writes the returned text.
 */
#include "help_text.h"

#include <sstream>

namespace lumadesk::cli {
namespace {

// The width includes the indent, so its 6 blanks leave 73 characters for the words.
constexpr std::size_t kWidth = 79;
constexpr std::string_view kIndent = "      ";

// The text broken at blanks into lines of at most kWidth characters, each indented.
std::string wrapped(std::string_view text) {
    std::string result;
    std::string line;
    std::istringstream words{std::string(text)};
    std::string word;
    while (words >> word) {
        // The 1 is the blank before the word: after 70 characters a word of 2 still fits (6 + 70 +
        // 1 + 2 = 79), one of 3 starts a new line. A word too long for any line is not split; it
        // stands alone and overruns the width.
        if (!line.empty() && kIndent.size() + line.size() + 1 + word.size() > kWidth) {
            result.append(kIndent).append(line).append("\n");
            line.clear();
        }
        line += line.empty() ? word : " " + word;
    }
    if (!line.empty()) {
        result.append(kIndent).append(line).append("\n");
    }
    return result;
}

std::string optionHelp(const OptionEntry& option) {
    std::string heading = "  " + std::string(option.name) + " " + std::string(option.value);
    // The default joins the text before the wrapping, so it can break across lines like any other
    // words.
    return heading + "\n" +
           wrapped(std::string(option.meaning) + " (default: " + option.defaultValue + ")");
}

std::string commandHeading(const CommandEntry& command) {
    std::string heading = "  " + std::string(command.name);
    if (!command.arguments.empty()) {
        heading += " " + std::string(command.arguments);
    }
    return heading + "\n";
}

constexpr std::string_view kExitCodes =
    "exit codes: 0 success; 1 failure, its message on standard error as one line\n"
    "            \"lumadesk-cli: MESSAGE\"; 2 bad arguments\n";

} // namespace

std::string UsageLine(const CommandEntry& command) {
    std::string line(kProgramName);
    for (const auto name : command.options) {
        // The table may name only options that Options() holds, because FindOption returns nullptr
        // for any other name.
        const OptionEntry* option = FindOption(name);
        line += " [" + std::string(name) + " " + std::string(option->value) + "]";
    }
    line += " " + std::string(command.name);
    for (const auto flag : command.flags) {
        line += " [" + std::string(flag) + "]";
    }
    if (!command.arguments.empty()) {
        line += " " + std::string(command.arguments);
    }
    return line;
}

std::string ProgramHelp() {
    std::string help = std::string(kProgramName) + ": the panel's operations from a terminal\n\n";
    // Only the first usage line carries the word; the 7 blanks that replace it keep the later ones
    // aligned under it.
    std::string_view lead = "usage: ";
    for (const auto& command : Commands()) {
        help.append(lead).append(UsageLine(command)).append("\n");
        lead = "       ";
    }
    help.append(lead).append(kProgramName).append(" COMMAND --help | --help | -h | --version\n");
    help += "\ncommands:\n";
    for (const auto& command : Commands()) {
        help += commandHeading(command) + wrapped(command.does);
    }
    help += "\noptions (before or after the command):\n";
    for (const auto& option : Options()) {
        help += optionHelp(option);
    }
    return help + "\n" + std::string(kExitCodes);
}

std::string CommandHelp(const CommandEntry& command) {
    std::string help = "usage: " + UsageLine(command) + "\n\n" + wrapped(command.does);
    if (!command.options.empty()) {
        help += "\noptions:\n";
        for (const auto name : command.options) {
            help += optionHelp(*FindOption(name));
        }
    }
    return help + "\n" + std::string(kExitCodes);
}

std::string CommandNames() {
    std::string names;
    for (const auto& command : Commands()) {
        names += (names.empty() ? "" : ", ") + std::string(command.name);
    }
    return names;
}

} // namespace lumadesk::cli

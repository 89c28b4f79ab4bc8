/*
 * Turns the words of a command line into one command's run and an exit code. The words are parsed
 * against the option names of the table and the known flags; help and version requests are
 * answered next, and only then is the command looked up, checked and run. Problems found along the
 * way become a single FailureLine on err: usage problems give kUsageFailure and carry a hint,
 * failures of the operation give kFailure. The checks come before the run, so a command can rely
 * on the argument counts its table entry promises.
 */
#include "run_command_line.h"

#include "command_line.h"
#include "command_table.h"
#include "help_text.h"

#include "server_link/wire_text.h"

#include <algorithm>
#include <exception>

namespace lumadesk::cli {
namespace {

// The program's flags; a command's own ones (`render --trace`) are valid with it alone.
const std::vector<std::string> kFlags = {"--help", "-h", "--version", "--trace"};
// checkArguments accepts these with any command. A flag in kFlags alone gets through the parser
// but is refused unless the command's own entry lists it.
const std::vector<std::string> kProgramFlags = {"--help", "-h", "--version"};

std::string generalHint() {
    return std::string(kProgramName) + " --help shows the usage";
}

std::vector<std::string> optionNames() {
    std::vector<std::string> names;
    for (const auto& option : Options()) {
        names.emplace_back(option.name);
    }
    return names;
}

int usageFailure(std::ostream& out, std::ostream& err, const std::string& problem,
                 const std::string& hint) {
    // Flushing first keeps whatever was already printed ahead of the message when both streams end
    // in the same place.
    out.flush();
    err << FailureLine(problem + " (" + hint + ")");
    return kUsageFailure;
}

// Gives "no arguments", "1 argument" or "2 arguments".
std::string argumentCount(std::size_t count) {
    return count == 0 ? "no arguments"
                      : std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

// Throws UsageError for the first problem found, in the order options, flags, count, empty
// arguments. Words that do not fit are thus reported as a foreign option or flag before they are
// reported as a wrong count.
void checkArguments(const CommandEntry& command, const CommandLine& line) {
    const std::string name(command.name);
    for (const auto& [option, value] : line.options) {
        if (std::find(command.options.begin(), command.options.end(), option) ==
            command.options.end()) {
            throw UsageError(name + " takes no option " + option);
        }
    }
    for (const auto& flag : line.flags) {
        if (std::find(kProgramFlags.begin(), kProgramFlags.end(), flag) == kProgramFlags.end() &&
            std::find(command.flags.begin(), command.flags.end(), flag) == command.flags.end()) {
            throw UsageError(name + " takes no flag " + flag);
        }
    }
    const std::size_t count = line.arguments.size();
    if (count > command.maxArguments) {
        // More words than the command takes: a dash among them was meant as an option.
        for (const auto& argument : line.arguments) {
            if (line.dashWords.contains(argument)) {
                throw UsageError("unknown option " + VisibleText(argument));
            }
        }
    }
    // A minimum of 1 and a maximum of 2 reads "takes 1 or 2 arguments"; equal limits of 1 read
    // "takes 1 argument".
    if (count < command.minArguments || count > command.maxArguments) {
        throw UsageError(name + " takes " +
                         (command.minArguments == command.maxArguments
                              ? argumentCount(command.minArguments)
                              : std::to_string(command.minArguments) + " or " +
                                    argumentCount(command.maxArguments)));
    }
    // An empty word names no entry, file, address or version.
    for (const auto& argument : line.arguments) {
        if (argument.empty()) {
            throw UsageError(name + " takes no empty argument");
        }
    }
}

} // namespace

std::string FailureLine(std::string_view message) {
    std::string line = std::string(kProgramName) + ": ";
    for (std::size_t i = 0; i < message.size(); ++i) {
        // The pair is tested before the single characters, and the extra step skips its LF: "a",
        // CR, LF, "b" gives "a b". At the last character substr returns just that one, so the
        // comparison stays within the message.
        if (message.substr(i, 2) == "\r\n") {
            line += ' ';
            ++i;
        } else if (message[i] == '\r') {
            line += "\\x0D";
        } else if (message[i] == '\n') {
            line += "\\x0A";
        } else {
            line += message[i];
        }
    }
    return line + '\n';
}

int RunCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    CommandLine line;
    try {
        line = ParseCommandLine(words, optionNames(), kFlags);
    } catch (const UsageError& error) {
        return usageFailure(out, err, error.what(), generalHint());
    }
    // Help wins over --version when both are given. With a command present it waits until the
    // command has been found, so help for an unknown command is still a usage failure.
    const bool help = line.has("--help") || line.has("-h");
    if (line.command.empty() && help) {
        out << ProgramHelp();
        return kSuccess;
    }
    if (line.has("--version") && !help) {
        if (!line.command.empty() || !line.options.empty()) {
            return usageFailure(out, err, "--version stands alone", generalHint());
        }
        out << kProgramName << ' ' << LUMADESK_VERSION << '\n';
        return kSuccess;
    }
    if (line.command.empty()) {
        return usageFailure(out, err, "no command given", generalHint());
    }
    const CommandEntry* command = FindCommand(line.command);
    // A dash word that landed in the command's place is reported as an option, which is what the
    // user most likely meant.
    if (command == nullptr && line.dashWords.contains(line.command)) {
        return usageFailure(out, err, "unknown option " + VisibleText(line.command), generalHint());
    }
    if (command == nullptr) {
        return usageFailure(out, err, "unknown command " + VisibleText(line.command),
                            "commands: " + CommandNames());
    }
    // This precedes checkArguments, so `fetch --help` works without its ENTRY.
    if (help) {
        out << CommandHelp(*command);
        return kSuccess;
    }
    try {
        checkArguments(*command, line);
        command->run(line, out);
        // Success here means only that the command returned. Whether out accepted the text is
        // settled in main, which flushes it and turns a success into kFailure if that fails.
        return kSuccess;
    } catch (const UsageError& error) {
        // A UsageError may come from the checks or from the command itself; both show this
        // command's usage line rather than the general hint.
        return usageFailure(out, err, error.what(), "usage: " + UsageLine(*command));
    } catch (const std::exception& failure) {
        // The operation's own message (a Failure), or a run-time failure outside the operations
        // (a folder that cannot be resolved, memory): a message and an exit code, never an abort.
        out.flush();
        err << FailureLine(failure.what());
        return kFailure;
    }
}

} // namespace lumadesk::cli

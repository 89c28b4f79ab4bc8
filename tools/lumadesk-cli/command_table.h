#pragma once

#include "command_line.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lumadesk::cli {

// A command prints its result on out and returns normally, or throws: Failure (or another
// std::exception) for a failure of the operation, UsageError for an argument it cannot take.
using CommandRun = void (*)(const CommandLine& line, std::ostream& out);

struct OptionEntry {
    std::string_view name;  // "--port"
    std::string_view value; // the placeholder in the usage: "P"
    std::string_view meaning;
    std::string defaultValue; // as the help shows it
};

struct CommandEntry {
    std::string_view name;
    std::string_view arguments; // "FILE [OUT.png]"
    std::size_t minArguments;
    std::size_t maxArguments;
    std::vector<std::string_view> options; // names from Options(), in usage order
    std::string_view does;                 // what it does and what it prints
    CommandRun run;
    std::vector<std::string_view> flags = {}; // its own flags ("--trace"), in usage order
};

// The program's one table of commands and options: the dispatch, the help and every usage
// error come from it.
const std::vector<CommandEntry>& Commands();
const std::vector<OptionEntry>& Options();

// nullptr when there is no such command or option.
const CommandEntry* FindCommand(std::string_view name);
const OptionEntry* FindOption(std::string_view name);

} // namespace lumadesk::cli

#pragma once

#include "command_table.h"

#include <string>

namespace lumadesk::cli {

inline constexpr std::string_view kProgramName = "lumadesk-cli";

// "lumadesk-cli [--host H] [--port P] [--dir D] fetch ENTRY"
std::string UsageLine(const CommandEntry& command);

// What `--help` prints: every command's usage, what each does, the options with their
// defaults and the exit codes.
std::string ProgramHelp();

// What `COMMAND --help` prints: its usage, what it does and its options with their defaults.
std::string CommandHelp(const CommandEntry& command);

// "scan, list, fetch, render, version, update-check"
std::string CommandNames();

} // namespace lumadesk::cli

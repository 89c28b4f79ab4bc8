#pragma once

#include <string>
#include <string_view>

namespace lumadesk::demo {

enum class CommandKind { Scan, List, Picture, Unknown };

// One command line as a client sent it, without its line end.
struct Request {
    CommandKind kind = CommandKind::Unknown;
    std::string argument;
};

// Splits "SCN:id", "LST:" and "PIC:name"; the argument is kept byte for byte.
Request ParseRequest(std::string_view line);

// The reply lines, for the operator at the workstation.
std::string ScanDoneLine(std::string_view fileName);
std::string ScanFailedLine(std::string_view reason);
std::string UnknownCommandLine();

} // namespace lumadesk::demo

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumadesk::demo {

enum class CommandKind { Scan, List, Picture, Unknown };

// One command line as a client sent it, without its line end.
struct Request {
    CommandKind kind = CommandKind::Unknown;
    std::string argument;
};

// Splits "SCN:id", "LST:" and "PIC:name"; the argument is kept byte for byte.
Request ParseRequest(std::string_view line);

// The panel accepts at most this many bytes before a reply's LF, its CR included.
inline constexpr std::size_t kMaxReplyLine = 16384;

// The list reply: the names joined by commas, as many of them, in order, as fit within the
// panel's line limit; how many went in is stored in listed. The panel trims the line at both
// ends, so a name with a leading blank never comes first (an empty first entry when every name
// has one) and a trailing comma follows a last name that ends with a blank.
std::string ListLine(const std::vector<std::string>& names, std::size_t& listed);

// The reply lines, for the operator at the workstation.
std::string ScanDoneLine(std::string_view fileName);
std::string ScanFailedLine(std::string_view reason);
std::string UnknownCommandLine();

} // namespace lumadesk::demo

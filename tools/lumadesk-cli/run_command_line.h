#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lumadesk::cli {

inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsageFailure = 2;

// The line a failure prints on standard error: "lumadesk-cli: MESSAGE" and LF. A socket
// failure's two lines (joined by CR LF) become one, joined by a blank; any other line break is
// written as "\x0D" or "\x0A", so a script reads every failure as exactly one line.
std::string FailureLine(std::string_view message);

// Runs the program's command line (the words after the program's name): the result goes to out,
// a failure or usage error to err as one FailureLine. Returns the exit code.
int RunCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

} // namespace lumadesk::cli

#pragma once

#include <string_view>

namespace lumadesk::demo {

// One line per request on standard error; lines from concurrent connections never interleave.
void LogRequest(std::string_view peer, std::string_view what);

} // namespace lumadesk::demo

#pragma once

#include "command_line.h"

#include <ostream>

namespace lumadesk::cli {

// `version FILE`: the file's VersionText, "0.0.0.0" when it has none.
void RunVersion(const CommandLine& line, std::ostream& out);

} // namespace lumadesk::cli

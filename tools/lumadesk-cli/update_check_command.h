#pragma once

#include "command_line.h"

#include <ostream>

namespace lumadesk::cli {

// `update-check URL VERSION`: one check of the update agent, answering No to the download. One
// line per event, then `PageInfo.NAME=VALUE` for the eight values. A page that cannot be had is
// reported by the events, not as a failure.
void RunUpdateCheck(const CommandLine& line, std::ostream& out);

} // namespace lumadesk::cli

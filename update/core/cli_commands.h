#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lumadesk {

// `version FILE`: the file's VersionText and LF. Exit code 0, or 2 for a usage error.
int RunVersionCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `update-check URL VERSION`: one check of the update agent, answering No to the download. One
// line per event, then `PageInfo.NAME=VALUE` for the eight values. Exit code 0, or 2 for a usage
// error.
int RunUpdateCheckCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);

} // namespace lumadesk

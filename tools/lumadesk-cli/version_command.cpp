/*
 * Prints the version text of the file named by the first argument.
 */
#include "version_command.h"

#include "update/core/file_version.h"

namespace lumadesk::cli {

void RunVersion(const CommandLine& line, std::ostream& out) {
    out << FileVersionText(line.arguments.at(0)) << '\n';
}

} // namespace lumadesk::cli

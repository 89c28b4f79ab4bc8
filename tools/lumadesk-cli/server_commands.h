#pragma once

#include "command_line.h"

#include <ostream>

namespace lumadesk::cli {

// The panel's three server operations with the options --host, --port and --id (defaults as
// in the panel's fields) and, for fetch, --dir (the current folder by default).

// `scan`: the scan request; prints the server's reply line.
void RunScan(const CommandLine& line, std::ostream& out);

// `list`: the list refresh; prints each entry on a line of its own, in the server's order.
void RunList(const CommandLine& line, std::ostream& out);

// `fetch ENTRY`: the fetch of ENTRY into the --dir folder; prints the stored file's path.
void RunFetch(const CommandLine& line, std::ostream& out);

} // namespace lumadesk::cli

/*
 * Holds the tables that describe the command line tool: which options exist, and for each command
 * its arguments, options, help text and the function that runs it. Both are built on the first
 * call and stay unchanged, so references and pointers to their rows hold until the program ends.
 * The two lookups search these same tables from the front by exact name.
 */
#include "command_table.h"

#include "render_command.h"
#include "server_commands.h"
#include "update_check_command.h"
#include "version_command.h"

#include "server_link/server_operations.h"

#include <algorithm>

namespace lumadesk::cli {

const std::vector<OptionEntry>& Options() {
    // The defaults are the panel's own, so the cli and the panel start at the same server.
    static const ServerSettings panel;
    // Built after panel, whose texts fill the last column; for --dir that column is a phrase for
    // the reader, not a path.
    static const std::vector<OptionEntry> table = {
        {"--host", "H", "the scanning server's host name or address", panel.host},
        {"--port", "P", "the scanning server's TCP port, read as the panel reads its field",
         panel.portText},
        {"--id", "ID", "the workstation id the scan is asked for", panel.workstationId},
        {"--dir", "D", "the folder the image is stored in", "the current folder"},
    };
    return table;
}

const std::vector<CommandEntry>& Commands() {
    // Each row reads: name, arguments as the user types them, fewest and most arguments, accepted
    // options, help text, function, and last the command's own flags, which only render has. So
    // render takes one or two arguments, FILE and perhaps OUT.png. An option named here needs a
    // row in Options() too, or FindOption will not find it.
    static const std::vector<CommandEntry> table = {
        {"scan",
         "",
         0,
         0,
         {"--host", "--port", "--id"},
         "asks the scanning server to scan a new document for workstation ID and prints its "
         "reply",
         RunScan},
        {"list",
         "",
         0,
         0,
         {"--host", "--port"},
         "prints the images the scanning server holds, one entry a line, in the server's order",
         RunList},
        {"fetch",
         "ENTRY",
         1,
         1,
         {"--host", "--port", "--dir"},
         "fetches the image ENTRY (a line that list printed) into folder D, replacing a file "
         "of the same name, and prints the stored file's path",
         RunFetch},
        {"render",
         "FILE [OUT.png]",
         1,
         2,
         {},
         "loads FILE as the preview does (by its extension) and prints its size as WxH; with "
         "OUT.png it draws the whole picture at its own size, opaque, into that PNG file; with "
         "--trace (and no OUT.png) it plays a metafile's whole picture, not the preview's "
         "part, and prints one line per record played: its index, its offset in the file, "
         "its name, its size in bytes and what became of it (drawn, partly: what is left "
         "out, ignored: why, unknown, or short), then WxH",
         RunRender,
         {"--trace"}},
        {"version",
         "FILE",
         1,
         1,
         {},
         "prints the file version of the executable FILE, 0.0.0.0 when it has none",
         RunVersion},
        {"update-check",
         "URL VERSION",
         2,
         2,
         {},
         "checks the update page at URL against VERSION as the panel does at start, answering "
         "No to the download; prints one line per event, then the page's eight values",
         RunUpdateCheck},
    };
    return table;
}

const CommandEntry* FindCommand(std::string_view name) {
    const auto& table = Commands();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const CommandEntry& entry) { return entry.name == name; });
    // Points into the static table, so the caller must not delete it; null means the name is
    // unknown.
    return found == table.end() ? nullptr : &*found;
}

const OptionEntry* FindOption(std::string_view name) {
    const auto& table = Options();
    // The dashes are part of the name: "--port" is found, "port" is not.
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const OptionEntry& entry) { return entry.name == name; });
    return found == table.end() ? nullptr : &*found;
}

} // namespace lumadesk::cli

#include "server_commands.h"

#include "server_link/image_list.h"
#include "server_link/server_operations.h"
#include "server_link/tcp_client.h"
#include "server_link/wire_text.h"

#include <filesystem>
#include <string>

namespace lumadesk::cli {
namespace {

// Text from the command line as it goes on the wire; what Windows-1252 cannot carry is refused
// rather than sent as something else.
std::string wireText(const std::string& text, const std::string& what) {
    auto wire = EncodeWireTextExactly(text);
    if (!wire) {
        throw UsageError(what + " \"" + VisibleText(text) +
                         "\" is not UTF-8 text that Windows-1252 can carry");
    }
    return std::move(*wire);
}

ServerSettings settingsFrom(const CommandLine& line) {
    const ServerSettings defaults;
    const std::string id = line.option("--id", defaults.workstationId);
    // The settings hold text; checking it here keeps the operation from replacing anything.
    wireText(id, "--id");
    return {.host = line.option("--host", defaults.host),
            .portText = line.option("--port", defaults.portText),
            .workstationId = id};
}

// The folder as an absolute path without "." steps, which would show in the printed path. A
// ".." stays: a link before it decides where it leads.
std::filesystem::path AbsoluteFolder(const std::string& dir) {
    std::filesystem::path folder;
    for (const auto& step : std::filesystem::absolute(dir)) {
        if (step != "." && !step.empty()) {
            folder /= step;
        }
    }
    return folder;
}

} // namespace

void RunScan(const CommandLine& line, std::ostream& out) {
    const auto settings = settingsFrom(line);
    TcpClient client;
    out << DecodeWireText(RequestScan(client, settings)) << '\n';
}

void RunList(const CommandLine& line, std::ostream& out) {
    const auto settings = settingsFrom(line);
    TcpClient client;
    ImageList entries;
    RefreshImageList(client, settings, entries);
    for (const auto& entry : entries) {
        out << DecodeWireText(entry) << '\n';
    }
}

void RunFetch(const CommandLine& line, std::ostream& out) {
    const auto settings = settingsFrom(line);
    const std::string entry = wireText(line.arguments.at(0), "ENTRY");
    const std::string dir = line.option("--dir", ".");
    if (dir.empty()) {
        throw UsageError("--dir needs a folder");
    }
    const std::filesystem::path folder = AbsoluteFolder(dir);
    TcpClient client;
    const auto result = FetchSelectedImage(client, settings, entry, folder);
    out << result.storedPath.string() << '\n';
}

} // namespace lumadesk::cli

/*
 * Runs one update check and prints its course as lines of text. The handlers are set first, then
 * the address and version from the command line, and CheckForNewVersion drives the rest; the
 * handlers print as the agent calls them. Afterwards the page values are read from the same agent
 * and printed in the order of the array.
 */
#include "update_check_command.h"

#include "update/core/web_update_agent.h"

#include <cstdint>
#include <string>
#include <utility>

namespace lumadesk::cli {

void RunUpdateCheck(const CommandLine& line, std::ostream& out) {
    WebUpdateAgent agent;
    agent.OnBeforeGetInfo = [&](WebUpdateAgent&) { out << "OnBeforeGetInfo\n"; };
    agent.OnDownload = [&](WebUpdateAgent&, std::int32_t total, std::int32_t downloaded) {
        out << "OnDownload " << total << ' ' << downloaded << '\n';
    };
    agent.OnDownloadError = [&](WebUpdateAgent&) { out << "OnDownloadError\n"; };
    agent.OnAfterGetInfo = [&](WebUpdateAgent&) { out << "OnAfterGetInfo\n"; };
    agent.OnNoUpdateFound = [&](WebUpdateAgent&) { out << "OnNoUpdateFound\n"; };
    agent.OnUpdateAvailable = [&](WebUpdateAgent&, const std::string& actual,
                                  const std::string& newVersion, bool& canUpdate) {
        out << "OnUpdateAvailable " << actual << ' ' << newVersion << '\n';
        // The answer goes back through the reference parameter; false declines the update, so the
        // command only reports it.
        canUpdate = false;
    };
    agent.ProductInfo.SetURL(line.arguments.at(0));
    agent.ProductInfo.Version = line.arguments.at(1);
    agent.CheckForNewVersion();
    const PageInfo& page = agent.PageInfo;
    // The second half of each pair is a reference, so the agent must stay alive until the loop has
    // printed them.
    const std::pair<const char*, const std::string&> values[] = {
        {"ProductName", page.ProductName},
        {"ClientFileName", page.ClientFileName},
        {"Version", page.Version},
        {"Author", page.Author},
        {"Email", page.Email},
        {"Download", page.Download},
        {"Redirection", page.Redirection},
        {"RunParameters", page.RunParameters}};
    for (const auto& [name, value] : values) {
        out << "PageInfo." << name << '=' << value << '\n';
    }
}

} // namespace lumadesk::cli

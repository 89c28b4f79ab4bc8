#include "update/core/cli_commands.h"

#include "update/core/file_version.h"
#include "update/core/web_update_agent.h"

namespace lumadesk {

int RunVersionCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "usage: lumadesk-cli version FILE\n";
        return 2;
    }
    out << FileVersionText(args[0]) << '\n';
    return 0;
}

int RunUpdateCheckCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: lumadesk-cli update-check URL VERSION\n";
        return 2;
    }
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
        canUpdate = false;
    };
    agent.ProductInfo.SetURL(args[0]);
    agent.ProductInfo.Version = args[1];
    agent.CheckForNewVersion();
    const PageInfo& page = agent.PageInfo;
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
    return 0;
}

} // namespace lumadesk

// lumadesk-cli: the panel's operations from a terminal, through the panel's own code paths.
#include "command_line.h"

#include "server_link/failure.h"
#include "server_link/image_list.h"
#include "server_link/server_operations.h"
#include "server_link/tcp_client.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using lumadesk::cli::CommandLine;
using lumadesk::cli::UsageError;

constexpr const char* kUsage = "usage: lumadesk-cli [--host H] [--port P] [--id ID] scan\n"
                               "       lumadesk-cli [--host H] [--port P] list\n"
                               "       lumadesk-cli [--host H] [--port P] [--dir D] fetch ENTRY\n";

lumadesk::ServerSettings settingsFrom(const CommandLine& line) {
    const lumadesk::ServerSettings defaults;
    return {.host = line.option("--host", defaults.host),
            .portText = line.option("--port", defaults.portText),
            .workstationId = line.option("--id", defaults.workstationId)};
}

void expectArguments(const CommandLine& line, std::size_t count) {
    if (line.arguments.size() != count) {
        throw UsageError(line.command + " takes " + std::to_string(count) + " argument(s)");
    }
}

int scan(const CommandLine& line) {
    expectArguments(line, 0);
    lumadesk::TcpClient client;
    std::cout << lumadesk::RequestScan(client, settingsFrom(line)) << '\n';
    return 0;
}

int list(const CommandLine& line) {
    expectArguments(line, 0);
    lumadesk::TcpClient client;
    lumadesk::ImageList entries;
    lumadesk::RefreshImageList(client, settingsFrom(line), entries);
    for (const auto& entry : entries) {
        std::cout << entry << '\n';
    }
    return 0;
}

int fetch(const CommandLine& line) {
    expectArguments(line, 1);
    const std::filesystem::path folder =
        std::filesystem::absolute(line.option("--dir", std::filesystem::current_path().string()));
    lumadesk::TcpClient client;
    const auto result =
        lumadesk::FetchSelectedImage(client, settingsFrom(line), line.arguments[0], folder);
    std::cout << result.storedPath.string() << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::map<std::string, std::function<int(const CommandLine&)>> commands = {
        {"scan", scan},
        {"list", list},
        {"fetch", fetch},
    };
    try {
        const CommandLine line = lumadesk::cli::ParseCommandLine(
            std::vector<std::string>(argv + 1, argv + argc), {"--host", "--port", "--id", "--dir"});
        const auto command = commands.find(line.command);
        if (command == commands.end()) {
            throw UsageError("unknown command " + line.command);
        }
        return command->second(line);
    } catch (const UsageError& error) {
        std::cerr << "lumadesk-cli: " << error.what() << '\n' << kUsage;
        return 2;
    } catch (const lumadesk::Failure& failure) {
        std::cout.flush();
        std::cerr << failure.what() << '\n';
        return 1;
    }
}

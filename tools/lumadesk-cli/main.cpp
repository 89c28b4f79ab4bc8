// lumadesk-cli: the panel's operations from a terminal, through the panel's own code paths.
#include "command_line.h"

#include "app/picture/render_command.h"
#include "base/failure.h"
#include "server_link/image_list.h"
#include "server_link/server_operations.h"
#include "server_link/tcp_client.h"
#include "update/core/cli_commands.h"

#include <QString>
#include <QtGlobal>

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
                               "       lumadesk-cli [--host H] [--port P] [--dir D] fetch ENTRY\n"
                               "       lumadesk-cli render FILE [OUT.png]\n"
                               "       lumadesk-cli version FILE\n"
                               "       lumadesk-cli update-check URL VERSION\n";

using ToolCommand = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

// The picture and update commands report their own failures; a usage error still gets the usage.
std::function<int(const CommandLine&)> toolCommand(ToolCommand run) {
    return [run](const CommandLine& line) {
        const int code = run(line.arguments, std::cout, std::cerr);
        if (code == 2) {
            std::cerr << kUsage;
        }
        return code;
    };
}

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
    // Standard error carries only the operation's own message; Qt's platform chatter (a missing
    // runtime folder for the off-screen renderer, say) would spoil it for scripts.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::cerr << text.toStdString() << '\n';
        }
    });
    const std::map<std::string, std::function<int(const CommandLine&)>> commands = {
        {"scan", scan},
        {"list", list},
        {"fetch", fetch},
        {"render", toolCommand(lumadesk::RunRenderCommand)},
        {"version", toolCommand(lumadesk::RunVersionCommand)},
        {"update-check", toolCommand(lumadesk::RunUpdateCheckCommand)},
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

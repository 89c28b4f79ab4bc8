// lumadesk-cli: the panel's operations from a terminal, through the panel's own code paths.
// Its side is UTF-8; the scanning server's side is Windows-1252 (see server_link/wire_text.h).
#include "command_line.h"
#include "terminal_output.h"

#include "base/failure.h"
#include "server_link/image_list.h"
#include "server_link/server_operations.h"
#include "server_link/tcp_client.h"
#include "server_link/wire_text.h"
#include "tools/lumadesk-cli/render_command.h"
#include "update/core/cli_commands.h"

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using lumadesk::cli::CommandLine;
using lumadesk::cli::UsageError;

constexpr int kFailure = 1;
constexpr int kUsageFailure = 2;

constexpr const char* kUsage = "usage: lumadesk-cli [--host H] [--port P] [--id ID] scan\n"
                               "       lumadesk-cli [--host H] [--port P] list\n"
                               "       lumadesk-cli [--host H] [--port P] [--dir D] fetch ENTRY\n"
                               "       lumadesk-cli render FILE [OUT.png]\n"
                               "       lumadesk-cli version FILE\n"
                               "       lumadesk-cli update-check URL VERSION\n";

struct Command {
    const char* usage;
    std::function<int(const CommandLine&)> run;
};

using ToolCommand = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

// The picture and update commands report their own failures and usage errors, one line each.
// An empty word names no file, address or version.
std::function<int(const CommandLine&)> toolCommand(ToolCommand run) {
    return [run](const CommandLine& line) {
        for (const auto& argument : line.arguments) {
            if (argument.empty()) {
                throw UsageError(line.command + " takes no empty argument");
            }
        }
        return run(line.arguments, std::cout, std::cerr);
    };
}

// Text from the command line as it goes on the wire; what Windows-1252 cannot carry is refused
// rather than sent as something else.
std::string wireText(const std::string& text, const std::string& what) {
    auto wire = lumadesk::EncodeWireTextExactly(text);
    if (!wire) {
        throw UsageError(what + " \"" + lumadesk::VisibleText(text) +
                         "\" is not UTF-8 text that Windows-1252 can carry");
    }
    return std::move(*wire);
}

lumadesk::ServerSettings settingsFrom(const CommandLine& line) {
    const lumadesk::ServerSettings defaults;
    const std::string id = line.option("--id", defaults.workstationId);
    // The settings hold text; checking it here keeps the operation from replacing anything.
    wireText(id, "--id");
    return {.host = line.option("--host", defaults.host),
            .portText = line.option("--port", defaults.portText),
            .workstationId = id};
}

void expectArguments(const CommandLine& line, std::size_t count) {
    if (line.arguments.size() != count) {
        throw UsageError(line.command + " takes " + std::to_string(count) +
                         (count == 1 ? " argument" : " arguments"));
    }
}

int scan(const CommandLine& line) {
    expectArguments(line, 0);
    const auto settings = settingsFrom(line);
    lumadesk::TcpClient client;
    std::cout << lumadesk::DecodeWireText(lumadesk::RequestScan(client, settings)) << '\n';
    return 0;
}

int list(const CommandLine& line) {
    expectArguments(line, 0);
    const auto settings = settingsFrom(line);
    lumadesk::TcpClient client;
    lumadesk::ImageList entries;
    lumadesk::RefreshImageList(client, settings, entries);
    for (const auto& entry : entries) {
        std::cout << lumadesk::DecodeWireText(entry) << '\n';
    }
    return 0;
}

int fetch(const CommandLine& line) {
    expectArguments(line, 1);
    const auto settings = settingsFrom(line);
    const std::string entry = wireText(line.arguments[0], "ENTRY");
    const std::string dir = line.option("--dir", ".");
    if (dir.empty()) {
        throw UsageError("--dir needs a folder");
    }
    const std::filesystem::path folder = std::filesystem::absolute(dir);
    lumadesk::TcpClient client;
    const auto result = lumadesk::FetchSelectedImage(client, settings, entry, folder);
    std::cout << result.storedPath.string() << '\n';
    return 0;
}

const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"scan", {"lumadesk-cli [--host H] [--port P] [--id ID] scan", scan}},
        {"list", {"lumadesk-cli [--host H] [--port P] list", list}},
        {"fetch", {"lumadesk-cli [--host H] [--port P] [--dir D] fetch ENTRY", fetch}},
        {"render", {"lumadesk-cli render FILE [OUT.png]", toolCommand(lumadesk::RunRenderCommand)}},
        {"version", {"lumadesk-cli version FILE", toolCommand(lumadesk::RunVersionCommand)}},
        {"update-check",
         {"lumadesk-cli update-check URL VERSION", toolCommand(lumadesk::RunUpdateCheckCommand)}},
    };
    return table;
}

int usageFailure(const std::string& problem, const std::string& hint) {
    std::cerr << "lumadesk-cli: " << problem << " (" << hint << ")\n";
    return kUsageFailure;
}

int runCommandLine(const std::vector<std::string>& words) {
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "help")) {
        std::cout << kUsage;
        return 0;
    }
    CommandLine line;
    try {
        line = lumadesk::cli::ParseCommandLine(words, {"--host", "--port", "--id", "--dir"});
    } catch (const UsageError& error) {
        return usageFailure(error.what(), "lumadesk-cli --help shows the usage");
    }
    const auto command = commands().find(line.command);
    if (command == commands().end()) {
        return usageFailure("unknown command " + lumadesk::VisibleText(line.command),
                            "commands: scan, list, fetch, render, version, update-check");
    }
    try {
        return command->second.run(line);
    } catch (const UsageError& error) {
        return usageFailure(error.what(), std::string("usage: ") + command->second.usage);
    }
}

} // namespace

int main(int argc, char** argv) {
    // A reader that goes away is a failure to write, reported like any other, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard error carries only the operation's own message; Qt's platform chatter (a missing
    // runtime folder for the off-screen renderer, say) would spoil it for scripts.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::cerr << text.toStdString() << '\n';
        }
    });
    const lumadesk::cli::TerminalEscaping escaping;
    int code = kFailure;
    try {
        code = runCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const lumadesk::Failure& failure) {
        std::cout.flush();
        std::cerr << failure.what() << '\n';
        return kFailure;
    } catch (const std::exception& error) {
        // A run-time failure outside the operations' own (a folder that cannot be resolved,
        // memory): still a message and an exit code, never an abort.
        std::cout.flush();
        std::cerr << "lumadesk-cli: " << error.what() << '\n';
        return kFailure;
    }
    if (!std::cout.flush()) {
        std::cerr << "lumadesk-cli: cannot write the output\n";
        return kFailure;
    }
    return code;
}

// lumadesk-cli: the panel's operations from a terminal, through the panel's own code paths.
// Its side is UTF-8; the scanning server's side is Windows-1252 (see server_link/wire_text.h).
#include "run_command_line.h"
#include "terminal_output.h"

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace lumadesk::cli;
    // A reader that goes away is a failure to write, reported like any other, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard error carries only the program's own lines; Qt's platform chatter (a missing
    // runtime folder for the off-screen renderer, say) would spoil them for scripts.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::cerr << FailureLine(text.toStdString());
        }
    });
    const TerminalEscaping escaping;
    int code =
        RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    if (!std::cout.flush() && code == kSuccess) {
        std::cerr << FailureLine("cannot write the output");
        code = kFailure;
    }
    return code;
}

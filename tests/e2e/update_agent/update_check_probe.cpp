// The update check as lumadesk-cli's update-check runs it, as a program of its own.
#include "tools/lumadesk-cli/run_command_line.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> words{"update-check"};
    words.insert(words.end(), argv + 1, argv + argc);
    return lumadesk::cli::RunCommandLine(words, std::cout, std::cerr);
}

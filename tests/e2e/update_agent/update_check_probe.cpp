// The update check as lumadesk-cli's update-check runs it, as a program of its own.
#include "update/core/cli_commands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    return lumadesk::RunUpdateCheckCommand(std::vector<std::string>(argv + 1, argv + argc),
                                           std::cout, std::cerr);
}

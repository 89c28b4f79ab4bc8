#pragma once

#include "tools/lumahost-demo/sane_scanner.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumadesk::demo {

// A command line the program cannot run with; what() says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DemoOptions {
    std::string listenAddress = "127.0.0.1";
    unsigned short port = 8090;
    std::filesystem::path folder = ".";
    std::string scanCommand; // empty: scans are generated pages
    std::string scanExtension = "jpg";
    SaneSettings sane;         // used when sane.device is set
    std::size_t scanQueue = 8; // requests that may wait behind the running scan
    bool listScanners = false;
    // Set in the child that scans one page for the server: where the page goes.
    std::filesystem::path scanPageInto;
    std::chrono::seconds idleTimeout{30};
    bool help = false;
    bool version = false;
};

extern const char* const kDemoUsage;

DemoOptions ParseDemoOptions(const std::vector<std::string>& arguments);

} // namespace lumadesk::demo

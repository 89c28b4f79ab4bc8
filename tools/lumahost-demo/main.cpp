// lumahost-demo: a small scanning server speaking the panel's protocol, for demos, manual
// tests and benchmarks.
#include "tools/lumahost-demo/command_scanner.h"
#include "tools/lumahost-demo/connection_table.h"
#include "tools/lumahost-demo/demo_options.h"
#include "tools/lumahost-demo/folder_listing.h"
#include "tools/lumahost-demo/generated_page_scanner.h"
#include "tools/lumahost-demo/image_folder.h"
#include "tools/lumahost-demo/private_runtime_folder.h"
#include "tools/lumahost-demo/sane_library.h"
#include "tools/lumahost-demo/sane_scan_child.h"
#include "tools/lumahost-demo/sane_scanner.h"
#include "tools/lumahost-demo/scan_queue.h"
#include "tools/lumahost-demo/server.h"

#include <QGuiApplication>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace lumadesk::demo;

// How long a stopping server waits for the lines it owes to clients waiting for a scan.
constexpr std::chrono::seconds kStopGrace{3};

std::unique_ptr<Scanner> makeScanner(const DemoOptions& options, const ImageFolder& folder) {
    if (!options.sane.device.empty()) {
        return std::make_unique<SaneScanner>(folder.path(), options.sane, "/proc/self/exe");
    }
    if (!options.scanCommand.empty()) {
        return std::make_unique<CommandScanner>(folder.path(), options.scanCommand,
                                                options.scanExtension);
    }
    return std::make_unique<GeneratedPageScanner>(folder.path(), options.sane.quality);
}

int listScanners() {
    const SaneLibrary sane;
    for (const auto& device : sane.Devices()) {
        std::cout << device.name << "\t" << device.vendor << "\t" << device.model << "\t"
                  << device.type << "\n";
    }
    return 0;
}

// SIGINT and SIGTERM stop the server. They are blocked in every thread and taken by the main
// thread alone, so that a scanner backend that resets their handling in a thread of its own
// cannot end the process in the middle of a scan.
sigset_t stopSignals() {
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGTERM);
    return stopSet;
}

void waitForStopSignal() {
    const sigset_t stopSet = stopSignals();
    int received = 0;
    while (sigwait(&stopSet, &received) != 0) {
    }
}

int serve(const DemoOptions& options) {
    const ImageFolder folder(options.folder);
    // A scan cut short by a crash or a kill left its unfinished file; nobody finishes it now.
    RemoveUnfinishedScans(folder.path());
    const auto scanner = makeScanner(options, folder);
    ScanQueue scans(*scanner, options.scanQueue);
    ConnectionTable connections(Server::kMaxConnections);
    std::atomic<int> owedScanLines{0};

    asio::io_context io;
    // Ends before the io_context it posts its answers to.
    FolderListing listing(folder);
    const ServingContext context{folder,       listing, scans, connections, options.idleTimeout,
                                 owedScanLines};
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options.listenAddress),
                                           options.port);
    Server server(io, endpoint, context);

    const auto bound = server.LocalEndpoint();
    std::cout << "lumahost-demo: listening on " << bound.address().to_string() << ":"
              << bound.port() << ", serving " << folder.path().string() << std::endl;
    if (!options.sane.device.empty()) {
        std::cerr << "lumahost-demo: scans come from the SANE device " << options.sane.device
                  << std::endl;
    }

    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    std::vector<std::jthread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        workers.emplace_back([&io] { io.run(); });
    }
    waitForStopSignal();
    server.StopAccepting();
    // A scan still running is cancelled through its device and leaves no file behind; every
    // client waiting for a scan gets its line before the server goes.
    scans.Stop();
    const auto patience = std::chrono::steady_clock::now() + kStopGrace;
    while (owedScanLines > 0 && std::chrono::steady_clock::now() < patience) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    io.stop();
    workers.clear();
    // File replies still running end with the reset they are armed with.
    for (const auto& session : connections.All()) {
        session->CloseForStop();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A client that vanishes mid-reply must cost one failed send, not the whole server.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const sigset_t stopSet = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
    DemoOptions options;
    try {
        options = ParseDemoOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "lumahost-demo: " << error.what() << "\n" << kDemoUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kDemoUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "lumahost-demo " << LUMADESK_VERSION << "\n";
        return 0;
    }

    try {
        if (options.listScanners) {
            return listScanners();
        }
        if (!options.scanPageInto.empty()) {
            return RunSaneScanChild(options.sane, options.scanPageInto);
        }
        // The pages are drawn with Qt's text rendering, which needs a GUI application but no
        // display: a server runs headless unless the caller chose a platform.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // Qt looks into the session's runtime folder at start (for a sandbox's marker) and warns
        // when there is none, as under a service or a plain root shell: it gets an empty one.
        const PrivateRuntimeFolder runtimeFolder;
        int qtArgc = 1;
        QGuiApplication application(qtArgc, argv);
        return serve(options);
    } catch (const std::exception& error) {
        std::cerr << "lumahost-demo: " << error.what() << "\n";
        return 1;
    }
}

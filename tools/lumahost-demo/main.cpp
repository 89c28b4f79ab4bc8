// lumahost-demo: a small scanning server speaking the panel's protocol, for demos, manual
// tests and benchmarks.
#include "tools/lumahost-demo/command_scanner.h"
#include "tools/lumahost-demo/demo_options.h"
#include "tools/lumahost-demo/generated_page_scanner.h"
#include "tools/lumahost-demo/image_folder.h"
#include "tools/lumahost-demo/server.h"

#include <QGuiApplication>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <thread>
#include <vector>

namespace {

using namespace lumadesk::demo;

std::unique_ptr<Scanner> makeScanner(const DemoOptions& options, const ImageFolder& folder) {
    if (options.scanCommand.empty()) {
        return std::make_unique<GeneratedPageScanner>(folder.path());
    }
    return std::make_unique<CommandScanner>(folder.path(), options.scanCommand,
                                            options.scanExtension);
}

int serve(const DemoOptions& options) {
    const ImageFolder folder(options.folder);
    const auto scanner = makeScanner(options, folder);

    asio::io_context io;
    asio::thread_pool scanQueue(1);
    const ServingContext context{folder, *scanner, scanQueue, options.idleTimeout};
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options.listenAddress),
                                           options.port);
    Server server(io, endpoint, context);

    asio::signal_set stopSignals(io, SIGINT, SIGTERM);
    stopSignals.async_wait([&io](std::error_code, int) { io.stop(); });

    const auto bound = server.LocalEndpoint();
    std::cout << "lumahost-demo: listening on " << bound.address().to_string() << ":"
              << bound.port() << ", serving " << folder.path().string() << std::endl;

    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    std::vector<std::jthread> workers;
    for (unsigned i = 1; i < threads; ++i) {
        workers.emplace_back([&io] { io.run(); });
    }
    io.run();
    workers.clear();
    scanQueue.stop();
    scanQueue.join();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A client that vanishes mid-reply must cost one failed send, not the whole server.
    std::signal(SIGPIPE, SIG_IGN);
#endif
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

    // The pages are drawn with Qt's text rendering, which needs a GUI application but no
    // display: a server runs headless unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);

    try {
        return serve(options);
    } catch (const std::exception& error) {
        std::cerr << "lumahost-demo: " << error.what() << "\n";
        return 1;
    }
}

#include "sane_scan_child.h"

#include "base/failure.h"
#include "tools/lumahost-demo/sane_device.h"
#include "tools/lumahost-demo/sane_library.h"
#include "tools/lumahost-demo/sane_page.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <thread>
#include <unistd.h>

namespace lumadesk::demo {

namespace {

std::string readStandardInput() {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

void report(std::string_view outcome) {
    while (!outcome.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, outcome.data(), outcome.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        outcome.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(STDOUT_FILENO);
}

sigset_t stopSignalSet() {
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGINT);
    return stopSet;
}

// SIGTERM and SIGINT, blocked in every thread, are taken here and turn into a stop request
// that the scan sees between reads. The thread stays until the process ends.
void stopOnSignal(std::stop_source stop) {
    std::thread([stop]() mutable {
        const sigset_t stopSet = stopSignalSet();
        int received = 0;
        while (sigwait(&stopSet, &received) != 0) {
        }
        stop.request_stop();
    }).detach();
}

} // namespace

int RunSaneScanChild(const SaneSettings& settings, const std::filesystem::path& target) {
    const sigset_t stopSet = stopSignalSet();
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
    std::stop_source stop;
    stopOnSignal(stop);

    const std::string stationId = readStandardInput();
    std::optional<SaneLibrary> sane;
    std::optional<SaneDevice> device;
    try {
        sane.emplace();
        device.emplace(settings.device);
        ScanPageInto(*device, settings, stationId, target, stop.get_token());
        report(kScanDone);
    } catch (const ScanCancelled&) {
        report(kScanStopped);
    } catch (const std::exception& failure) {
        report(std::string(kScanFailed) + failure.what());
    }
    // The device and SANE are released now, in this order, after the answer has gone.
    device.reset();
    sane.reset();
    return 0;
}

} // namespace lumadesk::demo

#include "demo_options.h"

#include "tools/lumahost-demo/image_folder.h"

#include <charconv>

namespace lumadesk::demo {

const char* const kDemoUsage =
    "usage: lumahost-demo [--port 8090] [--dir DIR] [--listen 127.0.0.1]\n"
    "                     [--scan-command CMD [--scan-extension jpg]] [--idle-timeout 30]\n"
    "\n"
    "Serves the image files of DIR (default: the current folder) to the Lumadesk panel.\n"
    "  --port N            TCP port; 0 picks a free one (the start-up line names it)\n"
    "  --listen ADDR       address to listen on\n"
    "  --scan-command CMD  run CMD through /bin/sh for each scan request; its standard output\n"
    "                      becomes the new image (the workstation id is in LUMAHOST_STATION_ID)\n"
    "  --scan-extension E  extension of the images CMD writes (bmp, jpg, gif, ...)\n"
    "  --idle-timeout S    seconds a client may stay silent before it is dropped\n"
    "Without --scan-command a scan request draws a new A4 page as a JPEG.\n";

namespace {

long long parseNumber(const std::string& option, const std::string& text, long long lowest,
                      long long highest) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        throw UsageError(option + " wants a number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not '" + text + "'");
    }
    return value;
}

} // namespace

DemoOptions ParseDemoOptions(const std::vector<std::string>& arguments) {
    DemoOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            throw UsageError(option.starts_with("--") ? option + " needs a value"
                                                      : "unexpected argument '" + option + "'");
        }
        const std::string& value = arguments[++i];
        if (option == "--port") {
            options.port = static_cast<unsigned short>(parseNumber(option, value, 0, 65535));
        } else if (option == "--dir") {
            options.folder = value;
        } else if (option == "--listen") {
            options.listenAddress = value;
        } else if (option == "--scan-command") {
            options.scanCommand = value;
        } else if (option == "--scan-extension") {
            // A scan under any other extension would never show up in the list.
            if (!IsImageExtension(value)) {
                throw UsageError("--scan-extension must be one the panel shows (bmp, ico, wmf, "
                                 "emf, jpg, jpeg, gif, ani), not '" +
                                 value + "'");
            }
            options.scanExtension = value;
        } else if (option == "--idle-timeout") {
            options.idleTimeout = std::chrono::seconds(parseNumber(option, value, 1, 86400));
        } else {
            throw UsageError("unknown option '" + option + "'");
        }
    }
    return options;
}

} // namespace lumadesk::demo

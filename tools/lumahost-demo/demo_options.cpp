/*
 * Turns the words of the command line into a DemoOptions and throws UsageError at the first one it
 * can't accept. ParseDemoOptions goes from left to right: a flag stands alone, while a word listed
 * in kValueOptions takes the next word as its value, checked by parseNumber or parseMode where it
 * needs to be. Options that aren't given keep the defaults of the struct, and a repeated one
 * replaces the earlier value, except --scanner-option, which adds up. Rules between options are
 * checked after the loop, so their order on the command line doesn't matter.
 */
#include "demo_options.h"

#include "tools/lumahost-demo/image_folder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace lumadesk::demo {

// Defaults and limits are written out here by hand, such as port 8090, the 30 seconds of idle time
// and the 100 seconds of CommandScanner::kTimeLimit. A change to one of those values needs the
// same change in this text.
const char* const kDemoUsage =
    "usage: lumahost-demo [--port 8090] [--dir DIR] [--listen 127.0.0.1] [--idle-timeout 30]\n"
    "                     [--scanner DEVICE [--resolution 300] [--mode Color|Gray|Lineart]\n"
    "                      [--source SOURCE] [--scanner-option NAME=VALUE ...]\n"
    "                      [--keep-scans 1000]]\n"
    "                     [--scan-command CMD [--scan-extension jpg]]\n"
    "                     [--quality 85] [--scan-queue 8]\n"
    "       lumahost-demo --list-scanners | --help | --version\n"
    "\n"
    "Serves the image files of DIR (default: the current folder) to the Lumadesk panel.\n"
    "  --port N            TCP port; 0 picks a free one (the start-up line names it)\n"
    "  --listen ADDR       address to listen on\n"
    "  --idle-timeout S    seconds a client may stay silent before it is dropped\n"
    "  --scanner DEVICE    scan from this SANE device (see --list-scanners), for example\n"
    "                      test:0, airscan:e0:Office, epson2:net:192.168.1.20\n"
    "  --resolution DPI    scan resolution in dots per inch\n"
    "  --mode M            Color, Gray or Lineart (Gray and Lineart give greyscale JPEGs)\n"
    "  --source SOURCE     the device's paper source, for example Flatbed or ADF\n"
    "  --scanner-option NAME=VALUE  any further device option (as scanimage --help lists\n"
    "                      them, without the dashes), for example br-y=297; repeatable\n"
    "  --keep-scans N      the newest scans of the device kept in DIR; older ones are removed\n"
    "  --list-scanners     print the devices SANE finds, one a line, and end\n"
    "  --scan-command CMD  run CMD through /bin/sh for each scan request; its standard output\n"
    "                      becomes the new image (the workstation id is in LUMAHOST_STATION_ID);\n"
    "                      a command still running after 100 seconds is killed and the scan\n"
    "                      fails\n"
    "  --scan-extension E  extension of the images CMD writes (bmp, jpg, gif, ...)\n"
    "  --quality Q         JPEG quality of scans, 1 to 100\n"
    "  --scan-queue N      scan requests that may wait for the scanner; one client may hold\n"
    "                      half of the places\n"
    "Without --scanner or --scan-command a scan request draws a new A4 page as a JPEG (the\n"
    "newest 100 drawn pages are kept). No scan is stored when it would leave less than 4 MiB\n"
    "free on the folder's disk.\n";

namespace {

// The options that take a value; any other word starting with "-" is unknown.
// --scan-page-into is the server's own: it starts itself with it for each SANE scan.
constexpr std::array<std::string_view, 15> kValueOptions = {
    "--port",           "--dir",     "--listen",     "--scan-command", "--scan-extension",
    "--idle-timeout",   "--scanner", "--resolution", "--mode",         "--source",
    "--scanner-option", "--quality", "--scan-queue", "--keep-scans",   "--scan-page-into"};

// Both bounds are inclusive. Callers cast the result to narrower types and rely on this range
// check to keep the value intact.
long long parseNumber(const std::string& option, const std::string& text, long long lowest,
                      long long highest) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "80x" stops before the end, and an empty text or one too
    // large for long long sets the error. "-1" does parse, and is then refused by the range where
    // the lowest value is 0 or more.
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        throw UsageError(option + " wants a number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not '" + text + "'");
    }
    return value;
}

ScanMode parseMode(const std::string& text) {
    // The comparison is case-sensitive, so "color" is refused.
    if (text == "Color") {
        return ScanMode::Color;
    }
    if (text == "Gray") {
        return ScanMode::Gray;
    }
    if (text == "Lineart") {
        return ScanMode::Lineart;
    }
    throw UsageError("--mode must be Color, Gray or Lineart, not '" + text + "'");
}

} // namespace

DemoOptions ParseDemoOptions(const std::vector<std::string>& arguments) {
    DemoOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            // Parsing goes on after a flag, so a wrong word later on the line still throws even
            // when help was asked for.
            options.help = true;
            continue;
        }
        if (option == "--version") {
            options.version = true;
            continue;
        }
        if (option == "--list-scanners") {
            options.listScanners = true;
            continue;
        }
        // A new option with a value must be added both to kValueOptions and to the chain below;
        // without the first it is refused here. The word has to match whole, so "--port=80" is an
        // unknown option.
        if (std::ranges::find(kValueOptions, option) == kValueOptions.end()) {
            throw UsageError(option.starts_with("-") ? "unknown option '" + option + "'"
                                                     : "unexpected argument '" + option + "'");
        }
        if (i + 1 >= arguments.size()) {
            throw UsageError(option + " needs a value");
        }
        // The increment uses up the value, and the loop's own step then moves on to the next
        // option. The value may look like an option itself: "--dir --port" sets the folder to
        // "--port".
        const std::string& value = arguments[++i];
        if (option == "--port") {
            // The upper bound of 65535 makes the cast lossless, and 0 is let through because it
            // asks for a free port.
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
            // The lowest value is 1, so 0 can't be used to switch the timeout off.
            options.idleTimeout = std::chrono::seconds(parseNumber(option, value, 1, 86400));
        } else if (option == "--scanner") {
            // An empty device name means "not set" in the checks after the loop, so accepting one
            // would quietly drop the request for a scanner.
            if (value.empty()) {
                throw UsageError("--scanner needs a device name");
            }
            options.sane.device = value;
        } else if (option == "--resolution") {
            options.sane.resolution = static_cast<int>(parseNumber(option, value, 1, 9600));
        } else if (option == "--mode") {
            options.sane.mode = parseMode(value);
        } else if (option == "--source") {
            options.sane.source = value;
        } else if (option == "--scanner-option") {
            const auto equals = value.find('=');
            // The text is split at the first equals sign: "a=b=c" gives the name "a" and the value
            // "b=c". A missing name is refused, but an empty value as in "a=" passes.
            if (equals == 0 || equals == std::string::npos) {
                throw UsageError("--scanner-option wants NAME=VALUE, not '" + value + "'");
            }
            // Pairs are kept in the order given, and a repeated name is stored again rather than
            // replaced.
            options.sane.options.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (option == "--quality") {
            options.sane.quality = static_cast<int>(parseNumber(option, value, 1, 100));
        } else if (option == "--keep-scans") {
            options.sane.keptScans =
                static_cast<std::size_t>(parseNumber(option, value, 1, 1000000));
        } else if (option == "--scan-page-into") {
            options.scanPageInto = value;
        } else if (option == "--scan-queue") {
            options.scanQueue = static_cast<std::size_t>(parseNumber(option, value, 1, 1000));
        } else {
            // Only an option that is in kValueOptions but has no branch above gets here.
            throw UsageError("unknown option '" + option + "'");
        }
    }
    // An empty command counts as not given. Settings such as --resolution are accepted without
    // --scanner, since only these two pairs of options are checked.
    if (!options.sane.device.empty() && !options.scanCommand.empty()) {
        throw UsageError("--scanner and --scan-command exclude each other");
    }
    // The child that scans a single page needs to know the device. Together with the check above,
    // this means it never has a scan command.
    if (!options.scanPageInto.empty() && options.sane.device.empty()) {
        throw UsageError("--scan-page-into needs --scanner");
    }
    return options;
}

} // namespace lumadesk::demo

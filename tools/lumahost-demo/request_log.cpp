#include "request_log.h"

#include <QDateTime>

#include <iostream>
#include <mutex>
#include <string>

namespace lumadesk::demo {

namespace {

// Client bytes are shown, but never as terminal control sequences.
std::string printable(std::string_view text) {
    constexpr std::size_t kShown = 200;
    std::string result;
    for (const unsigned char c : text.substr(0, kShown)) {
        result += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
    }
    if (text.size() > kShown) {
        result += "...";
    }
    return result;
}

} // namespace

void LogRequest(std::string_view peer, std::string_view what) {
    static std::mutex mutex;
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
    const std::string line = stamp + " " + std::string(peer) + " " + printable(what) + "\n";
    const std::lock_guard lock(mutex);
    std::cerr << line << std::flush;
}

} // namespace lumadesk::demo

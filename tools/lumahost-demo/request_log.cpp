#include "request_log.h"

#include "server_link/wire_text.h"

#include <QDateTime>

#include <iostream>
#include <mutex>
#include <string>

namespace lumadesk::demo {

namespace {

// Client bytes are shown, but never as terminal control sequences: the C0 and C1 controls
// (CSI may come as the one byte 0x9B, or as U+009B in UTF-8) and every byte that is not UTF-8
// are written as "\xHH", as lumadesk-cli shows a server's text.
std::string printable(std::string_view text) {
    constexpr std::size_t kShown = 200;
    std::string result = VisibleText(text.substr(0, kShown));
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

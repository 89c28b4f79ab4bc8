#include "request_log.h"

#include "server_link/wire_text.h"

#include <QDateTime>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <string>

namespace lumadesk::demo {

namespace {

// Client bytes are shown, but never as terminal control sequences: the C0 and C1 controls
// (CSI may come as the one byte 0x9B, or as U+009B in UTF-8) and every byte that is not UTF-8
// are written as "\xHH", as lumadesk-cli shows a server's text.
//
// Unicode's invisible format characters pass through VisibleText as text, yet a right-to-left
// override (U+202E) or an isolate turns the rest of a logged line around, so that a client's
// name reads as another: the bidi controls, zero-width characters and line separators are
// escaped byte by byte too.
bool isFormatControl(char32_t c) {
    return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

std::string escapeFormatControls(const std::string& utf8) {
    std::string result;
    result.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // VisibleText leaves only well-formed UTF-8; the controls above are two or three bytes.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view sequence(utf8.data() + at, std::min(length, utf8.size() - at));
        char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < sequence.size(); ++i) {
            code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
        }
        if (isFormatControl(code)) {
            for (const unsigned char byte : sequence) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                result += "\\x";
                result += kHex[byte >> 4];
                result += kHex[byte & 0xF];
            }
        } else {
            result += sequence;
        }
        at += sequence.size();
    }
    return result;
}

std::string printable(std::string_view text) {
    constexpr std::size_t kShown = 200;
    std::string result = escapeFormatControls(VisibleText(text.substr(0, kShown)));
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

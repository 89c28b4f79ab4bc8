/*
 * Cuts LF-terminated lines from the front of the buffered bytes and leaves the rest for the next
 * takeLine call.
 */
#include "server_link/line_buffer.h"

#include "base/failure.h"

namespace lumadesk {

std::optional<std::string> LineBuffer::takeLine() {
    const std::size_t lineFeed = m_bytes.find('\n', m_searched);
    if (lineFeed == std::string::npos) {
        // The next call scans only bytes appended since.
        m_searched = m_bytes.size();
        if (m_bytes.size() > kMaxLineLength) {
            throw Failure("Max line length exceeded.");
        }
        return std::nullopt;
    }
    if (lineFeed > kMaxLineLength) {
        throw Failure("Max line length exceeded.");
    }
    std::size_t textLength = lineFeed;
    // For "OK\r\n" the LF is at 3: the text is 2 bytes, and 4 are erased.
    if (textLength > 0 && m_bytes[textLength - 1] == '\r') {
        --textLength;
    }
    std::string line = m_bytes.substr(0, textLength);
    m_bytes.erase(0, lineFeed + 1);
    m_searched = 0;
    return line;
}

void LineBuffer::clear() {
    m_bytes.clear();
    m_searched = 0;
}

} // namespace lumadesk

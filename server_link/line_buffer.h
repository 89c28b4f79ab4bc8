#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumadesk {

// Frames line replies out of the bytes a connection delivers, apart from any socket I/O.
// A line ends at LF; one CR right before the LF is not part of its text.
class LineBuffer {
public:
    static constexpr std::size_t kMaxLineLength = 16384;

    void append(std::string_view bytes) { m_bytes.append(bytes); }

    // The next whole line, or nothing while more bytes are needed. Throws "Max line length
    // exceeded." as soon as the line is known to be longer than kMaxLineLength, so an endless
    // line never has to be waited for.
    std::optional<std::string> takeLine();

    std::string_view pending() const { return m_bytes; }
    void clear();

private:
    std::string m_bytes;
    std::size_t m_searched = 0; // bytes already known to hold no LF
};

} // namespace lumadesk

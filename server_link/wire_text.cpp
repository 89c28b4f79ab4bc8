#include "server_link/wire_text.h"

#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <iconv.h>

namespace lumadesk {

namespace {

constexpr unsigned char kFirstNonAscii = 0x80;

// One iconv conversion descriptor, opened for the length of one job: descriptors keep state and
// must not be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : m_descriptor(iconv_open(to, from)) {
        if (m_descriptor == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("no converter from ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(m_descriptor); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    struct Converted {
        std::size_t taken = 0;    // input bytes; 0 when input starts with no whole valid character
        std::size_t produced = 0; // output bytes
    };

    // Converts the first character of input into output, which has room for one character only.
    Converted convertFirst(std::string_view input, char* output, std::size_t outputSize) {
        iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t outLeft = outputSize;
        // Whatever stopped the conversion after the first character is of no interest here.
        iconv(m_descriptor, &in, &inLeft, &output, &outLeft);
        return {.taken = input.size() - inLeft, .produced = outputSize - outLeft};
    }

private:
    iconv_t m_descriptor;
};

char32_t littleEndianCodePoint(const std::array<char, 4>& bytes) {
    char32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    }
    return value;
}

// Windows-1252 in both directions, taken from the system's converter once; only the five bytes
// it leaves undefined are filled in here.
struct Windows1252 {
    std::array<std::string, 256> utf8;
    std::unordered_map<char32_t, char> bytes;

    Windows1252() {
        Converter toCodePoint("UTF-32LE", "WINDOWS-1252");
        Converter toUtf8("UTF-8", "WINDOWS-1252");
        for (unsigned value = 0; value < 256; ++value) {
            const char byte = static_cast<char>(value);
            std::array<char, 4> codePoint{};
            std::array<char, 4> text{};
            const std::string_view input(&byte, 1);
            const auto decoded =
                toCodePoint.convertFirst(input, codePoint.data(), codePoint.size());
            const auto written = toUtf8.convertFirst(input, text.data(), text.size());
            char32_t character = value;
            if (decoded.taken == 1 && written.taken == 1) {
                character = littleEndianCodePoint(codePoint);
                utf8[value].assign(text.data(), written.produced);
            } else {
                // Undefined in Windows-1252: the C1 control of the same number, two bytes in UTF-8.
                utf8[value] = {static_cast<char>(0xC2), byte};
            }
            bytes.emplace(character, byte);
        }
    }
};

const Windows1252& windows1252() {
    static const Windows1252 table;
    return table;
}

// Walks UTF-8 text one character at a time: visit(bytes, codePoint, valid), where a byte that
// does not start a valid character comes alone with valid false.
template <typename Visit> void forEachCharacter(std::string_view utf8, Visit visit) {
    std::optional<Converter> decoder;
    while (!utf8.empty()) {
        const auto lead = static_cast<unsigned char>(utf8.front());
        std::size_t length = 1;
        char32_t codePoint = lead;
        bool valid = true;
        if (lead >= kFirstNonAscii) {
            if (!decoder) {
                decoder.emplace("UTF-32LE", "UTF-8");
            }
            std::array<char, 4> out{};
            // No UTF-8 character is longer than four bytes.
            const auto converted = decoder->convertFirst(utf8.substr(0, 4), out.data(), out.size());
            valid = converted.taken != 0;
            length = valid ? converted.taken : 1;
            codePoint = littleEndianCodePoint(out);
        }
        visit(utf8.substr(0, length), codePoint, valid);
        utf8.remove_prefix(length);
    }
}

std::optional<std::string> encode(std::string_view utf8, std::optional<char> replacement) {
    const auto& table = windows1252();
    std::string wire;
    wire.reserve(utf8.size());
    bool complete = true;
    forEachCharacter(utf8, [&](std::string_view, char32_t codePoint, bool valid) {
        const auto found = valid ? table.bytes.find(codePoint) : table.bytes.end();
        if (found != table.bytes.end()) {
            wire.push_back(found->second);
        } else if (replacement) {
            wire.push_back(*replacement);
        } else {
            complete = false;
        }
    });
    if (!complete) {
        return std::nullopt;
    }
    return wire;
}

bool isControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

std::string escaped(unsigned value) {
    std::array<char, 5> text{};
    std::snprintf(text.data(), text.size(), "\\x%02X", value);
    return text.data();
}

} // namespace

std::string DecodeWireText(std::string_view wireBytes) {
    const auto& table = windows1252();
    std::string text;
    text.reserve(wireBytes.size());
    for (const char byte : wireBytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < kFirstNonAscii) {
            text.push_back(byte);
        } else {
            text += table.utf8[value];
        }
    }
    return text;
}

std::string EncodeWireText(std::string_view utf8) {
    return *encode(utf8, '?');
}

std::optional<std::string> EncodeWireTextExactly(std::string_view utf8) {
    return encode(utf8, std::nullopt);
}

std::string VisibleText(std::string_view utf8, std::string_view keep) {
    std::string text;
    text.reserve(utf8.size());
    forEachCharacter(utf8, [&](std::string_view bytes, char32_t codePoint, bool valid) {
        const bool kept = bytes.size() == 1 && keep.find(bytes.front()) != std::string_view::npos;
        if (!valid) {
            text += escaped(static_cast<unsigned char>(bytes.front()));
        } else if (isControl(codePoint) && !kept) {
            text += escaped(codePoint);
        } else {
            text += bytes;
        }
    });
    return text;
}

} // namespace lumadesk

/*
 * Expands GIF's LZW codes into palette indices. A bit reader joins the sub-blocks into one stream
 * of codes, and the main loop turns each code into a run of pixels while growing a table of
 * earlier strings. Success means exactly the requested number of pixels was written; after a
 * failure the output may be partly filled.
 */
#include "picture/gif_lzw.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace lumadesk {
namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;
// Codes start one bit wider than the minimum size, so 11 is the largest that stays within 12 bits.
constexpr int kMaxMinimumCodeSize = kMaxCodeSize - 1;
constexpr int kMaxPixel = 255;

// The bits of the data sub-blocks, least significant first, as the codes are packed.
class CodeReader {
public:
    CodeReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool read(int codeSize, int* code) {
        // Bits left from one byte begin the next code: with 3-bit codes, 0x4C gives 4, then 1, and
        // its top two bits become the low bits of the third code. At most 11 bits wait when 8 more
        // arrive, so 32 bits are ample.
        while (m_bitCount < codeSize) {
            unsigned char byte = 0;
            if (!nextByte(&byte)) {
                return false;
            }
            m_bits |= std::uint32_t{byte} << m_bitCount;
            m_bitCount += 8;
        }
        *code = static_cast<int>(m_bits & ((1u << codeSize) - 1));
        m_bits >>= codeSize;
        m_bitCount -= codeSize;
        return true;
    }

private:
    bool nextByte(unsigned char* byte) {
        // Each sub-block opens with its length. The zero terminator is not consumed, so further
        // calls fail too.
        while (m_blockLeft == 0) {
            if (m_at >= m_size || m_data[m_at] == 0) {
                return false; // the terminator, or the file's end
            }
            m_blockLeft = m_data[m_at++];
        }
        if (m_at >= m_size) {
            return false;
        }
        *byte = m_data[m_at++];
        --m_blockLeft;
        return true;
    }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::size_t m_blockLeft = 0;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
};

} // namespace

bool DecodeGifLzw(const unsigned char* data, std::size_t size, std::size_t pixelCount,
                  unsigned char* pixels) {
    if (size < 1 || data[0] < 2 || data[0] > kMaxMinimumCodeSize) {
        return false;
    }
    const int minimumCodeSize = data[0];
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    // A table string is stored as its last pixel (suffix) and the code of the rest (prefix). A
    // prefix is always a lower code than its entry, so the walk below ends and fits the stack.
    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<unsigned char, kMaxCodes> suffix{};
    std::array<unsigned char, kMaxCodes + 1> stack{};
    for (int i = 0; i <= std::min(clear - 1, kMaxPixel); ++i) {
        suffix[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    }
    CodeReader reader(data + 1, size - 1);
    int codeSize = minimumCodeSize + 1;
    // For a minimum size of 2, clear is 4, end is 5, the first free code is 6 and codes start at 3
    // bits.
    int next = end + 1;
    int previous = -1;
    unsigned char first = 0;
    std::size_t written = 0;
    while (written < pixelCount) {
        int code = 0;
        if (!reader.read(codeSize, &code) || code == end) {
            return false;
        }
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        // The first code after a clear, or at the start, must be a literal; with no string before
        // it, it adds no table entry.
        if (previous < 0) {
            if (code >= clear || code > kMaxPixel) {
                return false;
            }
            first = static_cast<unsigned char>(code);
            pixels[written++] = first;
            previous = code;
            continue;
        }
        std::size_t depth = 0;
        int walk = code;
        // The code may name the entry about to be added. If the previous string was 1 2 and this
        // code equals next, the result is 1 2 1.
        if (code == next && next < kMaxCodes) {
            stack[depth++] = first; // the previous string once more, then its first pixel
            walk = previous;
        } else if (code >= next) {
            return false;
        }
        while (walk > end) {
            stack[depth++] = suffix[static_cast<std::size_t>(walk)];
            walk = prefix[static_cast<std::size_t>(walk)];
        }
        if (walk >= clear || walk > kMaxPixel) {
            return false; // a control code, or a literal beyond a palette index
        }
        stack[depth++] = static_cast<unsigned char>(walk);
        first = static_cast<unsigned char>(walk);
        // The walk ran from last pixel to first, so popping restores the order. Pixels beyond
        // pixelCount are dropped.
        while (depth > 0 && written < pixelCount) {
            pixels[written++] = stack[--depth];
        }
        // A full table takes no more codes until the next clear code.
        if (next < kMaxCodes) {
            prefix[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(previous);
            suffix[static_cast<std::size_t>(next)] = first;
            ++next;
            // The width grows once next no longer fits: at 8, 3-bit codes become 4-bit. At 4096 it
            // stays 12.
            if (next == (1 << codeSize) && codeSize < kMaxCodeSize) {
                ++codeSize;
            }
        }
        previous = code;
    }
    return true;
}

} // namespace lumadesk

/*
 * Walks compressed scan bytes from one 0xFF to the next with memchr until a code appears that ends
 * the data.
 */
#include "picture/jpeg_scan_data.h"

#include <cstring>

namespace lumadesk::jpeg {

int FirstMarkerInScanData(const unsigned char* data, std::size_t size) {
    const unsigned char* at = data;
    const unsigned char* const end = data + size;
    while (at < end) {
        const void* found = std::memchr(at, 0xFF, static_cast<std::size_t>(end - at));
        if (!found) {
            return 0;
        }
        at = static_cast<const unsigned char*>(found) + 1;
        while (at < end && *at == 0xFF) {
            ++at;
        }
        // An 0xFF run reaching the end has no code byte after it, so nothing is read past the
        // buffer.
        if (at == end) {
            return 0;
        }
        const int code = *at++;
        const bool restart = code >= 0xD0 && code <= 0xD7;
        if (code != 0x00 && !restart) {
            return code;
        }
    }
    return 0;
}

} // namespace lumadesk::jpeg

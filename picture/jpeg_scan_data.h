#pragma once

#include <cstddef>

namespace lumadesk::jpeg {

// The first marker in a scan's compressed data as libjpeg meets it, passing over what belongs
// to the data (0xFF 0x00 for a 0xFF byte, 0xFF fill bytes before a marker, the restart markers
// RST0-7): its code (0xD9 for the end of the image), or 0 when the data ends first.
int FirstMarkerInScanData(const unsigned char* data, std::size_t size);

} // namespace lumadesk::jpeg

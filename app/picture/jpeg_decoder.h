#pragma once

#include <cstddef>

// A thin layer over libjpeg whose functions return libjpeg's message number instead of
// unwinding: its error handler leaves by longjmp, which must never cross C++ frames that
// own resources, so everything between setjmp and return is plain data.
namespace lumadesk::jpeg {

struct HeaderInfo {
    int width = 0;
    int height = 0;
    int components = 0;
    bool greyscale = false;
    bool progressive = false;
    // What libjpeg allocates beyond the rows it hands out: a multi-scan file keeps every
    // coefficient of the image until its last scan.
    long long workBytes = 0;
};

// The bitmap the pixels go into, allocated by the caller: 3 bytes per pixel (R, G, B) for
// colour, or one palette index per pixel when quantizing.
struct Output {
    unsigned char* bits = nullptr;
    std::size_t bytesPerLine = 0;
    int width = 0;
    int height = 0;
    bool quantize = false;
    // The most libjpeg may allocate for itself; beyond it the decode fails.
    long long memoryLimit = 0;
    int paletteSize = 0;
    unsigned char palette[256][3] = {};
    int rowsDone = 0;
};

// 0 on success, otherwise the libjpeg message number (JERR_*).
int ReadHeader(const unsigned char* data, std::size_t size, HeaderInfo* info);
int Decode(const unsigned char* data, std::size_t size, Output* output);

} // namespace lumadesk::jpeg

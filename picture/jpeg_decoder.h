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
    // How many threads may decode it, each with a decoder (and memory limit) of its own.
    int bands = 1;
    int paletteSize = 0;
    unsigned char palette[256][3] = {};
    int rowsDone = 0;
};

// 0 on success, otherwise the libjpeg message number (JERR_*).
int ReadHeader(const unsigned char* data, std::size_t size, HeaderInfo* info);
// A picture of many rows is decoded in two bands at once, each band's rows by a thread of its
// own; the pixels are the same as from one decoder.
int Decode(const unsigned char* data, std::size_t size, Output* output);
// 1 or 2: the bands worth decoding the picture in now (two only while a core is idle).
int BandsFor(const HeaderInfo& header, bool quantize);

} // namespace lumadesk::jpeg

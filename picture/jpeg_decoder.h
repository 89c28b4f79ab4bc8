#pragma once

#include <cstddef>
#include <memory>

namespace lumadesk {
class CpuDeadline;
}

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

// What a decode stopped by its CPU deadline answers in place of a message number: not a
// failure, the rows decoded so far stand.
inline constexpr int kDeadlinePassed = -1;

// One libjpeg decoder kept open between calls, for decoding part of a picture: some columns
// (jpeg_crop_scanline), rows skipped without making pixels (jpeg_skip_scanlines), and rows
// read a few at a time so that the work can stop at a deadline and go on later where it
// stopped. Every call answers 0 or the message number that ended the decoder; once ended,
// it does nothing more. The data must outlive it.
class Decompressor {
public:
    // quantize: 236 colours, two-pass, Floyd-Steinberg, as Output::quantize.
    Decompressor(const unsigned char* data, std::size_t size, bool quantize, long long memoryLimit);
    ~Decompressor();
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Reads the header and starts the output (for a multi-scan file, every scan is read here;
    // the deadline is asked between rows of that reading).
    int start(const CpuDeadline& deadline);
    // Only the columns [*x, *x + *width) from now on; *x moves left to libjpeg's block edge and
    // *width grows by as much.
    int cropColumns(int* x, int* width);
    // The next `count` rows read without making pixels; to the last row, nothing is read.
    int skipRows(int count, const CpuDeadline& deadline);
    // Rows up to `end` into a bitmap whose first row is row `firstRow` of the output (row r at
    // first + (r - firstRow) * bytesPerLine), stopping at the deadline with kDeadlinePassed.
    int readRows(unsigned char* first, std::size_t bytesPerLine, int firstRow, int end,
                 const CpuDeadline& deadline);
    // Ends the decode as djpeg -crop does: the rows left are skipped without reading them, nor
    // the markers after the scan.
    int finish();
    // The rest of the stream read as a whole decode reads it: the rows left without making
    // pixels, and the markers after them to the end of the image, where a late failure comes.
    // Stops at the deadline with kDeadlinePassed.
    int readToEnd(const CpuDeadline& deadline);

    // Whether reading on from here to the end of the image may still fail: the stream holds
    // markers libjpeg has not read yet other than the end of the image (a second scan, a
    // table, a frame header). libjpeg reads them only after the last row, and fails on them
    // there. A multi-scan file is read to its end when it starts. Each call looks through the
    // bytes not read yet.
    bool endMayFail() const;

    int nextRow() const;
    int outputWidth() const;
    int code() const;
    // The palette of a quantizing decoder, once started.
    int paletteSize() const;
    void paletteEntry(int index, unsigned char rgb[3]) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// 0 on success, otherwise the libjpeg message number (JERR_*).
int ReadHeader(const unsigned char* data, std::size_t size, HeaderInfo* info);
// A picture of many rows is decoded in two bands at once, each band's rows by a thread of its
// own; the pixels are the same as from one decoder.
int Decode(const unsigned char* data, std::size_t size, Output* output);
// 1 or 2: the bands worth decoding the picture in now (two only while a core is idle).
int BandsFor(const HeaderInfo& header, bool quantize);

} // namespace lumadesk::jpeg

#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace lumadesk::demo {

// What a JPEG file will hold; fixed before the first line is written.
struct JpegLayout {
    int width = 0;
    int height = 0;
    int components = 3; // 3: RGB, 1: greyscale
    int quality = 85;
    int dotsPerInch = 0; // 0: no density recorded
    std::string comment; // a COM marker, left out when empty
};

// Encodes an image line by line into a new file with libjpeg-turbo, so a page is never held
// whole. Failures throw lumadesk::Failure; an unfinished file is left for the caller to remove.
class JpegStreamWriter {
public:
    // Creates the file (it must not exist yet) and writes the headers.
    JpegStreamWriter(const std::filesystem::path& file, const JpegLayout& layout);
    ~JpegStreamWriter();
    JpegStreamWriter(const JpegStreamWriter&) = delete;
    JpegStreamWriter& operator=(const JpegStreamWriter&) = delete;

    // One line of width * components samples, top to bottom.
    void WriteLine(const std::uint8_t* samples);
    int linesWritten() const;
    // Writes the end of the image and closes the file.
    void Finish();

private:
    struct Encoder;
    std::unique_ptr<Encoder> m_encoder;
};

} // namespace lumadesk::demo

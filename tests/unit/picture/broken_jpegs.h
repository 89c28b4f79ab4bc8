#pragma once

#include <QTemporaryDir>
#include <string>
#include <vector>

namespace lumadesk::test {

// A JPEG of 480 x 360 (larger than the preview's area, so the preview shows its middle) with
// one kind of damage, and what libjpeg makes of it decoding the whole file.
struct BrokenJpeg {
    std::string name;
    std::string path;
    // libjpeg's message number (JERR_*) when a whole decode fails, 0 when it gives warnings
    // at most.
    int error = 0;
    // Decoded to a palette: a greyscale file.
    bool greyscale = false;
};

// The files, made into `folder` by byte surgery on Pillow's flower.jpg and on cjpeg's
// progressive, restart-marked and greyscale copies of its pixels.
std::vector<BrokenJpeg> WriteBrokenJpegs(const QTemporaryDir& folder);

} // namespace lumadesk::test

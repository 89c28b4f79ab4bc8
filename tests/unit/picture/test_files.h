#pragma once

#include <QByteArray>
#include <QImage>
#include <string>

namespace lumadesk::test {

// A file of tests/data/images.
std::string ImagePath(const std::string& relative);
QByteArray ReadImageFile(const std::string& relative);

// What djpeg writes for the file with the given options, read back from its PPM/PGM
// output as RGB888 (greyscale spread over the three channels).
QImage DjpegOutput(const std::string& path, const std::string& options);

} // namespace lumadesk::test

/*
 * Checks pixel buffer sizes against one shared bound and passes that bound on to Qt.
 */
#include "app/picture/picture_limits.h"

#include <QImageReader>

namespace lumadesk {

bool FitsPixelBufferLimit(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) {
        return false;
    }
    return width * height * bytesPerPixel <= kMaxPixelBufferBytes;
}

void ConfigurePictureLimits() {
    // Qt takes this limit in megabytes: 2 GiB becomes 2048.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxPixelBufferBytes / (1024 * 1024)));
}

} // namespace lumadesk

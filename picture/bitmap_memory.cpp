/*
 * Gives a decoder an unfilled image; on Linux one of 2 MiB or more sits in huge-page memory that
 * the image itself frees.
 */
#include "picture/bitmap_memory.h"

#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lumadesk {
namespace {

constexpr qsizetype kHugePage = qsizetype{2} * 1024 * 1024;

void FreeBuffer(void* buffer) {
    std::free(buffer);
}

} // namespace

QImage AllocateDecodeTarget(QSize size, QImage::Format format) {
#if defined(__linux__)
    const QImage probe(1, 1, format); // bytes per line as QImage lays them out
    // Rows are padded to 32 bits: 10 pixels of 24 bits make 240 bits, and (240 + 31) / 32 * 4
    // gives 32 bytes.
    const qsizetype bytesPerLine = ((qsizetype{size.width()} * probe.depth() + 31) / 32) * 4;
    const qsizetype bytes = bytesPerLine * size.height();
    if (size.width() > 0 && size.height() > 0 && bytes >= kHugePage &&
        bytesPerLine <= std::numeric_limits<int>::max()) {
        // The size is rounded up to whole pages, as aligned_alloc expects a multiple of the
        // alignment: 5 MiB becomes 6.
        const qsizetype rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* buffer = std::aligned_alloc(kHugePage, static_cast<std::size_t>(rounded));
        if (!buffer) {
            return QImage();
        }
        // Only a hint: its result is ignored, since the buffer works with ordinary pages too.
        madvise(buffer, static_cast<std::size_t>(rounded), MADV_HUGEPAGE);
        return QImage(static_cast<uchar*>(buffer), size.width(), size.height(), bytesPerLine,
                      format, FreeBuffer, buffer);
    }
#endif
    return QImage(size, format);
}

} // namespace lumadesk

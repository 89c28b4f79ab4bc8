#pragma once

#include <QImage>

namespace lumadesk {

// A blank-content image for a decoder to fill. A scan's bitmap is tens of megabytes
// written once from top to bottom; on Linux it is asked for in huge pages, since
// touching it page by page costs several times the decoding itself. Null when the
// memory cannot be had.
QImage AllocateDecodeTarget(QSize size, QImage::Format format);

} // namespace lumadesk

#include "picture/jpeg_picture.h"

#include "base/failure.h"
#include "picture/bitmap_memory.h"
#include "picture/jpeg_decoder.h"
#include "picture/picture_limits.h"
#include "picture/raster_graphic.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <jerror.h>

namespace lumadesk {
namespace {

// Previews decode off the window thread.
std::atomic<long> g_decodeCount = 0;

Failure JpegFailure(int code) {
    return Failure("JPEG error #" + std::to_string(code));
}

const unsigned char* Bytes(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// Rows libjpeg did not reach stay blank (white), as after a failure part way.
void BlankRowsFrom(QImage& image, int firstRow, bool palette) {
    if (image.isNull() || firstRow >= image.height()) {
        return;
    }
    uint blank = 0;
    if (palette) {
        QList<QRgb> table = image.colorTable();
        blank = static_cast<uint>(table.size());
        table.append(qRgb(255, 255, 255));
        image.setColorTable(table);
    }
    for (int y = std::max(firstRow, 0); y < image.height(); ++y) {
        std::memset(image.scanLine(y), palette ? static_cast<int>(blank) : 0xff,
                    static_cast<std::size_t>(image.width()) * (palette ? 1 : 3));
    }
}

// libjpeg's own buffers beside the rows it hands out: row groups for upsampling and colour
// conversion, a few per component and row of the image's width.
long long LibjpegRowBytes(int width) {
    return 16ll * 1024 * 1024 + 256ll * width;
}

} // namespace

long JpegDecodeCount() {
    return g_decodeCount;
}

bool JpegGraphic::decodesToPalette() const {
    return m_greyscale || m_screenDepth <= 8;
}

JpegGraphic::JpegGraphic(QByteArray bytes, PixelBudget& budget, int screenDepth,
                         std::shared_ptr<const void> owner)
    : m_owner(std::move(owner)), m_bytes(std::move(bytes)), m_screenDepth(screenDepth) {
    if (m_bytes.isEmpty()) {
        return;
    }
    jpeg::HeaderInfo header;
    if (const int code = jpeg::ReadHeader(Bytes(m_bytes), m_bytes.size(), &header)) {
        throw JpegFailure(code);
    }
    m_greyscale = header.greyscale;
    const bool palette = decodesToPalette();
    // Two-pass quantising of colour keeps the whole image once more between its passes
    // (libjpeg quantises one component in one pass).
    const long long quantiseBytes =
        palette && !m_greyscale ? 3ll * header.width * header.height : 0;
    m_decodeMemoryLimit = header.workBytes + quantiseBytes + LibjpegRowBytes(header.width);
    m_decodeBands = jpeg::BandsFor(header, palette);
    // Everything the decode and the first drawing hold, from the load's budget; a file
    // beyond it is refused like libjpeg refuses dimensions beyond its own bound.
    if (!budget.take(header.width, header.height, palette ? 1 : 3) ||
        !budget.take(m_decodeMemoryLimit, m_decodeBands, 1) ||
        !budget.takePictureDrawing(header.width, header.height)) {
        throw JpegFailure(JERR_IMAGE_TOO_BIG);
    }
    m_size = QSize(header.width, header.height);
}

QSize JpegGraphic::size() const {
    return m_size;
}

void JpegGraphic::prepare(bool) const {
    try {
        bitmap();
    } catch (const Failure& failure) {
        m_lateFailure = failure.what();
    }
}

const QImage& JpegGraphic::bitmap() const {
    if (m_decoded) {
        if (m_lateFailure) {
            const Failure failure(*m_lateFailure);
            m_lateFailure.reset();
            throw failure;
        }
        return m_bitmap;
    }
    m_decoded = true;
    ++g_decodeCount;
    const bool palette = decodesToPalette();
    // Not cleared first: libjpeg writes every row, and BlankRowsFrom covers the rest.
    m_bitmap =
        AllocateDecodeTarget(m_size, palette ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (!m_size.isEmpty() && m_bitmap.isNull()) {
        throw JpegFailure(JERR_OUT_OF_MEMORY);
    }
    jpeg::Output output;
    output.bits = m_bitmap.isNull() ? nullptr : m_bitmap.bits();
    output.bytesPerLine = m_bitmap.isNull() ? 0 : m_bitmap.bytesPerLine();
    output.width = m_size.width();
    output.height = m_size.height();
    output.quantize = palette;
    output.memoryLimit = m_decodeMemoryLimit;
    output.bands = m_decodeBands;
    const int code = jpeg::Decode(Bytes(m_bytes), m_bytes.size(), &output);
    if (palette) {
        QList<QRgb> table;
        for (int i = 0; i < output.paletteSize; ++i) {
            table.append(qRgb(output.palette[i][0], output.palette[i][1], output.palette[i][2]));
        }
        m_bitmap.setColorTable(table);
    }
    BlankRowsFrom(m_bitmap, output.rowsDone, palette);
    if (code != 0) {
        throw JpegFailure(code);
    }
    return m_bitmap;
}

void JpegGraphic::draw(QPainter& painter, const QPoint& topLeft, bool) const {
    const QImage& image = bitmap();
    if (!image.isNull()) {
        DrawPartOnScreen(painter, topLeft, image);
    }
}

QImage JpegGraphic::toImage() const {
    return bitmap();
}

} // namespace lumadesk

#include "picture/decoders.h"

namespace lumadesk {

GraphicPtr DecodeJpeg(const QByteArray& bytes, PixelBudget& budget, int screenDepth) {
    return std::make_shared<JpegGraphic>(bytes, budget, screenDepth);
}

} // namespace lumadesk

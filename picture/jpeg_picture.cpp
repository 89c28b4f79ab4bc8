#include "picture/jpeg_picture.h"

#include "base/failure.h"
#include "picture/bitmap_memory.h"
#include "picture/cpu_deadline.h"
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

JpegGraphic::~JpegGraphic() = default;

QSize JpegGraphic::size() const {
    return m_size;
}

void JpegGraphic::noteFailure(int code) const {
    if (code == 0 || code == jpeg::kDeadlinePassed || m_failureMet) {
        return;
    }
    m_failureMet = true;
    m_pendingFailure = JpegFailure(code).what();
}

void JpegGraphic::throwPendingFailure() const {
    if (m_pendingFailure) {
        const Failure failure(*m_pendingFailure);
        m_pendingFailure.reset();
        throw failure;
    }
}

// The decoder from the top ended: whatever it did not reach stays blank for good.
void JpegGraphic::endRows(int code) const {
    if (code == jpeg::kDeadlinePassed) {
        // Stopped while it read a multi-scan file's scans: nothing to go on from; a later
        // drawing starts again.
        m_rows.reset();
        return;
    }
    noteFailure(code);
    if (!m_bitmap.isNull()) {
        BlankRowsFrom(m_bitmap, m_rowsDone, decodesToPalette());
    }
    m_rows.reset();
    m_complete = true;
}

void JpegGraphic::decodeRowsTo(int end, const CpuDeadline& deadline, Lock& lock) const {
    // A turn's rows at a time, letting go of the picture between turns: a drawing of rows
    // already decoded (the preview's, on the window thread) waits one turn at most.
    constexpr int kRowsPerTurn = 128;
    while (!m_complete && m_rowsDone < end) {
        if (!decodeRowsTurn(std::min(end, m_rowsDone + kRowsPerTurn), deadline)) {
            return;
        }
        lock.unlock();
        lock.lock();
    }
}

bool JpegGraphic::decodeRowsTurn(int end, const CpuDeadline& deadline) const {
    const bool palette = decodesToPalette();
    if (!m_rows) {
        if (m_bitmap.isNull()) {
            // Not cleared first: the decoder writes every row, and BlankRowsFrom the rest.
            m_bitmap = AllocateDecodeTarget(m_size, palette ? QImage::Format_Indexed8
                                                            : QImage::Format_RGB888);
            if (m_bitmap.isNull()) {
                noteFailure(JERR_OUT_OF_MEMORY);
                m_complete = true;
                return false;
            }
            m_bitmapBits = m_bitmap.bits();
        }
        ++g_decodeCount;
        m_rows = std::make_unique<jpeg::Decompressor>(Bytes(m_bytes), m_bytes.size(), palette,
                                                      m_decodeMemoryLimit);
        if (const int code = m_rows->start(deadline)) {
            endRows(code);
            return false;
        }
        if (palette) {
            QList<QRgb> table;
            for (int i = 0; i < m_rows->paletteSize(); ++i) {
                unsigned char rgb[3];
                m_rows->paletteEntry(i, rgb);
                table.append(qRgb(rgb[0], rgb[1], rgb[2]));
            }
            m_bitmap.setColorTable(table);
            m_bitmapBits = const_cast<uchar*>(m_bitmap.constBits());
        }
        // A decoder that ended on a deadline before started again from the top.
        m_rowsDone = 0;
    }
    const int code =
        m_rows->readRows(m_bitmapBits, static_cast<std::size_t>(m_bitmap.bytesPerLine()), 0,
                         std::min(end, m_size.height()), deadline);
    m_rowsDone = m_rows->nextRow();
    if (code == jpeg::kDeadlinePassed) {
        return false;
    }
    if (code != 0) {
        endRows(code);
        return false;
    }
    if (m_rowsDone >= m_size.height()) {
        // The stream is read to its end, where a late failure may still come.
        endRows(m_rows->finish());
        return false;
    }
    return true;
}

bool JpegGraphic::askEndMayFail(const jpeg::Decompressor& decoder) const {
    if (m_endAsked || m_failureMet) {
        return false;
    }
    m_endAsked = true;
    return decoder.endMayFail();
}

void JpegGraphic::decodeRegion(const QRect& shown, const CpuDeadline& deadline) const {
    ++g_decodeCount;
    jpeg::Decompressor decoder(Bytes(m_bytes), m_bytes.size(), false, m_decodeMemoryLimit);
    int x = shown.x();
    int width = shown.width();
    int code = decoder.start(deadline);
    if (code == 0 && width < m_size.width()) {
        code = decoder.cropColumns(&x, &width);
    }
    if (code == 0) {
        code = decoder.skipRows(shown.y(), deadline);
    }
    // White where the decode does not reach, as after a failure part way.
    QImage region(width, shown.height(), QImage::Format_RGB888);
    if (region.isNull()) {
        noteFailure(JERR_OUT_OF_MEMORY);
        return;
    }
    region.fill(Qt::white);
    if (code == 0) {
        code = decoder.readRows(region.bits(), static_cast<std::size_t>(region.bytesPerLine()),
                                shown.y(), shown.y() + shown.height(), deadline);
    }
    if (code == 0) {
        // Past the rows shown nothing is read, as djpeg -crop ends, unless a failure may wait
        // at the end; the rows decoded stay either way.
        code = askEndMayFail(decoder) ? decoder.readToEnd(deadline) : decoder.finish();
    }
    noteFailure(code);
    m_regionRect = QRect(x, shown.y(), width, shown.height());
    m_region = region;
}

QImage JpegGraphic::decodedPart(const QRect& shown, const CpuDeadline& deadline, Lock& lock,
                                QPoint* at) const {
    *at = shown.topLeft();
    if (shown.isEmpty()) {
        return QImage();
    }
    const int end = shown.y() + shown.height();
    if (!m_complete && m_rowsDone < end) {
        // A copy: a later part may replace the region while this one is drawn.
        if (m_regionRect.contains(shown)) {
            return m_region.copy(shown.translated(-m_regionRect.topLeft()));
        }
        const bool fromTheTop = decodesToPalette() || m_rows || m_rowsDone > 0 || shown.y() == 0;
        if (!fromTheTop) {
            decodeRegion(shown, deadline);
            return m_region.copy(shown.translated(-m_regionRect.topLeft()));
        }
        decodeRowsTo(end, deadline, lock);
        if (m_rows && m_rowsDone >= end && askEndMayFail(*m_rows)) {
            // The rows past the shown ones go into the bitmap, drawn later without decoding
            // them again.
            decodeRowsTo(m_size.height(), deadline, lock);
        }
    }
    const int rows = m_complete ? shown.height() : std::min(m_rowsDone, end) - shown.y();
    if (rows <= 0) {
        return QImage();
    }
    return SharedPart(m_bitmap, QRect(shown.x(), shown.y(), shown.width(), rows));
}

void JpegGraphic::decodeWhole(Lock& lock) const {
    if (m_complete) {
        return;
    }
    if (!m_rows && m_rowsDone == 0) {
        // Nothing decoded yet: the fast whole decode, in bands at once when a core is idle.
        ++g_decodeCount;
        const bool palette = decodesToPalette();
        m_bitmap =
            AllocateDecodeTarget(m_size, palette ? QImage::Format_Indexed8 : QImage::Format_RGB888);
        m_complete = true;
        if (!m_size.isEmpty() && m_bitmap.isNull()) {
            noteFailure(JERR_OUT_OF_MEMORY);
            return;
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
                table.append(
                    qRgb(output.palette[i][0], output.palette[i][1], output.palette[i][2]));
            }
            m_bitmap.setColorTable(table);
        }
        m_rowsDone = output.rowsDone;
        BlankRowsFrom(m_bitmap, output.rowsDone, palette);
        m_bitmapBits = m_bitmap.isNull() ? nullptr : const_cast<uchar*>(m_bitmap.constBits());
        noteFailure(code);
        return;
    }
    // Goes on where the drawings stopped, without a deadline: the whole picture was asked for.
    const CpuDeadline unlimited = CpuDeadline::Unlimited();
    while (!m_complete) {
        decodeRowsTo(m_size.height(), unlimited, lock);
    }
}

void JpegGraphic::prepare(bool) const {
    Lock lock(m_mutex);
    decodeWhole(lock);
}

void JpegGraphic::prepareRegion(const QRect& shown) const {
    Lock lock(m_mutex);
    if (m_size.isEmpty()) {
        decodeWhole(lock);
        return;
    }
    const CpuDeadline deadline(kPreviewCpuAllowance);
    QPoint at;
    decodedPart(shown & QRect(QPoint(0, 0), m_size), deadline, lock, &at);
}

void JpegGraphic::draw(QPainter& painter, const QPoint& topLeft, bool) const {
    QImage part;
    QPoint at;
    {
        Lock lock(m_mutex);
        if (m_size.isEmpty()) {
            decodeWhole(lock);
        } else {
            const CpuDeadline deadline(kPreviewCpuAllowance);
            part = decodedPart(ShownRect(painter, topLeft, m_size), deadline, lock, &at);
        }
        throwPendingFailure();
    }
    if (!part.isNull()) {
        painter.drawImage(topLeft + at, part);
    }
}

QImage JpegGraphic::toImage() const {
    Lock lock(m_mutex);
    decodeWhole(lock);
    throwPendingFailure();
    return m_bitmap;
}

} // namespace lumadesk

#include "picture/decoders.h"

namespace lumadesk {

GraphicPtr DecodeJpeg(const QByteArray& bytes, PixelBudget& budget, int screenDepth) {
    return std::make_shared<JpegGraphic>(bytes, budget, screenDepth);
}

} // namespace lumadesk

/*
 * Turns a bitmap carried by a metafile record, given as one range for the header with its colours
 * and another for the bits, into a QImage. The stated size is checked first, then the readers are
 * tried in turn: raw 1-bit indices and premultiplied alpha where the caller asks for them, then
 * the bit-fields reader, then Qt's BMP reader. All but the first read a BMP file put together in
 * memory. The header size of a packed DIB is worked out separately, from its header fields alone.
 */
#include "picture/metafile/dib.h"

#include "picture/packed_pixels.h"
#include "picture/picture_limits.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lumadesk {

namespace {

// A 1-bit DIB's bits as palette indices 0 and 1; null when it is no such bitmap.
QImage MonochromeBits(const ByteReader& header, const ByteReader& bits) {
    const auto width = header.i32(4);
    const auto height = header.i32(8);
    const auto bitCount = header.u16(14);
    constexpr int kMaxSide = 1 << 16; // patterns are small; this bounds the work
    if (!width || !height || !bitCount || *bitCount != 1 || *width <= 0 || *width > kMaxSide ||
        *height == 0 || std::abs(qint64{*height}) > kMaxSide) {
        return QImage();
    }
    const int rows = int(std::abs(qint64{*height}));
    // Rows are padded to whole 32-bit words: a width of 33 gives (33 + 31) / 32 * 4 = 8 bytes.
    const qsizetype stride = (qsizetype{*width} + 31) / 32 * 4;
    if (!bits.has(0, stride * rows)) {
        return QImage();
    }
    QImage image(*width, rows, QImage::Format_Mono);
    if (image.isNull()) {
        return image;
    }
    // Index 0 is black and 1 white whatever colours the header lists, so callers can tell the bits
    // apart by colour.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const QByteArray all = bits.bytes(0, stride * rows);
    for (int y = 0; y < rows; ++y) {
        const int row = *height > 0 ? rows - 1 - y : y; // bottom-up unless the height is negative
        std::memcpy(image.scanLine(y), all.constData() + qsizetype{row} * stride,
                    std::size_t(std::min<qsizetype>(stride, image.bytesPerLine())));
    }
    return image;
}

// The largest bitmap one record may carry: an A3 page at 600 dpi (about 70 million pixels)
// fits. A header states any size and its bits may end at once; the reader allocates the
// stated size whole.
constexpr qint64 kMaxDibPixels = qint64{128} * 1024 * 1024;

bool WithinDibSize(const ByteReader& header) {
    constexpr quint32 kCoreHeaderSize = 12;
    const std::optional<quint32> size = header.u32(0);
    qint64 width = 0, height = 0;
    if (size == kCoreHeaderSize) {
        width = header.u16(4).value_or(0);
        height = header.u16(6).value_or(0);
    } else {
        // Widened before the absolute value, as the lowest 32-bit number has no positive 32-bit
        // counterpart; the product then stays within 2^62. A missing field counts as 0 and passes
        // here, leaving the refusal to the readers.
        width = std::abs(qint64{header.i32(4).value_or(0)});
        height = std::abs(qint64{header.i32(8).value_or(0)});
    }
    return width * height <= kMaxDibPixels;
}

} // namespace

QImage DecodeDib(const ByteReader& header, const ByteReader& bits, DibReading reading) {
    if (!WithinDibSize(header)) {
        return QImage();
    }
    if (reading == DibReading::MonochromeBits) {
        // Anything but a readable 1-bit bitmap falls through to the readers below.
        if (QImage image = MonochromeBits(header, bits); !image.isNull()) {
            return image;
        }
    }
    constexpr qsizetype kFileHeaderSize = 14;
    const QByteArray info = header.bytes(0, header.size());
    const QByteArray pixels = bits.bytes(0, bits.size());
    QByteArray file;
    file.reserve(kFileHeaderSize + info.size() + pixels.size());
    const auto appendU32 = [&file](quint32 value) {
        const char little[4] = {char(value), char(value >> 8), char(value >> 16),
                                char(value >> 24)};
        file.append(little, 4);
    };
    file.append("BM");
    appendU32(static_cast<quint32>(kFileHeaderSize + info.size() + pixels.size()));
    appendU32(0);
    // Where the bits start: a 40-byte header with two 4-byte colours gives 14 + 48 = 62.
    appendU32(static_cast<quint32>(kFileHeaderSize + info.size()));
    file.append(info);
    file.append(pixels);
    if (reading == DibReading::PremultipliedAlpha) {
        if (std::optional<QImage> image = ReadPremultipliedBitmap(file)) {
            return *image;
        }
    }
    if (std::optional<QImage> image = ReadBitFieldsBitmap(file)) {
        return *image;
    }
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    ConfigurePictureLimits();
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

} // namespace lumadesk

namespace lumadesk {

qsizetype PackedDibHeaderSize(const ByteReader& dib) {
    constexpr quint32 kCoreHeaderSize = 12;
    constexpr quint32 kInfoHeaderSize = 40;
    constexpr quint32 kBitFields = 3;
    const auto headerSize = dib.u32(0);
    if (!headerSize || *headerSize < kCoreHeaderSize || *headerSize > 1024) {
        return 0;
    }
    if (*headerSize == kCoreHeaderSize) {
        const auto bitCount = dib.u16(10);
        if (!bitCount) {
            return 0;
        }
        // Colours after a core header take 3 bytes each: 8 bits a pixel give 12 + 256 * 3 = 780.
        return kCoreHeaderSize + (*bitCount <= 8 ? (qsizetype{1} << *bitCount) * 3 : 0);
    }
    const auto bitCount = dib.u16(14);
    const auto compression = dib.u32(16);
    const auto coloursUsed = dib.u32(32);
    if (!bitCount || !compression || !coloursUsed || *coloursUsed > 65536) {
        return 0;
    }
    qsizetype colours = *coloursUsed;
    // A count of 0 means a full table at 8 bits or fewer, such as 16 entries at 4 bits, and no
    // table above that.
    if (colours == 0 && *bitCount <= 8) {
        colours = qsizetype{1} << *bitCount;
    }
    // Only the 40-byte header is followed by three separate 4-byte masks; longer ones hold them
    // inside.
    const qsizetype masks = (*compression == kBitFields && *headerSize == kInfoHeaderSize) ? 12 : 0;
    return *headerSize + masks + colours * 4;
}

} // namespace lumadesk

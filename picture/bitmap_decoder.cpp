// Windows bitmaps through Qt's BMP reader, behind the checks the picture needs.
#include "base/failure.h"
#include "picture/decoders.h"
#include "picture/raster_graphic.h"

#include "picture/picture_limits.h"

#include "picture/byte_reader.h"
#include "picture/packed_pixels.h"

#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lumadesk {
namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kCoreHeaderSize = 12;

Failure InvalidBitmap() {
    return Failure("Bitmap image is not valid");
}

// Bits per pixel as the header states it; OS/2 core headers keep it at another offset.
int BitCount(const QByteArray& bytes) {
    if (bytes.size() < kFileHeaderSize + 16) {
        return 0;
    }
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(data + kFileHeaderSize);
    const int offset = headerSize == kCoreHeaderSize ? kFileHeaderSize + 10 : kFileHeaderSize + 14;
    return qFromLittleEndian<quint16>(data + offset);
}

// Width and height as the header states them (a negative height is a top-down bitmap).
QSize StatedSize(const QByteArray& bytes) {
    const ByteReader header(bytes);
    const auto headerSize = header.u32(kFileHeaderSize);
    if (headerSize && *headerSize == kCoreHeaderSize) {
        const auto width = header.u16(kFileHeaderSize + 4);
        const auto height = header.u16(kFileHeaderSize + 6);
        return width && height ? QSize(*width, *height) : QSize();
    }
    const auto width = header.i32(kFileHeaderSize + 4);
    const auto height = header.i32(kFileHeaderSize + 8);
    if (!width || !height || *height == INT32_MIN) {
        return QSize();
    }
    return QSize(*width, std::abs(*height));
}

// The file as Qt's reader sees it: headers of 52 and 56 bytes are the 40-byte header
// followed by the colour masks, which is how a 40-byte header with bit fields continues,
// so their size field reads 40. The file's own bytes are served, not copied.
class BitmapDevice : public QIODevice {
public:
    explicit BitmapDevice(const QByteArray& bytes)
        : m_bytes(bytes), m_header(bytes.left(kFileHeaderSize + 4)) {
        if (m_header.size() == kFileHeaderSize + 4) {
            auto* size = reinterpret_cast<uchar*>(m_header.data()) + kFileHeaderSize;
            const quint32 headerSize = qFromLittleEndian<quint32>(size);
            if (headerSize == 52 || headerSize == 56) {
                qToLittleEndian<quint32>(40, size);
            }
        }
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char* data, qint64 wanted) override {
        const qint64 at = pos();
        const qint64 count = std::max<qint64>(0, std::min<qint64>(wanted, m_bytes.size() - at));
        std::memcpy(data, m_bytes.constData() + at, static_cast<std::size_t>(count));
        if (at < m_header.size()) {
            const qint64 patched = std::min<qint64>(count, m_header.size() - at);
            std::memcpy(data, m_header.constData() + at, static_cast<std::size_t>(patched));
        }
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& m_bytes;
    QByteArray m_header;
};

} // namespace

GraphicPtr DecodeBitmap(const QByteArray& bytes, PixelBudget& budget) {
    if (bytes.isEmpty()) {
        return std::make_shared<RasterGraphic>(QImage());
    }
    if (!bytes.startsWith("BM")) {
        throw InvalidBitmap();
    }
    // Qt's reader makes a palette image of up to 8 bits a pixel and a 32-bit one above. A
    // palette image is kept as it is: only the part drawn is converted, so a tall palette
    // bitmap costs a byte a pixel, not five. A whole-picture render pays as it always did.
    const QSize stated = StatedSize(bytes);
    const bool palette = BitCount(bytes) <= 8;
    const bool whole = budget.canvasBytesPerPixel() > 0;
    if (stated.isEmpty() || !budget.take(stated.width(), stated.height(), palette ? 1 : 4) ||
        !budget.take(stated.width(), stated.height(), palette && !whole ? 0 : 4) ||
        !budget.takePictureDrawing(stated.width(), stated.height())) {
        throw InvalidBitmap();
    }
    QImage image;
    if (std::optional<QImage> masked = ReadBitFieldsBitmap(bytes)) {
        image = std::move(*masked);
    } else {
        BitmapDevice device(bytes);
        ConfigurePictureLimits();
        QImageReader reader(&device, "bmp");
        reader.setAutoTransform(false);
        image = reader.read();
    }
    if (image.isNull()) {
        throw InvalidBitmap();
    }
    // A transparent view leaves out the bottom-left pixel's colour, white for monochrome.
    const QRgb key =
        BitCount(bytes) == 1 ? qRgb(255, 255, 255) : image.pixel(0, image.height() - 1);
    const auto leaveOutKey = [key](const QImage& opaque) { return WithoutColour(opaque, key); };
    if (image.format() == QImage::Format_Indexed8 || image.depth() < 8) {
        // Parts are cut from images of a byte a pixel or more.
        QImage indexed = image.depth() < 8 ? image.convertToFormat(QImage::Format_Indexed8) : image;
        if (indexed.isNull()) {
            throw InvalidBitmap();
        }
        return std::make_shared<RasterGraphic>(std::move(indexed), leaveOutKey,
                                               QImage::Format_RGB32);
    }
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    if (opaque.isNull()) {
        throw InvalidBitmap();
    }
    return std::make_shared<RasterGraphic>(std::move(opaque), leaveOutKey);
}

} // namespace lumadesk

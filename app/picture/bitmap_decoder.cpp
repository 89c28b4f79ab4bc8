// Windows bitmaps through Qt's BMP reader, behind the checks the picture needs.
#include "app/picture/decoders.h"
#include "app/picture/raster_graphic.h"
#include "base/failure.h"

#include "app/picture/picture_limits.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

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

// Headers of 52 and 56 bytes are the 40-byte header followed by the colour masks, which
// is how a 40-byte header with bit fields continues: Qt's reader reads them as that.
QByteArray WithMaskHeadersAsInfoHeader(QByteArray bytes) {
    constexpr quint32 kInfoHeaderSize = 40;
    if (bytes.size() >= kFileHeaderSize + 4) {
        auto* size = reinterpret_cast<uchar*>(bytes.data()) + kFileHeaderSize;
        const quint32 headerSize = qFromLittleEndian<quint32>(size);
        if (headerSize == 52 || headerSize == 56) {
            qToLittleEndian<quint32>(kInfoHeaderSize, size);
        }
    }
    return bytes;
}

} // namespace

GraphicPtr DecodeBitmap(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return std::make_shared<RasterGraphic>(QImage());
    }
    if (!bytes.startsWith("BM")) {
        throw InvalidBitmap();
    }
    QBuffer buffer;
    buffer.setData(WithMaskHeadersAsInfoHeader(bytes));
    buffer.open(QIODevice::ReadOnly);
    ConfigurePictureLimits();
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        throw InvalidBitmap();
    }
    // A transparent view leaves out the bottom-left pixel's colour, white for monochrome.
    const QRgb key =
        BitCount(bytes) == 1 ? qRgb(255, 255, 255) : image.pixel(0, image.height() - 1);
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    if (opaque.isNull()) {
        throw InvalidBitmap();
    }
    return std::make_shared<RasterGraphic>(
        std::move(opaque), [key](const QImage& opaque) { return WithoutColour(opaque, key); });
}

} // namespace lumadesk

// Icons through Qt's ICO reader; animated cursors show the first icon of their frame list.
#include "app/picture/decoders.h"
#include "app/picture/raster_graphic.h"
#include "base/failure.h"

#include "app/picture/picture_limits.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <cstdlib>
#include <optional>

namespace lumadesk {
namespace {

// Turns the bytes of an icon file or an animated cursor into one raster graphic. Both entry points
// end in the same directory decoder, which checks the header, reads the images through Qt and
// keeps the best match. An animated cursor first has a frame cut out of its RIFF container, and
// that frame is then handled as an icon file of its own. No state is kept between calls, and bytes
// that yield no image end in a thrown Failure.
constexpr int kIconDirectorySize = 6;
constexpr int kIconEntrySize = 16;
// The size a desktop asks for when it draws an icon; the nearest image is shown.
constexpr int kPreferredIconSize = 32;

enum class IconType : quint16 { Icon = 1, Cursor = 2 };

Failure InvalidIcon() {
    return Failure("Icon image is not valid");
}
Failure InvalidAnimatedCursor() {
    return Failure("Animated cursor image is not valid");
}

// Does no bounds check: the caller must already know that two bytes exist at this offset.
quint16 Word(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

quint32 DoubleWord(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

bool HasIconDirectory(const QByteArray& bytes, bool allowCursor) {
    // The size test comes first so that the header reads here and below stay inside the buffer.
    if (bytes.size() < kIconDirectorySize + kIconEntrySize || Word(bytes, 0) != 0) {
        return false;
    }
    const quint16 type = Word(bytes, 2);
    const quint16 count = Word(bytes, 4);
    const bool typeAccepted = type == static_cast<quint16>(IconType::Icon) ||
                              (allowCursor && type == static_cast<quint16>(IconType::Cursor));
    // The whole entry table must be present: two entries need 6 + 2 * 16 = 38 bytes.
    return typeAccepted && count > 0 &&
           bytes.size() >= kIconDirectorySize + qsizetype{count} * kIconEntrySize;
}

GraphicPtr DecodeIconDirectory(const QByteArray& bytes, bool allowCursor) {
    if (!HasIconDirectory(bytes, allowCursor)) {
        throw InvalidIcon();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ConfigurePictureLimits();
    QImageReader reader(&buffer, "ico");
    std::optional<QImage> best;
    // A reported count of zero or less still gets one read attempt.
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) {
            break;
        }
        QImage image = reader.read();
        // One unreadable image does not reject the file; the others may still decode.
        if (image.isNull()) {
            continue;
        }
        const auto distance = [](const QImage& candidate) {
            return std::abs(candidate.width() - kPreferredIconSize) +
                   std::abs(candidate.height() - kPreferredIconSize);
        };
        // On equal distance the deeper image wins, and on equal depth the earlier one stays. 16x16
        // and 48x48 both score 32, so depth decides between them.
        if (!best || distance(image) < distance(*best) ||
            (distance(image) == distance(*best) && image.depth() > best->depth())) {
            best = std::move(image);
        }
    }
    if (!best) {
        throw InvalidIcon();
    }
    return std::make_shared<RasterGraphic>(
        best->convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// The first "icon" chunk of the RIFF ACON file, found by walking the chunks within the
// file's own bytes whatever sizes the headers claim.
std::optional<QByteArray> FirstAnimationFrame(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "ACON") {
        return std::nullopt;
    }
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype declared = DoubleWord(bytes, at + 4);
        const qsizetype available = std::min<qsizetype>(declared, bytes.size() - at - 8);
        // Skips the 8-byte header and the type, so nested chunks pass through this same loop.
        if (id == "LIST") {
            // Step into the list: its chunks follow its 4-byte type.
            at += 12;
            continue;
        }
        if (id == "icon") {
            return bytes.mid(at + 8, available);
        }
        // Chunk data is padded to an even length: a 5-byte chunk at 12 puts the next at 26.
        at += 8 + available + (available & 1);
    }
    return std::nullopt;
}

} // namespace

GraphicPtr DecodeIcon(const QByteArray& bytes) {
    return DecodeIconDirectory(bytes, false);
}

GraphicPtr DecodeAnimatedCursor(const QByteArray& bytes) {
    const std::optional<QByteArray> frame = FirstAnimationFrame(bytes);
    if (!frame) {
        throw InvalidAnimatedCursor();
    }
    try {
        // Frames may carry the cursor type, which DecodeIcon refuses.
        return DecodeIconDirectory(*frame, true);
    } catch (const Failure&) {
        throw InvalidAnimatedCursor();
    }
}

} // namespace lumadesk

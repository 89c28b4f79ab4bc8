// Icons through Qt's ICO reader; animated cursors show the first icon of their frame list.
#include "base/failure.h"
#include "picture/decoders.h"
#include "picture/raster_graphic.h"

#include "picture/byte_reader.h"
#include "picture/picture_limits.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace lumadesk {
namespace {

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

quint16 Word(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

quint32 DoubleWord(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

bool HasIconDirectory(const QByteArray& bytes, bool allowCursor) {
    if (bytes.size() < kIconDirectorySize + kIconEntrySize || Word(bytes, 0) != 0) {
        return false;
    }
    const quint16 type = Word(bytes, 2);
    const quint16 count = Word(bytes, 4);
    const bool typeAccepted = type == static_cast<quint16>(IconType::Icon) ||
                              (allowCursor && type == static_cast<quint16>(IconType::Cursor));
    return typeAccepted && count > 0 &&
           bytes.size() >= kIconDirectorySize + qsizetype{count} * kIconEntrySize;
}

// One image of the directory as its entry and the image's own header state it.
struct IconEntry {
    int index = 0;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    qsizetype offset = 0;
    qsizetype size = 0;
};

// The bytes a DIB icon image needs: info header, colours, colour rows and mask rows.
qsizetype DibIconLength(const ByteReader& image, const IconEntry& entry) {
    const auto headerSize = image.u32(0);
    const auto coloursUsed = image.u32(32);
    constexpr int kMaxSide = 1 << 16; // far beyond any icon, and no overflow below
    if (!headerSize || *headerSize > 1024 || entry.bitCount > 32 || entry.width > kMaxSide ||
        entry.height > kMaxSide) {
        return 0;
    }
    qsizetype colours = coloursUsed ? std::min<quint32>(*coloursUsed, 256) : 0;
    if (colours == 0 && entry.bitCount <= 8) {
        colours = qsizetype{1} << entry.bitCount;
    }
    const auto rowBytes = [&](qint64 bits) {
        return qsizetype((entry.width * bits + 31) / 32 * 4);
    };
    return qsizetype(*headerSize) + colours * 4 +
           (rowBytes(entry.bitCount) + rowBytes(1)) * qsizetype{entry.height};
}

// Size and depth from the image's own header (a PNG's IHDR or a DIB's info header), which
// the directory's one-byte fields only round; nothing when neither is there.
std::optional<IconEntry> ReadEntry(const QByteArray& bytes, int index) {
    const ByteReader file(bytes);
    const qsizetype at = kIconDirectorySize + qsizetype{index} * kIconEntrySize;
    const auto size = file.u32(at + 8);
    const auto offset = file.u32(at + 12);
    if (!size || !offset || *offset >= static_cast<quint64>(bytes.size())) {
        return std::nullopt;
    }
    IconEntry entry;
    entry.index = index;
    entry.offset = *offset;
    entry.size = std::min<qsizetype>(*size, bytes.size() - entry.offset);
    const ByteReader image = file.slice(entry.offset, bytes.size() - entry.offset);
    static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
    if (image.bytes(0, 8) == kPngSignature) {
        const auto width = image.read<quint32>(16);
        const auto height = image.read<quint32>(20);
        if (!width || !height) {
            return std::nullopt;
        }
        // Big-endian in a PNG.
        entry.width = static_cast<int>(std::min<quint32>(qFromBigEndian(*width), 1u << 30));
        entry.height = static_cast<int>(std::min<quint32>(qFromBigEndian(*height), 1u << 30));
        entry.bitCount = 32;
        return entry;
    }
    const auto width = image.i32(4);
    const auto height = image.i32(8);
    const auto bitCount = image.u16(14);
    if (!width || !height || !bitCount || *width <= 0 || *height <= 0) {
        return std::nullopt;
    }
    entry.width = *width;
    entry.height = *height / 2; // the colour rows, then the mask rows
    entry.bitCount = *bitCount;
    // Writers that understate the entry's length are common; the image's own header says
    // what it needs, read within the file.
    entry.size = std::max(
        entry.size, std::min(DibIconLength(image, entry), qsizetype(bytes.size()) - entry.offset));
    return entry;
}

// The image a desktop would show: nearest to its preferred size, then the deepest.
std::optional<IconEntry> BestEntry(const QByteArray& bytes) {
    const int count = qFromLittleEndian<quint16>(bytes.constData() + 4);
    std::optional<IconEntry> best;
    const auto distance = [](const IconEntry& entry) {
        return std::abs(qint64{entry.width} - kPreferredIconSize) +
               std::abs(qint64{entry.height} - kPreferredIconSize);
    };
    for (int i = 0; i < count; ++i) {
        const std::optional<IconEntry> entry = ReadEntry(bytes, i);
        if (entry && (!best || distance(*entry) < distance(*best) ||
                      (distance(*entry) == distance(*best) && entry->bitCount > best->bitCount))) {
            best = entry;
        }
    }
    return best;
}

// An icon file holding only the chosen image, for Qt's reader.
QByteArray SingleImageIcon(const QByteArray& bytes, const IconEntry& entry, quint16 type) {
    QByteArray icon(kIconDirectorySize + kIconEntrySize, '\0');
    auto* data = reinterpret_cast<uchar*>(icon.data());
    qToLittleEndian<quint16>(type, data + 2);
    qToLittleEndian<quint16>(1, data + 4);
    // The directory entry as it was, pointing at the image right behind it.
    std::memcpy(data + kIconDirectorySize,
                bytes.constData() + kIconDirectorySize + qsizetype{entry.index} * kIconEntrySize,
                kIconEntrySize);
    qToLittleEndian<quint32>(static_cast<quint32>(entry.size), data + kIconDirectorySize + 8);
    qToLittleEndian<quint32>(kIconDirectorySize + kIconEntrySize, data + kIconDirectorySize + 12);
    icon.append(bytes.constData() + entry.offset, entry.size);
    return icon;
}

GraphicPtr DecodeIconDirectory(const QByteArray& bytes, bool allowCursor, PixelBudget& budget) {
    if (!HasIconDirectory(bytes, allowCursor)) {
        throw InvalidIcon();
    }
    // Chosen from the headers, so only one image is ever decoded however many the
    // directory lists.
    const std::optional<IconEntry> entry = BestEntry(bytes);
    // Qt's reading and the premultiplied form, then the first drawing.
    if (!entry || !budget.take(entry->width, entry->height, 4) ||
        !budget.take(entry->width, entry->height, 4) ||
        !budget.takePictureDrawing(entry->width, entry->height)) {
        throw InvalidIcon();
    }
    QBuffer buffer;
    buffer.setData(SingleImageIcon(bytes, *entry, Word(bytes, 2)));
    buffer.open(QIODevice::ReadOnly);
    ConfigurePictureLimits();
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();
    if (image.isNull()) {
        throw InvalidIcon();
    }
    return std::make_shared<RasterGraphic>(
        image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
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
        if (id == "LIST") {
            // Step into the list: its chunks follow its 4-byte type.
            at += 12;
            continue;
        }
        if (id == "icon") {
            // A view on the file's bytes, which outlive the decode.
            return QByteArray::fromRawData(bytes.constData() + at + 8, available);
        }
        at += 8 + available + (available & 1);
    }
    return std::nullopt;
}

} // namespace

GraphicPtr DecodeIcon(const QByteArray& bytes, PixelBudget& budget) {
    return DecodeIconDirectory(bytes, false, budget);
}

GraphicPtr DecodeAnimatedCursor(const QByteArray& bytes, PixelBudget& budget) {
    const std::optional<QByteArray> frame = FirstAnimationFrame(bytes);
    if (!frame) {
        throw InvalidAnimatedCursor();
    }
    try {
        return DecodeIconDirectory(*frame, true, budget);
    } catch (const Failure&) {
        throw InvalidAnimatedCursor();
    }
}

} // namespace lumadesk

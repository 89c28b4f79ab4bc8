#include "picture/packed_pixels.h"

#include "picture/byte_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace lumadesk {
namespace {

constexpr qsizetype kFileHeaderSize = 14;
constexpr quint32 kInfoHeaderSize = 40;
constexpr quint32 kBiRgb = 0;
constexpr quint32 kBiBitFields = 3;
constexpr quint32 kBiAlphaBitFields = 6;

// One channel's mask: where it starts and how many bits it has.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int width = 0;

    explicit Channel(quint32 bits)
        : mask(bits), shift(bits ? std::countr_zero(bits) : 0),
          width(bits ? std::bit_width(bits >> std::countr_zero(bits)) : 0) {}
    int scaled(quint32 pixel) const {
        if (width == 0) {
            return 0;
        }
        const quint64 max = (quint64{1} << width) - 1;
        const quint64 value = (pixel & mask) >> shift;
        return int((value * 255 + max / 2) / max);
    }
};

// The header fields both readers need, and where the rows are.
struct Layout {
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    int bitCount = 0;
    quint32 compression = 0;
    quint32 headerSize = 0;
    qsizetype bitsAt = 0;
    qsizetype stride = 0;
};

std::optional<Layout> ReadLayout(const ByteReader& file) {
    const auto bitsAt = file.u32(10);
    const auto headerSize = file.u32(kFileHeaderSize);
    const auto width = file.i32(kFileHeaderSize + 4);
    const auto height = file.i32(kFileHeaderSize + 8);
    const auto bitCount = file.u16(kFileHeaderSize + 14);
    const auto compression = file.u32(kFileHeaderSize + 16);
    if (!bitsAt || !headerSize || *headerSize < kInfoHeaderSize || !width || !height || !bitCount ||
        !compression || *width <= 0 || *height == 0 || *height == INT32_MIN ||
        (*bitCount != 16 && *bitCount != 32)) {
        return std::nullopt;
    }
    Layout layout{*width,       std::abs(*height), *height > 0, *bitCount,
                  *compression, *headerSize,       *bitsAt,     0};
    layout.stride = (qsizetype{layout.width} * layout.bitCount + 31) / 32 * 4;
    // Every row must be in the file, so the image costs no more than the file's bytes.
    if (layout.stride > file.size() || !file.has(layout.bitsAt, layout.stride * layout.height)) {
        return std::nullopt;
    }
    return layout;
}

quint32 PixelAt(const ByteReader& file, const Layout& layout, int x, int row) {
    const qsizetype at =
        layout.bitsAt + qsizetype{row} * layout.stride + qsizetype{x} * (layout.bitCount / 8);
    return layout.bitCount == 16 ? quint32(*file.u16(at)) : *file.u32(at);
}

template <typename Colour>
QImage Pixels(const ByteReader& file, const Layout& layout, QImage::Format format, Colour colour) {
    QImage image(layout.width, layout.height, format);
    if (image.isNull()) {
        return image;
    }
    for (int y = 0; y < layout.height; ++y) {
        const int row = layout.bottomUp ? layout.height - 1 - y : y;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < layout.width; ++x) {
            line[x] = colour(PixelAt(file, layout, x, row));
        }
    }
    return image;
}

} // namespace

std::optional<QImage> ReadBitFieldsBitmap(const QByteArray& bytes) {
    const ByteReader file(bytes);
    const auto layout = ReadLayout(file);
    if (!layout ||
        (layout->compression != kBiBitFields && layout->compression != kBiAlphaBitFields)) {
        return std::nullopt;
    }
    // The masks follow a 40-byte header, or sit inside a longer one.
    const qsizetype masksAt = kFileHeaderSize + kInfoHeaderSize;
    const bool hasAlpha = layout->headerSize >= 56 || layout->compression == kBiAlphaBitFields;
    std::array<Channel, 4> channels{Channel(0), Channel(0), Channel(0), Channel(0)};
    for (int i = 0; i < (hasAlpha ? 4 : 3); ++i) {
        const auto mask = file.u32(masksAt + 4 * i);
        if (!mask) {
            return std::nullopt;
        }
        channels[std::size_t(i)] = Channel(*mask);
    }
    // Qt reads masks of 3 to 8 bits right; only the others are read here.
    const bool unusual = std::any_of(channels.begin(), channels.begin() + 3, [](const Channel& c) {
        return c.width != 0 && (c.width < 3 || c.width > 8);
    });
    if (!unusual) {
        return std::nullopt;
    }
    const Channel& alpha = channels[3];
    const QImage image =
        Pixels(file, *layout, QImage::Format_ARGB32, [&channels, &alpha](quint32 pixel) {
            return qRgba(channels[0].scaled(pixel), channels[1].scaled(pixel),
                         channels[2].scaled(pixel), alpha.width ? alpha.scaled(pixel) : 255);
        });
    return image.isNull() ? std::nullopt : std::optional(image);
}

std::optional<QImage> ReadPremultipliedBitmap(const QByteArray& bytes) {
    const ByteReader file(bytes);
    const auto layout = ReadLayout(file);
    if (!layout || layout->bitCount != 32) {
        return std::nullopt;
    }
    // Bit fields that name the usual bytes (red 0xFF0000, green 0xFF00, blue 0xFF, as
    // GDI+ and DIB sections write them) leave the fourth byte the alpha, as BI_RGB does.
    if (layout->compression == kBiBitFields || layout->compression == kBiAlphaBitFields) {
        const qsizetype masksAt = kFileHeaderSize + kInfoHeaderSize;
        if (file.u32(masksAt) != 0x00FF0000u || file.u32(masksAt + 4) != 0x0000FF00u ||
            file.u32(masksAt + 8) != 0x000000FFu) {
            return std::nullopt;
        }
    } else if (layout->compression != kBiRgb) {
        return std::nullopt;
    }
    const QImage image =
        Pixels(file, *layout, QImage::Format_ARGB32_Premultiplied, [](quint32 pixel) {
            // A colour above its alpha is no premultiplied colour; it is held to the alpha.
            const int a = int(pixel >> 24);
            return qRgba(std::min(qRed(pixel), a), std::min(qGreen(pixel), a),
                         std::min(qBlue(pixel), a), a);
        });
    return image.isNull() ? std::nullopt : std::optional(image);
}

} // namespace lumadesk

// Rules of the raster formats that a one-line change would break unnoticed, each shown by a
// little file written here whose rows or entries differ: GIF interlace passes, the logical
// screen outside every frame, and the icon entry a desktop shows among equal sizes.
#include "picture/decoders.h"
#include "tests/unit/picture/metafile_builder.h"

#include <QImage>
#include <gtest/gtest.h>
#include <vector>

namespace lumadesk {
namespace {

using test::AppendU16;
using test::AppendU32;

constexpr int kBackgroundIndex = 9;

QRgb GifColour(int index) {
    return qRgb(index * 15, 100, 255 - index * 15);
}

// A 3 x 8 GIF screen with one interlaced frame 1 pixel wide at its left edge; row y of the
// frame has colour index y. The rows travel in GIF's pass order (0, 4; 2, 6; 1, 3, 5, 7), each
// index a 5-bit LZW literal: eight literals never grow the code table past 5 bits.
QByteArray InterlacedGif() {
    QByteArray gif("GIF89a");
    AppendU16(gif, 3);
    AppendU16(gif, 8);
    gif.append(char(0xF3)).append(char(kBackgroundIndex)).append('\0'); // 16 global colours
    for (int i = 0; i < 16; ++i) {
        const QRgb colour = GifColour(i);
        gif.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    }
    gif.append(',');
    AppendU16(gif, 0);
    AppendU16(gif, 0);
    AppendU16(gif, 1);
    AppendU16(gif, 8);
    gif.append(char(0x40)); // interlaced, no local colours
    gif.append(char(4));    // minimum code size: clear 16, end 17
    std::vector<int> codes = {16, 0, 4, 2, 6, 1, 3, 5, 7, 17};
    QByteArray data;
    quint32 buffer = 0;
    int bits = 0;
    for (const int code : codes) {
        buffer |= quint32(code) << bits;
        bits += 5;
        while (bits >= 8) {
            data.append(char(buffer & 0xFF));
            buffer >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) {
        data.append(char(buffer & 0xFF));
    }
    gif.append(char(data.size())).append(data).append('\0').append(';');
    return gif;
}

TEST(RasterRules, GifRowsFollowTheInterlacePassesAndTheScreenKeepsItsBackground) {
    const QImage image = DecodeGif(InterlacedGif())->toImage();
    ASSERT_EQ(image.size(), QSize(3, 8));
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(image.pixel(0, y) & 0xFFFFFF, GifColour(y) & 0xFFFFFF) << "frame row " << y;
        EXPECT_EQ(image.pixel(2, y) & 0xFFFFFF, GifColour(kBackgroundIndex) & 0xFFFFFF)
            << "outside the frame, row " << y;
    }
}

// One 2 x 2 icon image of the given depth (24 or 32 bits) in one colour (B, G, R), opaque.
QByteArray IconImage(int bitCount, const char bgr[3]) {
    QByteArray image = test::InfoHeader(2, 4, bitCount); // the height counts the mask too
    for (int row = 0; row < 2; ++row) {
        QByteArray line;
        for (int x = 0; x < 2; ++x) {
            line.append(bgr, 3);
            if (bitCount == 32) {
                line.append(char(0xFF));
            }
        }
        while (line.size() % 4 != 0) {
            line.append('\0');
        }
        image.append(line);
    }
    image.append(QByteArray(8, '\0')); // the AND mask: 0 bits, opaque
    return image;
}

// Among entries of the same size the deepest is shown, wherever it stands in the directory.
TEST(RasterRules, IconsShowTheDeepestEntryAmongEqualSizes) {
    const QByteArray images[] = {IconImage(24, "\x00\x00\xFF"), IconImage(32, "\xFF\x00\x00")};
    for (const bool deepFirst : {false, true}) {
        QByteArray icon;
        AppendU16(icon, 0);
        AppendU16(icon, 1);
        AppendU16(icon, 2);
        qsizetype at = 6 + 2 * 16;
        QByteArray bodies;
        for (int i = 0; i < 2; ++i) {
            const QByteArray& image = images[deepFirst ? 1 - i : i];
            const int bitCount = &image == &images[1] ? 32 : 24;
            icon.append(char(2)).append(char(2)).append('\0').append('\0');
            AppendU16(icon, 1);
            AppendU16(icon, std::uint16_t(bitCount));
            AppendU32(icon, std::uint32_t(image.size()));
            AppendU32(icon, std::uint32_t(at));
            at += image.size();
            bodies.append(image);
        }
        const QImage shown = DecodeIcon(icon + bodies)->toImage();
        ASSERT_EQ(shown.size(), QSize(2, 2));
        EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 255)) << (deepFirst ? "deep first" : "deep last");
    }
}

} // namespace
} // namespace lumadesk

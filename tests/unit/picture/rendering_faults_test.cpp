// Pictures other renderers draw and ours once did not: per-pixel alpha blends, curves inside
// paths, monochrome pattern brushes, unusual bit-field masks and icons whose directory
// understates an image's length.
#include "picture/decoders.h"
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using test::AppendU16;
using test::AppendU32;
using test::EmfBuilder;
using test::InfoHeader;
using test::kNullPen;
using test::Played;

constexpr std::int32_t kBlackBrush = std::int32_t(0x80000004u);
constexpr std::uint32_t kEmrAlphaBlend = 114, kEmrCreateMonoBrush = 93;
constexpr std::uint32_t kEmrBeginPath = 59, kEmrEndPath = 60, kEmrCloseFigure = 61;
constexpr std::uint32_t kEmrFillPath = 62, kEmrMoveToEx = 27, kEmrPolyBezierTo = 5;

bool Near(QRgb a, QRgb b, int tolerance = 2) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance &&
           std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

TEST(RenderingFaults, PerPixelAlphaBlendsOntoWhatIsBelow) {
    // A 2 x 1 premultiplied source: transparent, then blue at half alpha; stretched over the
    // left half of a red picture. Result = source + (1 - alpha) x destination.
    QByteArray bits;
    AppendU32(bits, 0x00000000);
    AppendU32(bits, 0x80000080); // BGRA bytes: blue 0x80, alpha 0x80
    EmfBuilder emf(48, 48);
    emf.record(37, {kNullPen}).solidBrush(1, 0x0000FF).select(1).rectangle(0, 0, 48, 48);
    const std::uint32_t perPixelFullConstant = 0x01FF0000; // AC_SRC_ALPHA, constant 255
    emf.stretchBlit(kEmrAlphaBlend, 0, 0, 24, 48, perPixelFullConstant, InfoHeader(2, 1, 32), bits,
                    2, 1);
    const QImage image = Played(emf.bytes());
    EXPECT_EQ(image.pixel(4, 20), qRgb(255, 0, 0)) << "a transparent source keeps the red";
    EXPECT_TRUE(Near(image.pixel(18, 20), qRgb(127, 0, 128))) << std::hex << image.pixel(18, 20);
    EXPECT_EQ(image.pixel(40, 20), qRgb(255, 0, 0));

    // Constant alpha 0x80 on top of the per-pixel alpha halves the blue again.
    EmfBuilder halved(48, 48);
    halved.record(37, {kNullPen}).solidBrush(1, 0x0000FF).select(1).rectangle(0, 0, 48, 48);
    halved.stretchBlit(kEmrAlphaBlend, 0, 0, 24, 48, 0x01800000, InfoHeader(2, 1, 32), bits, 2, 1);
    const QImage faded = Played(halved.bytes());
    EXPECT_TRUE(Near(faded.pixel(18, 20), qRgb(191, 0, 64), 3)) << std::hex << faded.pixel(18, 20);
}

// An icon above its file name, as Windows applications write a document shown as an icon: a
// 4 x 4 icon whose border is transparent (0, 0, 0, 0) around a blue centre, blended onto
// white from a 32-bit DIB with bit fields, and the name in PALETTEINDEX(7). GDI blends the
// border away and draws the name light grey; black would show as a square and as heavy text.
TEST(RenderingFaults, IconsShownAsDocumentsBlendAndLabelInPaletteColours) {
    QByteArray icon;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool centre = (x == 1 || x == 2) && (y == 1 || y == 2);
            AppendU32(icon, centre ? 0xFF0000FFu : 0u); // BGRA: opaque blue, or nothing
        }
    }
    const QByteArray bitFields = InfoHeader(4, 4, 32, 3, {0xFF0000, 0xFF00, 0xFF});
    const struct {
        const char* what;
        QByteArray header;
        std::uint32_t blend;
    } cases[] = {
        {"BI_BITFIELDS source", bitFields, 0x01FF0000},
        {"AlphaFormat with a bit besides AC_SRC_ALPHA", InfoHeader(4, 4, 32), 0x03FF0000},
    };
    for (const auto& c : cases) {
        EmfBuilder emf(48, 48);
        emf.record(37, {kNullPen}).solidBrush(1, 0xFFFFFF).select(1).rectangle(0, 0, 48, 48);
        emf.stretchBlit(kEmrAlphaBlend, 8, 0, 32, 32, c.blend, c.header, icon, 4, 4);
        const QImage image = Played(emf.bytes());
        EXPECT_EQ(image.pixel(10, 2), qRgb(255, 255, 255)) << c.what << ": the border blends away";
        EXPECT_EQ(image.pixel(24, 16), qRgb(0, 0, 255)) << c.what;
    }
    EmfBuilder label(48, 48);
    label.record(18, {1}).record(24, {0x01000007}); // TRANSPARENT; PALETTEINDEX(7)
    label.font(1, -16, 0, QStringLiteral("Liberation Sans")).select(1);
    label.textOut(2, 30, QStringLiteral("HHH"));
    const QImage text = Played(label.bytes());
    int grey = 0, dark = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const QRgb pixel = text.pixel(x, y);
            grey += pixel == qRgb(192, 192, 192);
            dark += qAlpha(pixel) == 255 && qGray(pixel) < 150;
        }
    }
    EXPECT_GT(grey, 20) << "the default palette's entry 7 is light grey";
    EXPECT_EQ(dark, 0);
}

// Two squares drawn as straight cubic curves from MoveToEx, each side's control points on
// the side; filled, exactly the two squares are painted whether their figures are closed.
TEST(RenderingFaults, CurvesInsidePathsContinueTheirOwnFigure) {
    const auto square = [](EmfBuilder& emf, int left, int top, int size, bool close) {
        const int right = left + size, bottom = top + size;
        emf.record(kEmrMoveToEx, {left, top});
        // Bounds, count, then three points per side (control, control, end).
        emf.record(kEmrPolyBezierTo,
                   {0,      0,         0,      0,        9,       left + 4, top,        right - 4,
                    top,    right,     top,    right,    top + 4, right,    bottom - 4, right,
                    bottom, right - 4, bottom, left + 4, bottom,  left,     bottom});
        if (close) {
            emf.record(kEmrCloseFigure, {});
        }
    };
    for (const bool close : {false, true}) {
        EmfBuilder emf(48, 48);
        emf.record(37, {kNullPen}).record(37, {kBlackBrush});
        emf.record(kEmrBeginPath, {});
        square(emf, 4, 4, 16, close);
        square(emf, 28, 28, 16, close);
        emf.record(kEmrEndPath, {}).record(kEmrFillPath, {0, 0, 47, 47});
        const QImage image = Played(emf.bytes());
        const auto inside = [](int x, int y, int left, int top) {
            return x >= left && x < left + 16 && y >= top && y < top + 16;
        };
        const auto onEdge = [](int x, int y, int left, int top) {
            const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
            return (near(x, left) || near(x, left + 16) || near(y, top) || near(y, top + 16)) &&
                   x >= left - 1 && x <= left + 17 && y >= top - 1 && y <= top + 17;
        };
        int wrong = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                if (onEdge(x, y, 4, 4) || onEdge(x, y, 28, 28)) {
                    continue; // the rasteriser's choice of edge pixels
                }
                const bool painted = qAlpha(image.pixel(x, y)) != 0;
                wrong += painted != (inside(x, y, 4, 4) || inside(x, y, 28, 28));
            }
        }
        EXPECT_EQ(wrong, 0) << (close ? "closed" : "open") << " figures";
    }
}

// An 8 x 8 monochrome brush whose rows are 1111 0000: GDI paints the 1 bits in the
// background colour and the 0 bits in the text colour, whatever the bitmap's colour table.
TEST(RenderingFaults, MonochromeBrushesTakeTheTextAndBackgroundColours) {
    QByteArray bits;
    for (int row = 0; row < 8; ++row) {
        AppendU32(bits, 0xF0);
    }
    EmfBuilder emf(16, 16);
    emf.record(24, {0xFF0000}).record(25, {0x00FF00}); // text blue, background green
    emf.withDib(kEmrCreateMonoBrush, {1, 0}, InfoHeader(8, 8, 1, 0, {0x000000, 0xFFFFFF}), bits);
    emf.record(37, {kNullPen}).select(1).rectangle(0, 0, 16, 16);
    const QImage image = Played(emf.bytes());
    for (const int y : {1, 6, 12}) {
        EXPECT_EQ(image.pixel(1, y), qRgb(0, 255, 0)) << "1 bits, row " << y;
        EXPECT_EQ(image.pixel(6, y), qRgb(0, 0, 255)) << "0 bits, row " << y;
        EXPECT_EQ(image.pixel(9, y), qRgb(0, 255, 0)) << "the pattern repeats, row " << y;
    }
}

QByteArray BitmapFile(const QByteArray& infoHeader, const QByteArray& bits) {
    QByteArray file("BM");
    AppendU32(file, std::uint32_t(14 + infoHeader.size() + bits.size()));
    AppendU32(file, 0);
    AppendU32(file, std::uint32_t(14 + infoHeader.size()));
    return file + infoHeader + bits;
}

TEST(RenderingFaults, BitFieldChannelsAreScaledFromTheirWidth) {
    // 16 bits: red 1 bit, green 9 bits, blue 6 bits; one row of four pixels.
    QByteArray narrowAndWide;
    for (const std::uint16_t pixel : {0x0001, 0x03FE, 0x0200, 0xFC00}) {
        AppendU16(narrowAndWide, pixel);
    }
    // 32 bits: red 7 bits, green 17 bits, blue 8 bits.
    QByteArray wide;
    for (const std::uint32_t pixel : {0x00FE0000u, 0x0001FFFFu, 0x00010000u, 0xFF000000u}) {
        AppendU32(wide, pixel);
    }
    const struct {
        const char* what;
        QByteArray file;
        QRgb expected[4];
    } cases[] = {
        {"16-bit 1/9/6",
         BitmapFile(InfoHeader(4, 1, 16, 3, {0x0001, 0x03FE, 0xFC00}), narrowAndWide),
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 128, 0), qRgb(0, 0, 255)}},
        {"32-bit 7/17/8",
         BitmapFile(InfoHeader(4, 1, 32, 3, {0x00FE0000, 0x0001FFFF, 0xFF000000}), wide),
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 128, 0), qRgb(0, 0, 255)}},
    };
    for (const auto& c : cases) {
        const QImage image = DecodeBitmap(c.file)->toImage();
        ASSERT_EQ(image.size(), QSize(4, 1)) << c.what;
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(image.pixel(x, 0), c.expected[x]) << c.what << " pixel " << x;
        }
    }
}

// A 2 x 2 32-bit icon whose directory entry states 40 bytes, the info header alone.
TEST(RenderingFaults, IconsAreReadToWhatTheirImageHeaderNeeds) {
    QByteArray icon;
    for (const std::uint16_t word : {0, 1, 1}) {
        AppendU16(icon, word);
    }
    icon.append(char(2)).append(char(2)).append(char(0)).append(char(0));
    AppendU16(icon, 1);
    AppendU16(icon, 32);
    AppendU32(icon, 40);
    AppendU32(icon, 22);
    icon.append(InfoHeader(2, 4, 32));
    for (int i = 0; i < 4; ++i) {
        AppendU32(icon, 0xFF0000FF); // opaque blue
    }
    for (int i = 0; i < 2; ++i) {
        AppendU32(icon, 0); // mask rows: all shown
    }
    const QImage image = DecodeIcon(icon)->toImage();
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
}

// Text in a font of the given face, black on a transparent 64 x 64 picture.
QImage TextInFace(const char* face, const char* text) {
    QByteArray font;
    AppendU32(font, 1);                                    // slot
    for (const std::int32_t value : {-40, 0, 0, 0, 400}) { // height, width, ..., weight
        AppendU32(font, std::uint32_t(value));
    }
    AppendU32(font, 0x02000000); // no italics, underline or strike-out; SYMBOL_CHARSET
    AppendU32(font, 0);
    QByteArray name(64, '\0');
    for (int i = 0; face[i]; ++i) {
        name[2 * i] = face[i];
    }
    font.append(name);
    EmfBuilder emf(64, 64);
    emf.record(82, font).select(1).record(18, {1}); // transparent background
    QByteArray record;
    const int length = int(std::strlen(text));
    for (const int value : {0, 0, 63, 63, 1, 0, 0, 8, 8, length, 76, 0, 0, 0, 0, 0, 0}) {
        AppendU32(record, std::uint32_t(value));
    }
    for (int i = 0; i < length; ++i) {
        AppendU16(record, std::uint16_t(text[i]));
    }
    if (length % 2) {
        AppendU16(record, 0);
    }
    emf.record(84, record);
    return Played(emf.bytes());
}

// The inked pixels' bounding box and count.
std::pair<QRect, int> Ink(const QImage& image) {
    QRect box;
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                box |= QRect(x, y, 1, 1);
                ++ink;
            }
        }
    }
    return {box, ink};
}

// "l" in Wingdings is a black circle; with no Wingdings installed it must not come out as
// the letter l of another font (a tall thin stroke) but as a round blob.
TEST(RenderingFaults, MissingWingdingsDrawsItsSymbols) {
    const auto [box, ink] = Ink(TextInFace("Wingdings", "l"));
    ASSERT_FALSE(box.isEmpty());
    const double aspect = double(box.width()) / box.height();
    EXPECT_GT(aspect, 0.75) << box.width() << " x " << box.height();
    EXPECT_LT(aspect, 1.33) << box.width() << " x " << box.height();
    EXPECT_GT(ink, 0.6 * box.width() * box.height()) << "a filled circle";
}

// The other symbol faces, missing too, draw their symbols and not the Latin letters that the
// font standing in for them has at those codes.
TEST(RenderingFaults, MissingSymbolFacesDrawSymbolsNotLetters) {
    const struct {
        const char* face;
        const char* text; // a check mark, up triangle, check mark
    } cases[] = {{"Wingdings 2", "P"}, {"Wingdings 3", "p"}, {"Webdings", "a"}};
    for (const auto& symbol : cases) {
        const QImage drawn = TextInFace(symbol.face, symbol.text);
        EXPECT_FALSE(Ink(drawn).first.isEmpty()) << symbol.face;
        EXPECT_NE(drawn, TextInFace("DejaVu Sans", symbol.text)) << symbol.face;
    }
}

} // namespace
} // namespace lumadesk

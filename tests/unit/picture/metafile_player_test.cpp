// The metafile player record by record: raster operations over a known background, text
// placed by its advance array, clipping, and the headers that give a picture its size.
#include "picture/decoders.h"
#include "picture/metafile/font_charset.h"
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"
#include "tests/unit/picture/test_files.h"

#include <QImage>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace lumadesk {
namespace {

using test::AppendU16;
using test::AppendU32;
using test::EmfBuilder;
using test::kBlue;
using test::kNullPen;
using test::kRed;
using test::Played;
using test::WmfBuilder;

constexpr std::uint32_t kEmrBitBlt = 76, kEmrStretchBlt = 77, kEmrSetRop2 = 20;

// A 48 x 48 EMF painted red without outline, then whatever the case adds over its left half.
EmfBuilder RedEmf() {
    EmfBuilder emf(48, 48);
    // The null pen keeps black edge pixels out of the red ground. The red brush takes slot 1 and
    // stays selected, so cases that need another brush create it in slot 2.
    emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1).rectangle(0, 0, 48, 48);
    return emf;
}

// EMR_BITBLT (or EMR_STRETCHBLT with a bitmap) over the left half.
QByteArray Blit(std::uint32_t rop, const QByteArray& dib = {}) {
    QByteArray body;
    // The bounds are inclusive and the destination is x, y, width, height, so 0..23 by 0..47 and
    // 24 x 48 name the same half of the picture.
    for (const int value : {0, 0, 23, 47, 0, 0, 24, 48}) { // bounds, then destination
        AppendU32(body, std::uint32_t(value));
    }
    // Bits 16 to 23 of a raster operation are its truth table over pattern, source and
    // destination: 0xF0 copies the pattern, 0x55 inverts the destination, 0x66 is source XOR
    // destination.
    AppendU32(body, rop);
    AppendU32(body, 0); // source origin
    AppendU32(body, 0);
    // The identity transform for the source. The record stores the raw float bits, so they are
    // copied into an integer instead of being converted.
    for (const float value : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        AppendU32(body, bits);
    }
    AppendU32(body, 0); // background colour, usage
    AppendU32(body, 0);
    // Offsets count from the start of the record: 8 bytes of type and size, the 76 written so far,
    // 16 for the four fields below and 8 for the source extent, which puts the bitmap header at
    // 108. Any field added to the body must be counted here too.
    const std::uint32_t headerAt = 8 + std::uint32_t(body.size()) + 16 + (dib.isEmpty() ? 0 : 8);
    AppendU32(body, dib.isEmpty() ? 0 : headerAt);
    AppendU32(body, dib.isEmpty() ? 0 : 40);
    // The pixels follow the 40-byte header directly, at 148. For OnePixelDib, 44 bytes long, that
    // leaves a pixel size of 4.
    AppendU32(body, dib.isEmpty() ? 0 : headerAt + 40);
    AppendU32(body, dib.isEmpty() ? 0 : std::uint32_t(dib.size() - 40));
    // The two extra fields belong to EMR_STRETCHBLT alone, so a call with a bitmap has to go out
    // as kEmrStretchBlt and one without as kEmrBitBlt.
    if (!dib.isEmpty()) {
        AppendU32(body, 1); // source extent of StretchBlt
        AppendU32(body, 1);
        body.append(dib);
    }
    return body;
}

// A 1 x 1 24-bit DIB of the given colour.
QByteArray OnePixelDib(QRgb colour) {
    QByteArray dib;
    // Header size, width and height.
    for (const std::uint32_t value : {40u, 1u, 1u}) {
        AppendU32(dib, value);
    }
    // One plane, 24 bits per pixel.
    AppendU16(dib, 1);
    AppendU16(dib, 24);
    // The remaining six header fields stay zero: no compression, no palette, no stated resolution.
    for (int i = 0; i < 6; ++i) {
        AppendU32(dib, 0);
    }
    // A DIB stores blue first. The zero byte at the end pads the 3-byte row to the 4-byte multiple
    // that rows need.
    dib.append(char(qBlue(colour)));
    dib.append(char(qGreen(colour)));
    dib.append(char(qRed(colour)));
    dib.append('\0');
    return dib;
}

// Each case draws over the left half of a red picture. One pixel there shows the result of the
// operation, and one in the right half shows that the destination rectangle was respected.
TEST(MetafilePlayer, RasterOperationsCombinePatternSourceAndDestination) {
    const struct {
        const char* what;
        std::function<void(EmfBuilder&)> add;
        QRgb left;
    } cases[] = {
        {"destination kept (0x00AA0029)",
         [](EmfBuilder& e) { e.record(kEmrBitBlt, Blit(0x00AA0029)); }, qRgb(255, 0, 0)},
        {"DSTINVERT", [](EmfBuilder& e) { e.record(kEmrBitBlt, Blit(0x00550009)); },
         qRgb(0, 255, 255)},
        {"BLACKNESS", [](EmfBuilder& e) { e.record(kEmrBitBlt, Blit(0x00000042)); }, qRgb(0, 0, 0)},
        {"WHITENESS", [](EmfBuilder& e) { e.record(kEmrBitBlt, Blit(0x00FF0062)); },
         qRgb(255, 255, 255)},
        {"PATCOPY",
         [](EmfBuilder& e) {
             // Blue goes into slot 2 and replaces red as the selected brush; with red still
             // selected, copying the pattern could not be told from doing nothing.
             e.solidBrush(2, kBlue).select(2).record(kEmrBitBlt, Blit(0x00F00021));
         },
         qRgb(0, 0, 255)},
        {"PATINVERT",
         [](EmfBuilder& e) {
             // Blue XOR red sets both channels, which gives magenta.
             e.solidBrush(2, kBlue).select(2).record(kEmrBitBlt, Blit(0x005A0049));
         },
         qRgb(255, 0, 255)},
        {"pattern AND destination (no fast path)",
         [](EmfBuilder& e) {
             // The brush is written as 0x00BBGGRR, so 0x00FF80 is red 128, green 255, blue 0.
             // ANDed with the red ground (255, 0, 0) it leaves (128, 0, 0).
             e.solidBrush(2, 0x00FF80).select(2).record(kEmrBitBlt, Blit(0x00A000C9));
         },
         qRgb(128, 0, 0)},
        {"SRCINVERT with a white bitmap",
         [](EmfBuilder& e) {
             // White XOR red is cyan. The single source pixel has to be stretched over the whole
             // 24 x 48 area to reach the probe.
             e.record(kEmrStretchBlt, Blit(0x00660046, OnePixelDib(qRgb(255, 255, 255))));
         },
         qRgb(0, 255, 255)},
        {"SRCAND with a green bitmap",
         [](EmfBuilder& e) {
             // Green AND red have no bit in common, hence black.
             e.record(kEmrStretchBlt, Blit(0x008800C6, OnePixelDib(qRgb(0, 255, 0))));
         },
         qRgb(0, 0, 0)},
        {"SetROP2 R2_NOT",
         [](EmfBuilder& e) { e.record(kEmrSetRop2, {6}).rectangle(0, 0, 24, 48); },
         qRgb(0, 255, 255)},
        {"SetROP2 R2_NOP",
         [](EmfBuilder& e) {
             // With blue selected, a player that ignored the mode would paint the left half blue
             // instead of leaving it red.
             e.solidBrush(2, kBlue).select(2).record(kEmrSetRop2, {11}).rectangle(0, 0, 24, 48);
         },
         qRgb(255, 0, 0)},
        {"SetROP2 R2_XORPEN",
         [](EmfBuilder& e) {
             // The drawing mode applies to an ordinary filled rectangle here, with the same
             // outcome as PATINVERT above: blue XOR red.
             e.solidBrush(2, kBlue).select(2).record(kEmrSetRop2, {7}).rectangle(0, 0, 24, 48);
         },
         qRgb(255, 0, 255)},
    };
    for (const auto& c : cases) {
        // A fresh picture per case, so no brush or drawing mode carries over to the next.
        EmfBuilder emf = RedEmf();
        c.add(emf);
        const QImage image = Played(DecodeEnhancedMetafile(emf.bytes()));
        // Stops before pixel() is asked for coordinates outside a picture of the wrong size.
        ASSERT_EQ(image.size(), QSize(48, 48)) << c.what;
        EXPECT_EQ(image.pixel(10, 24), 0xff000000u | c.left) << c.what;
        EXPECT_EQ(image.pixel(38, 24), qRgb(255, 0, 0)) << c.what << ": right half touched";
    }
}

TEST(MetafilePlayer, WmfPatternBlitsUseTheirRasterOperation) {
    const struct {
        std::uint32_t rop;
        QRgb left;
    } cases[] = {{0x00AA0029, qRgb(255, 0, 0)},
                 {0x00550009, qRgb(0, 255, 255)},
                 {0x00F00021, qRgb(255, 0, 0)}};
    for (const auto& c : cases) {
        WmfBuilder wmf(48, 48);
        // WMF records name no slot when they create an object; the brush is the first one and so
        // is selected as 0. The rectangle reaches one unit past each side, which puts the outline
        // of the default pen outside the picture.
        wmf.solidBrush(kRed).record(0x012D, {0}).rectangle(-1, -1, 49, 49);
        // META_PATBLT: rop, height, width, y, x.
        wmf.record(0x061D, {std::int16_t(c.rop & 0xffff), std::int16_t(c.rop >> 16), 48, 24, 0, 0});
        const QImage image = Played(DecodeWindowsMetafile(wmf.bytes()));
        EXPECT_EQ(image.pixel(10, 24), 0xff000000u | c.left) << std::hex << c.rop;
        EXPECT_EQ(image.pixel(38, 24), qRgb(255, 0, 0)) << std::hex << c.rop;
    }
}

// Columns of the picture that hold any ink.
std::set<int> InkedColumns(const QImage& image) {
    std::set<int> columns;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Ink means any alpha above zero, so this works only for pictures with a transparent
            // ground.
            if (qAlpha(image.pixel(x, y)) != 0) {
                columns.insert(x);
            }
        }
    }
    return columns;
}

bool InkBetween(const std::set<int>& columns, int from, int to) {
    // The range is half open. With columns {12, 75}, asking for 30 to 68 finds 75 as the first
    // column from 30 on, which is not below 68, so there is no ink between.
    const auto first = columns.lower_bound(from);
    return first != columns.end() && *first < to;
}

TEST(MetafilePlayer, TextIsPlacedByItsAdvanceArray) {
    // "II" with the second letter 60 units after the first: drawn without the array the two
    // would touch.
    EmfBuilder emf(96, 48);
    QByteArray font;
    // Slot 1, then height, width, escapement, orientation and weight. A negative height sets the
    // size of the characters themselves, without the internal leading.
    for (const int value : {1, -30, 0, 0, 0, 400}) {
        AppendU32(font, std::uint32_t(value));
    }
    AppendU32(font, 0); // italic, underline, strike-out, charset
    AppendU32(font, 0);
    font.append(QByteArray(64, '\0'));              // face: the default
    // An opaque background would fill the cells behind the letters, and the gap the test looks for
    // would count as ink.
    emf.record(82, font).select(1).record(18, {1}); // transparent background
    QByteArray text;
    for (const int value : {0, 0, 96, 48, 1}) { // bounds, graphics mode
        AppendU32(text, std::uint32_t(value));
    }
    AppendU32(text, 0x3F800000); // exScale, eyScale 1.0
    AppendU32(text, 0x3F800000);
    // Reference point (10, 5), 2 characters, text at 76, no options, an empty rectangle, advances
    // at 80. The text starts after 8 bytes of type and size and 68 of fields; two UTF-16 letters
    // take 4 bytes more.
    for (const int value : {10, 5, 2, 76, 0, 0, 0, 0, 0, 80}) { // reference ... offDx
        AppendU32(text, std::uint32_t(value));
    }
    AppendU16(text, 'I');
    AppendU16(text, 'I');
    // The first advance puts the second letter at 10 + 60 = 70. The last one has no letter after
    // it.
    AppendU32(text, 60);
    AppendU32(text, 20);
    emf.record(84, text);
    const std::set<int> emfColumns = InkedColumns(Played(DecodeEnhancedMetafile(emf.bytes())));

    WmfBuilder wmf(96, 48);
    QByteArray wmfFont;
    for (const int value : {-30, 0, 0, 0, 400}) {
        AppendU16(wmfFont, std::uint16_t(value));
    }
    // Eight single-byte fields from italic to pitch, then a 32-byte face name, all zero.
    wmfFont.append(QByteArray(8 + 32, '\0'));
    wmf.record(0x02FB, wmfFont).record(0x012D, {0}).record(0x0102, {1});
    QByteArray wmfText;
    // WMF puts y before x. With no options set there is no clipping rectangle, so the text follows
    // at once.
    for (const int value : {5, 10, 2, 0}) { // y, x, length, options
        AppendU16(wmfText, std::uint16_t(value));
    }
    // Two single-byte letters fill one 16-bit word, so the advances need no padding before them.
    wmfText.append("II");
    AppendU16(wmfText, 60);
    AppendU16(wmfText, 20);
    wmf.record(0x0A32, wmfText);
    const std::set<int> wmfColumns = InkedColumns(Played(DecodeWindowsMetafile(wmf.bytes())));

    for (const auto& [what, columns] : {std::pair{"emf", emfColumns}, {"wmf", wmfColumns}}) {
        EXPECT_TRUE(InkBetween(columns, 8, 30)) << what << ": first letter";
        EXPECT_FALSE(InkBetween(columns, 30, 68)) << what << ": second letter not moved";
        EXPECT_TRUE(InkBetween(columns, 68, 96)) << what << ": second letter";
    }
}

TEST(MetafilePlayer, ExcludedRectanglesStayUnpainted) {
    EmfBuilder emf(48, 48);
    // The exclusion comes before the rectangle because clipping affects only what is drawn after
    // it.
    emf.record(37, {kNullPen}).record(29, {12, 12, 36, 36}).solidBrush(1, kRed).select(1);
    emf.rectangle(0, 0, 48, 48);
    WmfBuilder wmf(48, 48);
    // WMF lists the sides in reverse: bottom, right, top, left.
    wmf.record(0x0415, {36, 36, 12, 12}).solidBrush(kRed).record(0x012D, {0});
    wmf.rectangle(-1, -1, 49, 49);
    for (const QImage& image : {Played(DecodeEnhancedMetafile(emf.bytes())),
                                Played(DecodeWindowsMetafile(wmf.bytes()))}) {
        EXPECT_EQ(image.pixel(4, 4), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(40, 24), qRgb(255, 0, 0));
        EXPECT_EQ(qAlpha(image.pixel(24, 24)), 0);
        // The first and last pixel of the hole: right and bottom are exclusive, so 12 to 36 covers
        // pixels 12 to 35.
        EXPECT_EQ(qAlpha(image.pixel(12, 12)), 0);
        EXPECT_EQ(qAlpha(image.pixel(35, 35)), 0);
    }
}

TEST(MetafilePlayer, PiesReachFromTheirCentre) {
    // A quarter from the bottom to the right, counterclockwise: the bottom-right quadrant,
    // its corner at the centre (a chord would leave (30, 30) out).
    EmfBuilder emf(48, 48);
    emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1);
    // The bounding box, then the start point (24, 48) and the end point (48, 24).
    emf.record(47, {0, 0, 48, 48, 24, 48, 48, 24});
    const QImage image = Played(DecodeEnhancedMetafile(emf.bytes()));
    // The chord runs along x + y = 72. This pixel, at 60, lies on the centre's side of it; (40,
    // 40), at 80, lies beyond it but still within the radius of 24.
    EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(40, 40), qRgb(255, 0, 0));
    // One point in each of the other quadrants, and a corner of the box outside the circle.
    for (const QPoint outside : {QPoint(12, 12), QPoint(36, 12), QPoint(12, 36), QPoint(2, 2)}) {
        EXPECT_EQ(qAlpha(image.pixel(outside)), 0) << outside.x() << "," << outside.y();
    }
}

TEST(MetafilePlayer, ObjectTableSizeIsTheHandleCount) {
    // 65,536 records: the low half of the record count is 0, the handle count is 8.
    EmfBuilder emf = RedEmf();
    // A table sized from that low half would have no room for the brush in slot 1, and the centre
    // would not come out red.
    emf.declaredRecords(65536);
    const QImage image = Played(DecodeEnhancedMetafile(emf.bytes()));
    EXPECT_EQ(image.pixel(24, 24), qRgb(255, 0, 0));
}

TEST(MetafilePlayer, WmfWithoutSizeIsFramedByWhatItDraws) {
    WmfBuilder wmf(0, 0, false);
    wmf.solidBrush(kRed).record(0x012D, {0}).rectangle(100, 200, 140, 220);
    const GraphicPtr graphic = DecodeWindowsMetafile(wmf.bytes());
    const QSize size = graphic->size();
    // The rectangle spans 40 x 20 units; up to two more pixels each way leave room for its
    // outline.
    EXPECT_GE(size.width(), 40);
    EXPECT_LE(size.width(), 42);
    EXPECT_GE(size.height(), 20);
    EXPECT_LE(size.height(), 22);
    EXPECT_EQ(Played(graphic).pixel(size.width() / 2, size.height() / 2), qRgb(255, 0, 0));

    // With neither a stated size nor any drawing there is nothing to frame, so decoding has to
    // fail.
    WmfBuilder empty(0, 0, false);
    EXPECT_THROW(DecodeWindowsMetafile(empty.bytes()), std::exception);
}

TEST(MetafilePlayer, SingleByteTextReadsInItsFontsCharacterSet) {
    const struct {
        int charset;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {0, "caf\xe8 \x80", QString::fromUtf8("caf\u00e8 \u20ac")},     // ANSI: Windows-1252
        {1, "\x93x\x94", QString::fromUtf8("\u201cx\u201d")},           // DEFAULT
        {204, "\xcf\xf0\xe8", QString::fromUtf8("\u041f\u0440\u0438")}, // Cyrillic
        {161, "\xe1\xe2", QString::fromUtf8("\u03b1\u03b2")},           // Greek
        {177, "\xf9", QString::fromUtf8("\u05e9")},                     // Hebrew
        {238, "\x8a", QString::fromUtf8("\u0160")},                     // Central European
        {2, "\x61", QStringLiteral("a")},                               // Symbol: byte values
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeFontText(c.bytes, c.charset), c.text) << c.charset;
    }
    // Undefined or cut sequences become one replacement character each, the rest is kept.
    EXPECT_EQ(DecodeFontText("a\x81z", 0), QString::fromUtf8("a\ufffdz"));
    // Charset 128 is Shift-JIS, where 0x82 opens a two-byte character whose second byte is absent
    // here.
    EXPECT_EQ(DecodeFontText("a\x82", 128), QString::fromUtf8("a\ufffd"));
}

TEST(MetafilePlayer, PublicFilesEndingInAHarmlessBlitKeepTheirDrawing) {
    // Both end in a BitBlt that leaves the destination as it is (ROP 0x00AA0029).
    for (const char* file : {"libemf2svg/test-183.emf", "libemf2svg/test-184.emf"}) {
        const QImage image = Played(DecodeEnhancedMetafile(test::ReadImageFile(file)));
        std::set<QRgb> colours;
        // Every second pixel in both directions is enough to tell a drawing from a flat fill.
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                colours.insert(image.pixel(x, y));
            }
        }
        EXPECT_GT(colours.size(), 2u) << file << " is one flat colour";
    }
}

} // namespace
} // namespace lumadesk

// Rules that depend on the graphics mode and on reading records in their order, each drawn
// by a little EMF and checked against the pixels GDI's definitions give: EMF boxes include
// their right and bottom edge (GM_ADVANCED) while one-pixel lines still leave their last
// pixel out, text recorded in GM_ADVANCED turns with the world transform, ETO_PDY advances
// come in pairs, and bitmaps stored bottom-up are read from their last row.
#include "picture/decoders.h"
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"
#include "tests/unit/picture/metafile_probes.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using test::AppendU16;
using test::AppendU32;
using test::EmfBuilder;
using test::ExpectProbes;
using test::FloatWord;
using test::InfoHeader;
using test::InkOf;
using test::kUntouched;

enum Emr : std::uint32_t {
    kMoveTo = 27,
    kSetWorldTransform = 35,
    kCreatePen = 38,
    kEllipse = 42,
    kLineTo = 54,
    kCreateMonoBrush = 93,
};

const QRgb kBlack = qRgb(0, 0, 0);

// EMR_RECTANGLE and EMR_ELLIPSE hold inclusive-inclusive boxes: (10, 10)-(50, 50) covers
// 41 x 41 pixels, where a WMF's GM_COMPATIBLE Rectangle covers 40 x 40.
TEST(MetafileRules, EmfFiguresIncludeTheirRightAndBottomEdge) {
    ExpectProbes({
        {"EMR_RECTANGLE",
         [](EmfBuilder& emf) {
             emf.record(37, {std::int32_t(0x80000004u)}).rectangle(10, 10, 50, 50);
         },
         {{10, 10, kBlack}, {50, 50, kBlack}, {51, 30, kUntouched}, {30, 51, kUntouched}}},
        {"EMR_ELLIPSE",
         [](EmfBuilder& emf) {
             emf.record(37, {std::int32_t(0x80000004u)}).record(kEllipse, {10, 10, 50, 50});
         },
         {{50, 30, kBlack}, {30, 50, kBlack}, {51, 30, kUntouched}}},
        // In either mode a one-pixel line sets the pixels up to, not including, its end.
        {"EMR_LINETO",
         [](EmfBuilder& emf) {
             emf.record(kCreatePen, {1, 0, 1, 0, 0}).select(1);
             emf.record(kMoveTo, {8, 20}).record(kLineTo, {40, 20});
         },
         {{8, 20, kBlack}, {39, 20, kBlack}, {40, 20, kUntouched}}},
        {"EMR_SETPIXELV at (20.6, 30.4): the nearest pixel",
         [](EmfBuilder& emf) {
             emf.record(kSetWorldTransform, {FloatWord(0.1f), 0, 0, FloatWord(0.1f), 0, 0});
             emf.record(15, {206, 304, 0}); // black
         },
         {{21, 30, kBlack}, {20, 30, kUntouched}}},
        {"EMR_RECTANGLE on fractional pixels: corners to the nearest pixel",
         [](EmfBuilder& emf) {
             emf.record(37, {std::int32_t(0x80000004u)}); // BLACK_BRUSH, the black pen
             emf.record(kSetWorldTransform, {FloatWord(0.1f), 0, 0, FloatWord(0.1f), 0, 0});
             emf.rectangle(107, 104, 307, 304); // x 10.7-30.7, y 10.4-30.4: [11, 31] x [10, 30]
         },
         {{11, 10, kBlack},
          {31, 30, kBlack},
          {10, 20, kUntouched},
          {32, 20, kUntouched},
          {20, 9, kUntouched},
          {20, 31, kUntouched}}},
    });
}

// Rows a horizontal line of a one-unit pen paints in column 32 under a world transform that
// scales by 1.4 and moves by `dx`.
int LineRows(float dx) {
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    emf.record(kSetWorldTransform, {FloatWord(1.4f), 0, 0, FloatWord(1.4f), FloatWord(dx), 0});
    emf.record(kCreatePen, {1, 0, 1, 0, 0}).select(1);
    emf.record(kMoveTo, {2, 20}).record(kLineTo, {40, 20});
    const QImage image = test::Played(emf.bytes());
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        rows += qAlpha(image.pixel(32, y)) != 0;
    }
    return rows;
}

// GDI maps a pen's width as the points (0, 0) and (width, 0), each to its nearest pixel: a
// width of 1.4 pixels is 0 to 1 (one pixel) at the origin, 0.4 to 1.8 (two) moved by 0.4.
TEST(MetafileRules, PenWidthsAreTheDistanceOfTheirRoundedEnds) {
    EXPECT_EQ(LineRows(0), 1);
    EXPECT_EQ(LineRows(0.4f), 2);
}

// "HHHH" under a world transform turning a quarter (x' = -y + 40, y' = x + 8): recorded in
// GM_ADVANCED its baseline runs down the page; in GM_COMPATIBLE it stays horizontal.
QRect TurnedTextInk(std::uint32_t graphicsMode) {
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    emf.font(1, -12, 0, QStringLiteral("Liberation Sans")).select(1);
    emf.record(18, {1}); // TRANSPARENT
    emf.record(kSetWorldTransform,
               {0, FloatWord(1), FloatWord(-1), 0, FloatWord(40), FloatWord(8)});
    emf.textOut(0, 0, QStringLiteral("HHHH"), 0, {}, graphicsMode);
    return InkOf(test::Played(emf.bytes()));
}

TEST(MetafileRules, AdvancedModeTextTurnsWithTheWorldTransform) {
    const QRect advanced = TurnedTextInk(2);
    ASSERT_FALSE(advanced.isEmpty());
    EXPECT_GT(advanced.height(), 2 * advanced.width()) << "GM_ADVANCED runs down the page";
    EXPECT_LE(advanced.right(), 40) << "its cell lies left of the turned baseline's start";
    const QRect compatible = TurnedTextInk(1);
    ASSERT_FALSE(compatible.isEmpty());
    EXPECT_GT(compatible.width(), 2 * compatible.height()) << "GM_COMPATIBLE stays upright";
}

// ETO_PDY: each character has an advance pair (across, down); three H's 20 apart reach 40
// pixels past the first. Read one word a character, the third would land on the second.
TEST(MetafileRules, PdyAdvancesComeInPairs) {
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    emf.font(1, -16, 0, QStringLiteral("Liberation Sans")).select(1).record(18, {1});
    emf.textOut(4, 8, QStringLiteral("HHH"), 0x2000, {}, 1, {20, 0, 20, 0, 20, 0});
    const QRect ink = InkOf(test::Played(emf.bytes()));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.right(), 50);
}

// An 8 x 8 monochrome brush stored bottom-up: its first four rows in the file (the picture's
// bottom) are 0 bits, the text colour; its top four are 1 bits, the background colour.
TEST(MetafileRules, MonochromeBrushRowsAreStoredBottomUp) {
    QByteArray bits;
    for (int row = 0; row < 8; ++row) {
        AppendU32(bits, row < 4 ? 0x00 : 0xFF);
    }
    EmfBuilder emf(16, 16);
    emf.record(24, {0xFF0000}).record(25, {0x00FF00}); // text blue, background green
    emf.withDib(kCreateMonoBrush, {1, 0}, InfoHeader(8, 8, 1, 0, {0x000000, 0xFFFFFF}), bits);
    emf.record(37, {test::kNullPen}).select(1).rectangle(0, 0, 16, 16);
    const QImage image = test::Played(emf.bytes());
    EXPECT_EQ(image.pixel(2, 1), qRgb(0, 255, 0)) << "top rows: 1 bits";
    EXPECT_EQ(image.pixel(2, 6), qRgb(0, 0, 255)) << "bottom rows: 0 bits";
}

// A 16-bit bit-field bitmap of one column read by the player's own reader (channels of 1, 9
// and 6 bits): its first row in the file is the bottom one.
TEST(MetafileRules, BitFieldBitmapRowsAreStoredBottomUp) {
    QByteArray bits;
    AppendU16(bits, 0x0001); // red, the bottom row
    AppendU16(bits, 0);
    AppendU16(bits, 0xFC00); // blue, the top row
    AppendU16(bits, 0);
    const QByteArray info = InfoHeader(1, 2, 16, 3, {0x0001, 0x03FE, 0xFC00});
    QByteArray file("BM");
    AppendU32(file, std::uint32_t(14 + info.size() + bits.size()));
    AppendU32(file, 0);
    AppendU32(file, std::uint32_t(14 + info.size()));
    const QImage image = DecodeBitmap(file + info + bits)->toImage();
    ASSERT_EQ(image.size(), QSize(1, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 0));
}

} // namespace
} // namespace lumadesk

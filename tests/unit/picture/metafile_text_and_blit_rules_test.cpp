// Drawing rules of text and bitmaps, each drawn by a little EMF and checked against what the
// Windows GDI definitions give: text that moves the current position, the escapement's
// direction, ExtTextOut's opaque and clipped rectangles, blits mirrored by negative extents,
// SetDIBitsToDevice's rows, TransparentBlt's key colour and MaskBlt's background operation.
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"
#include "tests/unit/picture/metafile_probes.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using test::EmfBuilder;
using test::InfoHeader;
using test::InkOf;

enum Emr : std::uint32_t {
    kSetBkColor = 25,
    kSetTextAlign = 22,
    kMoveTo = 27,
    kStretchBlt = 77,
    kSetDiBitsToDevice = 80,
    kTransparentBlt = 116,
};

constexpr std::int32_t kTaUpdateCp = 1;
constexpr std::uint32_t kEtoOpaque = 2, kEtoClipped = 4;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// Under TA_UPDATECP text starts at the current position and leaves it at the text's end, so
// two strings in turn draw as the two joined; the reference point in the record is ignored.
TEST(MetafileRules, TextAtTheCurrentPositionMovesIt) {
    const auto played = [](std::initializer_list<const char*> strings) {
        EmfBuilder emf(test::kRuleSize, test::kRuleSize);
        emf.font(1, -16, 0, QStringLiteral("Liberation Sans")).select(1);
        emf.record(kSetTextAlign, {kTaUpdateCp}).record(kMoveTo, {4, 24});
        for (const char* text : strings) {
            emf.textOut(50, 50, QString::fromLatin1(text));
        }
        return test::Played(emf.bytes());
    };
    const QImage inTurn = played({"MW", "MW"});
    const QImage joined = played({"MWMW"});
    const QRect ink = InkOf(inTurn);
    EXPECT_EQ(ink, InkOf(joined));
    // The position goes through logical units and back, so an edge pixel may round apart.
    int differing = 0;
    for (int y = 0; y < joined.height(); ++y) {
        for (int x = 0; x < joined.width(); ++x) {
            differing += inTurn.pixel(x, y) != joined.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_LE(differing, 4);
    EXPECT_LE(ink.left(), 6);
    EXPECT_LT(ink.bottom(), 48);
}

// The escapement turns the baseline anticlockwise as seen on the page: at 90 degrees text
// from a top-left reference point runs up the page, its cell to the right of the point.
TEST(MetafileRules, EscapementTurnsTheBaselineAnticlockwise) {
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    emf.font(1, -16, 900, QStringLiteral("Liberation Sans")).select(1).textOut(24, 56, "MMM");
    const QRect ink = InkOf(test::Played(emf.bytes()));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 23);
    EXPECT_LE(ink.bottom(), 56);
    EXPECT_GT(ink.height(), ink.width());
}

// ETO_OPAQUE fills the record's rectangle with the background colour before the text;
// ETO_CLIPPED keeps the text inside it.
TEST(MetafileRules, TextRectanglesAreFilledOrClipAsTheirOptionsSay) {
    const auto played = [](std::uint32_t options) {
        EmfBuilder emf(test::kRuleSize, test::kRuleSize);
        emf.font(1, -24, 0, QStringLiteral("Liberation Sans")).select(1);
        emf.record(kSetBkColor, {0x00FF00}).record(18, {1}); // green, TRANSPARENT
        emf.textOut(4, 20, QStringLiteral("MMMM"), options, QRect(4, 4, 16, 48));
        return test::Played(emf.bytes());
    };
    const QImage opaque = played(kEtoOpaque);
    EXPECT_EQ(opaque.pixel(6, 6), qRgb(0, 255, 0));
    EXPECT_EQ(opaque.pixel(18, 50), qRgb(0, 255, 0));
    EXPECT_GT(InkOf(opaque).right(), 24) << "not clipped";
    const QRect clipped = InkOf(played(kEtoClipped));
    ASSERT_FALSE(clipped.isEmpty());
    EXPECT_LE(clipped.right(), 19);
    EXPECT_GE(clipped.top(), 4);
}

// StretchBlt mirrors the source where the destination's and the source's extents differ in
// sign. The source: red left and blue right, or red on the top row and blue below it.
TEST(MetafileRules, NegativeExtentsMirrorTheBlit) {
    const QByteArray redThenBlue("\0\0\xFF\xFF\0\0\0\0", 8);  // one BGR row, padded
    const QByteArray blueBelowRed("\xFF\0\0\0\0\0\xFF\0", 8); // bottom-up rows of one pixel
    EmfBuilder across(test::kRuleSize, test::kRuleSize);
    across.stretchBlit(kStretchBlt, 48, 16, -32, 32, kSrcCopy, InfoHeader(2, 1, 24), redThenBlue, 2,
                       1);
    const QImage mirrored = test::Played(across.bytes());
    EXPECT_EQ(mirrored.pixel(20, 30), kBlue);
    EXPECT_EQ(mirrored.pixel(44, 30), kRed);
    EmfBuilder upright(test::kRuleSize, test::kRuleSize);
    upright.stretchBlit(kStretchBlt, 16, 48, 32, -32, kSrcCopy, InfoHeader(1, 2, 24), blueBelowRed,
                        1, 2);
    const QImage flipped = test::Played(upright.bytes());
    EXPECT_EQ(flipped.pixel(30, 20), kBlue);
    EXPECT_EQ(flipped.pixel(30, 44), kRed);
}

// SetDIBitsToDevice: the source's origin is its lower-left corner, counted from the bitmap's
// bottom row. The bitmap: red on the bottom row, blue on the top one.
TEST(MetafileRules, SetDiBitsCountsSourceRowsFromTheBottom) {
    const QByteArray redUnderBlue("\0\0\xFF\0\xFF\0\0\0", 8); // bottom-up rows of one pixel
    const auto pixelFromRow = [&](int sourceY) {
        EmfBuilder emf(test::kRuleSize, test::kRuleSize);
        emf.withDib(kSetDiBitsToDevice, {10, 10, 10, 10, 10, 10, 0, sourceY, 1, 1},
                    InfoHeader(1, 2, 24), redUnderBlue, {0, 0, 2});
        return test::Played(emf.bytes()).pixel(10, 10);
    };
    EXPECT_EQ(pixelFromRow(0), kRed);
    EXPECT_EQ(pixelFromRow(1), kBlue);
}

// TransparentBlt leaves out the source pixels of its key colour.
TEST(MetafileRules, TransparentBltLeavesOutItsKeyColour) {
    const QByteArray redThenBlue("\0\0\xFF\xFF\0\0\0\0", 8);
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    emf.stretchBlit(kTransparentBlt, 16, 16, 32, 32, 0x0000FF, InfoHeader(2, 1, 24), redThenBlue, 2,
                    1);
    const QImage image = test::Played(emf.bytes());
    EXPECT_EQ(qAlpha(image.pixel(20, 30)), 0);
    EXPECT_EQ(image.pixel(44, 30), kBlue);
}

// MaskBlt: the mask's 1 bits take the ROP4's foreground operation (its low word), its 0 bits
// the background one (its high byte). A blue source over red through a mask whose left half
// is 1: SRCCOPY in front and the destination kept behind leave the right half red.
TEST(MetafileRules, MaskBltTakesTheBackgroundOperationWhereTheMaskIsZero) {
    constexpr std::uint32_t kCopyWhereMaskElseKeep = 0xAACC0020;
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    emf.record(37, {std::int32_t(0x80000008u)}).solidBrush(1, 0x0000FF).select(1);
    emf.rectangle(0, 0, test::kRuleSize, test::kRuleSize);
    const QByteArray blue = QByteArray("\xFF\0\0", 3).repeated(4);       // 4 pixels, a row
    const QByteArray halfMask = QByteArray("\xC0\0\0\0", 4).repeated(4); // rows of 1 1 0 0
    emf.maskBlit(8, 8, 4, 4, kCopyWhereMaskElseKeep, 0, InfoHeader(4, 4, 24), blue.repeated(4), 0,
                 0, InfoHeader(4, 4, 1, 0, {0x000000, 0xFFFFFF}), halfMask);
    const QImage image = test::Played(emf.bytes());
    EXPECT_EQ(image.pixel(8, 10), kBlue);
    EXPECT_EQ(image.pixel(9, 10), kBlue);
    EXPECT_EQ(image.pixel(10, 10), kRed);
    EXPECT_EQ(image.pixel(11, 10), kRed);
}

} // namespace
} // namespace lumadesk

// Crafted metafiles that once ended the player or kept it busy for minutes: each either
// draws, or stops with what was drawn before it, and nothing after it is drawn.
#include "base/failure.h"
#include "picture/decoders.h"
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"

#include <QImage>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace lumadesk {
namespace {

using test::AppendU16;
using test::AppendU32;
using test::EmfBuilder;
using test::FloatWord;
using test::InfoHeader;
using test::kBlue;
using test::kNullPen;
using test::kRed;
using test::Played;
using test::WmfBuilder;

constexpr std::uint32_t kEmrPolygon = 3, kEmrMoveToEx = 27, kEmrSelectObject = 37,
                        kEmrAngleArc = 41, kEmrFillRgn = 71, kEmrExtSelectClipRgn = 75,
                        kEmrStretchBlt = 77, kEmrExtCreateFontIndirectW = 82, kEmrExtTextOutW = 84,
                        kEmrGradientFill = 118;

// RGNDATA: header (size, type, count, bytes, bounds), then the rectangles.
QByteArray RegionData(const std::vector<std::array<std::int32_t, 4>>& rects) {
    QByteArray data;
    for (const std::uint32_t value :
         {32u, 1u, std::uint32_t(rects.size()), std::uint32_t(rects.size() * 16), 0u, 0u, 0u, 0u}) {
        AppendU32(data, value);
    }
    for (const auto& rect : rects) {
        for (const std::int32_t value : rect) {
            AppendU32(data, std::uint32_t(value));
        }
    }
    return data;
}

QByteArray FillRegionBody(const QByteArray& region, std::uint32_t brush) {
    QByteArray body;
    for (const std::uint32_t value : {0u, 0u, 0u, 0u, std::uint32_t(region.size()), brush}) {
        AppendU32(body, value);
    }
    return body + region;
}

QByteArray ClipRegionBody(const QByteArray& region) {
    QByteArray body;
    AppendU32(body, std::uint32_t(region.size()));
    AppendU32(body, 5); // RGN_COPY
    return body + region;
}

// Columns one unit wide and apart whose tops and bottoms all differ: n rectangles whose
// union has about n * n / 2 pieces.
std::vector<std::array<std::int32_t, 4>> Staircase(int count) {
    std::vector<std::array<std::int32_t, 4>> rects;
    for (int i = 0; i < count; ++i) {
        rects.push_back({2 * i, i, 2 * i + 1, i + count});
    }
    return rects;
}

TEST(MetafileHostile, AngleArcOfZeroRadiusDrawsTheLineToItsCentre) {
    EmfBuilder emf(40, 40);
    emf.record(kEmrMoveToEx, {4, 4}).record(kEmrAngleArc, {30, 30, 0, FloatWord(0), FloatWord(90)});
    const QImage image = Played(emf.bytes());
    EXPECT_EQ(image.pixel(17, 17), qRgb(0, 0, 0)); // the default black pen
    EXPECT_EQ(qAlpha(image.pixel(30, 4)), 0);
}

// A bitmap's header states its size and its bits may end at once: 4 x 40,000,000 pixels in
// 48 bytes. Beyond what a record may carry it is left out, not allocated.
TEST(MetafileHostile, AnEmbeddedBitmapBeyondTheRecordLimitDrawsNothing) {
    constexpr std::uint32_t kSrcCopy = 0x00CC0020;
    constexpr int kRows = 40'000'000;
    EmfBuilder emf(40, 40);
    emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1).rectangle(0, 0, 40, 40);
    emf.stretchBlit(kEmrStretchBlt, 0, 0, 40, 40, kSrcCopy, InfoHeader(4, kRows, 24),
                    QByteArray(48, '\x40'), 4, kRows);
    const QImage image = Played(emf.bytes());
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 0, 0));
}

TEST(MetafileHostile, RegionsReachingTheIntegerLimitsCoverThePicture) {
    const QByteArray everything = RegionData({{INT_MIN, INT_MIN, INT_MAX, INT_MAX}});
    EmfBuilder emf(40, 40);
    emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1);
    emf.record(kEmrExtSelectClipRgn, ClipRegionBody(everything))
        .record(kEmrFillRgn, FillRegionBody(everything, 1));
    const QImage image = Played(emf.bytes());
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(39, 39), qRgb(255, 0, 0));
}

// An escapement of INT_MIN tenths of a degree is a turn like any other (84.8 degrees once the
// whole turns are taken off); the text is drawn.
TEST(MetafileHostile, TextTurnedByTheIntegerLimitIsDrawn) {
    EmfBuilder emf(48, 48);
    emf.font(1, -16, INT_MIN).select(1).record(18, {1}); // transparent
    emf.textOut(8, 40, QStringLiteral("MMM"));
    const QImage image = Played(emf.bytes());
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            inked += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 10);
}

// EMR_MASKBLT of a red 4 x 4 source through a mask of 1 bits (SRCCOPY where 1, the
// destination kept where 0), with the mask's and the source's origins given: the pixel at
// (2, 2). An origin at the integer limits lies past the bitmap's edge like one just past it,
// and must read the same (the shift between the two origins once overflowed).
QRgb MaskBlitPixel(std::int32_t maskX, std::int32_t maskY, std::int32_t sourceX) {
    constexpr std::uint32_t kCopyWhereMaskElseKeep = 0xAACC0020;
    const QByteArray source = InfoHeader(4, 4, 24);
    const QByteArray sourceBits = QByteArray("\0\0\xFF", 3).repeated(16);
    const QByteArray mask = InfoHeader(4, 4, 1, 0, {0x000000, 0xFFFFFF});
    const QByteArray maskBits = QByteArray("\xF0\0\0\0", 4).repeated(4); // rows of 1 1 1 1
    EmfBuilder emf(40, 40);
    emf.maskBlit(0, 0, 4, 4, kCopyWhereMaskElseKeep, sourceX, source, sourceBits, maskX, maskY,
                 mask, maskBits);
    return Played(emf.bytes()).pixel(2, 2);
}

TEST(MetafileHostile, OriginsAtTheIntegerLimitsReadPastTheBitmapsEdge) {
    ASSERT_EQ(MaskBlitPixel(0, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(MaskBlitPixel(INT_MAX, 0, 0), MaskBlitPixel(4, 0, 0));
    EXPECT_EQ(MaskBlitPixel(0, INT_MIN, 0), MaskBlitPixel(0, -4, 0));
    EXPECT_EQ(MaskBlitPixel(0, 0, INT_MIN), MaskBlitPixel(0, 0, -4));
}

// A clip rectangle moved by an offset far beyond any pixel (a window extent scaled down
// twice by 32767 makes each logical unit 2^30 pixels, the offset 2^45): the clip goes off the
// picture, nothing overflows, and a rectangle through it draws nothing.
TEST(MetafileHostile, ClipOffsetBeyondThePixelRangeLeavesNothingInside) {
    WmfBuilder wmf(40, 40);
    wmf.record(0x0103, {8})                   // SETMAPMODE MM_ANISOTROPIC
        .record(0x020C, {40, 40})             // SETWINDOWEXT
        .record(0x0416, {40, 40, 0, 0})       // INTERSECTCLIPRECT
        .record(0x0410, {32767, 1, 32767, 1}) // SCALEWINDOWEXT by 1/32767
        .record(0x0410, {32767, 1, 32767, 1})
        .record(0x0220, {32767, 32767}) // OFFSETCLIPRGN
        .record(0x0220, {-32768, -32768})
        .solidBrush(kRed)
        .record(0x012D, {0})                  // SELECTOBJECT
        .record(0x0410, {1, 32767, 1, 32767}) // and the window back
        .record(0x0410, {1, 32767, 1, 32767})
        .rectangle(0, 0, 40, 40);
    const QImage image =
        DecodeWindowsMetafile(wmf.bytes())->toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0);
}

// Without a recorded size the drawing's own bounds make the picture, measured by recording
// it; drawn in logical units of 2^30 pixels they reach the int limits, where neither the
// bounds' width nor the recording's own size (read by the drawings after it) may overflow:
// the picture is refused, as larger than any canvas.
TEST(MetafileHostile, MeasuredBoundsAtTheIntegerLimitsAreRefused) {
    WmfBuilder wmf(40, 40, false);
    wmf.record(0x0410, {32767, 1, 32767, 1}) // SCALEWINDOWEXT by 1/32767, twice
        .record(0x0410, {32767, 1, 32767, 1})
        .rectangle(-2048, -2048, 32767, 32767)
        .rectangle(0, 0, 8, 8);
    EXPECT_THROW(DecodeWindowsMetafile(wmf.bytes()), Failure);
}

struct CostlyCase {
    const char* name;
    int size;
    std::function<void(EmfBuilder&)> records;
};

// A red square before the costly records and a blue one after: the red stays, the blue is
// never drawn because the picture's drawing work was spent (or refused) on the way.
TEST(MetafileHostile, CostlyRecordsStopThePictureKeepingWhatWasDrawn) {
    const auto wideText = [](EmfBuilder& emf) {
        QByteArray font;
        AppendU32(font, 2);
        for (const std::int32_t value : {-2000, 0, 0, 0, 400, 0x01000000, 0}) {
            AppendU32(font, std::uint32_t(value));
        }
        font.append(QByteArray(64 + 228, '\0'));
        emf.record(kEmrExtCreateFontIndirectW, font).select(2);
        constexpr int kCount = 20000;
        QByteArray text;
        for (const std::int32_t value : {0, 0, 100, 100, 1}) {
            AppendU32(text, std::uint32_t(value));
        }
        AppendU32(text, std::uint32_t(FloatWord(1)));
        AppendU32(text, std::uint32_t(FloatWord(1)));
        for (const int value : {0, 0, kCount, 76, 0, 0, 0, 0, 0, 76 + 2 * kCount}) {
            AppendU32(text, std::uint32_t(value));
        }
        for (int i = 0; i < kCount; ++i) {
            AppendU16(text, 'W');
        }
        text.append(QByteArray(4 * kCount, '\0')); // every advance zero
        emf.record(kEmrExtTextOutW, text);
    };
    const auto zigzag = [](EmfBuilder& emf) {
        QByteArray body;
        for (const int value : {0, 0, 2000, 2000, 3000}) {
            AppendU32(body, std::uint32_t(value));
        }
        for (int i = 0; i < 3000; ++i) {
            AppendU32(body, std::uint32_t(i * 2000 / 3000));
            AppendU32(body, i % 2 == 0 ? 0u : 2000u);
        }
        emf.record(kEmrPolygon, body);
    };
    const auto gradients = [](EmfBuilder& emf) {
        QByteArray body;
        for (const int value : {0, 0, 2000, 2000, 3, 1, 2}) { // 3 vertices, 1 triangle
            AppendU32(body, std::uint32_t(value));
        }
        for (const auto& corner :
             {std::array{20, 20}, std::array{1980, 20}, std::array{20, 1980}}) {
            AppendU32(body, std::uint32_t(corner[0]));
            AppendU32(body, std::uint32_t(corner[1]));
            for (const int channel : {0xFF00, 0x8000, 0, 0}) {
                AppendU16(body, std::uint16_t(channel));
            }
        }
        for (const int index : {0, 1, 2}) {
            AppendU32(body, std::uint32_t(index));
        }
        for (int i = 0; i < 200; ++i) {
            emf.record(kEmrGradientFill, body);
        }
    };
    const auto ropBlits = [](EmfBuilder& emf) {
        QByteArray dib; // 1 x 1, 24 bits
        for (const std::uint32_t value : {40u, 1u, 1u}) {
            AppendU32(dib, value);
        }
        AppendU16(dib, 1);
        AppendU16(dib, 24);
        dib.append(QByteArray(24, '\0')).append("\x40\x80\xc0\0", 4);
        for (int code = 0; code < 256; ++code) {
            QByteArray body;
            for (const int value : {20, 20, 1979, 1979, 20, 20, 1960, 1960}) { // off the squares
                AppendU32(body, std::uint32_t(value));
            }
            AppendU32(body, std::uint32_t(code << 16 | 0x20));
            for (const std::int32_t value :
                 {0, 0, FloatWord(1), 0, 0, FloatWord(1), 0, 0, 0, 0, 108, 40, 148, 4, 1, 1}) {
                AppendU32(body, std::uint32_t(value));
            }
            emf.record(kEmrStretchBlt, body + dib);
        }
    };
    const std::vector<CostlyCase> cases = {
        {"clip region of a million pieces", 400,
         [](EmfBuilder& emf) {
             emf.record(kEmrExtSelectClipRgn, ClipRegionBody(RegionData(Staircase(3000))));
         }},
        {"fill of a region of a million pieces", 400,
         [](EmfBuilder& emf) {
             emf.record(kEmrFillRgn, FillRegionBody(RegionData(Staircase(3000)), 1));
         }},
        {"20,000 glyphs of 2,000 pixels on one spot", 400, wideText},
        {"zigzag polygon of 3,000 points", 2000, zigzag},
        {"200 triangle gradients", 2000, gradients},
        {"every raster operation", 2000, ropBlits},
    };
    for (const CostlyCase& costly : cases) {
        const int size = costly.size;
        EmfBuilder emf(size, size);
        emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1).rectangle(0, 0, 10, 10);
        costly.records(emf);
        emf.solidBrush(3, kBlue).select(3).rectangle(size - 10, size - 10, size, size);
        const QImage image = Played(emf.bytes());
        EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0)) << costly.name;
        EXPECT_EQ(qAlpha(image.pixel(size - 5, size - 5)), 0) << costly.name;
    }
}

// Work a real picture does stays within the allowance: many full-canvas fills, a region
// of a thousand pieces, a detailed outline.
TEST(MetafileHostile, OrdinaryHeavyPicturesDrawToTheEnd) {
    EmfBuilder emf(1000, 1000);
    emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1);
    for (int i = 0; i < 100; ++i) {
        emf.rectangle(0, 0, 1000, 1000);
    }
    std::vector<std::array<std::int32_t, 4>> grid;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            grid.push_back({x * 20, y * 20, x * 20 + 10, y * 20 + 10});
        }
    }
    emf.record(kEmrFillRgn, FillRegionBody(RegionData(grid), 1));
    QByteArray outline;
    for (const int value : {0, 0, 1000, 1000, 20000}) {
        AppendU32(outline, std::uint32_t(value));
    }
    for (int i = 0; i < 20000; ++i) { // a wavy ring
        const double angle = i * 2 * M_PI / 20000;
        const double radius = 300 + 20 * std::sin(angle * 200);
        AppendU32(outline, std::uint32_t(std::int32_t(500 + radius * std::cos(angle))));
        AppendU32(outline, std::uint32_t(std::int32_t(500 + radius * std::sin(angle))));
    }
    emf.record(kEmrPolygon, outline);
    emf.solidBrush(3, kBlue).select(3).rectangle(990, 990, 1000, 1000);
    const QImage image = Played(emf.bytes());
    EXPECT_EQ(image.pixel(995, 995), qRgb(0, 0, 255));
}

} // namespace
} // namespace lumadesk

// Drawing rules of geometric pens and clip regions, each drawn by a little EMF and checked
// against the pixels the Windows GDI definitions give: end caps and joins of ExtCreatePen
// pens, how wide pens and zero-width pens draw, and OffsetClipRgn, ExtSelectClipRgn and
// SelectClipPath.
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_probes.h"

#include <QByteArray>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace lumadesk {
namespace {

using test::BlackFill;
using test::EmfBuilder;
using test::ExpectProbes;
using test::kUntouched;
using test::NestedSquares;
using test::Played;

enum Emr : std::uint32_t {
    kPolyline = 4,
    kSetWindowExt = 9,
    kSetViewportExt = 11,
    kSetMapMode = 17,
    kSetPolyFillMode = 19,
    kOffsetClipRgn = 26,
    kMoveTo = 27,
    kIntersectClipRect = 30,
    kCreatePen = 38,
    kLineTo = 54,
    kBeginPath = 59,
    kEndPath = 60,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kExtSelectClipRgn = 75,
    kPolyBezierTo16 = 88,
    kExtCreatePen = 95,
};

constexpr std::int32_t kAnisotropic = 8, kAlternate = 1, kWinding = 2;
constexpr std::int32_t kRgnAnd = 1, kRgnCopy = 5;
constexpr std::int32_t kGeometric = 0x00010000;
constexpr std::int32_t kEndCapSquare = 0x0100, kEndCapFlat = 0x0200;
constexpr std::int32_t kJoinBevel = 0x1000, kJoinMiter = 0x2000;
const QRgb kBlack = qRgb(0, 0, 0);

// A solid black geometric pen of the given style bits and width, selected.
void GeometricPen(EmfBuilder& emf, std::int32_t style, std::int32_t width) {
    // Slot, no brush bitmap (four offset words), then LOGPEN32: style, width, BS_SOLID,
    // colour, hatch, no dash entries.
    emf.record(kExtCreatePen, {1, 0, 0, 0, 0, kGeometric | style, width, 0, 0, 0, 0}).select(1);
}

// Logical units twice the size of pixels.
void DoubledUnits(EmfBuilder& emf) {
    emf.record(kSetMapMode, {kAnisotropic}).record(kSetWindowExt, {32, 32});
    emf.record(kSetViewportExt, {64, 64});
}

// A 12-pixel line from (16, 32) to (48, 32): a round end reaches 6 pixels past its point, a
// square end 6 pixels past it along and across, a flat end stops at it.
TEST(MetafileRules, EndCapsFinishGeometricLines) {
    const auto line = [](std::int32_t cap) {
        return [cap](EmfBuilder& emf) {
            GeometricPen(emf, cap, 12);
            emf.record(kMoveTo, {16, 32}).record(kLineTo, {48, 32});
        };
    };
    ExpectProbes({
        {"PS_ENDCAP_ROUND", line(0), {{11, 32, kBlack}, {52, 32, kBlack}, {10, 26, kUntouched}}},
        {"PS_ENDCAP_SQUARE",
         line(kEndCapSquare),
         {{11, 32, kBlack}, {10, 26, kBlack}, {53, 37, kBlack}}},
        {"PS_ENDCAP_FLAT",
         line(kEndCapFlat),
         {{13, 32, kUntouched}, {17, 32, kBlack}, {50, 32, kUntouched}}},
    });
}

// A 12-pixel polyline up to (32, 16) and down again, turning through a half-angle of 26.6
// degrees: the miter's point reaches 6 / sin(26.6) = 13.4 pixels above the corner (within
// GDI's default miter limit of 10), a round join 6, and a bevel cuts across 2.7 below it.
TEST(MetafileRules, JoinsShapeTheCornersOfGeometricLines) {
    const auto corner = [](std::int32_t join) {
        return [join](EmfBuilder& emf) {
            GeometricPen(emf, join, 12);
            emf.record(kPolyline, {16, 0, 48, 48, 3, 16, 48, 32, 16, 48, 48});
        };
    };
    ExpectProbes({
        {"PS_JOIN_ROUND", corner(0), {{32, 5, kUntouched}, {32, 11, kBlack}}},
        {"PS_JOIN_BEVEL", corner(kJoinBevel), {{32, 5, kUntouched}, {32, 11, kUntouched}}},
        {"PS_JOIN_MITER", corner(kJoinMiter), {{32, 5, kBlack}, {32, 11, kBlack}}},
    });
}

// Rows painted in column 32 by a horizontal line drawn with CreatePen.
int LineThickness(std::int32_t style, std::int32_t width, bool doubledUnits) {
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    if (doubledUnits) {
        DoubledUnits(emf);
    }
    const int y = doubledUnits ? 16 : 32;
    emf.record(kCreatePen, {1, style, width, 0, 0}).select(1);
    emf.record(kMoveTo, {2, y}).record(kLineTo, {doubledUnits ? 30 : 60, y});
    const QImage image = Played(emf);
    int rows = 0;
    for (int row = 0; row < image.height(); ++row) {
        rows += qAlpha(image.pixel(32, row)) != 0 ? 1 : 0;
    }
    return rows;
}

// CreatePen: a width of zero is one pixel whatever the mapping; other widths are logical.
TEST(MetafileRules, PenWidthsAreLogicalButZeroIsOnePixel) {
    EXPECT_EQ(LineThickness(0, 0, false), 1);
    EXPECT_EQ(LineThickness(0, 0, true), 1);
    EXPECT_EQ(LineThickness(0, 4, false), 4);
    EXPECT_EQ(LineThickness(0, 4, true), 8);
}

// CreatePen: the dash and dot styles apply to pens of one pixel or less; wider, they draw
// solid lines.
TEST(MetafileRules, WidePensDrawDashStylesSolid) {
    for (const std::int32_t style : {1, 2, 3, 4}) {
        EmfBuilder emf(test::kRuleSize, test::kRuleSize);
        emf.record(kCreatePen, {1, style, 5, 0, 0}).select(1);
        emf.record(kMoveTo, {4, 32}).record(kLineTo, {60, 32});
        const QImage image = Played(emf);
        for (int x = 8; x < 56; ++x) {
            EXPECT_EQ(image.pixel(x, 32), kBlack) << "style " << style << " at x " << x;
        }
    }
}

// A path keeps whole device points: figures of logical quarter pixels are stroked on the
// rows their points round to, as outlines drawn outside a path are.
TEST(MetafileRules, PathPointsRoundToWholePixels) {
    const auto quarterPixels = [](EmfBuilder& emf) {
        emf.record(kSetMapMode, {kAnisotropic}).record(kSetWindowExt, {256, 256});
        emf.record(kSetViewportExt, {64, 64});
    };
    const auto pointPair = [](std::int32_t x, std::int32_t y) { return (y << 16) | x; };
    ExpectProbes({
        {"MoveTo and LineTo at y 20.75 stroke row 21",
         [&](EmfBuilder& emf) {
             quarterPixels(emf);
             emf.record(kBeginPath, {}).record(kMoveTo, {16, 83}).record(kLineTo, {240, 83});
             emf.record(kEndPath, {}).record(kStrokePath, {0, 0, 64, 64});
         },
         {{32, 21, kBlack}, {32, 20, kUntouched}}},
        {"PolyBezierTo's points at y 40.75 stroke row 41",
         [&](EmfBuilder& emf) {
             quarterPixels(emf);
             emf.record(kBeginPath, {}).record(kMoveTo, {16, 163});
             emf.record(kPolyBezierTo16, {0, 0, 64, 64, 3, pointPair(80, 163), pointPair(160, 163),
                                          pointPair(240, 163)});
             emf.record(kEndPath, {}).record(kStrokePath, {0, 0, 64, 64});
         },
         {{32, 41, kBlack}, {32, 40, kUntouched}}},
    });
}

// RGNDATA holding one rectangle, after ExtSelectClipRgn's size and mode words.
std::vector<std::int32_t> OneRectangleRegion(std::int32_t mode, int l, int t, int r, int b) {
    return {32 + 16, mode, 32, 1, 1, 16, l, t, r, b, l, t, r, b};
}

void SelectClipRegion(EmfBuilder& emf, const std::vector<std::int32_t>& words) {
    QByteArray body;
    for (const std::int32_t word : words) {
        test::AppendU32(body, std::uint32_t(word));
    }
    emf.record(kExtSelectClipRgn, body);
}

// Each case fills the whole picture black through the clip it sets up.
TEST(MetafileRules, ClipRegionsFollowTheirRecords) {
    const auto filled = [](std::function<void(EmfBuilder&)> clip) {
        return [clip](EmfBuilder& emf) {
            BlackFill(emf);
            clip(emf);
            emf.rectangle(0, 0, test::kRuleSize, test::kRuleSize);
        };
    };
    const auto clipPath = [](std::int32_t fillMode) {
        return [fillMode](EmfBuilder& emf) {
            emf.record(kBeginPath, {});
            NestedSquares(emf);
            emf.record(kEndPath, {}).record(kSetPolyFillMode, {fillMode});
            emf.record(kSelectClipPath, {kRgnCopy});
        };
    };
    ExpectProbes({
        {"OffsetClipRgn moves the clip by its offset",
         filled([](EmfBuilder& emf) {
             emf.record(kIntersectClipRect, {0, 0, 16, 16}).record(kOffsetClipRgn, {32, 32});
         }),
         {{40, 40, kBlack}, {8, 8, kUntouched}, {50, 50, kUntouched}}},
        {"OffsetClipRgn's offset is logical",
         filled([](EmfBuilder& emf) {
             DoubledUnits(emf);
             emf.record(kIntersectClipRect, {0, 0, 8, 8}).record(kOffsetClipRgn, {16, 16});
         }),
         {{40, 40, kBlack}, {20, 20, kUntouched}, {50, 50, kUntouched}}},
        {"ExtSelectClipRgn without a region and RGN_COPY removes the clip",
         filled([](EmfBuilder& emf) {
             emf.record(kIntersectClipRect, {16, 16, 48, 48});
             SelectClipRegion(emf, {0, kRgnCopy});
         }),
         {{4, 4, kBlack}, {60, 60, kBlack}}},
        {"ExtSelectClipRgn without a region and another mode keeps the clip",
         filled([](EmfBuilder& emf) {
             emf.record(kIntersectClipRect, {16, 16, 48, 48});
             SelectClipRegion(emf, {0, kRgnAnd});
         }),
         {{4, 4, kUntouched}, {32, 32, kBlack}}},
        {"ExtSelectClipRgn's region is in device units",
         filled([](EmfBuilder& emf) {
             DoubledUnits(emf);
             SelectClipRegion(emf, OneRectangleRegion(kRgnCopy, 16, 16, 48, 48));
         }),
         {{20, 20, kBlack}, {47, 47, kBlack}, {10, 10, kUntouched}, {52, 52, kUntouched}}},
        {"SelectClipPath under ALTERNATE leaves the inner square out",
         filled(clipPath(kAlternate)),
         {{32, 32, kUntouched}, {12, 32, kBlack}, {2, 2, kUntouched}}},
        {"SelectClipPath under WINDING keeps the inner square",
         filled(clipPath(kWinding)),
         {{32, 32, kBlack}, {12, 32, kBlack}, {2, 2, kUntouched}}},
    });
}

} // namespace
} // namespace lumadesk

// The player's drawing rules, each drawn by a little EMF and checked against the pixels the
// Windows GDI definitions give: mapping modes, world transforms, stock objects, pen, brush
// and hatch styles, arc direction, fill modes, alpha blending, text alignment and
// background, clipping, and the binary and ternary raster operations as truth tables.
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_probes.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace lumadesk {
namespace {

using test::AppendU32;
using test::BlackFill;
using test::EmfBuilder;
using test::ExpectProbes;
using test::FloatWord;
using test::InfoHeader;
using test::kUntouched;
using test::NestedSquares;
using test::Played;
using test::Probe;

constexpr int kSize = test::kRuleSize;
constexpr std::int32_t kStock = std::int32_t(0x80000000u);
constexpr std::int32_t kNullPen = kStock | 8, kNullBrush = kStock | 5;

enum Emr : std::uint32_t {
    kSetWindowExt = 9,
    kSetWindowOrg = 10,
    kSetViewportExt = 11,
    kSetViewportOrg = 12,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetRop2 = 20,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kPie = 47,
    kLineTo = 54,
    kMoveTo = 27,
    kSetArcDirection = 57,
    kStretchBlt = 77,
    kExtTextOutW = 84,
    kAlphaBlend = 114,
};

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
constexpr std::int32_t kRedRef = 0x0000FF, kBlueRef = 0xFF0000, kGreenRef = 0x00FF00;

// The whole picture red, then no outline and the given brush.
void RedUnder(EmfBuilder& emf) {
    emf.record(kSelectObject, {kNullPen}).solidBrush(1, kRedRef).select(1);
    emf.rectangle(0, 0, kSize, kSize);
}

// The metric modes map a 0.4-inch (10.16 mm) square to 38.4 pixels of the 96-dpi reference
// device with y growing upward; the viewport origin sits at the bottom-left corner, so the
// square stands on the bottom edge. A y axis pointing down would draw it below the picture.
TEST(MetafileRules, MapModesScaleAndOrientTheirUnits) {
    const auto metric = [](int mode, int side) {
        return [mode, side](EmfBuilder& emf) {
            BlackFill(emf);
            emf.record(kSetMapMode, {mode}).record(kSetViewportOrg, {0, kSize});
            emf.rectangle(0, 0, side, side);
        };
    };
    const std::vector<Probe> standing = {
        {36, 30, kBlack}, {2, 62, kBlack}, {41, 40, kUntouched}, {20, 22, kUntouched}};
    ExpectProbes({
        {"MM_LOMETRIC, 0.1 mm", metric(2, 102), standing},
        {"MM_HIMETRIC, 0.01 mm", metric(3, 1016), standing},
        {"MM_LOENGLISH, 0.01 inch", metric(4, 40), standing},
        {"MM_HIENGLISH, 0.001 inch", metric(5, 400), standing},
        {"MM_TWIPS, 1/1440 inch", metric(6, 576), standing},
        {"MM_TEXT, pixels downward",
         [](EmfBuilder& emf) {
             BlackFill(emf);
             emf.record(kSetMapMode, {1}).rectangle(0, 0, 38, 38);
         },
         {{36, 36, kBlack}, {41, 20, kUntouched}, {20, 41, kUntouched}}},
        // Window 100 x 100 onto a viewport 76 wide and 38 high: the isotropic mode keeps
        // units square by the smaller scale, the anisotropic mode stretches x.
        {"MM_ISOTROPIC",
         [](EmfBuilder& emf) {
             BlackFill(emf);
             emf.record(kSetMapMode, {7}).record(kSetWindowExt, {100, 100});
             emf.record(kSetViewportExt, {76, 38}).rectangle(0, 0, 100, 100);
         },
         {{36, 36, kBlack}, {50, 20, kUntouched}, {20, 41, kUntouched}}},
        {"MM_ANISOTROPIC with y up",
         [](EmfBuilder& emf) {
             BlackFill(emf);
             emf.record(kSetMapMode, {8}).record(kSetWindowExt, {100, 100});
             emf.record(kSetViewportExt, {76, -38}).record(kSetViewportOrg, {0, 60});
             emf.record(kSetWindowOrg, {0, 0}).rectangle(0, 0, 50, 50);
         },
         {{36, 50, kBlack},
          {2, 42, kBlack},
          {40, 50, kUntouched},
          {20, 38, kUntouched},
          {20, 62, kUntouched}}},
    });
}

// Points are row vectors: p' = p x M. Scale 2 then translate 10 in x differs from translate
// then scale, which ModifyWorldTransform's multiply order decides.
TEST(MetafileRules, WorldTransformsComposeInTheirOrder) {
    const std::initializer_list<std::int32_t> scale2 = {FloatWord(2), 0, 0, FloatWord(2), 0, 0};
    const auto modified = [scale2](int mode) {
        return [scale2, mode](EmfBuilder& emf) {
            BlackFill(emf);
            emf.record(kSetWorldTransform, scale2);
            emf.record(kModifyWorldTransform,
                       {FloatWord(1), 0, 0, FloatWord(1), FloatWord(10), 0, mode});
            emf.rectangle(0, 0, 10, 10);
        };
    };
    ExpectProbes({
        // MWT_LEFTMULTIPLY: translate, then scale: x from 20 to 40.
        {"MWT_LEFTMULTIPLY",
         modified(2),
         {{22, 10, kBlack}, {38, 10, kBlack}, {15, 10, kUntouched}, {42, 10, kUntouched}}},
        // MWT_RIGHTMULTIPLY: scale, then translate: x from 10 to 30.
        {"MWT_RIGHTMULTIPLY",
         modified(3),
         {{12, 10, kBlack}, {28, 10, kBlack}, {8, 10, kUntouched}, {32, 10, kUntouched}}},
        {"MWT_SET",
         modified(4),
         {{12, 5, kBlack}, {18, 5, kBlack}, {8, 5, kUntouched}, {12, 12, kUntouched}}},
        {"MWT_IDENTITY", modified(1), {{2, 8, kBlack}, {12, 5, kUntouched}, {5, 12, kUntouched}}},
        {"SetWorldTransform with a shear, x' = x + y",
         [](EmfBuilder& emf) {
             BlackFill(emf);
             emf.record(kSetWorldTransform, {FloatWord(1), 0, FloatWord(1), FloatWord(1), 0, 0});
             emf.rectangle(0, 0, 10, 40);
         },
         {{6, 3, kBlack}, {36, 35, kBlack}, {2, 35, kUntouched}, {20, 2, kUntouched}}},
    });
}

// Stock brushes fill a rectangle over red; stock pens outline one with no fill.
TEST(MetafileRules, StockObjectsHaveTheirDefinedColours) {
    const auto stockBrush = [](int index) {
        return [index](EmfBuilder& emf) {
            RedUnder(emf);
            emf.record(kSelectObject, {kStock | index}).rectangle(16, 16, 48, 48);
        };
    };
    const auto stockPen = [](int index) {
        return [index](EmfBuilder& emf) {
            RedUnder(emf);
            emf.record(kSelectObject, {kNullBrush}).record(kSelectObject, {kStock | index});
            emf.rectangle(16, 16, 48, 48);
        };
    };
    ExpectProbes({
        {"WHITE_BRUSH", stockBrush(0), {{32, 32, qRgb(255, 255, 255)}, {8, 8, kRed}}},
        {"LTGRAY_BRUSH", stockBrush(1), {{32, 32, qRgb(192, 192, 192)}}},
        {"GRAY_BRUSH", stockBrush(2), {{32, 32, qRgb(128, 128, 128)}}},
        {"DKGRAY_BRUSH", stockBrush(3), {{32, 32, qRgb(64, 64, 64)}}},
        {"BLACK_BRUSH", stockBrush(4), {{32, 32, kBlack}}},
        {"NULL_BRUSH", stockBrush(5), {{32, 32, kRed}}},
        {"WHITE_PEN", stockPen(6), {{16, 32, qRgb(255, 255, 255)}, {32, 32, kRed}}},
        {"BLACK_PEN", stockPen(7), {{16, 32, kBlack}, {32, 16, kBlack}, {32, 32, kRed}}},
        {"NULL_PEN", stockPen(8), {{16, 32, kRed}, {32, 16, kRed}}},
    });
}

// Runs of painted and unpainted pixels along a horizontal line drawn with the pen style.
std::vector<int> RunsAlongLine(int penStyle) {
    EmfBuilder emf(kSize, kSize);
    emf.record(kCreatePen, {1, penStyle, 0, 0, 0}).select(1);
    emf.record(kMoveTo, {2, 32}).record(kLineTo, {62, 32});
    const QImage image = Played(emf);
    std::vector<int> runs;
    bool painted = qAlpha(image.pixel(2, 32)) != 0;
    int length = 0;
    for (int x = 2; x < 61; ++x) {
        const bool here = qAlpha(image.pixel(x, 32)) != 0;
        if (here != painted) {
            runs.push_back(painted ? length : -length);
            painted = here;
            length = 0;
        }
        ++length;
    }
    runs.push_back(painted ? length : -length);
    return runs;
}

// Dash lengths are the device's own; what GDI defines is the order of dashes and dots.
TEST(MetafileRules, PenStylesDrawTheirDashes) {
    const auto dashes = [](const std::vector<int>& runs) {
        std::vector<int> on;
        for (std::size_t i = 1; i + 1 < runs.size(); ++i) { // whole runs only
            if (runs[i] > 0) {
                on.push_back(runs[i]);
            }
        }
        return on;
    };
    EXPECT_EQ(RunsAlongLine(0), std::vector<int>{59}) << "PS_SOLID has no gap";
    EXPECT_EQ(RunsAlongLine(5).size(), 1u) << "PS_NULL draws nothing";
    EXPECT_LT(RunsAlongLine(5)[0], 0);
    const std::vector<int> dash = dashes(RunsAlongLine(1));
    const std::vector<int> dot = dashes(RunsAlongLine(2));
    const std::vector<int> dashDot = dashes(RunsAlongLine(3));
    const std::vector<int> dashDotDot = dashes(RunsAlongLine(4));
    ASSERT_GE(dash.size(), 2u);
    ASSERT_GE(dot.size(), 2u);
    ASSERT_GE(dashDot.size(), 4u);
    ASSERT_GE(dashDotDot.size(), 6u);
    EXPECT_GT(*std::min_element(dash.begin(), dash.end()),
              *std::max_element(dot.begin(), dot.end()))
        << "PS_DASH's dashes are longer than PS_DOT's dots";
    // PS_DASHDOT alternates long and short; PS_DASHDOTDOT has a long one every third.
    EXPECT_TRUE((dashDot[0] > dashDot[1]) != (dashDot[1] > dashDot[2]));
    const auto longOnes = [](const std::vector<int>& on) {
        const int longest = *std::max_element(on.begin(), on.end());
        std::vector<bool> isLong;
        for (const int run : on) {
            isLong.push_back(run == longest);
        }
        return isLong;
    };
    const std::vector<bool> ddd = longOnes(dashDotDot);
    const auto first = std::find(ddd.begin(), ddd.end(), true) - ddd.begin();
    ASSERT_LT(first + 3, qsizetype(ddd.size()));
    EXPECT_TRUE(ddd[first + 3] && !ddd[first + 1] && !ddd[first + 2]);
}

// One hatched 32 x 32 fill in blue on a red ground, in the given background mode (and then
// an invalid one, which SetBkMode refuses).
QImage Hatched(int hatch, int backgroundMode, int refusedMode = 0) {
    EmfBuilder emf(kSize, kSize);
    RedUnder(emf);
    emf.record(kCreateBrushIndirect, {2, 2, kBlueRef, hatch}).select(2);
    emf.record(kSetBkMode, {backgroundMode}).record(kSetBkColor, {kGreenRef});
    if (refusedMode) {
        emf.record(kSetBkMode, {refusedMode});
    }
    emf.rectangle(16, 16, 48, 48);
    return Played(emf);
}

// HS_HORIZONTAL -----, HS_VERTICAL |||||, HS_FDIAGONAL \\\\\ (down from left to right),
// HS_BDIAGONAL ///// (up from left to right), HS_CROSS +++++, HS_DIAGCROSS xxxxx.
TEST(MetafileRules, HatchStylesDrawTheirLines) {
    const auto lines = [](const QImage& image) {
        // Which of four directions continue every blue pixel inside the fill.
        struct {
            bool row = true, column = true, down = true, up = true;
            int blue = 0;
        } seen;
        for (int y = 20; y < 44; ++y) {
            for (int x = 20; x < 44; ++x) {
                if (image.pixel(x, y) != kBlue) {
                    continue;
                }
                ++seen.blue;
                const auto blue = [&](int dx, int dy) {
                    return image.pixel(x + dx, y + dy) == kBlue;
                };
                seen.row &= blue(1, 0) && blue(-1, 0);
                seen.column &= blue(0, 1) && blue(0, -1);
                seen.down &= blue(1, 1) || blue(-1, -1);
                seen.up &= blue(1, -1) || blue(-1, 1);
            }
        }
        return seen;
    };
    const auto horizontal = lines(Hatched(0, 1));
    EXPECT_TRUE(horizontal.blue > 0 && horizontal.row && !horizontal.column);
    const auto vertical = lines(Hatched(1, 1));
    EXPECT_TRUE(vertical.blue > 0 && vertical.column && !vertical.row);
    const auto fdiagonal = lines(Hatched(2, 1));
    EXPECT_TRUE(fdiagonal.blue > 0 && fdiagonal.down && !fdiagonal.up) << "HS_FDIAGONAL";
    const auto bdiagonal = lines(Hatched(3, 1));
    EXPECT_TRUE(bdiagonal.blue > 0 && bdiagonal.up && !bdiagonal.down) << "HS_BDIAGONAL";
    // Crosses: some pixel continues in its row, another in its column; neither line kind
    // holds for every pixel.
    const QImage cross = Hatched(4, 1);
    const QImage diagCross = Hatched(5, 1);
    const auto hasFullRowAndColumn = [](const QImage& image) {
        bool row = false, column = false;
        for (int i = 20; i < 44; ++i) {
            bool r = true, c = true;
            for (int j = 16; j < 48; ++j) {
                r &= image.pixel(j, i) == kBlue;
                c &= image.pixel(i, j) == kBlue;
            }
            row |= r;
            column |= c;
        }
        return row && column;
    };
    EXPECT_TRUE(hasFullRowAndColumn(cross)) << "HS_CROSS";
    EXPECT_FALSE(hasFullRowAndColumn(diagCross)) << "HS_DIAGCROSS";
    const auto diagonals = lines(diagCross);
    EXPECT_TRUE(diagonals.blue > 0 && !diagonals.row && !diagonals.column);
    // Background mode: the gaps keep what was below, or take the background colour.
    const auto colours = [](const QImage& image) {
        std::set<QRgb> inside;
        for (int y = 20; y < 44; ++y) {
            for (int x = 20; x < 44; ++x) {
                inside.insert(image.pixel(x, y) & 0xffffff);
            }
        }
        return inside;
    };
    EXPECT_EQ(colours(Hatched(4, 1)), (std::set<QRgb>{kBlue & 0xffffff, kRed & 0xffffff}))
        << "TRANSPARENT";
    EXPECT_EQ(colours(Hatched(4, 2)), (std::set<QRgb>{kBlue & 0xffffff, 0x00ff00})) << "OPAQUE";
    EXPECT_EQ(colours(Hatched(4, 1, 3)), (std::set<QRgb>{kBlue & 0xffffff, kRed & 0xffffff}))
        << "TRANSPARENT, then a refused mode 3";
    EXPECT_EQ(colours(Hatched(4, 2, 0x7fff)), (std::set<QRgb>{kBlue & 0xffffff, 0x00ff00}))
        << "OPAQUE, then a refused mode";
}

// A pie in the box (8, 8)-(56, 56) from the east radial to the north one. Counterclockwise,
// as it appears on the device, it is the north-east quarter; clockwise, the other three.
TEST(MetafileRules, ArcDirectionChoosesTheSweep) {
    const auto pie = [](int direction) {
        return [direction](EmfBuilder& emf) {
            BlackFill(emf);
            if (direction) {
                emf.record(kSetArcDirection, {direction});
            }
            emf.record(kPie, {8, 8, 56, 56, 56, 32, 32, 8});
        };
    };
    const std::vector<Probe> northEast = {
        {42, 22, kBlack}, {22, 42, kUntouched}, {42, 42, kUntouched}, {22, 22, kUntouched}};
    const std::vector<Probe> otherThree = {
        {42, 22, kUntouched}, {22, 42, kBlack}, {42, 42, kBlack}, {22, 22, kBlack}};
    ExpectProbes({
        {"default AD_COUNTERCLOCKWISE", pie(0), northEast},
        {"AD_COUNTERCLOCKWISE", pie(1), northEast},
        {"AD_CLOCKWISE", pie(2), otherThree},
    });
}

// Two nested squares drawn the same way round in one polygon set: ALTERNATE leaves the
// inner one empty, WINDING fills it.
TEST(MetafileRules, PolyFillModesDecideNestedAreas) {
    const auto nested = [](int mode) {
        return [mode](EmfBuilder& emf) {
            BlackFill(emf);
            if (mode) {
                emf.record(kSetPolyFillMode, {mode});
            }
            NestedSquares(emf);
        };
    };
    const std::vector<Probe> hole = {{32, 32, kUntouched}, {12, 32, kBlack}};
    ExpectProbes({
        {"default ALTERNATE", nested(0), hole},
        {"ALTERNATE", nested(1), hole},
        {"WINDING", nested(2), {{32, 32, kBlack}, {12, 32, kBlack}}},
    });
}

// AlphaBlend with constant alpha only: result = alpha x source + (1 - alpha) x destination.
TEST(MetafileRules, ConstantAlphaBlendsTheSource) {
    QByteArray blue;
    AppendU32(blue, 0x000000FF); // one 24-bit pixel: B, G, R and the row's padding
    for (const int alpha : {0xFF, 0x80, 0x40, 0x00}) {
        EmfBuilder emf(kSize, kSize);
        RedUnder(emf);
        emf.stretchBlit(kAlphaBlend, 0, 0, 32, 64, std::uint32_t(alpha) << 16, InfoHeader(1, 1, 24),
                        blue, 1, 1);
        const QImage image = Played(emf);
        const QRgb seen = image.pixel(16, 32);
        EXPECT_NEAR(qBlue(seen), alpha, 1) << "constant alpha " << alpha;
        EXPECT_NEAR(qRed(seen), 255 - alpha, 1) << "constant alpha " << alpha;
        EXPECT_EQ(image.pixel(48, 32), 0xff000000u | kRed);
    }
}

// The bounding box of what a text output inked, relative to its reference point (32, 32).
QRect InkOf(int align, int backgroundMode) {
    EmfBuilder emf(kSize, kSize);
    emf.record(kSetTextAlign, {align}).record(kSetBkMode, {backgroundMode});
    emf.record(kSetTextColor, {0}).record(kSetBkColor, {kGreenRef});
    QByteArray body;
    for (const int value : {0, 0, 63, 63, 1, 0, 0, 32, 32, 2, 76, 0, 0, 0, 0, 0, 0}) {
        AppendU32(body, std::uint32_t(value));
    }
    body.append("H\0H\0", 4);
    emf.record(kExtTextOutW, body);
    const QImage image = Played(emf);
    QRect ink;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

TEST(MetafileRules, TextAlignmentPlacesTheReferencePoint) {
    const QRect topLeft = InkOf(0, 1); // TA_LEFT | TA_TOP
    ASSERT_FALSE(topLeft.isEmpty());
    EXPECT_GE(topLeft.left(), 32);
    EXPECT_GE(topLeft.top(), 32);
    const QRect right = InkOf(2, 1); // TA_RIGHT
    EXPECT_LE(right.right(), 32);
    EXPECT_GE(right.top(), 32);
    const QRect centre = InkOf(6, 1); // TA_CENTER
    EXPECT_LT(centre.left(), 32);
    EXPECT_GT(centre.right(), 32);
    EXPECT_LE(std::abs(centre.center().x() - 32), 2);
    const QRect baseline = InkOf(24, 1); // TA_BASELINE: "HH" stands on the reference
    EXPECT_LE(baseline.bottom(), 32);
    EXPECT_GE(baseline.bottom(), 30);
    const QRect bottom = InkOf(8, 1); // TA_BOTTOM: the cell's bottom, below the baseline
    EXPECT_LT(bottom.bottom(), 32);
    EXPECT_LT(bottom.bottom(), baseline.bottom());
}

TEST(MetafileRules, OpaqueTextBackgroundFillsTheCell) {
    const auto greenPixels = [](int backgroundMode) {
        EmfBuilder emf(kSize, kSize);
        emf.record(kSetBkMode, {backgroundMode}).record(kSetBkColor, {kGreenRef});
        QByteArray body;
        for (const int value : {0, 0, 63, 63, 1, 0, 0, 8, 8, 2, 76, 0, 0, 0, 0, 0, 0}) {
            AppendU32(body, std::uint32_t(value));
        }
        body.append("H\0H\0", 4);
        emf.record(kExtTextOutW, body);
        const QImage image = Played(emf);
        int green = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                green += image.pixel(x, y) == qRgb(0, 255, 0);
            }
        }
        return green;
    };
    EXPECT_EQ(greenPixels(1), 0) << "TRANSPARENT";
    EXPECT_GT(greenPixels(2), 40) << "OPAQUE";
}

TEST(MetafileRules, ClippingKeepsDrawingInsideTheClip) {
    ExpectProbes({
        {"IntersectClipRect",
         [](EmfBuilder& emf) {
             BlackFill(emf);
             emf.record(kIntersectClipRect, {16, 16, 48, 48}).rectangle(0, 0, kSize, kSize);
         },
         {{16, 16, kBlack},
          {47, 47, kBlack},
          {15, 32, kUntouched},
          {48, 32, kUntouched},
          {32, 48, kUntouched}}},
        {"ExcludeClipRect",
         [](EmfBuilder& emf) {
             BlackFill(emf);
             emf.record(kExcludeClipRect, {16, 16, 48, 48}).rectangle(0, 0, kSize, kSize);
         },
         {{16, 16, kUntouched}, {47, 47, kUntouched}, {15, 32, kBlack}, {48, 32, kBlack}}},
        {"both, in logical units of a scaled window",
         [](EmfBuilder& emf) {
             BlackFill(emf);
             emf.record(kSetMapMode, {8}).record(kSetWindowExt, {32, 32});
             emf.record(kSetViewportExt, {64, 64});
             emf.record(kIntersectClipRect, {8, 8, 24, 24});
             emf.record(kExcludeClipRect, {12, 12, 20, 20}).rectangle(0, 0, 32, 32);
         },
         {{17, 17, kBlack},
          {46, 46, kBlack},
          {32, 32, kUntouched},
          {14, 32, kUntouched},
          {48, 32, kUntouched}}},
    });
}

// A binary raster operation's code less one is its truth table: bit (2P + D) of it is the
// result for pen bit P over destination bit D, taken bit by bit over each colour channel.
QRgb Rop2Oracle(int rop2, QRgb pen, QRgb destination) {
    const int table = rop2 - 1;
    const auto channel = [table](int p, int d) {
        int result = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int index = ((p >> bit) & 1) * 2 + ((d >> bit) & 1);
            result |= ((table >> index) & 1) << bit;
        }
        return result;
    };
    return qRgb(channel(qRed(pen), qRed(destination)), channel(qGreen(pen), qGreen(destination)),
                channel(qBlue(pen), qBlue(destination)));
}

TEST(MetafileRules, BinaryRasterOperationsFollowTheirTruthTable) {
    const QRgb destination = qRgb(0xC8, 0x3C, 0x0F);
    const QRgb brush = qRgb(0x9A, 0xF0, 0x33);
    for (int rop2 = 1; rop2 <= 16; ++rop2) {
        EmfBuilder emf(kSize, kSize);
        emf.record(kSelectObject, {kNullPen})
            .solidBrush(1, 0x0F3CC8) // the destination as COLORREF
            .select(1)
            .rectangle(0, 0, kSize, kSize);
        emf.solidBrush(2, 0x33F09A).select(2).record(kSetRop2, {rop2});
        emf.rectangle(0, 0, 32, kSize);
        const QImage image = Played(emf);
        EXPECT_EQ(image.pixel(16, 32) & 0xffffff, Rop2Oracle(rop2, brush, destination) & 0xffffff)
            << "R2 code " << rop2;
        EXPECT_EQ(image.pixel(48, 32) & 0xffffff, destination & 0xffffff) << "R2 code " << rop2;
    }
}

// A ternary raster operation's code (bits 16-23) is its truth table: bit (4P + 2S + D).
QRgb Rop3Oracle(int code, QRgb pattern, QRgb source, QRgb destination) {
    const auto channel = [code](int p, int s, int d) {
        int result = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int index = ((p >> bit) & 1) * 4 + ((s >> bit) & 1) * 2 + ((d >> bit) & 1);
            result |= ((code >> index) & 1) << bit;
        }
        return result;
    };
    return qRgb(channel(qRed(pattern), qRed(source), qRed(destination)),
                channel(qGreen(pattern), qGreen(source), qGreen(destination)),
                channel(qBlue(pattern), qBlue(source), qBlue(destination)));
}

// Every one of the 256 codes, with a one-pixel source bitmap stretched over the left half.
TEST(MetafileRules, TernaryRasterOperationsFollowTheirTruthTable) {
    const QRgb destination = qRgb(0xC8, 0x3C, 0x0F);
    const QRgb pattern = qRgb(0x9A, 0xF0, 0x33);
    const QRgb source = qRgb(0x5C, 0xA5, 0xE1);
    QByteArray sourceBits;
    AppendU32(sourceBits, 0x005CA5E1); // B, G, R, padding
    int wrong = 0;
    for (int code = 0; code < 256; ++code) {
        EmfBuilder emf(kSize, kSize);
        emf.record(kSelectObject, {kNullPen})
            .solidBrush(1, 0x0F3CC8)
            .select(1)
            .rectangle(0, 0, kSize, kSize);
        emf.solidBrush(2, 0x33F09A).select(2);
        emf.stretchBlit(kStretchBlt, 0, 0, 32, kSize, std::uint32_t(code) << 16,
                        InfoHeader(1, 1, 24), sourceBits, 1, 1);
        const QImage image = Played(emf);
        const QRgb expected = Rop3Oracle(code, pattern, source, destination) & 0xffffff;
        const QRgb seen = image.pixel(16, 32) & 0xffffff;
        if (seen != expected) {
            ++wrong;
            ADD_FAILURE() << "ROP3 " << std::hex << code << ": got " << seen << ", want "
                          << expected;
        }
        if (wrong > 8) {
            FAIL() << "and more";
        }
    }
}

} // namespace
} // namespace lumadesk

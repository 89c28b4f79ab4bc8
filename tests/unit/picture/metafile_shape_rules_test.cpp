// Drawing rules of shapes and paths, each drawn by a little EMF and checked against the pixels
// the Windows GDI definitions give: rounded corners, chords, arcs on ellipses and angle arcs,
// paths filled or stroked, single pixels, and the current position after curves.
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"
#include "tests/unit/picture/metafile_probes.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using test::BlackFill;
using test::EmfBuilder;
using test::ExpectProbes;
using test::kUntouched;

enum Emr : std::uint32_t {
    kPolyBezierTo = 5,
    kSetPixelV = 15,
    kMoveTo = 27,
    kSelectObject = 37,
    kCreatePen = 38,
    kAngleArc = 41,
    kRoundRect = 44,
    kChord = 46,
    kPie = 47,
    kLineTo = 54,
    kBeginPath = 59,
    kEndPath = 60,
    kFillPath = 62,
    kStrokePath = 64,
};

constexpr std::int32_t kNullBrush = std::int32_t(0x80000005u);
constexpr std::int32_t kRedRef = 0x0000FF;
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

// Whether anything was drawn inside the rectangle.
bool Inked(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}

// A one-pixel black pen and no brush: only outlines.
void Outline(EmfBuilder& emf) {
    emf.record(kCreatePen, {1, 0, 1, 0, 0}).select(1).record(kSelectObject, {kNullBrush});
}

// RoundRect's last two numbers are the width and height of the corners' ellipse: a 32 x 32
// ellipse rounds (8, 8)-(56, 56) with a radius of 16 about (24, 24).
TEST(MetafileRules, RoundRectCornersAreEllipsesOfTheGivenSize) {
    ExpectProbes({{"RoundRect",
                   [](EmfBuilder& emf) {
                       BlackFill(emf);
                       emf.record(kRoundRect, {8, 8, 56, 56, 32, 32});
                   },
                   {{13, 13, kBlack}, {10, 10, kUntouched}, {32, 9, kBlack}}}});
}

// An arc's start and end are where the radials through the given points meet the ellipse, so
// on a wide ellipse a radial at 45 degrees still bounds the pie at 45 degrees. The pie runs
// anticlockwise from 45 degrees round to 180.
TEST(MetafileRules, ArcEndsLieOnTheRadialsThroughTheirPoints) {
    ExpectProbes({{"pie on a 64 x 32 ellipse",
                   [](EmfBuilder& emf) {
                       BlackFill(emf);
                       emf.record(kPie, {0, 16, 64, 48, 40, 24, 0, 32});
                   },
                   {{38, 21, kBlack}, {44, 23, kUntouched}, {20, 28, kBlack}}}});
}

// A chord is its arc closed by a line between the ends; an arc alone is not.
TEST(MetafileRules, ChordsCloseTheirArcWithALine) {
    for (const bool chord : {true, false}) {
        EmfBuilder emf(test::kRuleSize, test::kRuleSize);
        Outline(emf);
        // The upper half of the circle in (8, 8)-(56, 56), from its east to its west point.
        emf.record(chord ? kChord : 45, {8, 8, 56, 56, 56, 32, 8, 32});
        const QImage image = test::Played(emf.bytes());
        EXPECT_EQ(Inked(image, QRect(30, 30, 5, 5)), chord) << (chord ? "chord" : "arc");
        EXPECT_TRUE(Inked(image, QRect(30, 6, 5, 5))) << (chord ? "chord" : "arc");
    }
}

// AngleArc: a line from the current position to the arc's start, then the arc, anticlockwise
// for a positive sweep; the angles are in degrees from the x axis.
TEST(MetafileRules, AngleArcsSweepAnticlockwiseForPositiveAngles) {
    const auto angleArc = [](float sweep) {
        EmfBuilder emf(test::kRuleSize, test::kRuleSize);
        Outline(emf);
        emf.record(kMoveTo, {32, 32});
        emf.record(kAngleArc, {32, 32, 20, 0, test::FloatWord(sweep)});
        return test::Played(emf.bytes());
    };
    const QImage up = angleArc(90);
    EXPECT_TRUE(Inked(up, QRect(44, 16, 4, 4)));
    EXPECT_FALSE(Inked(up, QRect(44, 44, 4, 4)));
    const QImage down = angleArc(-90);
    EXPECT_TRUE(Inked(down, QRect(44, 44, 4, 4)));
    EXPECT_FALSE(Inked(down, QRect(44, 16, 4, 4)));
}

// A path of one square, drawn with a 5-pixel red pen and a black brush: FillPath fills it
// without an outline, StrokePath outlines it without filling.
TEST(MetafileRules, PathsAreFilledOrStrokedAsTheirRecordSays) {
    const auto squarePath = [](std::uint32_t ending) {
        return [ending](EmfBuilder& emf) {
            emf.record(kCreatePen, {1, 0, 5, 0, kRedRef}).select(1);
            emf.record(kSelectObject, {std::int32_t(0x80000004u)}); // BLACK_BRUSH
            emf.record(kBeginPath, {}).rectangle(16, 16, 48, 48).record(kEndPath, {});
            emf.record(ending, {0, 0, 63, 63});
        };
    };
    ExpectProbes({
        {"FillPath", squarePath(kFillPath), {{32, 32, kBlack}, {14, 32, kUntouched}}},
        {"StrokePath", squarePath(kStrokePath), {{32, 32, kUntouched}, {16, 32, kRed}}},
    });
}

TEST(MetafileRules, SetPixelPaintsTheOnePixelAtItsPoint) {
    ExpectProbes({{"SetPixelV",
                   [](EmfBuilder& emf) {
                       emf.record(kSetPixelV, {20, 30, kRedRef});
                   },
                   {{20, 30, kRed}, {21, 30, kUntouched}, {19, 30, kUntouched}}}});
}

// PolyBezierTo leaves the current position at its last point, inside a path too: a LineTo
// after the stroked path starts there.
TEST(MetafileRules, CurvesToMoveTheCurrentPosition) {
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    Outline(emf);
    emf.record(kBeginPath, {}).record(kMoveTo, {8, 8});
    emf.record(kPolyBezierTo, {8, 8, 40, 40, 3, 20, 8, 40, 20, 40, 40});
    emf.record(kEndPath, {}).record(kStrokePath, {0, 0, 63, 63});
    emf.record(kLineTo, {56, 40});
    const QImage image = test::Played(emf.bytes());
    EXPECT_TRUE(Inked(image, QRect(46, 39, 4, 3)));
}

} // namespace
} // namespace lumadesk

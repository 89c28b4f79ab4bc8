// Drawing rules of the device context's state, each drawn by a little metafile and checked
// against the pixels the Windows GDI definitions give: the window and viewport changed by
// offsets and scale factors, and saved states restored by relative and absolute numbers.
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"
#include "tests/unit/picture/metafile_probes.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace lumadesk {
namespace {

using test::EmfBuilder;
using test::ExpectProbes;
using test::kUntouched;
using test::WmfBuilder;

enum Emr : std::uint32_t {
    kSetWindowExt = 9,
    kSetViewportExt = 11,
    kSetMapMode = 17,
    kScaleViewportExt = 31,
    kScaleWindowExt = 32,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSelectObject = 37,
};

enum Wmf : std::uint16_t {
    kWmfSaveDc = 0x001E,
    kWmfSelectObject = 0x012D,
    kWmfRestoreDc = 0x0127,
    kWmfSetWindowOrg = 0x020B,
    kWmfSetWindowExt = 0x020C,
    kWmfOffsetWindowOrg = 0x020F,
};

constexpr std::int32_t kNullPen = std::int32_t(0x80000008u), kAnisotropic = 8;
constexpr std::uint32_t kRedRef = 0x0000FF, kBlueRef = 0xFF0000, kGreenRef = 0x00FF00;
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

// Logical units twice the size of pixels, then the scaling record; a black square over
// logical (4, 4)-(8, 8) shows the scale that results.
std::function<void(EmfBuilder&)> ScaledSquare(std::uint32_t scaling,
                                              std::initializer_list<std::int32_t> factors) {
    return [scaling, factors](EmfBuilder& emf) {
        test::BlackFill(emf);
        emf.record(kSetMapMode, {kAnisotropic}).record(kSetWindowExt, {32, 32});
        emf.record(kSetViewportExt, {64, 64}).record(scaling, factors);
        emf.rectangle(4, 4, 8, 8);
    };
}

// ScaleWindowExtEx and ScaleViewportExtEx multiply the extent by num / denom, x then y.
TEST(MetafileRules, ScalingRecordsMultiplyTheExtents) {
    const std::vector<test::Probe> fourTimes = {
        {17, 17, kBlack}, {30, 30, kBlack}, {9, 9, kUntouched}, {33, 33, kUntouched}};
    ExpectProbes({
        {"ScaleWindowExtEx by 1/2 doubles the scale", ScaledSquare(kScaleWindowExt, {1, 2, 1, 2}),
         fourTimes},
        {"ScaleViewportExtEx by 2/1 doubles the scale",
         ScaledSquare(kScaleViewportExt, {2, 1, 2, 1}), fourTimes},
    });
}

// OffsetWindowOrg adds to the window's origin: logical (24, 24) then lands on pixel (8, 8).
TEST(MetafileRules, OffsetWindowOrgMovesTheWindow) {
    WmfBuilder wmf(64, 64);
    wmf.record(kWmfSetWindowOrg, {0, 0}).record(kWmfSetWindowExt, {64, 64}); // y, x
    wmf.record(kWmfOffsetWindowOrg, {16, 16}).solidBrush(kRedRef).record(kWmfSelectObject, {0});
    wmf.rectangle(24, 24, 40, 40);
    const QImage image = test::Played(DecodeWindowsMetafile(wmf.bytes()));
    EXPECT_EQ(image.pixel(12, 12), kRed);
    EXPECT_EQ(qAlpha(image.pixel(30, 30)), 0);
}

// RestoreDC(-2) goes back two saved states and takes both off the stack, so a RestoreDC(-1)
// after it has nothing to restore.
TEST(MetafileRules, RelativeRestoresPopTheStatesTheyPass) {
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    emf.record(kSelectObject, {kNullPen}).solidBrush(1, kRedRef).select(1);
    emf.record(kSaveDc, {}).solidBrush(2, kBlueRef).select(2);
    emf.record(kSaveDc, {}).solidBrush(3, kGreenRef).select(3);
    emf.record(kRestoreDc, {-2}).rectangle(0, 0, 32, 64);
    emf.record(kRestoreDc, {-1}).rectangle(32, 0, 64, 64);
    const QImage image = test::Played(emf.bytes());
    EXPECT_EQ(image.pixel(16, 32), kRed);
    EXPECT_EQ(image.pixel(48, 32), kRed);
}

// A positive RestoreDC number counts saved states from the first, which is 1.
TEST(MetafileRules, AbsoluteRestoresCountFromTheFirstSavedState) {
    WmfBuilder wmf(64, 64);
    wmf.solidBrush(kRedRef).record(kWmfSelectObject, {0}).record(kWmfSaveDc, {});
    wmf.solidBrush(kBlueRef).record(kWmfSelectObject, {1}).record(kWmfSaveDc, {});
    wmf.solidBrush(kGreenRef).record(kWmfSelectObject, {2});
    wmf.record(kWmfRestoreDc, {1}).rectangle(0, 0, 64, 64);
    const QImage image = test::Played(DecodeWindowsMetafile(wmf.bytes()));
    EXPECT_EQ(image.pixel(32, 32), kRed);
}

} // namespace
} // namespace lumadesk

// The notice's placement, stacking and slide, without any window.
#include "fake_clock.h"
#include "update/popup/notice_placement.h"
#include "update/popup/notice_slide.h"
#include "update/popup/notice_stack.h"
#include "update/popup/taskbar_side.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumadesk {
namespace {

using namespace std::chrono_literals;

const QRect kDesktop(0, 0, 1280, 1024);

struct SideCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    QRect workArea;
    TaskbarSide side;
    QRect first;  // slot 0
    QRect second; // slot 1
};

// GoogleTest finds this by its name and argument types; without it a failing case would be printed
// as raw bytes.
void PrintTo(const SideCase& c, std::ostream* os) {
    *os << c.name;
}

class NoticePlacementBySide : public testing::TestWithParam<SideCase> {};

// Bottom: x is 1280 - 16 - 200 = 1064, y is 1000 - 2 - 121 = 877, and slot 1 lies 121 + 2 px
// higher at 754. Left: x is 60 + 2 = 62, y is 1024 - 16 - 121 = 887, and slot 1 starts 200 + 2 px
// further right at 264.
TEST_P(NoticePlacementBySide, SideCornerAndStacking) {
    const SideCase& c = GetParam();
    EXPECT_EQ(TaskbarSideOf(kDesktop, c.workArea), c.side);
    const NoticePlacement placement{c.side, c.workArea, QSize(200, 121), 16, 2, 2};
    EXPECT_EQ(placement.FullRect(0), c.first);
    EXPECT_EQ(placement.FullRect(1), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, NoticePlacementBySide,
    testing::Values(
        // Taskbar 24 px high at the bottom: bottom right corner, stacked upwards.
        SideCase{"bottom", QRect(0, 0, 1280, 1000), TaskbarSide::Bottom, QRect(1064, 877, 200, 121),
                 QRect(1064, 754, 200, 121)},
        SideCase{"top", QRect(0, 30, 1280, 994), TaskbarSide::Top, QRect(1064, 32, 200, 121),
                 QRect(1064, 155, 200, 121)},
        // Side taskbars: PopupStartY from the bar, PopupStartX from the bottom; stacked sideways.
        SideCase{"left", QRect(60, 0, 1220, 1024), TaskbarSide::Left, QRect(62, 887, 200, 121),
                 QRect(264, 887, 200, 121)},
        SideCase{"right", QRect(0, 0, 1220, 1024), TaskbarSide::Right, QRect(1018, 887, 200, 121),
                 QRect(816, 887, 200, 121)},
        // No reserved edge (no taskbar at all): treated as a bottom taskbar.
        SideCase{"none", kDesktop, TaskbarSide::Bottom, QRect(1064, 901, 200, 121),
                 QRect(1064, 778, 200, 121)}),
    [](const auto& info) { return std::string(info.param.name); });

// The edge towards the taskbar stays put while the strip grows away from it: at 9 px a bottom
// notice covers 989 to 998, and the full one ends there too (877 + 121). The offset shifts the
// full picture inside the strip: not at all when its top or left side shows first, else by extent
// minus full size.
TEST(NoticePlacement, SlideUncoversTheNoticeFromTheTaskbarEdge) {
    NoticePlacement placement{
        TaskbarSide::Bottom, QRect(0, 0, 1280, 1000), QSize(200, 121), 16, 2, 2};
    EXPECT_EQ(placement.SlideLength(), 121);
    EXPECT_EQ(placement.SlideRect(0, 9), QRect(1064, 989, 200, 9));
    EXPECT_EQ(placement.ContentOffset(9), QPoint(0, 0));

    placement.side = TaskbarSide::Top;
    placement.workArea = QRect(0, 30, 1280, 994);
    EXPECT_EQ(placement.SlideRect(0, 9), QRect(1064, 32, 200, 9));
    // The bottom of the notice comes out of a top taskbar first.
    EXPECT_EQ(placement.ContentOffset(9), QPoint(0, -112));

    placement.side = TaskbarSide::Left;
    placement.workArea = QRect(60, 0, 1220, 1024);
    EXPECT_EQ(placement.SlideLength(), 200);
    EXPECT_EQ(placement.SlideRect(0, 18), QRect(62, 887, 18, 121));
    EXPECT_EQ(placement.ContentOffset(18), QPoint(-182, 0));

    placement.side = TaskbarSide::Right;
    placement.workArea = QRect(0, 0, 1220, 1024);
    // The full notice ends at 1018 + 200 = 1218, so an 18 px strip starts at 1200.
    EXPECT_EQ(placement.SlideRect(0, 18), QRect(1200, 887, 18, 121));
    EXPECT_EQ(placement.ContentOffset(18), QPoint(0, 0));
}

TEST(NoticeStack, StacksBeyondTheFarthestAndRefusesWhatDoesNotFit) {
    // Room for exactly three notices: 2 + 3 * 121 + 2 * 2 = 369 px.
    const NoticePlacement placement{
        TaskbarSide::Bottom, QRect(0, 0, 800, 369), QSize(200, 121), 16, 2, 2};
    NoticeStack stack;
    EXPECT_EQ(stack.Take(placement), 0);
    EXPECT_EQ(stack.Take(placement), 1);
    EXPECT_EQ(stack.Take(placement), 2);
    // Slots start at 246, 123 and 0; a fourth would need -123, above the work area.
    EXPECT_EQ(placement.FullRect(2).top(), 0);
    EXPECT_EQ(stack.Take(placement), std::nullopt);
    EXPECT_EQ(stack.TakenCount(), 3);

    // A gap below the farthest open notice is not reused while that one is out.
    stack.Release(0);
    // Slot 2 is still taken, so the next candidate is slot 3, which does not fit.
    EXPECT_EQ(stack.Take(placement), std::nullopt);
    stack.Release(2);
    EXPECT_EQ(stack.Take(placement), 2);
    stack.Release(1);
    stack.Release(2);
    // With no notice left open, counting starts at 0 again.
    EXPECT_EQ(stack.Take(placement), 0);
}

// Slot 0 would begin at 100 - 2 - 121 = -23. The refusal must leave nothing counted.
TEST(NoticeStack, NoticeTallerThanTheWorkAreaIsRefused) {
    const NoticePlacement placement{
        TaskbarSide::Bottom, QRect(0, 0, 800, 100), QSize(200, 121), 16, 2, 2};
    NoticeStack stack;
    EXPECT_EQ(stack.Take(placement), std::nullopt);
    EXPECT_EQ(stack.TakenCount(), 0);
}

class NoticeSlideTest : public testing::Test {
protected:
    // The first call gets the factory, the second one timer from it. clock is declared before
    // slide, so it already exists here and is still there when the slide's timer is destroyed.
    NoticeSlideTest() : slide(Timing(), clock.Factory()()) {
        slide.OnExtentChanged = [this] { extents.push_back({clock.Now(), slide.extent()}); };
        slide.OnClosed = [this] { closedAt = clock.Now(); };
    }
    // 121 px to cover, 9 px a step, 25 ms between steps, 10 s fully out.
    static NoticeSlide::Timing Timing() { return {121, 9, 25ms, 10000ms}; }

    struct Step {
        std::chrono::milliseconds at;
        int extent;
        bool operator==(const Step&) const = default;
    };

    test::FakeClock clock;
    NoticeSlide slide;
    std::vector<Step> extents;
    std::optional<std::chrono::milliseconds> closedAt;
};

TEST_F(NoticeSlideTest, GrowsStaysShrinksAndCloses) {
    slide.Start();
    EXPECT_EQ(slide.phase(), NoticeSlide::Phase::Opening);
    EXPECT_EQ(slide.extent(), 0);

    clock.Advance(24ms);
    EXPECT_TRUE(extents.empty());
    clock.Advance(1ms);
    ASSERT_EQ(extents.size(), 1u);
    EXPECT_EQ(extents[0], (Step{25ms, 9}));

    // 121 px in steps of 9: thirteen full steps, the fourteenth stops at the full size.
    clock.AdvanceTo(350ms);
    ASSERT_EQ(extents.size(), 14u);
    EXPECT_EQ(extents[12], (Step{325ms, 117}));
    EXPECT_EQ(extents[13], (Step{350ms, 121}));
    EXPECT_EQ(slide.phase(), NoticeSlide::Phase::Out);

    // Fully out for ten seconds.
    clock.AdvanceTo(10349ms);
    EXPECT_EQ(extents.size(), 14u);
    // The stay is counted from the last opening step, 350 + 10000, and the tick that ends it
    // already takes the first 9 px off.
    clock.AdvanceTo(10350ms);
    EXPECT_EQ(slide.phase(), NoticeSlide::Phase::Closing);
    EXPECT_EQ(extents.back(), (Step{10350ms, 112}));

    clock.AdvanceTo(20000ms);
    ASSERT_TRUE(closedAt);
    // 112, 103, ..., 4 takes thirteen steps; the next one closes it.
    EXPECT_EQ(extents[26], (Step{10650ms, 4}));
    EXPECT_EQ(*closedAt, 10675ms);
    EXPECT_EQ(extents.back(), (Step{10675ms, 0}));
    EXPECT_EQ(slide.phase(), NoticeSlide::Phase::Closed);
}

TEST_F(NoticeSlideTest, CloseEndsAtOnceAndStopsTheClock) {
    slide.Start();
    clock.AdvanceTo(100ms);
    slide.Close();
    EXPECT_EQ(closedAt, 100ms);
    EXPECT_EQ(slide.extent(), 0);
    // Counted after Close, which may itself report the drop to 0; from here on no tick may add an
    // entry.
    const auto changes = extents.size();
    clock.AdvanceTo(30000ms);
    EXPECT_EQ(extents.size(), changes);
    // A repeated Close must not report again: closedAt would otherwise read 30000 ms.
    slide.Close();
    EXPECT_EQ(closedAt, 100ms);
}

} // namespace
} // namespace lumadesk

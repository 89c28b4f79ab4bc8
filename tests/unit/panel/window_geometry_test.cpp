// Heights on real frames, first placement and screen snapping.
#include "app/window_geometry.h"

#include <gtest/gtest.h>

namespace lumadesk {
namespace {

TEST(ClientHeightOnFrame, ClosedEndsBetweenButtonRowAndOptionsOpenShowsEverything) {
    struct Case {
        int outer, frame, client;
    };
    for (const Case c :
         {Case{309, 27, 282}, Case{309, 21, 288}, Case{309, 0, 297}, Case{309, 40, 278},
          Case{438, 27, 411}, Case{438, 21, 417}, Case{438, 60, 411}}) {
        EXPECT_EQ(ClientHeightOnFrame(c.outer, c.frame), c.client)
            << "outer " << c.outer << " on a frame of " << c.frame;
    }
}

TEST(OptionsToggle, OnlyExactlyTheOpenHeightCloses) {
    EXPECT_EQ(ToggledOuterHeight(438), 309);
    EXPECT_EQ(ToggledOuterHeight(309), 438);
    EXPECT_EQ(ToggledOuterHeight(437), 438);
}

TEST(CentredTopLeft, CentresOnTheWholeDesktopButNeverBeforeItsCorner) {
    EXPECT_EQ(CentredTopLeft({0, 0, 1280, 1024}, 600, 309), (Point{340, 357}));
    EXPECT_EQ(CentredTopLeft({-1920, 0, 3200, 1080}, 600, 309), (Point{-620, 385}));
    EXPECT_EQ(CentredTopLeft({0, 0, 500, 200}, 600, 309), (Point{0, 0}));
}

TEST(SnappedTopLeft, EdgesCloserThanTenPixelsCatchTheWindow) {
    const Rect work{0, 0, 1280, 1000};
    struct Case {
        Point dropped, landed;
    };
    for (const Case c : {
             Case{{9, 300}, {0, 300}},     // left edge, 9 pixels away
             Case{{10, 300}, {10, 300}},   // 10 pixels stay
             Case{{-9, 300}, {0, 300}},    // slightly past the edge
             Case{{300, 9}, {300, 0}},     // top
             Case{{671, 300}, {680, 300}}, // right: 1280 - 600 - 9
             Case{{670, 300}, {670, 300}}, // right, 10 pixels
             Case{{300, 682}, {300, 691}}, // bottom: 1000 - 309 - 9
             Case{{-5, -5}, {0, 0}},       // corner
         }) {
        EXPECT_EQ(SnappedTopLeft({c.dropped.x, c.dropped.y, 600, 309}, work), c.landed)
            << "dropped at " << c.dropped.x << "," << c.dropped.y;
    }
    // Close to both side edges of a narrow work area: the right edge wins.
    EXPECT_EQ(SnappedTopLeft({3, 100, 600, 309}, {0, 0, 605, 1000}), (Point{5, 100}));
    // A work area that does not start at the screen's corner (a taskbar on the left).
    EXPECT_EQ(SnappedTopLeft({60, 100, 600, 309}, {52, 0, 1228, 1000}), (Point{52, 100}));
}

} // namespace
} // namespace lumadesk

// Drawing rules of Windows metafiles, each drawn by a little WMF and checked against the
// pixels the GDI definitions give. The fixtures are not symmetric (extents that are not
// square, corners wider than high), so reading a record's words in the wrong order shows.
// WMF records list their parameters last first: y before x, bottom before top.
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"

#include <QImage>
#include <QRect>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace lumadesk {
namespace {

using test::WmfBuilder;

enum Wmf : std::uint16_t {
    kSaveDc = 0x001E,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetTextCharExtra = 0x0108,
    kRestoreDc = 0x0127,
    kSelectObject = 0x012D,
    kSetBkColor = 0x0201,
    kSetWindowExt = 0x020C,
    kSetViewportExt = 0x020E,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kCreatePen = 0x02FA,
    kCreateFont = 0x02FB,
    kCreateBrush = 0x02FC,
    kScaleWindowExt = 0x0410,
    kEllipse = 0x0418,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kExtTextOut = 0x0A32,
};

constexpr int kSize = 64;
const QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kUntouched = 0;

struct WmfProbe {
    int x;
    int y;
    QRgb expected; // kUntouched: nothing drawn there
};

struct WmfCase {
    const char* rule;
    bool placeable;
    std::function<void(WmfBuilder&)> draw;
    std::vector<WmfProbe> probes;
};

QImage Played(const WmfBuilder& wmf) {
    return test::Played(DecodeWindowsMetafile(wmf.bytes()));
}

// Black pen (slot 0) and black brush (slot 1), selected.
void BlackPenAndBrush(WmfBuilder& wmf) {
    wmf.record(kCreatePen, {0, 1, 0, 0, 0}).record(kSelectObject, {0});
    wmf.solidBrush(0x000000).record(kSelectObject, {1});
}

// A brush of BS_NULL (slot 1): outlines only.
void NoFill(WmfBuilder& wmf) {
    wmf.record(kCreatePen, {0, 1, 0, 0, 0}).record(kSelectObject, {0});
    wmf.record(kCreateBrush, {1, 0, 0, 0}).record(kSelectObject, {1});
}

void ExpectWmfProbes(const std::vector<WmfCase>& cases) {
    for (const WmfCase& c : cases) {
        WmfBuilder wmf(kSize, kSize, c.placeable);
        if (!c.placeable) { // the first window extent gives the size
            wmf.record(kSetMapMode, {8}).record(kSetWindowExt, {kSize, kSize});
        }
        c.draw(wmf);
        const QImage image = Played(wmf);
        ASSERT_EQ(image.size(), QSize(kSize, kSize)) << c.rule;
        for (const WmfProbe& p : c.probes) {
            const QRgb seen = image.pixel(p.x, p.y);
            const QRgb want = p.expected == kUntouched ? 0u : (0xff000000u | p.expected);
            EXPECT_EQ(seen, want) << c.rule << " at (" << p.x << ", " << p.y << "): got "
                                  << std::hex << seen << ", want " << want;
        }
    }
}

// A square over logical (4, 4)-(12, 12): probes for x scaled by 2 and y by 1, which only
// the right word order gives.
std::vector<WmfProbe> WideSquare() {
    return {{9, 5, kBlack}, {22, 10, kBlack}, {26, 6, kUntouched}, {6, 14, kUntouched}};
}

TEST(WmfRules, MappingRecordsReadYBeforeX) {
    ExpectWmfProbes({
        {"SETWINDOWEXT (y, x): a window 32 wide and 64 high", true,
         [](WmfBuilder& wmf) {
             BlackPenAndBrush(wmf);
             wmf.record(kSetWindowExt, {64, 32}).rectangle(4, 4, 12, 12);
         },
         WideSquare()},
        {"SETVIEWPORTEXT (y, x): a viewport 128 wide and 64 high", false,
         [](WmfBuilder& wmf) {
             BlackPenAndBrush(wmf);
             wmf.record(kSetViewportExt, {64, 128}).rectangle(4, 4, 12, 12);
         },
         WideSquare()},
        // SCALEWINDOWEXT (yDenom, yNum, xDenom, xNum): x by 1/2 and y by 3/3.
        {"SCALEWINDOWEXT's numerators and denominators", true,
         [](WmfBuilder& wmf) {
             BlackPenAndBrush(wmf);
             wmf.record(kScaleWindowExt, {3, 3, 2, 1}).rectangle(4, 4, 12, 12);
         },
         WideSquare()},
    });
}

// ROUNDRECT (height, width, bottom, right, top, left): corners 48 wide and 8 high round
// (0, 0)-(64, 64) over a long flat curve; tall corners would do the opposite.
TEST(WmfRules, RoundRectReadsTheCornerWidthBeforeItsHeight) {
    ExpectWmfProbes({{"ROUNDRECT",
                      true,
                      [](WmfBuilder& wmf) {
                          BlackPenAndBrush(wmf);
                          wmf.record(kRoundRect, {8, 48, 64, 64, 0, 0});
                      },
                      {{1, 3, kBlack}, {0, 0, kUntouched}, {32, 32, kBlack}}}});
}

// One-pixel lines leave their last pixel out; GM_COMPATIBLE figures their right and bottom
// edge; logical points go to the nearest pixel.
TEST(WmfRules, LinesAndFiguresLeaveOutTheirLastPixels) {
    ExpectWmfProbes({
        {"LINETO",
         true,
         [](WmfBuilder& wmf) {
             BlackPenAndBrush(wmf);
             wmf.record(kMoveTo, {20, 8}).record(kLineTo, {20, 40});
         },
         {{8, 20, kBlack}, {39, 20, kBlack}, {40, 20, kUntouched}}},
        {"RECTANGLE (10, 10)-(50, 50) covers 40 x 40",
         true,
         [](WmfBuilder& wmf) {
             BlackPenAndBrush(wmf);
             wmf.rectangle(10, 10, 50, 50);
         },
         {{10, 10, kBlack}, {49, 49, kBlack}, {50, 30, kUntouched}, {30, 50, kUntouched}}},
        // Ten units a pixel: x 10.7-30.7 and y 10.4-30.4 become [11, 31) x [10, 30).
        {"RECTANGLE on fractional pixels",
         true,
         [](WmfBuilder& wmf) {
             BlackPenAndBrush(wmf);
             wmf.record(kSetWindowExt, {640, 640}).rectangle(107, 104, 307, 304);
         },
         {{11, 10, kBlack},
          {30, 29, kBlack},
          {10, 20, kUntouched},
          {31, 20, kUntouched},
          {20, 9, kUntouched},
          {20, 30, kUntouched}}},
        {"ELLIPSE (10, 10)-(50, 50) ends before column and row 49",
         true,
         [](WmfBuilder& wmf) {
             BlackPenAndBrush(wmf);
             wmf.record(kEllipse, {50, 50, 10, 10});
         },
         {{48, 29, kBlack}, {50, 29, kUntouched}, {29, 50, kUntouched}, {10, 29, kBlack}}},
    });
}

// In GM_COMPATIBLE arcs turn in the arc direction as seen on the device, whatever the
// mapping: with y pointing up (window origin (0, 64), extent (64, -64)) a counterclockwise pie
// from the east radial to the north one on the page is the north-east quarter on the page.
TEST(WmfRules, ArcsTurnOnTheDeviceWhateverTheMapping) {
    ExpectWmfProbes(
        {{"PIE under y up",
          true,
          [](WmfBuilder& wmf) {
              BlackPenAndBrush(wmf);
              wmf.record(0x020B, {64, 0}).record(kSetWindowExt, {-64, 64});
              // yEnd, xEnd, yStart, xStart, bottom, right, top, left
              wmf.record(0x081A, {56, 32, 32, 56, 56, 56, 8, 8});
          },
          {{42, 22, kBlack}, {22, 42, kUntouched}, {22, 22, kUntouched}, {42, 42, kUntouched}}}});
}

// POLYPOLYGON's figures are closed: an open triangle stroked without fill still has the
// side from its last point back to its first, here the diagonal.
TEST(WmfRules, PolyPolygonFiguresAreClosedWhenStroked) {
    ExpectWmfProbes({{"POLYPOLYGON",
                      true,
                      [](WmfBuilder& wmf) {
                          NoFill(wmf);
                          wmf.record(kPolyPolygon, {1, 3, 8, 8, 56, 8, 56, 56});
                      },
                      {{32, 32, kBlack}, {56, 30, kBlack}, {20, 40, kUntouched}}}});
}

// A hatched brush over an opaque background: the gaps take SETBKCOLOR's colour.
TEST(WmfRules, SetBkColorFillsTheGapsOfHatches) {
    WmfBuilder wmf(kSize, kSize);
    wmf.record(kCreatePen, {5, 0, 0, 0, 0}).record(kSelectObject, {0});     // PS_NULL
    wmf.record(kCreateBrush, {2, 0, 0x00FF, 0}).record(kSelectObject, {1}); // blue, HS_HORIZONTAL
    wmf.record(kSetBkMode, {2}).record(kSetBkColor, {std::int16_t(0xFF00), 0}); // green
    wmf.rectangle(0, 0, kSize, kSize);
    const QImage image = Played(wmf);
    std::set<QRgb> colours;
    for (int y = 4; y < 60; ++y) {
        colours.insert(image.pixel(32, y));
    }
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(0, 0, 255), qRgb(0, 255, 0)}));
}

// CREATEFONTINDIRECT of Arial at the given LOGFONT height, selected, text transparent.
void SelectArial(WmfBuilder& wmf, std::int16_t height) {
    QByteArray font;
    for (const std::int16_t word :
         {height, std::int16_t(0), std::int16_t(0), std::int16_t(0), std::int16_t(400)}) {
        test::AppendU16(font, std::uint16_t(word));
    }
    font.append(8, '\0'); // italic, underline, strike-out, charset, precisions, quality, pitch
    font.append(QByteArray("Arial").leftJustified(32, '\0'));
    wmf.record(kCreateFont, font).record(kSelectObject, {0}).record(kSetBkMode, {1});
}

// "H" at (8, 4) in Arial of the given LOGFONT height.
QRect InkOfH(std::int16_t height) {
    WmfBuilder wmf(kSize, kSize);
    SelectArial(wmf, height);
    wmf.record(kTextOut, {1, 'H', 4, 8}); // count, the byte with its padding, y, x
    const QImage image = Played(wmf);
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

// A negative LOGFONT height is the characters' em height; a positive one the cell's, which
// holds the internal leading too, so the same number gives smaller letters.
TEST(WmfRules, PositiveFontHeightsCountTheWholeCell) {
    const QRect em = InkOfH(-40);
    const QRect cell = InkOfH(40);
    ASSERT_FALSE(em.isEmpty());
    ASSERT_FALSE(cell.isEmpty());
    // Arial's capitals are 0.716 em high, its cell about 1.12 em.
    EXPECT_NEAR(em.height(), 29, 2);
    EXPECT_LT(cell.height(), em.height());
}

// The columns where runs of ink begin, left to right.
std::vector<int> InkRunStarts(const QImage& image) {
    std::vector<int> starts;
    bool before = false;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y) {
            ink = qAlpha(image.pixel(x, y)) != 0;
        }
        if (ink && !before) {
            starts.push_back(x);
        }
        before = ink;
    }
    return starts;
}

// "ll" at logical (2, 4) in a window 32 wide and 64 high, so x is doubled and y is not:
// how far the second letter's ink starts from the first's.
int SecondLetterOffset(const std::function<void(WmfBuilder&)>& draw) {
    WmfBuilder wmf(kSize, kSize);
    wmf.record(kSetWindowExt, {64, 32});
    SelectArial(wmf, -40);
    draw(wmf);
    const std::vector<int> starts = InkRunStarts(Played(wmf));
    return starts.size() == 2 ? starts[1] - starts[0] : -1000;
}

constexpr std::int16_t kLetters = 'l' | ('l' << 8);

// SETTEXTCHAREXTRA adds its logical units, mapped along x, after each character of TEXTOUT
// and of EXTTEXTOUT without advances; recorded advances already hold the spacing. The value
// is signed and belongs to the saved state of the device context.
TEST(WmfRules, CharacterExtraSpacesTextWithoutAdvances) {
    const auto textOut = [](WmfBuilder& wmf) { wmf.record(kTextOut, {2, kLetters, 4, 2}); };
    const int natural = SecondLetterOffset(textOut);
    ASSERT_GT(natural, 2);
    struct Case {
        const char* rule;
        std::function<void(WmfBuilder&)> draw;
        int expected;
    };
    const std::vector<Case> cases = {
        {"TEXTOUT, 10 units extra are 20 pixels along x",
         [&](WmfBuilder& wmf) {
             wmf.record(kSetTextCharExtra, {10});
             textOut(wmf);
         },
         natural + 20},
        {"TEXTOUT, a negative extra draws the letters closer",
         [&](WmfBuilder& wmf) {
             wmf.record(kSetTextCharExtra, {-1});
             textOut(wmf);
         },
         natural - 2},
        {"EXTTEXTOUT (y, x, count, options, text) without advances",
         [](WmfBuilder& wmf) {
             wmf.record(kSetTextCharExtra, {10}).record(kExtTextOut, {4, 2, 2, 0, kLetters});
         },
         natural + 20},
        {"EXTTEXTOUT with advances of 3 units ignores the extra",
         [](WmfBuilder& wmf) {
             wmf.record(kSetTextCharExtra, {10}).record(kExtTextOut, {4, 2, 2, 0, kLetters, 3, 3});
         },
         6},
        {"RESTOREDC brings back the saved extra",
         [&](WmfBuilder& wmf) {
             wmf.record(kSaveDc, QByteArray())
                 .record(kSetTextCharExtra, {10})
                 .record(kRestoreDc, {-1});
             textOut(wmf);
         },
         natural},
    };
    for (const Case& c : cases) {
        // Glyphs laid out one by one may land a pixel off the whole string's layout.
        EXPECT_NEAR(SecondLetterOffset(c.draw), c.expected, 1) << c.rule;
    }
}

} // namespace
} // namespace lumadesk

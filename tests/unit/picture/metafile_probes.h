#pragma once

#include "tests/unit/picture/metafile_builder.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumadesk::test {

// Rule pictures are 64 x 64 EMFs whose logical units are pixels; the canvas stays
// transparent where nothing is drawn.
constexpr int kRuleSize = 64;
constexpr QRgb kUntouched = 0;

// One pixel and the colour a rule gives it (kUntouched: nothing drawn there).
struct Probe {
    int x;
    int y;
    QRgb expected;
};

// A rule: what it draws into a fresh picture and the pixels that show it.
struct RuleCase {
    const char* rule;
    std::function<void(EmfBuilder&)> draw;
    std::vector<Probe> probes;
};

// No outline and the stock black brush: what is filled comes out black.
void BlackFill(EmfBuilder& emf);
// EMR_POLYPOLYGON of two squares drawn the same way round, (8, 8)-(56, 56) and the inner
// (24, 24)-(40, 40): ALTERNATE leaves the inner one out, WINDING fills it.
void NestedSquares(EmfBuilder& emf);

// The bounds of every pixel a picture drew on (not left transparent).
QRect InkOf(const QImage& image);
// The metafile's pixels in ARGB32.
QImage Played(const EmfBuilder& emf);
// Plays each case and checks its probes, naming the rule and the pixel on a mismatch.
void ExpectProbes(const std::vector<RuleCase>& cases);

} // namespace lumadesk::test

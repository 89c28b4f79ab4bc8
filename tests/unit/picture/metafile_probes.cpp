/*
 * Records small rule pictures, plays them and compares chosen pixels with the expected colours.
 * ExpectProbes gives each case its own builder, lets it record, and reads the probes from the
 * played image. BlackFill and NestedSquares supply content that cases can share, and InkOf
 * measures what was drawn.
 */
#include "tests/unit/picture/metafile_probes.h"

#include "tests/unit/picture/metafile_playing.h"

#include <gtest/gtest.h>

namespace lumadesk::test {

void BlackFill(EmfBuilder& emf) {
    constexpr std::uint32_t kSelectObject = 37;
    constexpr std::int32_t kStock = std::int32_t(0x80000000u);
    // The high bit marks a stock object: 8 is the null pen, 4 the black brush.
    emf.record(kSelectObject, {kStock | 8}).record(kSelectObject, {kStock | 4});
}

void NestedSquares(EmfBuilder& emf) {
    constexpr std::uint32_t kPolyPolygon = 8;
    // Bounds, 2 polygons, 8 points in all, 4 points each, then the corners.
    emf.record(kPolyPolygon, {0,  0,  63, 63, 2,  8,  4,  4,  8,  8,  56, 8,
                              56, 56, 8,  56, 24, 24, 40, 24, 40, 40, 24, 40});
}

QImage Played(const EmfBuilder& emf) {
    return Played(emf.bytes());
}

void ExpectProbes(const std::vector<RuleCase>& cases) {
    for (const RuleCase& c : cases) {
        EmfBuilder emf(kRuleSize, kRuleSize);
        c.draw(emf);
        const QImage image = Played(emf);
        ASSERT_EQ(image.size(), QSize(kRuleSize, kRuleSize)) << c.rule;
        for (const Probe& p : c.probes) {
            const QRgb seen = image.pixel(p.x, p.y);
            const QRgb expected = p.expected == kUntouched ? 0u : (0xff000000u | p.expected);
            EXPECT_EQ(seen, expected) << c.rule << " at (" << p.x << ", " << p.y << "): got "
                                      << std::hex << seen << ", want " << expected;
        }
    }
}

QRect InkOf(const QImage& image) {
    // Starts null; uniting with a null rectangle yields the other one, so an empty picture returns
    // a null rectangle.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

} // namespace lumadesk::test

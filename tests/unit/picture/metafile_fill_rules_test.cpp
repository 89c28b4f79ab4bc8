// Drawing rules of gradient and region fills, each drawn by a little EMF and checked against
// the pixels the Windows GDI definitions give: horizontal, vertical and triangle gradients,
// and regions filled, framed and inverted.
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"
#include "tests/unit/picture/metafile_probes.h"

#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>
#include <initializer_list>

namespace lumadesk {
namespace {

using test::AppendU16;
using test::AppendU32;
using test::EmfBuilder;
using test::ExpectProbes;

enum Emr : std::uint32_t {
    kFillRgn = 71,
    kFrameRgn = 72,
    kInvertRgn = 73,
    kGradientFill = 118,
};

constexpr std::uint32_t kRedRef = 0x0000FF, kBlueRef = 0xFF0000;
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

struct Vertex {
    int x;
    int y;
    QRgb colour;
};

// EMR_GRADIENTFILL of the vertices and the vertex indexes of one rectangle or triangle.
QByteArray GradientFill(std::uint32_t mode, std::initializer_list<Vertex> vertices,
                        std::initializer_list<std::uint32_t> indexes) {
    QByteArray body;
    for (const std::uint32_t word : {0u, 0u, 63u, 63u, std::uint32_t(vertices.size()), 1u, mode}) {
        AppendU32(body, word);
    }
    for (const Vertex& v : vertices) { // TRIVERTEX: 16-bit channels, 0xFF00 for 255
        AppendU32(body, std::uint32_t(v.x));
        AppendU32(body, std::uint32_t(v.y));
        for (const int channel : {qRed(v.colour), qGreen(v.colour), qBlue(v.colour), 0}) {
            AppendU16(body, std::uint16_t(channel << 8));
        }
    }
    for (const std::uint32_t index : indexes) {
        AppendU32(body, index);
    }
    return body;
}

QImage Gradient(std::uint32_t mode, std::initializer_list<Vertex> vertices,
                std::initializer_list<std::uint32_t> indexes) {
    EmfBuilder emf(test::kRuleSize, test::kRuleSize);
    emf.record(kGradientFill, GradientFill(mode, vertices, indexes));
    return test::Played(emf.bytes());
}

// Within a few levels of the colour: the gradient is sampled at pixel centres.
void ExpectNear(QRgb seen, QRgb expected, const char* where) {
    EXPECT_LE(std::abs(qRed(seen) - qRed(expected)), 12) << where;
    EXPECT_LE(std::abs(qGreen(seen) - qGreen(expected)), 12) << where;
    EXPECT_LE(std::abs(qBlue(seen) - qBlue(expected)), 12) << where;
}

// GRADIENT_FILL_RECT_H runs from the upper-left vertex's colour at the left edge to the
// lower-right one's at the right edge, the same down each column; _V runs top to bottom.
TEST(MetafileRules, RectangleGradientsRunAlongTheirDirection) {
    const QImage across = Gradient(0, {{0, 0, kRed}, {64, 64, kBlue}}, {0, 1});
    ExpectNear(across.pixel(0, 5), kRed, "H, left");
    ExpectNear(across.pixel(63, 5), kBlue, "H, right");
    EXPECT_EQ(across.pixel(32, 2), across.pixel(32, 61)) << "H, one colour down a column";
    const QImage down = Gradient(1, {{0, 0, kRed}, {64, 64, kBlue}}, {0, 1});
    ExpectNear(down.pixel(5, 0), kRed, "V, top");
    ExpectNear(down.pixel(5, 63), kBlue, "V, bottom");
    EXPECT_EQ(down.pixel(2, 32), down.pixel(61, 32)) << "V, one colour along a row";
}

// GRADIENT_FILL_TRIANGLE: each vertex's own colour at the vertex, blended between them.
TEST(MetafileRules, TriangleGradientsTakeEachVertexColourAtItsCorner) {
    const QImage image =
        Gradient(2, {{0, 0, kRed}, {64, 0, qRgb(0, 255, 0)}, {0, 64, kBlue}}, {0, 1, 2});
    ExpectNear(image.pixel(0, 0), kRed, "first vertex");
    ExpectNear(image.pixel(62, 0), qRgb(0, 255, 0), "second vertex");
    ExpectNear(image.pixel(0, 62), kBlue, "third vertex");
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0) << "outside the triangle";
}

// RGNDATA of one rectangle, (16, 16)-(48, 48).
QByteArray SquareRegion() {
    QByteArray data;
    for (const int word : {32, 1, 1, 16, 16, 16, 48, 48, 16, 16, 48, 48}) {
        AppendU32(data, std::uint32_t(word));
    }
    return data;
}

// The region record: bounds, the region's size, the fields given, then the region.
QByteArray RegionRecord(std::initializer_list<std::int32_t> fields) {
    QByteArray body;
    for (const std::int32_t word : {16, 16, 47, 47, std::int32_t(SquareRegion().size())}) {
        AppendU32(body, std::uint32_t(word));
    }
    for (const std::int32_t word : fields) {
        AppendU32(body, std::uint32_t(word));
    }
    return body + SquareRegion();
}

// Red paper; brush 1 is blue and not selected (the selected one stays the stock white).
void RedPaperBlueBrush(EmfBuilder& emf) {
    emf.record(37, {std::int32_t(0x80000008u)}).solidBrush(2, kRedRef).select(2);
    emf.rectangle(0, 0, test::kRuleSize, test::kRuleSize);
    emf.solidBrush(1, kBlueRef).record(37, {std::int32_t(0x80000000u)}); // WHITE_BRUSH
}

// FillRgn and FrameRgn paint with the brush they name; FrameRgn's frame is its width wide at
// the sides and its height high at the top and bottom; InvertRgn inverts what is there.
TEST(MetafileRules, RegionsFillFrameAndInvertAsTheirRecordsSay) {
    ExpectProbes({
        {"FillRgn",
         [](EmfBuilder& emf) {
             RedPaperBlueBrush(emf);
             emf.record(kFillRgn, RegionRecord({1}));
         },
         {{32, 32, kBlue}, {14, 32, kRed}}},
        {"FrameRgn, 2 wide and 6 high",
         [](EmfBuilder& emf) {
             RedPaperBlueBrush(emf);
             emf.record(kFrameRgn, RegionRecord({1, 2, 6}));
         },
         {{17, 32, kBlue},
          {18, 32, kRed},
          {46, 32, kBlue},
          {45, 32, kRed},
          {32, 21, kBlue},
          {32, 22, kRed},
          {32, 42, kBlue},
          {32, 41, kRed}}},
        {"InvertRgn",
         [](EmfBuilder& emf) {
             RedPaperBlueBrush(emf);
             emf.record(kInvertRgn, RegionRecord({}));
         },
         {{32, 32, qRgb(0, 255, 255)}, {14, 32, kRed}}},
    });
}

} // namespace
} // namespace lumadesk

// A progressive JPEG that repeats its scans: each one is decoded over the whole image, so past
// a few hundred the decode fails with libjpeg's message for a scan the progression does not
// allow, and a file with a sane count still decodes.
#include "base/failure.h"
#include "picture/decoders.h"
#include "tests/unit/picture/test_files.h"

#include <QImage>
#include <gtest/gtest.h>
#include <jpeglib.h>
// jpeglib.h first: jerror.h needs its types.
#include <jerror.h>

namespace lumadesk {
namespace {

// The positions of the file's start-of-scan segments, each up to the next marker.
std::vector<std::pair<qsizetype, qsizetype>> Scans(const QByteArray& jpeg) {
    std::vector<std::pair<qsizetype, qsizetype>> scans;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) != 0xD9) {
        const int marker = uchar(jpeg[at + 1]);
        qsizetype end = at + 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
        if (marker == 0xDA) {
            while (end + 1 < jpeg.size() &&
                   !(uchar(jpeg[end]) == 0xFF && uchar(jpeg[end + 1]) != 0 &&
                     (uchar(jpeg[end + 1]) < 0xD0 || uchar(jpeg[end + 1]) > 0xD7))) {
                ++end;
            }
            scans.emplace_back(at, end);
        }
        at = end;
    }
    return scans;
}

// The file with its last scan repeated until it has `total` scans.
QByteArray WithScans(const QByteArray& jpeg, int total) {
    const auto scans = Scans(jpeg);
    EXPECT_GT(scans.size(), 2u);
    const auto [from, to] = scans.back();
    QByteArray result = jpeg.left(to);
    for (int i = int(scans.size()); i < total; ++i) {
        result += jpeg.mid(from, to - from);
    }
    return result + jpeg.mid(to);
}

std::string FirstUse(const QByteArray& bytes) {
    try {
        DecodeJpeg(bytes)->toImage();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "decoded";
}

TEST(JpegScans, PastAFewHundredScansTheDecodeFailsBelowItTheFileDecodes) {
    const QByteArray progressive = test::ReadImageFile("generated/hopper_progressive.jpg");
    EXPECT_EQ(FirstUse(WithScans(progressive, 400)), "decoded");
    EXPECT_EQ(FirstUse(WithScans(progressive, 600)),
              "JPEG error #" + std::to_string(JERR_BAD_PROGRESSION));
}

} // namespace
} // namespace lumadesk

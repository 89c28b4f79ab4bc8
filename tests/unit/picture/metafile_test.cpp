// Windows and enhanced metafiles, played at their recorded size with their own
// transparency.
#include "base/failure.h"
#include "picture/decoders.h"
#include "tests/unit/picture/test_files.h"

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

// A plain function pointer picks the form of each decoder that takes its own budget.
using Decoder = GraphicPtr (*)(const QByteArray&);

// Pairs a file with the decoder that must accept it and the opaque colour its rectangle has to
// show.
struct MetafileCase {
    const char* file;
    Decoder decode;
    QRgb fill;
};

// Both files hold the same layout in different colours, so one set of coordinates serves both
// formats.
TEST(MetafileDecoders, PlayTheRecordedRectangleOnATransparentCanvas) {
    const MetafileCase cases[] = {
        {"generated/square.wmf", DecodeWindowsMetafile, qRgb(255, 0, 0)},
        {"generated/square.emf", DecodeEnhancedMetafile, qRgb(0, 255, 0)}};
    for (const MetafileCase& c : cases) {
        const GraphicPtr graphic = c.decode(test::ReadImageFile(c.file));
        // An ASSERT, since the fixed coordinates below mean nothing, and may fall outside the
        // image, at another size.
        ASSERT_EQ(graphic->size(), QSize(40, 30)) << c.file;
        const QImage image = graphic->toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.pixel(20, 15), c.fill | 0xff000000u) << c.file;
        EXPECT_EQ(image.pixel(12, 12), c.fill | 0xff000000u) << c.file;
        // The points lie left, right and below the rectangle and in two corners, so a shape drawn
        // too large or out of place leaves ink on one of them.
        for (const QPoint outside :
             {QPoint(0, 0), QPoint(5, 15), QPoint(35, 15), QPoint(20, 25), QPoint(39, 29)}) {
            EXPECT_EQ(qAlpha(image.pixel(outside)), 0)
                << c.file << " at " << outside.x() << "," << outside.y();
        }
        // Its own transparency in every view: what is outside the shape shows through.
        for (const bool transparent : {false, true}) {
            // An opaque blue canvas makes the blend visible: a decoder that filled its own
            // background would hide the blue at (0, 0).
            QImage canvas(40, 30, QImage::Format_RGB32);
            canvas.fill(Qt::blue);
            QPainter painter(&canvas);
            graphic->draw(painter, QPoint(0, 0), transparent);
            // Painting has to be finished before the canvas pixels are read.
            painter.end();
            EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 255));
            EXPECT_EQ(canvas.pixel(20, 15), c.fill);
        }
    }
}

TEST(MetafileDecoders, PlayPublicSamples) {
    // The first element names the pair type so that the second can be a bare braced list, and
    // Decoder selects the overload of each function.
    for (const auto& [file, decode] :
         {std::pair<const char*, Decoder>{"pillow/drawing.wmf", DecodeWindowsMetafile},
          {"pillow/drawing.emf", DecodeEnhancedMetafile}}) {
        const GraphicPtr graphic = decode(test::ReadImageFile(file));
        EXPECT_FALSE(graphic->size().isEmpty()) << file;
        const QImage image = graphic->toImage();
        // Only some ink is required, not particular pixels; both loops stop at the first pixel
        // that isn't fully transparent.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x) {
                drawn = qAlpha(image.pixel(x, y)) != 0;
            }
        }
        EXPECT_TRUE(drawn) << file << " played nothing";
    }
}

TEST(MetafileDecoders, WhatIsNoMetafileIsNotValid) {
    QByteArray hugeWmf = test::ReadImageFile("generated/square.wmf");
    // Placeable bounds of 32767 x 32767 at one unit per inch: far beyond 2 GiB of pixels.
    hugeWmf[10] = hugeWmf[12] = char(0xff);
    // Little-endian words: 0xff then 0x7f makes 0x7fff, or 32767, for the right and the bottom
    // bound.
    hugeWmf[11] = hugeWmf[13] = char(0x7f);
    hugeWmf[14] = 1;
    hugeWmf[15] = 0;
    QByteArray hugeEmf = test::ReadImageFile("generated/square.emf");
    // Offset 3 is the top byte of each little-endian 32-bit field, so 0x7f there gives at least
    // 0x7f000000 while the value stays positive.
    hugeEmf[32 + 3] = hugeEmf[36 + 3] = 0x7f; // frame right and bottom near 2^31
    const struct {
        const char* what;
        Decoder decode;
        QByteArray bytes;
    } cases[] = {
        {"empty wmf", DecodeWindowsMetafile, QByteArray()},
        {"empty emf", DecodeEnhancedMetafile, QByteArray()},
        {"text as wmf", DecodeWindowsMetafile, QByteArray("this is no metafile at all, really")},
        {"text as emf", DecodeEnhancedMetafile, QByteArray(120, 'x')},
        {"emf as wmf", DecodeWindowsMetafile, test::ReadImageFile("generated/square.emf")},
        {"wmf as emf", DecodeEnhancedMetafile, test::ReadImageFile("generated/square.wmf")},
        {"placeable header only", DecodeWindowsMetafile,
         test::ReadImageFile("generated/square.wmf").left(22)},
        {"huge wmf", DecodeWindowsMetafile, hugeWmf},
        {"huge emf", DecodeEnhancedMetafile, hugeEmf},
    };
    for (const auto& c : cases) {
        try {
            c.decode(c.bytes);
            // Reached only when nothing was thrown; it is non-fatal, so the remaining cases still
            // run.
            ADD_FAILURE() << c.what << " decoded";
        } catch (const Failure& failure) {
            // Every kind of bad input must give this same text, so rewording the message breaks
            // this test and the one on cut files.
            EXPECT_STREQ(failure.what(), "Metafile is not valid") << c.what;
        }
    }
}

TEST(MetafileDecoders, CutFilesPlayWhatTheyHoldOrFail) {
    for (const auto& [file, decode] :
         {std::pair<const char*, Decoder>{"pillow/drawing.wmf", DecodeWindowsMetafile},
          {"pillow/drawing.emf", DecodeEnhancedMetafile}}) {
        const QByteArray whole = test::ReadImageFile(file);
        // About a hundred cuts whatever the size: 1000 bytes give a step of 10 and cuts at 0, 10,
        // up to 990. Below 97 bytes the division gives 0, and the minimum of 1 keeps the loop
        // moving.
        for (qsizetype cut = 0; cut < whole.size();
             cut += std::max<qsizetype>(1, whole.size() / 97)) {
            try {
                // The result is dropped because a partial picture is as acceptable as a Failure; a
                // crash, another exception type or another message fails the test.
                decode(whole.left(cut));
            } catch (const Failure& failure) {
                EXPECT_STREQ(failure.what(), "Metafile is not valid") << file << " cut at " << cut;
            }
        }
    }
}

} // namespace
} // namespace lumadesk

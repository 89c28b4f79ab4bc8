// Bitmaps, icons, animated cursors and GIF images: sizes, pixels that matter for
// transparency, and the messages of broken files.
#include "base/failure.h"
#include "picture/decoders.h"
#include "picture/picture.h"
#include "picture/picture_limits.h"
#include "picture/raster_graphic.h"
#include "tests/unit/picture/test_files.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

// A plain function pointer picks the form of each decoder that takes its own budget.
using Decoder = GraphicPtr (*)(const QByteArray&);

struct SizeCase {
    const char* file;
    int width;
    int height;
};

// Checks both the size a graphic states and the size of the image it makes, since a graphic may
// store fewer pixels than it states. A Failure is caught for each file, so one bad file is
// reported by name and the rest still run; a null graphic ends the whole list, as ASSERT returns
// from this function.
void ExpectSizes(const Decoder& decode, std::initializer_list<SizeCase> cases) {
    for (const SizeCase& c : cases) {
        try {
            const GraphicPtr graphic = decode(test::ReadImageFile(c.file));
            ASSERT_NE(graphic, nullptr) << c.file;
            EXPECT_EQ(graphic->size(), QSize(c.width, c.height)) << c.file;
            EXPECT_EQ(graphic->toImage().size(), QSize(c.width, c.height)) << c.file;
        } catch (const Failure& failure) {
            ADD_FAILURE() << c.file << ": " << failure.what();
        }
    }
}

// The message must match exactly. The last argument only labels the input in the test's output,
// because raw bytes carry no file name.
void ExpectMessage(const Decoder& decode, const QByteArray& bytes, const std::string& message,
                   const std::string& what) {
    try {
        decode(bytes);
        ADD_FAILURE() << what << " decoded";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), message) << what;
    }
}

// Broken files either give the kind's message or, where the damage is tolerable, a
// picture; never anything else.
void ExpectMessageOrPicture(const Decoder& decode, const char* file,
                            std::initializer_list<std::string> messages) {
    try {
        const GraphicPtr graphic = decode(test::ReadImageFile(file));
        EXPECT_NE(graphic, nullptr) << file;
    } catch (const Failure& failure) {
        // Several messages may be allowed, because damage can be noticed at different stages of
        // decoding; any text outside the list fails.
        EXPECT_NE(std::find(messages.begin(), messages.end(), failure.what()), messages.end())
            << file << ": " << failure.what();
    }
}

// Draws at the picture's own size on an opaque canvas, so a pixel the graphic leaves out keeps the
// background colour. Callers choose a background that the picture is not expected to contain, or
// they could not tell a left-out pixel from a drawn one.
QImage DrawnOver(const Graphic& graphic, bool transparent, QColor background) {
    QImage canvas(graphic.size(), QImage::Format_RGB32);
    canvas.fill(background);
    QPainter painter(&canvas);
    graphic.draw(painter, QPoint(0, 0), transparent);
    return canvas;
}

// The widths 124, 125 and 126 matter because bitmap rows are padded to a multiple of four bytes:
// at 8 bits a pixel the rows take 124, 128 and 128 bytes. The non-square file keeps its 32 stored
// rows and is not stretched to its pixel shape.
TEST(BitmapDecoder, ReadsEveryWindowsAndOs2Variant) {
    ExpectSizes(DecodeBitmap,
                {{"bmpsuite/g/pal1.bmp", 127, 64},        {"bmpsuite/g/pal1bg.bmp", 127, 64},
                 {"bmpsuite/g/pal1wb.bmp", 127, 64},      {"bmpsuite/g/pal4.bmp", 127, 64},
                 {"bmpsuite/g/pal4rle.bmp", 127, 64},     {"bmpsuite/g/pal8-0.bmp", 127, 64},
                 {"bmpsuite/g/pal8.bmp", 127, 64},        {"bmpsuite/g/pal8nonsquare.bmp", 127, 32},
                 {"bmpsuite/g/pal8os2.bmp", 127, 64},     {"bmpsuite/g/pal8rle.bmp", 127, 64},
                 {"bmpsuite/g/pal8topdown.bmp", 127, 64}, {"bmpsuite/g/pal8v4.bmp", 127, 64},
                 {"bmpsuite/g/pal8v5.bmp", 127, 64},      {"bmpsuite/g/pal8w124.bmp", 124, 61},
                 {"bmpsuite/g/pal8w125.bmp", 125, 62},    {"bmpsuite/g/pal8w126.bmp", 126, 63},
                 {"bmpsuite/g/rgb16-565.bmp", 127, 64},   {"bmpsuite/g/rgb16-565pal.bmp", 127, 64},
                 {"bmpsuite/g/rgb16.bmp", 127, 64},       {"bmpsuite/g/rgb24.bmp", 127, 64},
                 {"bmpsuite/g/rgb24pal.bmp", 127, 64},    {"bmpsuite/g/rgb32.bmp", 127, 64},
                 {"bmpsuite/g/rgb32bf.bmp", 127, 64},     {"bmpsuite/q/rgb32h52.bmp", 127, 64},
                 {"bmpsuite/q/rgba32h56.bmp", 127, 64},   {"pillow/hopper_rle8.bmp", 128, 128}});
}

TEST(BitmapDecoder, VariantsDecodeToTheSamePixels) {
    // The suite draws one picture in every variant: bit fields, 16-bit white, top-down
    // and RLE must all come out as the plain 24-bit file does.
    const QImage reference = DecodeBitmap(test::ReadImageFile("bmpsuite/g/rgb24.bmp"))->toImage();
    for (const char* file :
         {"bmpsuite/g/rgb32.bmp", "bmpsuite/g/rgb32bf.bmp", "bmpsuite/q/rgb32h52.bmp"}) {
        EXPECT_EQ(DecodeBitmap(test::ReadImageFile(file))->toImage(), reference) << file;
    }
    // Paletted files get a reference of their own: the comparison is exact, and a table of at most
    // 256 colours need not hold those of the 24-bit file.
    const QImage pal8 = DecodeBitmap(test::ReadImageFile("bmpsuite/g/pal8.bmp"))->toImage();
    for (const char* file : {"bmpsuite/g/pal8topdown.bmp", "bmpsuite/g/pal8rle.bmp",
                             "bmpsuite/g/pal8os2.bmp", "bmpsuite/g/pal8v5.bmp"}) {
        EXPECT_EQ(DecodeBitmap(test::ReadImageFile(file))->toImage(), pal8) << file;
    }
}

// The content decides, not the name: a sound JPEG is refused too. One byte is too short for the
// two-letter signature and must fail as well, whereas no bytes at all count as an empty bitmap.
TEST(BitmapDecoder, RefusesFilesThatDoNotBeginWithBM) {
    ExpectMessage(DecodeBitmap, test::ReadImageFile("generated/not_a_bitmap.bmp"),
                  "Bitmap image is not valid", "not_a_bitmap.bmp");
    ExpectMessage(DecodeBitmap, test::ReadImageFile("pillow/hopper.jpg"),
                  "Bitmap image is not valid", "a JPEG named bmp");
    ExpectMessage(DecodeBitmap, QByteArray("B"), "Bitmap image is not valid", "one byte");
}

TEST(BitmapDecoder, AnEmptyFileIsAnEmptyBitmap) {
    const GraphicPtr graphic = DecodeBitmap(QByteArray());
    EXPECT_TRUE(graphic->size().isEmpty());
}

TEST(BitmapDecoder, BrokenFilesFailWithTheBitmapMessage) {
    for (const char* file :
         {"bmpsuite/b/badbitcount.bmp", "bmpsuite/b/badbitssize.bmp", "bmpsuite/b/baddens1.bmp",
          "bmpsuite/b/baddens2.bmp", "bmpsuite/b/badfilesize.bmp", "bmpsuite/b/badheadersize.bmp",
          "bmpsuite/b/badpalettesize.bmp", "bmpsuite/b/badplanes.bmp", "bmpsuite/b/badrle.bmp",
          "bmpsuite/b/badwidth.bmp", "bmpsuite/b/pal8badindex.bmp", "bmpsuite/b/rletopdown.bmp",
          "bmpsuite/b/shortfile.bmp", "bmpsuite/q/pal4rletrns.bmp", "bmpsuite/q/rgba32.bmp"}) {
        ExpectMessageOrPicture(DecodeBitmap, file, {"Bitmap image is not valid"});
    }
}

TEST(BitmapDecoder, AbsurdDimensionsAreRefusedNotAllocated) {
    // Scans up to a 2 GiB pixel buffer must pass Qt's reader, whose own bound is 256 MiB.
    DecodeBitmap(test::ReadImageFile("bmpsuite/g/rgb24.bmp"));
    // Qt keeps this limit for the whole process and counts it in megabytes, so 2048 is 2 GiB. The
    // decode above comes first so that the check does not depend on another test having used the
    // decoder before.
    EXPECT_EQ(QImageReader::allocationLimit(), 2048);
    ExpectMessage(DecodeBitmap, test::ReadImageFile("bmpsuite/b/reallybig.bmp"),
                  "Bitmap image is not valid", "reallybig.bmp");
    ExpectMessage(DecodeBitmap, test::ReadImageFile("bmpsuite/b/badwidth.bmp"),
                  "Bitmap image is not valid", "badwidth.bmp");
}

TEST(BitmapDecoder, TransparentDrawingLeavesOutTheBottomLeftColour) {
    const GraphicPtr bitmap = DecodeBitmap(test::ReadImageFile("bmpsuite/g/rgb24.bmp"));
    const QImage opaque = bitmap->toImage();
    // The key is the colour of the bottom-left pixel, here x 0 in the last row. Every pixel of
    // that colour is left out, wherever it lies, and not just the area joined to the corner.
    const QRgb key = opaque.pixel(0, opaque.height() - 1);
    const QColor background(1, 2, 3);
    const QImage opaqueDrawn = DrawnOver(*bitmap, false, background);
    const QImage transparentDrawn = DrawnOver(*bitmap, true, background);
    int keyed = 0;
    for (int y = 0; y < opaque.height(); ++y) {
        for (int x = 0; x < opaque.width(); ++x) {
            const QRgb pixel = opaque.pixel(x, y);
            // Without transparency the key colour is drawn like any other, so the whole picture
            // must come out unchanged.
            EXPECT_EQ(opaqueDrawn.pixel(x, y), pixel);
            if (pixel == key) {
                ++keyed;
                EXPECT_EQ(transparentDrawn.pixel(x, y), background.rgb());
            } else {
                EXPECT_EQ(transparentDrawn.pixel(x, y), pixel);
            }
        }
    }
    EXPECT_GT(keyed, 0);
}

TEST(BitmapDecoder, AMonochromeBitmapLeavesOutWhiteWhateverItsCorner) {
    // pal1bg has other colours than black and white: nothing is white, so nothing goes.
    for (const char* file :
         {"bmpsuite/g/pal1.bmp", "bmpsuite/g/pal1wb.bmp", "bmpsuite/g/pal1bg.bmp"}) {
        const GraphicPtr bitmap = DecodeBitmap(test::ReadImageFile(file));
        const QImage opaque = bitmap->toImage();
        const QImage drawn = DrawnOver(*bitmap, true, QColor(1, 2, 3));
        for (int y = 0; y < opaque.height(); ++y) {
            for (int x = 0; x < opaque.width(); ++x) {
                // Expected pixels are worked out from colour and not from palette index, so the
                // rule holds whichever of the two entries is white.
                const QRgb expected =
                    opaque.pixel(x, y) == qRgb(255, 255, 255) ? qRgb(1, 2, 3) : opaque.pixel(x, y);
                // ASSERT stops at the first wrong pixel; a wrong mask could otherwise report up to
                // 127 x 64 = 8128 failures for one file.
                ASSERT_EQ(drawn.pixel(x, y), expected) << file << " at " << x << "," << y;
            }
        }
    }
}

TEST(IconDecoder, ReadsIconsWithTheirOwnMask) {
    ExpectSizes(DecodeIcon, {{"pillow/hopper.ico", 16, 16},
                             {"pillow/black_and_white.ico", 16, 16},
                             {"pillow/hopper_mask.ico", 16, 16},
                             {"pillow/python.ico", 32, 32},
                             {"pillow/pillow.ico", 32, 32}});
    // The mask is the icon's own: the same in both kinds of view.
    const GraphicPtr icon = DecodeIcon(test::ReadImageFile("pillow/hopper_mask.ico"));
    EXPECT_EQ(DrawnOver(*icon, true, Qt::green), DrawnOver(*icon, false, Qt::green));
    EXPECT_TRUE(icon->toImage().hasAlphaChannel());
}

TEST(IconDecoder, RefusesWhatIsNoIcon) {
    // The lengths are given because the data holds zero bytes, at which a plain string would end.
    // The inputs are nothing at all, a header cut off before its entry count, another format, and
    // a header whose type is 2, a cursor, where an icon has 1.
    for (const auto& bytes :
         {QByteArray(), QByteArray("\0\0\1\0", 4), test::ReadImageFile("pillow/hopper.gif"),
          QByteArray("\0\0\2\0\1\0", 6) + QByteArray(16, '\0')}) {
        // These inputs have no names, so the first eight bytes in hex tell them apart in a
        // failure.
        ExpectMessage(DecodeIcon, bytes, "Icon image is not valid",
                      "bytes " + bytes.left(8).toHex().toStdString());
    }
    ExpectMessageOrPicture(DecodeIcon, "pillow/decompression_bomb.ico",
                           {"Icon image is not valid"});
}

TEST(AnimatedCursorDecoder, ShowsOnePictureOfTheCursor) {
    const GraphicPtr cursor = DecodeAnimatedCursor(test::ReadImageFile("generated/cursor.ani"));
    EXPECT_FALSE(cursor->size().isEmpty());
    ExpectMessage(DecodeAnimatedCursor, test::ReadImageFile("pillow/hopper.ico"),
                  "Animated cursor image is not valid", "an icon");
    // The literal is split after the last \xff because the A and C that follow are hex digits too
    // and would be read as part of the escape. The 16 bytes end right after the word LIST, before
    // any length or frame.
    ExpectMessage(DecodeAnimatedCursor,
                  QByteArray("RIFF\xff\xff\xff\xff"
                             "ACONLIST",
                             16),
                  "Animated cursor image is not valid", "a list without frames");
}

TEST(GifDecoder, ReadsTheFirstFrameAtTheLogicalScreenSize) {
    ExpectSizes(DecodeGif, {{"pillow/hopper.gif", 128, 128},
                            {"pillow/text_mono.gif", 100, 30},
                            {"pillow/transparent.gif", 200, 150}});
}

TEST(GifDecoder, TransparentColourIsLeftOutOnlyInTransparentViews) {
    const GraphicPtr gif = DecodeGif(test::ReadImageFile("pillow/transparent.gif"));
    const QImage opaque = DrawnOver(*gif, false, QColor(1, 2, 3));
    const QImage transparent = DrawnOver(*gif, true, QColor(1, 2, 3));
    int shown = 0;
    int left = 0;
    for (int y = 0; y < opaque.height(); ++y) {
        for (int x = 0; x < opaque.width(); ++x) {
            // This also makes the next check sound: as the canvas colour appears nowhere in the
            // opaque drawing, a pixel of that colour in the transparent one can only have been
            // left out.
            EXPECT_NE(opaque.pixel(x, y), qRgb(1, 2, 3));
            if (transparent.pixel(x, y) == qRgb(1, 2, 3)) {
                ++left;
            } else {
                ++shown;
                EXPECT_EQ(transparent.pixel(x, y), opaque.pixel(x, y));
            }
        }
    }
    // Both counts must be above zero, or a view that drew nothing, or one that left nothing out,
    // would pass the loop.
    EXPECT_GT(left, 0);
    EXPECT_GT(shown, 0);
}

TEST(GifDecoder, MessagesOfBrokenFiles) {
    const QByteArray good = test::ReadImageFile("pillow/hopper.gif");
    // Unlike an empty bitmap file, empty GIF data is an error: the six-byte signature is checked
    // first, and nothing does not match it.
    ExpectMessage(DecodeGif, QByteArray(), "Unknown GIF version", "empty");
    ExpectMessage(DecodeGif, QByteArray("GIF88a") + good.mid(6), "Unknown GIF version", "GIF88a");
    ExpectMessage(DecodeGif, test::ReadImageFile("pillow/hopper.jpg"), "Unknown GIF version",
                  "a JPEG");
    ExpectMessage(DecodeGif, good.left(good.size() / 2), "GIF encoded data is corrupt",
                  "cut in half");
    // 13 bytes are the six of the signature and the seven of the screen description, so the data
    // ends before any colour table or frame.
    ExpectMessage(DecodeGif, good.left(13), "GIF encoded data is corrupt", "only the screen");
    ExpectMessageOrPicture(DecodeGif, "pillow/zero_width.gif",
                           {"GIF image is not valid", "GIF encoded data is corrupt"});
}

TEST(GifDecoder, ACodeTableFilledWithoutAClearCodeStillDecodes) {
    // max-codes.gif goes on with 12-bit codes once its table is full, as the format
    // allows; giflib gives up on it. Qt's own reader is the reference.
    const GraphicPtr gif = DecodeGif(test::ReadImageFile("gdk-pixbuf/max-codes.gif"));
    ASSERT_EQ(gif->size(), QSize(100, 100));
    const QImage expected(QString::fromStdString(test::ImagePath("gdk-pixbuf/max-codes.gif")));
    // Both sides are converted to one format, because QImage treats images of different formats as
    // unequal even where their colours agree.
    EXPECT_EQ(gif->toImage().convertToFormat(QImage::Format_RGB32),
              expected.convertToFormat(QImage::Format_RGB32));
    // Files that are truly broken keep giflib's message.
    for (const char* file : {"gdk-pixbuf/overflow-codes.gif", "gdk-pixbuf/invalid-code.gif"}) {
        ExpectMessage(DecodeGif, test::ReadImageFile(file), "GIF encoded data is corrupt", file);
    }
}

TEST(GifDecoder, ATransparentViewSmallerThanThePictureLeavesOutTheColourInItsPart) {
    const GraphicPtr gif = DecodeGif(test::ReadImageFile("pillow/transparent.gif"));
    const QImage whole = DrawnOver(*gif, true, QColor(1, 2, 3));
    QImage view(60, 40, QImage::Format_RGB32);
    view.fill(QColor(1, 2, 3));
    {
        QPainter painter(&view);
        // The negative offset puts picture pixel 70, 55 at the view's top-left corner. The view
        // ends at 130, 95, inside the 200 x 150 picture, so it can be compared with the same cut
        // from the whole drawing.
        gif->draw(painter, QPoint(-70, -55), true);
    }
    EXPECT_EQ(view, whole.copy(70, 55, 60, 40));
}

// 35 bytes: a 23000 x 23000 screen (background blue) holding one red pixel at 5, 5; with
// transparentBackground, a graphic control block makes blue the transparent colour.
QByteArray HugeScreenGif(bool transparentBackground) {
    // Sizes are stored low byte first: d8 59 is 0x59d8, or 23000. The pieces add up to 13 + 6 + 16
    // = 35 bytes, and the optional control block adds 8.
    QByteArray gif = QByteArray("GIF89a\xd8\x59\xd8\x59\x80\x01\x00", 13) +
                     QByteArray("\xff\x00\x00\x00\x00\xff", 6);
    if (transparentBackground) {
        // The block has to stand directly before the frame it applies to, so it is added between
        // the colour table and the frame.
        gif += QByteArray("\x21\xf9\x04\x01\x00\x00\x01\x00", 8);
    }
    return gif + QByteArray("\x2c\x05\x00\x05\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 16);
}

TEST(GifDecoder, AScreenLargerThanItsFrameKeepsTheFrameAndDrawsTheBackgroundAroundIt) {
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb view = qRgb(1, 2, 3);
    // Only a transparent background in a transparent view lets the view's own colour through; with
    // either one missing, blue is painted around the frame.
    const struct {
        bool transparentBackground;
        bool transparentView;
        QRgb around;
    } cases[] = {
        {false, true, blue}, {false, false, blue}, {true, true, view}, {true, false, blue}};
    for (const auto& c : cases) {
        // At one byte a pixel the full screen would take 529 million bytes, so decoding within 64
        // KiB is possible only if the frame alone is stored.
        PixelBudget budget(64 * 1024);
        const GraphicPtr gif = DecodeGif(HugeScreenGif(c.transparentBackground), budget);
        ASSERT_EQ(gif->size(), QSize(23000, 23000));
        EXPECT_LE(budget.peak(), 16);
        // The top-left corner, and the preview's middle where only background is.
        QImage corner(10, 8, QImage::Format_RGB32);
        QImage middle(258, 170, QImage::Format_RGB32);
        corner.fill(view);
        middle.fill(view);
        {
            QPainter painter(&corner);
            gif->draw(painter, QPoint(0, 0), c.transparentView);
            QPainter middlePainter(&middle);
            middlePainter.setClipRect(0, 0, 200, 100); // a part of the view repainted
            // The offsets come to -11371 and -11415, so the view starts at screen pixel 11371,
            // 11415, far from the red pixel at 5, 5.
            gif->draw(middlePainter, QPoint((258 - 23000) / 2, (170 - 23000) / 2),
                      c.transparentView);
        }
        for (int y = 0; y < corner.height(); ++y) {
            for (int x = 0; x < corner.width(); ++x) {
                EXPECT_EQ(corner.pixel(x, y), x == 5 && y == 5 ? red : c.around) << x << "," << y;
            }
        }
        EXPECT_EQ(middle.pixel(0, 0), c.around);
        EXPECT_EQ(middle.pixel(199, 99), c.around);
        // The clip covers x 0 to 199 and y 0 to 99. Pixel 199, 99 is the last inside it; 200, 100
        // lies just outside and must keep the view's colour, so filling the background has to
        // respect the painter's clip.
        EXPECT_EQ(middle.pixel(200, 100), view);
    }
}

TEST(GifDecoder, AFrameOnAScreenDrawsAsTheScreenItMakes) {
    // hopper's frame moved to 40, 30 on a 300 x 200 screen: around it the background colour,
    // cut where the screen ends.
    QByteArray moved = test::ReadImageFile("pillow/hopper.gif");
    // Bytes 6 to 9 hold the screen's width and height, low byte first: 300 is 0x012c, stored as 2c
    // 01, and 200 fits in one byte.
    moved[6] = char(300 & 0xff);
    moved[7] = char(300 >> 8);
    moved[8] = char(200);
    moved[9] = 0;
    // Looks for the frame's start mark followed by a left and top of zero. As all four position
    // bytes are then known to be zero, writing the two low bytes below is enough to move the
    // frame.
    const qsizetype descriptor = moved.indexOf(QByteArray("\x2c\x00\x00\x00\x00", 5));
    ASSERT_GT(descriptor, 0);
    moved[descriptor + 1] = char(200);
    moved[descriptor + 3] = char(100);
    const GraphicPtr gif = DecodeGif(moved);
    const QImage screen = gif->toImage();
    ASSERT_EQ(screen.size(), QSize(300, 200));
    const QImage frame = DecodeGif(test::ReadImageFile("pillow/hopper.gif"))->toImage();
    // The frame now starts at 200, 100 and would reach 328, 228, so the 300 x 200 screen shows its
    // first 100 columns and rows and cuts off the other 28 of each.
    EXPECT_EQ(screen.copy(200, 100, 100, 100), frame.copy(0, 0, 100, 100));
    // hopper's screen background is colour 0 of its table.
    EXPECT_EQ(screen.pixel(10, 10), screen.color(0));
    // Drawing and making an image must agree on the background around the frame and on where the
    // frame is cut. The image is converted because DrawnOver returns RGB32.
    EXPECT_EQ(DrawnOver(*gif, false, QColor(1, 2, 3)),
              screen.convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace lumadesk

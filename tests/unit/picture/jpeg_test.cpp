// JPEG images: header at load, pixels at first use exactly as libjpeg's own djpeg
// makes them, one decode shared by copies, and the late failures.
#include "base/failure.h"
#include "picture/cpu_deadline.h"
#include "picture/decoders.h"
#include "picture/jpeg_decoder.h"
#include "picture/jpeg_picture.h"
#include "picture/picture.h"
#include "picture/picture_limits.h"
#include "picture/preview_picture.h"
#include "tests/unit/picture/test_files.h"

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace lumadesk {
namespace {

class JpegTest : public testing::Test {};

// The budget is new for each call, so pixels loaded by one test cannot use up the allowance of
// another.
Picture LoadJpeg(const char* file, int screenDepth = kTrueColourDepth) {
    PixelBudget budget;
    return LoadPictureFile(test::ImagePath(file), budget, screenDepth);
}

// The decoded object is dropped without asking for pixels, so "loaded" says only that the header
// was accepted. Failures in the compressed data show up in FirstUseMessage instead.
std::string LoadMessage(const QByteArray& bytes) {
    try {
        DecodeJpeg(bytes);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "loaded";
}

// A failure is reported once and then forgotten, so the answer depends on what was done with this
// picture, or a copy of it, before. Tests call this twice on purpose: the second call should say
// "decoded".
std::string FirstUseMessage(const Picture& picture) {
    try {
        picture.toImage();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "decoded";
}

TEST_F(JpegTest, ColourFilesEqualDjpegByteForByte) {
    for (const char* file : {"pillow/hopper.jpg", "pillow/flower.jpg", "pillow/pil_sample_rgb.jpg",
                             "pillow/pil_sample_cmyk.jpg", "libjpeg-turbo/testorig.jpg",
                             "libjpeg-turbo/testimgint.jpg", "libjpeg-turbo/testimgari.jpg",
                             "generated/hopper_progressive.jpg"}) {
        const QImage expected = test::DjpegOutput(test::ImagePath(file), "-ppm");
        const QImage decoded = LoadJpeg(file).toImage();
        // Checked before the conversion below, which would hide a decode that came out in a wider
        // format.
        EXPECT_EQ(decoded.format(), QImage::Format_RGB888) << file; // 3 bytes a pixel
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB888), expected) << file;
    }
}

// A palette is used for two separate reasons: the file is greyscale, even on a 24-bit screen, or
// the screen has 8 bits or fewer. Both have to match djpeg's own reduction to 236 colours, pixel
// for pixel.
TEST_F(JpegTest, GreyscaleFilesAndEightBitScreensQuantiseLikeDjpeg) {
    const struct {
        const char* file;
        int screenDepth;
    } cases[] = {
        {"pillow/hopper_gray.jpg", 24}, {"pillow/hopper.jpg", 8}, {"pillow/flower.jpg", 4}};
    for (const auto& c : cases) {
        const QImage expected = test::DjpegOutput(test::ImagePath(c.file), "-colors 236 -ppm");
        const QImage decoded = LoadJpeg(c.file, c.screenDepth).toImage();
        EXPECT_EQ(decoded.format(), QImage::Format_Indexed8) << c.file;
        EXPECT_LE(decoded.colorCount(), 236) << c.file;
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB888), expected) << c.file;
    }
}

TEST_F(JpegTest, APreviewLoadDecodesAheadForTheScreenItIsGiven) {
    const struct {
        int screenDepth;
        QImage::Format decoded;
    } screens[] = {{8, QImage::Format_Indexed8},
                   {24, QImage::Format_RGB888},
                   {kTrueColourDepth, QImage::Format_RGB888}};
    for (const auto& screen : screens) {
        const long before = JpegDecodeCount();
        const Picture preview =
            LoadPreviewPictureAhead(test::ImagePath("pillow/hopper.jpg"), screen.screenDepth);
        // The decode is already counted when the load returns, before any pixels are asked for.
        // The picture is 128 x 128 and fits inside the preview's 258 x 170 area, so the part
        // decoded ahead is the whole picture and toImage adds no second decode.
        EXPECT_EQ(JpegDecodeCount(), before + 1) << screen.screenDepth;
        EXPECT_EQ(preview.toImage().format(), screen.decoded) << screen.screenDepth;
        EXPECT_EQ(JpegDecodeCount(), before + 1) << screen.screenDepth;
    }
}

TEST_F(JpegTest, LoadReadsOnlyTheHeaderAndCopiesShareOneDecode) {
    // The count runs on across the tests of one process, so only its growth from here means
    // anything.
    const long before = JpegDecodeCount();
    const Picture preview = LoadJpeg("pillow/flower.jpg");
    EXPECT_EQ(preview.width(), 480);
    EXPECT_EQ(preview.height(), 360);
    EXPECT_EQ(JpegDecodeCount(), before);

    const Picture zoomCopy = preview; // as the zoom window takes it
    QImage canvas(480, 360, QImage::Format_RGB32);
    QPainter painter(&canvas);
    // Two positions, both values of the flag and two copies: none of these may start another
    // decode once the first draw has made the pixels.
    preview.draw(painter, QPoint(0, 0), true);
    zoomCopy.draw(painter, QPoint(0, 0), false);
    preview.draw(painter, QPoint(3, 3), true);
    EXPECT_EQ(zoomCopy.toImage(), preview.toImage());
    EXPECT_EQ(JpegDecodeCount(), before + 1);
}

TEST_F(JpegTest, AViewSmallerThanThePictureShowsItsMiddle) {
    // The preview's area over a 480 x 360 picture, centred: cut evenly on both sides.
    const Picture picture = LoadJpeg("pillow/flower.jpg");
    QImage view(258, 170, QImage::Format_RGB32);
    view.fill(Qt::red);
    {
        QPainter painter(&view);
        painter.setClipRect(10, 20, 200, 100); // only part of the view is repainted
        // The origin is (-111, -95), so view pixel (10, 20) shows picture pixel (121, 115). The
        // comparison below adds the same offsets to find the matching part of the whole picture.
        picture.draw(painter, QPoint((258 - 480) / 2, (170 - 360) / 2), true);
    }
    const QImage whole = picture.toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(view.copy(10, 20, 200, 100), whole.copy(111 + 10, 95 + 20, 200, 100));
    // Outside the clip rectangle the red fill has to survive: drawing must respect the painter's
    // clip and not paint the whole view.
    EXPECT_EQ(view.pixel(5, 5), qRgb(255, 0, 0));
}

// The two views start with different colours, so a pixel that the picture left even partly
// see-through would come out different in them. The flag is true for one and false for the other,
// and must make no difference.
TEST_F(JpegTest, JpegsAreAlwaysOpaque) {
    const Picture picture = LoadJpeg("pillow/hopper.jpg");
    QImage transparentView(128, 128, QImage::Format_RGB32);
    QImage opaqueView(128, 128, QImage::Format_RGB32);
    transparentView.fill(Qt::blue);
    opaqueView.fill(Qt::green);
    {
        QPainter a(&transparentView);
        picture.draw(a, QPoint(0, 0), true);
        QPainter b(&opaqueView);
        picture.draw(b, QPoint(0, 0), false);
    }
    EXPECT_EQ(transparentView, opaqueView);
}

TEST_F(JpegTest, AHeaderThatIsNoJpegHeaderFailsAtLoad) {
    EXPECT_EQ(LoadMessage("not a jpeg at all"), "JPEG error #53"); // JERR_NO_SOI
    EXPECT_EQ(LoadMessage(test::ReadImageFile("pillow/hopper.gif")), "JPEG error #53");
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". Only the prefix is checked here, leaving the error number open.
    EXPECT_EQ(
        LoadMessage(test::ReadImageFile("pillow/hopper.jpg").left(40)).rfind("JPEG error #", 0),
        0u);
    // Twelve-bit samples are beyond this libjpeg.
    EXPECT_EQ(
        LoadMessage(test::ReadImageFile("libjpeg-turbo/monkey12.jpg")).rfind("JPEG error #", 0),
        0u);
}

TEST_F(JpegTest, AbsurdDimensionsAreRefusedLikeLibjpegRefusesThem) {
    // 65000 x 65000 pixels would take 16 GiB: JERR_IMAGE_TOO_BIG.
    EXPECT_EQ(LoadMessage(test::ReadImageFile("generated/huge.jpg")), "JPEG error #41");
}

// Emptiness is no error at load; it becomes one when pixels are first needed. The copy is taken
// before that first use, and still does not report the failure again, because copies share the one
// decode and its outcome.
TEST_F(JpegTest, AnEmptyFileLoadsAndFailsOnceAtFirstUse) {
    const Picture picture = LoadJpeg("generated/empty.jpg");
    EXPECT_TRUE(picture.isEmpty());
    const Picture copy = picture;
    EXPECT_EQ(FirstUseMessage(picture), "JPEG error #42"); // JERR_INPUT_EMPTY
    EXPECT_EQ(FirstUseMessage(picture), "decoded");
    EXPECT_EQ(FirstUseMessage(copy), "decoded");
}

TEST_F(JpegTest, ADecodingErrorComesAtFirstDrawingAndOnlyOnce) {
    const Picture picture = LoadJpeg("generated/late_error.jpg");
    EXPECT_EQ(picture.width(), 128);
    QImage canvas(128, 128, QImage::Format_RGB32);
    QPainter painter(&canvas);
    try {
        picture.draw(painter, QPoint(0, 0), true);
        // Without this line a draw that throws nothing would skip the handler and the test would
        // pass. It records a failure without throwing a Failure, so the handler below does not
        // swallow it.
        ADD_FAILURE() << "drew without failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()).rfind("JPEG error #", 0), 0u) << failure.what();
    }
    EXPECT_NO_THROW(picture.draw(painter, QPoint(0, 0), true));
    // Nothing was decoded: the picture draws blank from then on.
    const QImage blank = picture.toImage();
    ASSERT_EQ(blank.size(), QSize(128, 128));
    // Two opposite corners and the centre stand for the whole area: a failed decode leaves white,
    // not black or leftover memory.
    for (const QPoint at : {QPoint(0, 0), QPoint(64, 64), QPoint(127, 127)}) {
        EXPECT_EQ(blank.pixel(at), qRgb(255, 255, 255));
    }
}

TEST_F(JpegTest, ATruncatedFileShowsWhatLibjpegMadeOfIt) {
    const Picture picture = LoadJpeg("pillow/truncated_jpeg.jpg");
    // Missing data is a warning to libjpeg, not an error, so the first use must not throw. What it
    // fills in for the missing part is compared with djpeg's output next.
    EXPECT_EQ(FirstUseMessage(picture), "decoded");
    EXPECT_EQ(picture.toImage().convertToFormat(QImage::Format_RGB888),
              test::DjpegOutput(test::ImagePath("pillow/truncated_jpeg.jpg"), "-ppm"));
}

// A scan-sized page (1.25 million pixels): fine noise over gradients, so that every
// block of every row carries data.
std::string WriteNoisyPage(const QTemporaryDir& folder) {
    QImage page(1240, 1010, QImage::Format_RGB888);
    // A fixed seed gives the same page on each run, so a mismatch can be reproduced.
    QRandomGenerator noise(11);
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            const int grain = static_cast<int>(noise.bounded(48));
            // The sums stay below 256, so the remainder changes nothing: the gradients reach 199
            // and the grain 47, at most 246, and the last channel reaches 96 + 3 * 47 = 237.
            // Larger noise would wrap round and put hard edges into the gradients.
            row[3 * x] = static_cast<uchar>((x * 200 / page.width() + grain) % 256);
            row[3 * x + 1] = static_cast<uchar>((y * 200 / page.height() + grain) % 256);
            row[3 * x + 2] = static_cast<uchar>(((x + y) % 97 + grain * 3) % 256);
        }
    }
    const std::string path = folder.filePath("page.ppm").toStdString();
    // QImage picks the format from the name's suffix, and .ppm is one that cjpeg reads.
    page.save(QString::fromStdString(path));
    return path;
}

QByteArray ReadFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    // ASSERT leaves only this helper, not the test that called it, which goes on without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
    file.write(bytes);
}

// The paths are in single quotes for the shell, so a folder name with spaces works but one with a
// single quote does not. The output path is returned even when the command fails, with the failure
// recorded.
std::string Cjpeg(const std::string& source, const std::string& options, const std::string& out) {
    const std::string command =
        std::string(LUMADESK_CJPEG) + " " + options + " -outfile '" + out + "' '" + source + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

TEST_F(JpegTest, AScanSizedPageDecodedInTwoBandsEqualsDjpeg) {
    QTemporaryDir folder;
    const std::string page = WriteNoisyPage(folder);
    const struct {
        const char* name;
        const char* options;
    } cases[] = {
        {"444", "-quality 92 -sample 1x1"},        {"422", "-quality 85 -sample 2x1"},
        {"440", "-quality 85 -sample 1x2"},        {"420", "-quality 75 -sample 2x2"},
        {"411", "-quality 75 -sample 4x1"},        {"restarts", "-sample 2x2 -restart 3"},
        {"arithmetic", "-sample 2x2 -arithmetic"},
    };
    for (const auto& c : cases) {
        const std::string file =
            Cjpeg(page, c.options, folder.filePath(QString(c.name) + ".jpg").toStdString());
        const QByteArray bytes = ReadFile(file);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        jpeg::HeaderInfo header;
        // The header comes first because the caller owns the pixel buffer and has to size it
        // before decoding.
        ASSERT_EQ(jpeg::ReadHeader(data, bytes.size(), &header), 0);
        // Two bands whatever the machine's load, which decides them for a picture.
        QImage twoBands(header.width, header.height, QImage::Format_RGB888);
        jpeg::Output output;
        output.bits = twoBands.bits();
        // QImage may pad its lines, so the decoder is given the real distance between rows and not
        // three times the width.
        output.bytesPerLine = std::size_t(twoBands.bytesPerLine());
        output.width = header.width;
        output.height = header.height;
        output.bands = 2;
        ASSERT_EQ(jpeg::Decode(data, bytes.size(), &output), 0) << c.name;
        const QImage expected = test::DjpegOutput(file, "-ppm");
        EXPECT_EQ(twoBands, expected) << c.name;
        // Loaded as a picture, the file may be decoded in one band or two. The pixels have to be
        // the same either way, including at the seam, where smooth chroma upsampling needs rows
        // from both sides.
        EXPECT_EQ(LoadPictureFile(file).toImage(), expected) << c.name;
    }
}

TEST_F(JpegTest, ATruncatedOrLateFailingScanSizedPageStillEqualsDjpeg) {
    QTemporaryDir folder;
    const std::string whole =
        Cjpeg(WriteNoisyPage(folder), "-sample 2x2", folder.filePath("whole.jpg").toStdString());
    const QByteArray bytes = ReadFile(whole);
    ASSERT_FALSE(bytes.isEmpty());
    // Cut in the first band's rows and in the second's: libjpeg fills what is missing.
    for (const double kept : {0.3, 0.8}) {
        const std::string cut = folder.filePath(QString("cut%1.jpg").arg(kept)).toStdString();
        WriteFile(cut, bytes.left(static_cast<qsizetype>(bytes.size() * kept)));
        const Picture picture = LoadPictureFile(cut);
        EXPECT_EQ(FirstUseMessage(picture), "decoded") << kept;
        EXPECT_EQ(picture.toImage(), test::DjpegOutput(cut, "-ppm")) << kept;
    }
    // A second scan where the end of the image belongs: every row is drawn, and the
    // failure comes once at the first use.
    const qsizetype scanHeader = bytes.indexOf(QByteArray("\xff\xda", 2));
    // indexOf gives -1 when the marker is missing, and the offsets below would then read the wrong
    // bytes.
    ASSERT_GT(scanHeader, 0);
    QByteArray late = bytes.left(bytes.size() - 2);
    // Two marker bytes plus the big-endian length that follows them. A scan header for three
    // components has length 12, so 14 bytes are copied, without any compressed data.
    late += bytes.mid(scanHeader, 2 + (static_cast<uchar>(bytes[scanHeader + 2]) << 8 |
                                       static_cast<uchar>(bytes[scanHeader + 3])));
    late += QByteArray("\xff\xd9", 2);
    const std::string lateFile = folder.filePath("late.jpg").toStdString();
    WriteFile(lateFile, late);
    const Picture picture = LoadPictureFile(lateFile);
    EXPECT_EQ(FirstUseMessage(picture).rfind("JPEG error #", 0), 0u);
    EXPECT_EQ(FirstUseMessage(picture), "decoded");
    // The expected pixels come from the undamaged file, since djpeg would fail on the late one.
    // The added header sits after the data of the last row, so both files hold the same picture.
    EXPECT_EQ(picture.toImage(), test::DjpegOutput(whole, "-ppm"));
}

// What a view of `size` drawing the picture with its top-left at `origin` shows.
QImage DrawnInView(const Picture& picture, QSize size, QPoint origin) {
    QImage view(size, QImage::Format_RGB888);
    // The fill is a marker: a part of the view that the picture fails to cover stays red and
    // breaks the comparison.
    view.fill(Qt::red);
    QPainter painter(&view);
    picture.draw(painter, origin, true);
    return view;
}

// djpeg -crop moves the left edge to a block's edge and widens the output by as much: the
// columns asked for are its rightmost.
QImage DjpegCrop(const std::string& file, const QRect& crop) {
    const QImage out = test::DjpegOutput(
        file, "-crop " + std::to_string(crop.width()) + "x" + std::to_string(crop.height()) + "+" +
                  std::to_string(crop.x()) + "+" + std::to_string(crop.y()) + " -ppm");
    // With blocks 16 pixels wide, a crop at x = 333 starts at 320 instead, and its width of 101
    // grows by 13 to 114. The columns wanted are then the last 101, from column 13 on. Rows are
    // not widened, so the copy starts at row 0.
    return out.copy(out.width() - crop.width(), 0, crop.width(), crop.height());
}

TEST_F(JpegTest, APartBelowTheTopDecodesAloneEqualToDjpegCrop) {
    QTemporaryDir folder;
    const std::string page = WriteNoisyPage(folder); // 1240 x 1010
    const struct {
        const char* name;
        const char* options;
    } files[] = {
        {"420", "-quality 75 -sample 2x2"},          {"422", "-quality 85 -sample 2x1"},
        {"411", "-quality 75 -sample 4x1"},          {"restarts", "-sample 2x2 -restart 3"},
        {"progressive", "-sample 2x2 -progressive"}, {"444", "-sample 1x1"},
    };
    // The preview's middle, odd edges deep down (past the decoder's skip steps), a few rows
    // at the bottom over the whole width.
    const QRect crops[] = {PreviewShownRect(QSize(1240, 1010)), QRect(333, 517, 101, 53),
                           QRect(0, 1003, 1240, 7)};
    for (const auto& f : files) {
        const std::string file =
            Cjpeg(page, f.options, folder.filePath(QString(f.name) + ".jpg").toStdString());
        // The picture is loaded afresh for each crop. One that had already decoded another part
        // could answer from that, and the count would no longer show a single decode for this
        // crop.
        for (const QRect& crop : crops) {
            const long before = JpegDecodeCount();
            const Picture picture = LoadPictureFile(file);
            // Drawing at the negated corner puts the crop's first pixel at the view's (0, 0), so
            // the view, which has the crop's size, shows exactly that part.
            EXPECT_EQ(DrawnInView(picture, crop.size(), -crop.topLeft()), DjpegCrop(file, crop))
                << f.name << " " << crop.x() << "," << crop.y();
            // Drawn again, the same part is not decoded again.
            DrawnInView(picture, crop.size(), -crop.topLeft());
            EXPECT_EQ(JpegDecodeCount(), before + 1) << f.name;
        }
    }
}

TEST_F(JpegTest, ThePreviewDecodesItsMiddleAndTheWholeDecodesOnceMore) {
    QTemporaryDir folder;
    const std::string file =
        Cjpeg(WriteNoisyPage(folder), "-sample 2x2", folder.filePath("page.jpg").toStdString());
    const long before = JpegDecodeCount();
    const Picture preview = LoadPreviewPictureAhead(file, kTrueColourDepth);
    const QRect shown = PreviewShownRect(QSize(1240, 1010));
    EXPECT_EQ(DrawnInView(preview, shown.size(), -shown.topLeft()), DjpegCrop(file, shown));
    // Drawing the preview adds nothing to the decode done at load, because the area shown is the
    // part that was decoded ahead.
    EXPECT_EQ(JpegDecodeCount(), before + 1);
    // The zoom window's copy decodes from the top; a whole render then decodes nothing more.
    const Picture zoomCopy = preview;
    EXPECT_EQ(DrawnInView(zoomCopy, QSize(540, 544), QPoint(0, 0)),
              test::DjpegOutput(file, "-ppm").copy(0, 0, 540, 544));
    EXPECT_EQ(preview.toImage(), test::DjpegOutput(file, "-ppm"));
    // One decode for the preview's middle and one from the top for the zoom copy. The whole image
    // asked of the preview reuses the second, although it was the copy that started it.
    EXPECT_EQ(JpegDecodeCount(), before + 2);
}

TEST_F(JpegTest, APaletteDependsOnTheRowsAboveSoThePreviewDecodesFromTheTop) {
    QTemporaryDir folder;
    const std::string page = WriteNoisyPage(folder);
    const struct {
        const char* options;
        int screenDepth;
    } cases[] = {{"-grayscale", 24}, {"-sample 2x2", 8}};
    const QRect shown = PreviewShownRect(QSize(1240, 1010));
    for (const auto& c : cases) {
        const std::string file =
            Cjpeg(page, c.options,
                  folder.filePath(QString::number(c.screenDepth) + ".jpg").toStdString());
        const Picture preview = LoadPreviewPictureAhead(file, c.screenDepth);
        // The expected part is cut from djpeg's output for the whole picture, not made with -crop.
        // Reducing colours carries state down from row to row, so a decode that began at the crop
        // would choose different palette entries.
        EXPECT_EQ(DrawnInView(preview, shown.size(), -shown.topLeft()),
                  test::DjpegOutput(file, "-colors 236 -ppm").copy(shown))
            << c.options;
    }
}

TEST_F(JpegTest, ADecodePastItsDeadlineStopsAndGoesOnWhereItStopped) {
    QTemporaryDir folder;
    const std::string file = Cjpeg(WriteNoisyPage(folder), "-sample 2x2 -progressive",
                                   folder.filePath("page.jpg").toStdString());
    const QByteArray bytes = ReadFile(file);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // With an allowance of zero the deadline has passed from the start, so calls given it stop at
    // their first check, whatever the machine's speed.
    const CpuDeadline spent(std::chrono::nanoseconds(0));
    const CpuDeadline unlimited = CpuDeadline::Unlimited();
    // Reading a multi-scan file's scans is where a deadline first stops it: silently.
    EXPECT_EQ(jpeg::Decompressor(data, bytes.size(), false, 0).start(spent), jpeg::kDeadlinePassed);

    jpeg::Decompressor decoder(data, bytes.size(), false, 0);
    ASSERT_EQ(decoder.start(unlimited), 0);
    QImage page(1240, 1010, QImage::Format_RGB888);
    const auto bytesPerLine = static_cast<std::size_t>(page.bytesPerLine());
    ASSERT_EQ(decoder.readRows(page.bits(), bytesPerLine, 0, 300, unlimited), 0);
    // The same range is asked for from row 0, but the decoder is at row 300. With the deadline
    // passed, neither this call nor the skip after it may move on or lose rows, which nextRow
    // confirms.
    EXPECT_EQ(decoder.readRows(page.bits(), bytesPerLine, 0, 1010, spent), jpeg::kDeadlinePassed);
    EXPECT_EQ(decoder.skipRows(10, spent), jpeg::kDeadlinePassed);
    EXPECT_EQ(decoder.nextRow(), 300);
    // The buffer's start stands for the first row named, here 0, so the rows from 300 on land in
    // their own places below those already read. Passing 300 with the same pointer would write
    // them over the top of the page.
    ASSERT_EQ(decoder.readRows(page.bits(), bytesPerLine, 0, 1010, unlimited), 0);
    EXPECT_EQ(decoder.finish(), 0);
    EXPECT_EQ(page, test::DjpegOutput(file, "-ppm"));
}

// The load ahead must not throw, although the damage is already in the file. The failure waits for
// the first drawing and is used up there, so later draws and copies stay silent.
TEST_F(JpegTest, AFailureBeyondThePreviewsRowsComesAtItsFirstDrawingAndOnlyThere) {
    QTemporaryDir folder;
    const std::string whole =
        Cjpeg(WriteNoisyPage(folder), "-sample 2x2", folder.filePath("whole.jpg").toStdString());
    const QByteArray bytes = ReadFile(whole);
    // A second scan where the end of the image belongs: libjpeg fails at the stream's end.
    const qsizetype scanHeader = bytes.indexOf(QByteArray("\xff\xda", 2));
    QByteArray late = bytes.left(bytes.size() - 2);
    late += bytes.mid(scanHeader, 2 + (static_cast<uchar>(bytes[scanHeader + 2]) << 8 |
                                       static_cast<uchar>(bytes[scanHeader + 3])));
    late += QByteArray("\xff\xd9", 2);
    const std::string file = folder.filePath("late.jpg").toStdString();
    WriteFile(file, late);

    const Picture preview = LoadPreviewPictureAhead(file, kTrueColourDepth);
    const QRect shown = PreviewShownRect(QSize(1240, 1010));
    // The exception also discards the view that was being drawn, so the pixels are checked with a
    // second drawing.
    EXPECT_THROW(DrawnInView(preview, shown.size(), -shown.topLeft()), Failure);
    // The rows shown were decoded before the failure, and stay.
    EXPECT_EQ(DrawnInView(preview, shown.size(), -shown.topLeft()), DjpegCrop(whole, shown));
    // The zoom window's copy decodes every row, silently.
    const Picture zoomCopy = preview;
    // This copy needs rows the preview did not decode, so the stream's bad end may be met again.
    // The failure has been reported once already and must not come back in the zoom window.
    EXPECT_EQ(FirstUseMessage(zoomCopy), "decoded");
    EXPECT_EQ(zoomCopy.toImage(), test::DjpegOutput(whole, "-ppm"));
}

} // namespace
} // namespace lumadesk

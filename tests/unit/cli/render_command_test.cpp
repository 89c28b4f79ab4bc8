// `lumadesk-cli render`: sizes, the PNG it writes, and its exit codes.
#include "cli_run.h"

#include "tests/unit/picture/broken_jpegs.h"
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/test_files.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using cli::test::CliRun;

// Takes the arguments by value so it can put the command word in front of them; callers pass just
// what follows "render".
CliRun Render(std::vector<std::string> args) {
    args.insert(args.begin(), "render");
    return cli::test::RunCli(args);
}

TEST(RenderCommand, WritesThePictureOpaqueAtItsOwnSize) {
    QTemporaryDir folder;
    const std::string png = folder.filePath("out.png").toStdString();
    const CliRun run = Render({test::ImagePath("pillow/transparent.gif"), png});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "200x150\n");
    EXPECT_EQ(run.err, "");
    const QImage written(QString::fromStdString(png));
    // An assertion that stops the test: a PNG that failed to load gives a null image, whose size
    // is not 200x150, and the alpha check would then say nothing.
    ASSERT_EQ(written.size(), QSize(200, 150));
    EXPECT_FALSE(written.hasAlphaChannel());
}

TEST(RenderCommand, JpegPixelsReachThePngUnchanged) {
    QTemporaryDir folder;
    const std::string png = folder.filePath("hopper.png").toStdString();
    ASSERT_EQ(Render({test::ImagePath("pillow/hopper.jpg"), png}).code, 0);
    // Both sides are compared as 24-bit RGB, so the format in which the PNG loads makes no
    // difference and a single changed pixel fails the test.
    EXPECT_EQ(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB888),
              test::DjpegOutput(test::ImagePath("pillow/hopper.jpg"), "-ppm"));
}

TEST(RenderCommand, WithoutAnOutputFileItDoesThePreviewsWork) {
    // With no second argument the size is still printed, but there is no PNG to check.
    const CliRun run = Render({test::ImagePath("pillow/flower.jpg")});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "480x360\n");
    // The preview's first drawing decodes: a late failure is the command's failure.
    const CliRun late = Render({test::ImagePath("generated/late_error.jpg")});
    EXPECT_EQ(late.code, 1);
    // Checks the start of the message and leaves the error number open.
    EXPECT_EQ(late.err.rfind("lumadesk-cli: JPEG error #", 0), 0u) << late.err;
}

TEST(RenderCommand, APreviewFailsAsTheWholeRenderWhereverLibjpegFails) {
    QTemporaryDir folder;
    const std::string png = folder.filePath("out.png").toStdString();
    for (const test::BrokenJpeg& file : test::WriteBrokenJpegs(folder)) {
        // An `error` of 0 marks a file that must render without complaint: the expected text is
        // then empty and the code 0. With 42 it would be "lumadesk-cli: JPEG error #42" and the
        // code 1.
        const std::string failure =
            file.error ? "lumadesk-cli: JPEG error #" + std::to_string(file.error) + "\n" : "";
        const CliRun preview = Render({file.path});
        EXPECT_EQ(preview.err, failure) << file.name;
        EXPECT_EQ(preview.code, file.error ? 1 : 0) << file.name;
        // The same output path serves each file in turn; messages and codes are compared here, not
        // the PNG.
        const CliRun whole = Render({file.path, png});
        EXPECT_EQ(whole.err, failure) << file.name;
        EXPECT_EQ(whole.code, file.error ? 1 : 0) << file.name;
    }
}

TEST(RenderCommand, AnEmptyPictureWritesNoFile) {
    QTemporaryDir folder;
    const QString png = folder.filePath("none.png");
    // The path names no existing file and has no extension, yet this counts as an empty picture
    // and not as a failure: code 0 and size 0x0.
    const CliRun run = Render({"/no/such/folder/scan", png.toStdString()});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "0x0\n");
    EXPECT_FALSE(QFileInfo::exists(png));
    // A BMP without content is treated the same way; the empty JPEG in the next test is an error
    // instead.
    EXPECT_EQ(Render({test::ImagePath("generated/empty.bmp")}).out, "0x0\n");
}

TEST(RenderCommand, FailuresPrintTheMessageAndExitOne) {
    // The first row fails on its extension, which the message repeats in the case it was typed.
    // The other two have a known extension and fail on their content.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"scan.PNG", "lumadesk-cli: Unknown picture file extension (.PNG)\n"},
        {test::ImagePath("generated/not_a_bitmap.bmp"),
         "lumadesk-cli: Bitmap image is not valid\n"},
        {test::ImagePath("generated/empty.jpg"), "lumadesk-cli: JPEG error #42\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = Render({c.file});
        EXPECT_EQ(run.code, 1) << c.file;
        // No size may be printed before the failure is known.
        EXPECT_EQ(run.out, "") << c.file;
        EXPECT_EQ(run.err, c.message) << c.file;
    }
}

// One line per record of the whole picture, then its size: a drawn record, one ignored on
// purpose, a comment of GDI+ records and a number of no kind.
TEST(RenderCommand, TracePrintsWhatBecameOfEachRecord) {
    QTemporaryDir folder;
    const QString emf = folder.filePath("trace.emf");
    QFile file(emf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A record takes 8 bytes plus 4 per parameter, which gives the sizes and offsets expected
    // below: the header's 88 bytes put the rectangle at 88, its 24 bytes put the next record at
    // 112, then 12 more lead to 124 and 20 more to 144.
    file.write(test::EmfBuilder(300, 200)
                   .rectangle(250, 150, 290, 190) // outside the preview's centre part
                   .record(58, {10})
                   .record(70, {8, 0x2B464D45, 0x4001})
                   .record(200, {})
                   .bytes());
    // Closing flushes QFile's buffer; without it the command could read a file that is still
    // incomplete.
    file.close();
    const CliRun run = Render({"--trace", emf.toStdString()});
    EXPECT_EQ(run.code, 0) << run.err;
    // The rectangle lies outside the preview's part and must still be reported as drawn, which
    // shows that the trace plays the complete picture. The unknown record must not stop the run
    // either: the size follows it and the code is 0.
    EXPECT_EQ(run.out, "0 @0 EMR_HEADER 88 bytes: ignored: read at load\n"
                       "1 @88 EMR_RECTANGLE 24 bytes: drawn\n"
                       "2 @112 EMR_SETMITERLIMIT 12 bytes: ignored: joins are mitred to Qt's "
                       "limit\n"
                       "3 @124 EMR_COMMENT 20 bytes: ignored: EMF+ (GDI's playback ignores "
                       "it)\n"
                       "4 @144 record 200 8 bytes: unknown: passed over\n"
                       "300x200\n");
}

TEST(RenderCommand, TraceTakesAMetafileAndNoOutputFile) {
    QTemporaryDir folder;
    const std::string png = folder.filePath("out.png").toStdString();
    const CliRun withOutput = Render({"--trace", test::ImagePath("pillow/flower.jpg"), png});
    // A surplus argument is a usage error, code 2, and must be caught before anything is written;
    // the wrong kind of file is found when the command runs and gives code 1.
    EXPECT_EQ(withOutput.code, 2);
    EXPECT_NE(withOutput.err.find("render --trace takes 1 argument"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(png)));
    const CliRun jpeg = Render({"--trace", test::ImagePath("pillow/flower.jpg")});
    EXPECT_EQ(jpeg.code, 1);
    EXPECT_EQ(jpeg.err, "lumadesk-cli: --trace plays metafiles (.emf, .wmf) alone\n");
    // "x.exe" need not exist: the flag is refused as a usage error, so the result doesn't depend
    // on the file.
    const CliRun otherCommand = cli::test::RunCli({"version", "--trace", "x.exe"});
    EXPECT_EQ(otherCommand.code, 2);
    EXPECT_NE(otherCommand.err.find("version takes no flag --trace"), std::string::npos);
}

} // namespace
} // namespace lumadesk

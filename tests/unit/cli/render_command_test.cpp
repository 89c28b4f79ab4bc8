// `lumadesk-cli render`: sizes, the PNG it writes, and its exit codes.
#include "tests/unit/picture/test_files.h"
#include "tools/lumadesk-cli/render_command.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>

namespace lumadesk {
namespace {

struct RenderRun {
    int code;
    std::string out;
    std::string err;
};

RenderRun Render(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunRenderCommand(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(RenderCommand, WritesThePictureOpaqueAtItsOwnSize) {
    QTemporaryDir folder;
    const std::string png = folder.filePath("out.png").toStdString();
    const RenderRun run = Render({test::ImagePath("pillow/transparent.gif"), png});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "200x150\n");
    EXPECT_EQ(run.err, "");
    const QImage written(QString::fromStdString(png));
    ASSERT_EQ(written.size(), QSize(200, 150));
    EXPECT_FALSE(written.hasAlphaChannel());
}

TEST(RenderCommand, JpegPixelsReachThePngUnchanged) {
    QTemporaryDir folder;
    const std::string png = folder.filePath("hopper.png").toStdString();
    ASSERT_EQ(Render({test::ImagePath("pillow/hopper.jpg"), png}).code, 0);
    EXPECT_EQ(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB888),
              test::DjpegOutput(test::ImagePath("pillow/hopper.jpg"), "-ppm"));
}

TEST(RenderCommand, WithoutAnOutputFileItDoesThePreviewsWork) {
    const RenderRun run = Render({test::ImagePath("pillow/flower.jpg")});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "480x360\n");
    // The preview's first drawing decodes: a late failure is the command's failure.
    const RenderRun late = Render({test::ImagePath("generated/late_error.jpg")});
    EXPECT_EQ(late.code, 1);
    EXPECT_EQ(late.err.rfind("JPEG error #", 0), 0u) << late.err;
}

TEST(RenderCommand, AnEmptyPictureWritesNoFile) {
    QTemporaryDir folder;
    const QString png = folder.filePath("none.png");
    const RenderRun run = Render({"/no/such/folder/scan", png.toStdString()});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "0x0\n");
    EXPECT_FALSE(QFileInfo::exists(png));
    EXPECT_EQ(Render({test::ImagePath("generated/empty.bmp")}).out, "0x0\n");
}

TEST(RenderCommand, FailuresPrintTheMessageAndExitOne) {
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"scan.PNG", "Unknown picture file extension (.PNG)\n"},
        {test::ImagePath("generated/not_a_bitmap.bmp"), "Bitmap image is not valid\n"},
        {test::ImagePath("generated/empty.jpg"), "JPEG error #42\n"},
    };
    for (const auto& c : cases) {
        const RenderRun run = Render({c.file});
        EXPECT_EQ(run.code, 1) << c.file;
        EXPECT_EQ(run.out, "") << c.file;
        EXPECT_EQ(run.err, c.message) << c.file;
    }
}

TEST(RenderCommand, UsageErrorsExitTwo) {
    EXPECT_EQ(Render({}).code, 2);
    EXPECT_EQ(Render({"a.bmp", "b.png", "c"}).code, 2);
}

} // namespace
} // namespace lumadesk

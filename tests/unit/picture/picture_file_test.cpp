// Picking the decoder by the file name's extension, and the failures of opening a file.
#include "base/failure.h"
#include "picture/picture.h"
#include "picture/picture_file.h"
#include "tests/unit/picture/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

// The extension keeps the path's own case and loses its dot. A slash, a backslash and a colon each
// end the folder part, so a dot counts only after the last of them: "C:page.gif" gives "gif",
// while "host:share.x/scan" gives nothing. A name whose single dot comes first is treated like any
// other name.
TEST(PictureExtension, TakesTheTextAfterTheLastDotOfTheFileName) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"scan.jpg", "jpg"},
        {"/home/op/scan.final.JPEG", "JPEG"},
        {"C:\\Scans\\page.Bmp", "Bmp"},
        {"C:page.gif", "gif"},
        {"folder.d/scan", ""}, // the dot belongs to a folder
        {"folder.d\\scan", ""},
        {"host:share.x/scan", ""},
        {"scan.", ""},
        {"scan", ""},
        {"", ""},
        {".hidden", "hidden"},
        {"a/b.c:d", ""}, // after ":" comes "d", a name without a dot
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureExtension(c.path), c.extension) << c.path;
    }
}

// An empty extension has a kind of its own, while an unknown one gives no value, so a caller has
// to keep the two apart. "bmp " is refused because the text is matched whole, without trimming
// blanks.
TEST(PictureKindForExtension, FollowsTheFormatTableWithoutRegardToCase) {
    EXPECT_EQ(PictureKindForExtension("BMP"), PictureKind::Bitmap);
    EXPECT_EQ(PictureKindForExtension("Ico"), PictureKind::Icon);
    EXPECT_EQ(PictureKindForExtension("wmf"), PictureKind::Metafile);
    EXPECT_EQ(PictureKindForExtension("EMF"), PictureKind::EnhancedMetafile);
    EXPECT_EQ(PictureKindForExtension("JPG"), PictureKind::Jpeg);
    EXPECT_EQ(PictureKindForExtension("jPeG"), PictureKind::Jpeg);
    EXPECT_EQ(PictureKindForExtension("Gif"), PictureKind::Gif);
    EXPECT_EQ(PictureKindForExtension("ANI"), PictureKind::AnimatedCursor);
    EXPECT_EQ(PictureKindForExtension(""), PictureKind::Empty);
    for (const char* refused : {"png", "PNG", "tif", "jpe", "cur", "bmp "}) {
        EXPECT_FALSE(PictureKindForExtension(refused).has_value()) << refused;
    }
}

// Passes only if the load throws a Failure with exactly this message. An exception of another type
// is not caught here and fails the test in the framework.
void ExpectFailure(const std::string& path, const std::string& message) {
    try {
        LoadPictureFile(path);
        ADD_FAILURE() << path << " loaded";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), message) << path;
    }
}

TEST(LoadPictureFile, RefusesAnUnknownExtensionInThePathsOwnCase) {
    // Refused before the file is opened: it does not exist.
    ExpectFailure("/nowhere/scan.PNG", "Unknown picture file extension (.PNG)");
    ExpectFailure("C:\\x\\scan.Tiff", "Unknown picture file extension (.Tiff)");
}

TEST(LoadPictureFile, NoExtensionGivesAnEmptyPictureWithoutReadingTheFile) {
    const Picture picture = LoadPictureFile("/nowhere/at/all/scan");
    EXPECT_TRUE(picture.isEmpty());
    // There is no graphic at all here, unlike the empty bitmap file below, which gives a graphic
    // of empty size.
    EXPECT_EQ(picture.graphic(), nullptr);
    EXPECT_EQ(picture.height(), 0);
}

TEST(LoadPictureFile, AMissingFileCannotBeOpened) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("scan.jpg").toStdString();
    ExpectFailure(path, "Cannot open file \"" + path + "\". No such file or directory");
}

TEST(LoadPictureFile, AFolderCannotBeRead) {
    QTemporaryDir folder;
    // The folder's name ends in a known extension; otherwise the load would stop at the extension
    // and never reach the file system.
    ASSERT_TRUE(QDir(folder.path()).mkdir("x.bmp"));
    const std::string path = folder.filePath("x.bmp").toStdString();
    ExpectFailure(path, "Cannot open file \"" + path + "\". Is a directory");
}

TEST(LoadPictureFile, AnEmptyBitmapFileIsAnEmptyBitmap) {
    const Picture picture = LoadPictureFile(test::ImagePath("generated/empty.bmp"));
    EXPECT_NE(picture.graphic(), nullptr);
    EXPECT_TRUE(picture.isEmpty());
}

TEST(LoadPictureFile, AnUpperCaseJpegExtensionLoadsAsJpeg) {
    QTemporaryDir folder;
    const QString path = folder.filePath("scan.JPG");
    // Copied under an upper-case name, so that the lookup without regard to case is tried through
    // a whole load and not just by itself.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(test::ImagePath("pillow/hopper.jpg")), path));
    const Picture picture = LoadPictureFile(path.toStdString());
    EXPECT_EQ(picture.width(), 128);
    EXPECT_EQ(picture.height(), 128);
}

} // namespace
} // namespace lumadesk

// The image view on screen: placement, transparency, the preview's loader and the late
// JPEG failure.
#include "app/image_view.h"
#include "app/preview.h"
#include "app/product_logos.h"
#include "base/failure.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

// Draws ImageView widgets into images and compares single pixels, so placement, clipping and
// transparency are judged by what is painted. The fixture writes generated bitmaps to a temporary
// folder, reads them back through LoadPictureFile and renders the view over a known background
// colour; the numbered colours tie a sampled pixel to its place in the source. The later tests
// load through LoadPreviewPicture, check what the view holds after a failed load, and spy on the
// view's signals for a JPEG that fails only when it is drawn.
const QColor kBackground(10, 20, 30);

std::string DataPath(const char* relative) {
    return std::string(LUMADESK_TEST_DATA) + "/images/" + relative;
}

// A bitmap with a distinct colour in every pixel, so a drawing tells where each landed;
// its bottom-left pixel is white and so is one more pixel.
QImage NumberedImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red and green repeat every 256 pixels, and blue tells the 256-pixel blocks apart: x
            // 1111, y 1669 gives 87, 133 and 100 + 4 * 10 + 6 = 146.
            image.setPixel(x, y, qRgb(x % 256, y % 256, 100 + (x / 256) * 10 + y / 256));
        }
    }
    image.setPixel(0, height - 1, qRgb(255, 255, 255));
    // The second white pixel sits far from the bottom-left one, so a test can tell transparency by
    // colour from transparency by position. The formula itself yields no white at the sizes used,
    // as blue peaks at 203 for a 2480 x 3508 page.
    image.setPixel(width - 1, 0, qRgb(255, 255, 255));
    return image;
}

class ImageViewTest : public testing::Test {
protected:
    // Saves image as a BMP file and loads it the preview's way.
    Picture Bitmap(const QImage& image) {
        // The running number gives each bitmap its own file, so a later call does not overwrite
        // the file of a picture loaded earlier in the same test.
        const QString path = m_folder.filePath(QString("picture%1.bmp").arg(m_files++));
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning Picture cannot do.
        EXPECT_TRUE(image.save(path, "BMP"));
        return LoadPictureFile(path.toStdString());
    }

    // Paints the view over kBackground, so a pixel the picture leaves out shows that colour.
    // grab() renders the widget without its being shown, and Format_RGB32 makes every pixel
    // opaque, ready to compare with qRgb() values. The view keeps the changed palette afterwards.
    QImage Drawn(ImageView& view) {
        view.setAutoFillBackground(true);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, kBackground);
        view.setPalette(palette);
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_folder;
    int m_files = 0;
};

TEST_F(ImageViewTest, CentredPlacesHalfTheDifferenceRoundedTowardZero) {
    const struct {
        QSize view;
        QSize picture;
        QPoint origin;
    } cases[] = {
        {{258, 170}, {2480, 3508}, {-1111, -1669}}, // a full page shows its middle
        {{258, 170}, {250, 66}, {4, 52}},
        {{10, 10}, {3, 4}, {3, 3}},  // 3.5 down to 3
        {{3, 4}, {10, 9}, {-3, -2}}, // -3.5 and -2.5 up to -3 and -2
    };
    for (const auto& c : cases) {
        ImageView view;
        view.resize(c.view);
        view.setCentered(true);
        view.setPicture(Bitmap(NumberedImage(c.picture.width(), c.picture.height())));
        EXPECT_EQ(view.pictureOrigin(), c.origin);
        const QImage drawn = Drawn(view);
        // The view's top-left pixel shows the picture's pixel at -origin, or the background.
        const QPoint source = -c.origin;
        // A negative origin means the view starts inside the picture: with 3 x 4 and 10 x 9 the
        // origin is (-3, -2), so the corner shows picture pixel (3, 2). With a positive origin the
        // source lies outside and the background is expected.
        const QRgb expected =
            QRect(QPoint(0, 0), c.picture).contains(source)
                ? NumberedImage(c.picture.width(), c.picture.height()).pixel(source)
                : kBackground.rgb();
        EXPECT_EQ(drawn.pixel(0, 0), expected) << c.view.width() << "x" << c.view.height();
        const QPoint inside = c.origin + QPoint(1, 1);
        // Picture pixel (1, 1) is visible only where the picture starts inside the view, so this
        // check runs for the second and third cases and is skipped for the two cut-off ones.
        if (QRect(QPoint(0, 0), c.view).contains(inside) && c.picture.width() > 1) {
            EXPECT_EQ(drawn.pixel(inside), qRgb(1, 1, 100));
        }
    }
}

TEST_F(ImageViewTest, NotCentredStartsTopLeftAndCutsRightAndBottom) {
    ImageView view;
    view.resize(50, 40);
    const QImage image = NumberedImage(80, 30);
    view.setPicture(Bitmap(image));
    const QImage drawn = Drawn(view);
    EXPECT_EQ(drawn.pixel(0, 0), image.pixel(0, 0));
    // Column 49 is the view's last and row 29 the picture's last; row 35 below lies in the view
    // but past the 30 rows of the picture.
    EXPECT_EQ(drawn.pixel(49, 29), image.pixel(49, 29));
    EXPECT_EQ(drawn.pixel(10, 35), kBackground.rgb());
}

TEST_F(ImageViewTest, TransparentViewsLeaveOutTheBitmapsBottomLeftColour) {
    const QImage image = NumberedImage(20, 10);
    const Picture picture = Bitmap(image);
    ImageView preview;
    preview.resize(20, 10);
    preview.setTransparent(true);
    preview.setPicture(picture);
    ImageView zoom;
    zoom.resize(20, 10);
    zoom.setPicture(picture);

    const QImage throughPreview = Drawn(preview);
    const QImage throughZoom = Drawn(zoom);
    EXPECT_EQ(throughPreview.pixel(0, 9), kBackground.rgb());
    EXPECT_EQ(throughPreview.pixel(19, 0), kBackground.rgb());
    EXPECT_EQ(throughPreview.pixel(5, 5), image.pixel(5, 5));
    EXPECT_EQ(throughZoom.pixel(0, 9), qRgb(255, 255, 255));
    EXPECT_EQ(throughZoom.pixel(19, 0), qRgb(255, 255, 255));
}

TEST_F(ImageViewTest, TheProductLogoStandsOnTheBackground) {
    const Picture logo = LoadProductLogo(kPreviewLogoResource);
    ASSERT_EQ(logo.width(), 250);
    ASSERT_EQ(logo.height(), 66);
    EXPECT_EQ(LoadProductLogo(kSmallLogoResource).width(), 100);
    EXPECT_EQ(LoadProductLogo(kUprightLogoResource).height(), 100);
    ImageView preview;
    preview.resize(258, 170);
    preview.setCentered(true);
    preview.setTransparent(true);
    preview.setPicture(logo);
    const QImage drawn = Drawn(preview);
    EXPECT_EQ(drawn.pixel(4, 52), kBackground.rgb()); // the logo's transparent corner
    EXPECT_EQ(drawn.pixel(0, 0), kBackground.rgb());
    // The logo starts at row 52, so row 85 crosses its middle, and columns 4 to 253 span its 250
    // pixels. Counting the pixels that differ from the background proves that transparency has not
    // removed the whole logo.
    int logoPixels = 0;
    for (int x = 4; x < 254; ++x) {
        logoPixels += drawn.pixel(x, 85) != kBackground.rgb();
    }
    EXPECT_GT(logoPixels, 20);
}

TEST_F(ImageViewTest, LoadPreviewPictureKeepsTheOldPictureOnFailure) {
    ImageView preview;
    preview.setPicture(LoadProductLogo(kPreviewLogoResource));
    // Kept only to compare identity: after each failed load the view must still hold this very
    // graphic, not an equal one loaded again.
    const Graphic* logo = preview.picture().graphic();
    for (const std::string& path :
         {std::string("/somewhere/scan.PNG"), DataPath("generated/not_a_bitmap.bmp"),
          std::string("/no/such/file.jpg"), DataPath("pillow/hopper.gif").append("x")}) {
        EXPECT_THROW(LoadPreviewPicture(preview, path), Failure) << path;
        EXPECT_EQ(preview.picture().graphic(), logo) << path;
    }
    LoadPreviewPicture(preview, DataPath("pillow/hopper.gif"));
    EXPECT_EQ(preview.picture().width(), 128);
    // A name without an extension is no failure: the call returns normally and leaves the view
    // empty.
    LoadPreviewPicture(preview, "/anywhere/scan");
    EXPECT_TRUE(preview.picture().isEmpty());
}

TEST_F(ImageViewTest, ALateJpegFailureIsReportedOnceAfterThePainting) {
    ImageView preview;
    preview.resize(258, 170);
    preview.setCentered(true);
    preview.setTransparent(true);
    // The spy is attached before the load so that no emission is missed, and its count runs on
    // through both files: 1 after the first, 2 after the second.
    QSignalSpy failures(&preview, &ImageView::drawFailed);
    // Unlike the broken bitmap above, this load must not throw; the failure comes as a signal,
    // which the test waits for while the event loop runs.
    LoadPreviewPicture(preview, DataPath("generated/empty.jpg"));
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, 10000);
    EXPECT_EQ(failures.at(0).at(0).toString(), "JPEG error #42");
    preview.repaint();
    preview.grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(failures.count(), 1);

    LoadPreviewPicture(preview, DataPath("generated/late_error.jpg"));
    // No repaint is requested here: loading into a view already on screen has to lead to the
    // drawing, and so to the failure, by itself.
    QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 2, 10000);
    EXPECT_TRUE(failures.at(1).at(0).toString().startsWith("JPEG error #"));
    preview.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(failures.count(), 2);
}

TEST_F(ImageViewTest, DoubleClickIsSignalled) {
    ImageView preview;
    preview.resize(50, 50);
    QSignalSpy clicks(&preview, &ImageView::doubleClicked);
    QTest::mouseDClick(&preview, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace
} // namespace lumadesk

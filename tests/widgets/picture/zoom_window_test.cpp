// The zoom window: its designed layout and what a double-click on the preview makes of it.
#include "app/imgzoomclient.h"
#include "app/product_logos.h"
#include "picture/jpeg_picture.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

// Opens TForm_zoom on pictures of different sizes and reads back its title, geometry, scroll
// ranges and accessible names. The fixture builds plain bitmap pages in a temporary folder and
// passes them to ShowZoom, the one entry point that sets picture, title and page height together.
// Tests that measure the laid-out window call Settle before reading it, because geometry and
// scroll ranges may still depend on queued events. The last test feeds the window from a preview's
// picture, to show that the two share decoded data yet are replaced independently.
std::string DataPath(const char* relative) {
    return std::string(LUMADESK_TEST_DATA) + "/images/" + relative;
}

class ZoomWindowTest : public testing::Test {
protected:
    Picture Page(int width, int height, QColor colour = Qt::white) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        // Numbered names let one test load several pages without a later one overwriting an
        // earlier file.
        const QString path = m_folder.filePath(QString("page%1.bmp").arg(m_files++));
        EXPECT_TRUE(image.save(path, "BMP"));
        return LoadPictureFile(path.toStdString());
    }

    // Handling the first batch of events, such as a show or resize, can queue more; the second
    // pass delivers those before sizes and scroll ranges are read.
    void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_folder;
    int m_files = 0;
    // Declared after the folder, so it is destroyed first: the window and its picture are gone
    // before the page files are removed. GoogleTest builds a new fixture for each test, so no
    // title or picture carries over.
    TForm_zoom m_zoom;
};

TEST_F(ZoomWindowTest, StartsAsDesigned) {
    EXPECT_FALSE(m_zoom.isVisible());
    EXPECT_EQ(m_zoom.objectName(), "Form_zoom");
    EXPECT_EQ(m_zoom.windowTitle(), "Lumadesk - Anteprima immagine");
    EXPECT_EQ(m_zoom.size(), QSize(575, 544));
    EXPECT_EQ(m_zoom.pos(), QPoint(0, 0));
    EXPECT_EQ(m_zoom.font().family(), "Tahoma");
    EXPECT_EQ(m_zoom.font().pixelSize(), 11);

    auto* panel = m_zoom.findChild<QFrame*>("Panel1");
    ASSERT_EQ(panel, m_zoom.sidePanel());
    // The side panel and the scroll box tile the window exactly: 35 + 540 = 575 across, both 544
    // high.
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 35, 544));

    auto* caption = m_zoom.findChild<RotatedLabel*>("LMDLabel1");
    ASSERT_NE(caption, nullptr);
    // The double space and the trailing blanks belong to the drawn text; the accessible name
    // checked in the next test is worded without them.
    EXPECT_EQ(caption->text(), "Documenti  digitali     ");
    EXPECT_EQ(caption->geometry(), QRect(-3, 8, 34, 306));
    EXPECT_EQ(caption->font().family(), "Verdana");
    EXPECT_EQ(caption->font().pixelSize(), 27);

    auto* logo = m_zoom.findChild<ImageView*>("Image2");
    ASSERT_NE(logo, nullptr);
    // The view is larger than its 26 x 100 picture, so centring matters: it leaves 7 pixels at the
    // left and 22 above.
    EXPECT_EQ(logo->geometry(), QRect(-5, 320, 40, 145));
    EXPECT_TRUE(logo->isCentered());
    EXPECT_TRUE(logo->isTransparent());
    EXPECT_EQ(logo->picture().width(), 26);
    EXPECT_EQ(logo->picture().height(), 100);

    auto* scrollBox = m_zoom.findChild<QScrollArea*>("ScrollBox1");
    ASSERT_NE(scrollBox, nullptr);
    EXPECT_EQ(scrollBox->geometry(), QRect(35, 0, 540, 544));

    auto* image = m_zoom.findChild<ImageView*>("Image1");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->geometry(), QRect(2, 0, 169, 200));
    EXPECT_FALSE(image->isCentered());
    EXPECT_FALSE(image->isTransparent());
    // Until the first ShowZoom the page holds no graphic, and its geometry is the designed one
    // rather than one taken from a picture.
    EXPECT_EQ(image->picture().graphic(), nullptr);
}

// A screen reader names every part of the window: the caption panel, its turned text and logo,
// the scrolling area and the picture, which is named after the entry it shows.
TEST_F(ZoomWindowTest, ScreenReadersHearWhatEachPartIs) {
    m_zoom.ShowZoom(Page(40, 30), QStringLiteral("scan_0007.jpg"));
    const std::pair<const char*, QString> names[] = {
        {"Panel1", "Documenti digitali"},  {"LMDLabel1", "Documenti digitali"},
        {"Image2", "Logo ORVEX Lumadesk"}, {"ScrollBox1", "Immagine ingrandita"},
        {"Image1", "scan_0007.jpg"},
    };
    for (const auto& [name, expected] : names) {
        // findChild matches type and object name and returns null when nothing fits, hence the
        // fatal check before the interface is queried.
        auto* part = m_zoom.findChild<QWidget*>(name);
        ASSERT_NE(part, nullptr) << name;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(part);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), expected.toStdString())
            << name;
    }
    // Without a selected entry the picture keeps a name that says what it is.
    m_zoom.ShowZoom(Page(40, 30), std::nullopt);
    // The first call named the picture after its entry, so this also shows that the old file name
    // does not linger.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(m_zoom.page())->text(QAccessible::Name).toStdString(),
        "Anteprima immagine");
}

TEST_F(ZoomWindowTest, AFullPageScrollsVerticallyAndIsCutAtTheRight) {
    m_zoom.ShowZoom(Page(2480, 3508), QString("scan_0001.jpg"));
    Settle();
    EXPECT_TRUE(m_zoom.isVisible());
    EXPECT_EQ(m_zoom.windowTitle(), "Lumadesk - Anteprima scan_0001.jpg");
    QScrollArea* scrollBox = m_zoom.scrollBox();
    ImageView* image = m_zoom.page();
    EXPECT_EQ(image->height(), 3508);
    EXPECT_EQ(image->pos(), QPoint(0, 0));
    // The page takes the viewport's width, not the picture's 2480 pixels; that is what cuts it at
    // the right and leaves the horizontal bar without a range.
    EXPECT_EQ(image->width(), scrollBox->viewport()->width());
    // The range ends where the last row meets the viewport's lower edge: a viewport 544 high would
    // give 3508 - 544 = 2964.
    EXPECT_EQ(scrollBox->verticalScrollBar()->maximum(), 3508 - scrollBox->viewport()->height());
    EXPECT_EQ(scrollBox->horizontalScrollBar()->maximum(), 0);

    // A wider window shows more of the page and still scrolls only vertically.
    m_zoom.resize(900, 544);
    Settle();
    EXPECT_EQ(image->width(), scrollBox->viewport()->width());
    // At 900 wide, 865 pixels remain beside the 35-pixel panel; the bound of 800 leaves room for
    // the frame and the scroll bar.
    EXPECT_GT(image->width(), 800);
    EXPECT_EQ(scrollBox->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ZoomWindowTest, TheLogoBeforeAnyFetchIsSixtySixPixelsHighAndOpaque) {
    const Picture logo = LoadProductLogo(kPreviewLogoResource);
    m_zoom.ShowZoom(logo, QString("entry.bmp"));
    Settle();
    EXPECT_EQ(m_zoom.page()->height(), 66);
    EXPECT_FALSE(m_zoom.page()->isTransparent());
    EXPECT_EQ(m_zoom.windowTitle(), "Lumadesk - Anteprima entry.bmp");
    // Opaque: the GIF's transparent colour is drawn, not the window behind it.
    const QImage drawn = m_zoom.page()->grab().toImage();
    const QImage full = logo.toImage().convertToFormat(QImage::Format_RGB32);
    // The page is not centred, so its pixel (0, 0) is the picture's own pixel (0, 0) and the two
    // can be compared directly.
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32).pixel(0, 0), full.pixel(0, 0));
}

TEST_F(ZoomWindowTest, AnEmptyPictureGivesHeightZeroAndTheWindowStillOpens) {
    // A page 40 high comes first, so the zero height below must come from the empty picture
    // replacing it.
    m_zoom.ShowZoom(Page(30, 40), QString("first.bmp"));
    m_zoom.ShowZoom(Picture(), QString("scan"));
    Settle();
    EXPECT_TRUE(m_zoom.isVisible());
    EXPECT_EQ(m_zoom.page()->height(), 0);
    EXPECT_EQ(m_zoom.windowTitle(), "Lumadesk - Anteprima scan");
}

TEST_F(ZoomWindowTest, WithoutASelectedEntryItOpensUnderTheDesignedTitle) {
    // The named entry comes first to show that the second call resets the title instead of keeping
    // "first.bmp".
    m_zoom.ShowZoom(Page(30, 40), QString("first.bmp"));
    m_zoom.ShowZoom(Page(30, 50), std::nullopt);
    Settle();
    EXPECT_TRUE(m_zoom.isVisible());
    EXPECT_EQ(m_zoom.page()->height(), 50);
    EXPECT_EQ(m_zoom.windowTitle(), "Lumadesk - Anteprima immagine");
}

TEST_F(ZoomWindowTest, ItShowsACopyThatSharesTheDecodedJpeg) {
    ImageView preview;
    preview.resize(258, 170);
    preview.setPicture(LoadPictureFile(DataPath("pillow/flower.jpg")));
    preview.grab(); // the preview's first drawing decodes
    // Read after the preview has been drawn, so that any decoding caused by the zoom window, in
    // ShowZoom or in its own drawing, would raise the count.
    const long decodes = JpegDecodeCount();
    m_zoom.ShowZoom(preview.picture(), QString("flower.jpg"));
    Settle();
    m_zoom.page()->grab();
    EXPECT_EQ(JpegDecodeCount(), decodes);
    // The height is that of the picture, not of the 170-pixel preview it came from.
    EXPECT_EQ(m_zoom.page()->height(), 360);

    // Later loads into the preview do not reach the zoom window.
    preview.setPicture(LoadPictureFile(DataPath("pillow/hopper.gif")));
    // Still the 480 pixels of the flower, though the preview now holds another picture.
    EXPECT_EQ(m_zoom.page()->picture().width(), 480);
}

} // namespace
} // namespace lumadesk

// Tiles of a picture drawn off the window thread: what a paint shows once they arrive, the
// memory bound, and a failure met while drawing them.
#include "app/picture_tiles.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

constexpr int kTile = PictureTiles::kTileSize;

class PictureTilesTest : public testing::Test {
protected:
    // A page whose every pixel differs from its neighbours, so that a misplaced tile shows.
    Picture Page(QSize size) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                image.setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y * 3) % 256));
            }
        }
        const QString path = m_folder.filePath("page.bmp");
        EXPECT_TRUE(image.save(path, "BMP"));
        return LoadPictureFile(path.toStdString());
    }

    // What a paint of `exposed` (picture at origin) puts on a view of `viewSize`.
    static QImage Painted(PictureTiles& tiles, QSize viewSize, const QRect& exposed,
                          QPoint origin) {
        QImage view(viewSize, QImage::Format_RGB32);
        view.fill(Qt::blue);
        QPainter painter(&view);
        tiles.paint(painter, exposed, origin);
        return view;
    }

    QTemporaryDir m_folder;
};

TEST_F(PictureTilesTest, APaintAsksForWhatItLacksAndShowsThePictureOnceItArrives) {
    const Picture page = Page(QSize(700, 600));
    PictureTiles tiles;
    tiles.setPicture(page, false);
    QSignalSpy arrived(&tiles, &PictureTiles::tilesArrived);
    const QRect exposed(0, 0, 400, 300);
    const QPoint origin(0, -100); // scrolled down by 100 rows
    // Nothing drawn yet: the view keeps what it had, and a second paint asks for nothing more.
    EXPECT_EQ(Painted(tiles, QSize(400, 300), exposed, origin).pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_GT(tiles.pendingTiles(), 0);
    const int asked = tiles.pendingTiles();
    Painted(tiles, QSize(400, 300), exposed, origin);
    EXPECT_EQ(tiles.pendingTiles(), asked);
    tiles.waitForDrawings();
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(tiles.pendingTiles(), 0);
    const QImage shown = Painted(tiles, QSize(400, 300), exposed, origin);
    EXPECT_EQ(shown, page.toImage().convertToFormat(QImage::Format_RGB32).copy(0, 100, 400, 300));
}

TEST_F(PictureTilesTest, TilesAreKeptWithinTheBoundTheLeastRecentlyPaintedGoingFirst) {
    const Picture page = Page(QSize(6 * kTile, 2 * kTile));
    const qsizetype tileBytes = qsizetype{kTile} * kTile * 4;
    PictureTiles tiles(4 * tileBytes);
    tiles.setPicture(page, false);
    const QSize view(2 * kTile, 2 * kTile);
    for (const int column : {0, 2, 4}) {
        const QPoint origin(-column * kTile, 0);
        Painted(tiles, view, QRect(QPoint(0, 0), view), origin);
        tiles.waitForDrawings();
        EXPECT_LE(tiles.cacheBytes(), 4 * tileBytes);
        EXPECT_LE(tiles.tileCount(), 4);
    }
    // The last area painted is the one kept: painting it again asks for nothing.
    Painted(tiles, view, QRect(QPoint(0, 0), view), QPoint(-4 * kTile, 0));
    EXPECT_EQ(tiles.pendingTiles(), 0);
    Painted(tiles, view, QRect(QPoint(0, 0), view), QPoint(0, 0));
    EXPECT_EQ(tiles.pendingTiles(), 4);
    tiles.waitForDrawings();
}

TEST_F(PictureTilesTest, AFailureWhileDrawingIsReportedWithItsMessage) {
    const Picture late =
        LoadPictureFile(std::string(LUMADESK_TEST_DATA) + "/images/generated/late_error.jpg");
    PictureTiles tiles;
    tiles.setPicture(late, false);
    QSignalSpy failed(&tiles, &PictureTiles::drawFailed);
    Painted(tiles, QSize(128, 128), QRect(0, 0, 128, 128), QPoint(0, 0));
    tiles.waitForDrawings();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.front().front().toString().startsWith("JPEG error #"));
}

} // namespace
} // namespace lumadesk

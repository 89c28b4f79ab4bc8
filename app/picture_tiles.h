#pragma once

#include "picture/picture.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <list>
#include <map>
#include <set>
#include <utility>

class QPainter;

namespace lumadesk {

// A picture drawn on demand in square tiles for a view that shows a part of it at a time
// (the zoom window): the window thread paints the tiles it has and asks a worker thread for
// the ones it lacks, so that a costly picture never holds the window up. Each paint asks for
// the tiles it lacks as one area, drawn in one go (a JPEG decodes its rows once); the latest
// paint's area is drawn first. Tiles are kept within a memory bound, the least recently
// painted going first. Once the first area of a picture is drawn, the rest of the picture's
// costly work (a JPEG's remaining rows) goes on on another thread.
class PictureTiles : public QObject {
    Q_OBJECT
public:
    static constexpr int kTileSize = 256;
    static constexpr qsizetype kDefaultCacheBytes = qsizetype{64} * 1024 * 1024;

    explicit PictureTiles(qsizetype cacheBytes = kDefaultCacheBytes, QObject* parent = nullptr);
    ~PictureTiles() override;

    // Drops every tile, and the drawings asked for, of the picture before.
    void setPicture(const Picture& picture, bool transparent);

    // Paints the tiles of the picture (its top-left at origin) that cross `exposed` and are
    // drawn; asks for the others, whose part stays unpainted until they arrive.
    void paint(QPainter& painter, const QRect& exposed, const QPoint& origin);

    // How many tiles are kept, and their bytes.
    int tileCount() const { return static_cast<int>(m_tiles.size()); }
    qsizetype cacheBytes() const { return m_cacheBytes; }
    // Tiles asked for and not arrived yet.
    int pendingTiles() const { return static_cast<int>(m_pending.size()); }
    // Waits until every drawing asked for, and the rest of the picture's work, is done and
    // what was drawn has arrived (for tests and benchmarks).
    void waitForDrawings();

signals:
    // Tiles covering this part of the picture arrived: the view repaints it.
    void tilesArrived(const QRect& pictureArea);
    // A drawing failed with this message; the tiles show what was drawn.
    void drawFailed(const QString& message);

private:
    using TileKey = std::pair<int, int>; // column, row
    struct Tile {
        QImage image;
        std::list<TileKey>::iterator use;
    };

    void request(const QRect& area);
    void arrived(int generation, const QRect& area, const QImage& image, const QString& failure);
    void keep(const TileKey& key, QImage image);
    QRect tileRect(const TileKey& key) const;

    Picture m_picture;
    bool m_transparent = false;
    int m_generation = 0;
    int m_requests = 0;
    bool m_restStarted = false;
    qsizetype m_cacheLimit;
    qsizetype m_cacheBytes = 0;
    std::map<TileKey, Tile> m_tiles;
    std::list<TileKey> m_use; // most recently painted first
    std::set<TileKey> m_pending;
    QThreadPool m_drawing;
    QThreadPool m_rest;
};

} // namespace lumadesk

/*
 * Keeps a picture as cached tiles, drawing the lacking ones on a worker thread. paint draws the
 * tiles it finds and passes the rest to request, which marks them pending and queues one drawing
 * of their area. The worker draws into its own image and posts it back to this object's thread,
 * where arrived cuts it into tiles and keep stores them within the byte limit. The tile maps, the
 * use list and the generation are touched on that thread only, so they need no lock.
 */
#include "app/picture_tiles.h"

#include <QCoreApplication>
#include <QPainter>
#include <exception>

namespace lumadesk {

PictureTiles::PictureTiles(qsizetype cacheBytes, QObject* parent)
    : QObject(parent), m_cacheLimit(cacheBytes) {
    // One drawing at a time: a picture's drawings share its decoder, and the newest area asked
    // for should not wait behind several older ones running at once.
    m_drawing.setMaxThreadCount(1);
    m_rest.setMaxThreadCount(1);
}

// Queued drawings are dropped, but a running one still uses this object to post its result, so it
// has to finish before the members go.
PictureTiles::~PictureTiles() {
    m_drawing.clear();
    m_drawing.waitForDone();
    m_rest.waitForDone();
}

void PictureTiles::setPicture(const Picture& picture, bool transparent) {
    m_drawing.clear();
    m_picture = picture;
    m_transparent = transparent;
    // Clearing the pool does not stop a drawing that has already started; the new generation makes
    // arrived ignore its result.
    ++m_generation;
    m_restStarted = false;
    m_tiles.clear();
    m_use.clear();
    m_pending.clear();
    m_cacheBytes = 0;
}

// Tiles at the right and bottom edges are cut to the picture: with a width of 600, column 2 covers
// x from 512 to 599 and is 88 wide.
QRect PictureTiles::tileRect(const TileKey& key) const {
    return QRect(key.first * kTileSize, key.second * kTileSize, kTileSize, kTileSize) &
           QRect(0, 0, m_picture.width(), m_picture.height());
}

void PictureTiles::paint(QPainter& painter, const QRect& exposed, const QPoint& origin) {
    const QRect wanted =
        exposed.translated(-origin) & QRect(0, 0, m_picture.width(), m_picture.height());
    if (wanted.isEmpty()) {
        return;
    }
    QRect missing;
    // QRect's bottom and right are inclusive, so rows 0 to 255 give tile row 0 only. The
    // intersection above rules out negative values, which the division would round towards zero.
    for (int row = wanted.top() / kTileSize; row <= wanted.bottom() / kTileSize; ++row) {
        for (int column = wanted.left() / kTileSize; column <= wanted.right() / kTileSize;
             ++column) {
            const TileKey key(column, row);
            const auto found = m_tiles.find(key);
            if (found == m_tiles.end()) {
                if (!m_pending.count(key)) {
                    // The union is a bounding rectangle: lacking tiles (0,0) and (2,1) ask for all
                    // six tiles between them, including ones already kept.
                    missing |= tileRect(key);
                }
                continue;
            }
            // splice moves the entry to the front without invalidating the iterator stored in the
            // tile.
            m_use.splice(m_use.begin(), m_use, found->second.use);
            painter.drawImage(origin + tileRect(key).topLeft(), found->second.image);
        }
    }
    if (!missing.isEmpty()) {
        request(missing);
    }
}

// The area is a union of tile rectangles, so it starts on a tile corner. The rising request number
// serves as the pool priority, which puts later requests ahead of queued ones.
void PictureTiles::request(const QRect& area) {
    for (int row = area.top() / kTileSize; row <= area.bottom() / kTileSize; ++row) {
        for (int column = area.left() / kTileSize; column <= area.right() / kTileSize; ++column) {
            m_pending.insert(TileKey(column, row));
        }
    }
    // The worker gets copies, because setPicture may change the members while it draws.
    const Picture picture = m_picture;
    const bool transparent = m_transparent;
    const int generation = m_generation;
    // The newest area first: what the window shows now, not what it showed a moment ago.
    m_drawing.start(
        [this, picture, transparent, generation, area] {
            QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QString failure;
            {
                // The block ends the painter before the image is copied into the posted call.
                QPainter painter(&image);
                try {
                    picture.draw(painter, -area.topLeft(), transparent);
                } catch (const std::exception& error) {
                    failure = QString::fromStdString(error.what());
                }
            }
            QMetaObject::invokeMethod(
                this,
                [this, generation, area, image, failure] {
                    arrived(generation, area, image, failure);
                },
                Qt::QueuedConnection);
        },
        ++m_requests);
}

void PictureTiles::arrived(int generation, const QRect& area, const QImage& image,
                           const QString& failure) {
    if (generation != m_generation) {
        return;
    }
    for (int row = area.top() / kTileSize; row <= area.bottom() / kTileSize; ++row) {
        for (int column = area.left() / kTileSize; column <= area.right() / kTileSize; ++column) {
            const TileKey key(column, row);
            m_pending.erase(key);
            // The copy gives each tile its own pixels, so evicting one frees its memory and the
            // large image is not kept alive.
            keep(key, image.copy(tileRect(key).translated(-area.topLeft())));
        }
    }
    if (!m_restStarted) {
        // What the window shows is drawn; the rest of the picture's work goes on meanwhile.
        m_restStarted = true;
        const Picture picture = m_picture;
        const bool transparent = m_transparent;
        m_rest.start([picture, transparent] {
            try {
                picture.prepare(transparent);
            } catch (const std::exception&) {
                // A failure is kept for the drawing that meets it.
            }
        });
    }
    if (!failure.isEmpty()) {
        emit drawFailed(failure);
    }
    emit tilesArrived(area);
}

// A tile may already be there, since a requested area can include kept ones; its bytes and list
// entry go first so that nothing is counted twice.
void PictureTiles::keep(const TileKey& key, QImage image) {
    const auto old = m_tiles.find(key);
    if (old != m_tiles.end()) {
        m_cacheBytes -= old->second.image.sizeInBytes();
        m_use.erase(old->second.use);
        m_tiles.erase(old);
    }
    m_cacheBytes += image.sizeInBytes();
    m_use.push_front(key);
    m_tiles.emplace(key, Tile{std::move(image), m_use.begin()});
    // A full tile takes 256 x 256 x 4 = 262144 bytes, so the default 64 MiB holds 256 of them. The
    // newest tile stays even if it alone exceeds the limit.
    while (m_cacheBytes > m_cacheLimit && m_use.size() > 1) {
        const TileKey oldest = m_use.back();
        m_use.pop_back();
        const auto evicted = m_tiles.find(oldest);
        m_cacheBytes -= evicted->second.image.sizeInBytes();
        m_tiles.erase(evicted);
    }
}

void PictureTiles::waitForDrawings() {
    m_drawing.waitForDone();
    m_rest.waitForDone();
    // Delivers the queued arrived calls directly, without needing a running event loop.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

} // namespace lumadesk

/*
 * Paints one picture on a widget by one of two routes: straight in the paint event, or through
 * m_tiles, which exists only while tiled drawing is on. The setters store the new state, pass
 * picture and transparency on to the tiles if there are any, and ask for a repaint. Failures from
 * both routes meet in reportFailure, which lets one through per picture.
 */
#include "app/image_view.h"

#include "app/picture_tiles.h"
#include "base/failure.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace lumadesk {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

ImageView::~ImageView() = default;

void ImageView::setDrawnInTiles(bool tiled) {
    if (!tiled) {
        m_tiles.reset();
        update();
        return;
    }
    m_tiles = std::make_unique<PictureTiles>();
    // Arrived areas count from the picture's corner, so they are shifted by the origin as it
    // stands on arrival, not as it stood on connecting.
    connect(m_tiles.get(), &PictureTiles::tilesArrived, this,
            [this](const QRect& area) { update(area.translated(pictureOrigin())); });
    connect(m_tiles.get(), &PictureTiles::drawFailed, this, &ImageView::reportFailure);
    m_tiles->setPicture(m_picture, m_transparent);
    update();
}

void ImageView::setCentered(bool centered) {
    m_centered = centered;
    update();
}

void ImageView::setTransparent(bool transparent) {
    m_transparent = transparent;
    if (m_tiles) {
        m_tiles->setPicture(m_picture, m_transparent);
    }
    update();
}

void ImageView::setPicture(const Picture& picture) {
    m_picture = picture;
    m_failureReported = false;
    if (m_tiles) {
        m_tiles->setPicture(m_picture, m_transparent);
    }
    update();
}

QPoint ImageView::pictureOrigin() const {
    if (!m_centered) {
        return QPoint(0, 0);
    }
    // A view 100 wide with a picture 161 wide gives -61 / 2 = -30.
    return QPoint((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2);
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (m_tiles) {
        m_tiles->paint(painter, event->rect(), pictureOrigin());
        return;
    }
    try {
        m_picture.draw(painter, pictureOrigin(), m_transparent);
    } catch (const std::exception& failure) {
        reportFailure(QString::fromStdString(failure.what()));
    }
}

void ImageView::reportFailure(const QString& message) {
    if (m_failureReported) {
        return;
    }
    // Set before the signal is queued, so further failing paints queue no second report.
    m_failureReported = true;
    // A modal error box must not open inside a paint event: report after it.
    QTimer::singleShot(0, this, [this, message] { emit drawFailed(message); });
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

} // namespace lumadesk

#pragma once

#include "picture/picture.h"

#include <QWidget>
#include <memory>

namespace lumadesk {

class PictureTiles;

// An image view: draws one picture, never scaled, centred or from the top-left, with
// the view's transparency setting.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    void setCentered(bool centered);
    bool isCentered() const { return m_centered; }
    void setTransparent(bool transparent);
    bool isTransparent() const { return m_transparent; }
    void setPicture(const Picture& picture);
    // Draws the picture in tiles off the window thread instead of in each paint (for a view
    // that shows a large picture a part at a time).
    void setDrawnInTiles(bool tiled);
    PictureTiles* tiles() const { return m_tiles.get(); }
    const Picture& picture() const { return m_picture; }

    // Where the picture's top-left corner lands: half the difference, rounded toward
    // zero, in a centred view, so a larger picture is cut evenly.
    QPoint pictureOrigin() const;

signals:
    void doubleClicked();
    // Once per picture, after the painting that failed has ended; the picture then
    // draws blank or as far as it was decoded.
    void drawFailed(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void reportFailure(const QString& message);

    Picture m_picture;
    bool m_centered = false;
    bool m_transparent = false;
    bool m_failureReported = false;
    std::unique_ptr<PictureTiles> m_tiles;
};

} // namespace lumadesk

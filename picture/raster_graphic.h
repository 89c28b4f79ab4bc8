#pragma once

#include "picture/graphic.h"

#include <functional>

namespace lumadesk {

// A graphic decoded in full at load: bitmaps, GIF frames, icons, played metafiles.
// Opaque views draw the image; transparent ones draw what the maker makes of the part
// on screen, so a large picture never needs a second full-size form and there is nothing
// to prepare ahead of the first drawing. Without a maker
// both views draw the same image, which is how icons and metafiles keep their own
// transparency.
class RasterGraphic : public Graphic {
public:
    using TransparentMaker = std::function<QImage(const QImage& opaquePart)>;

    // wholeFormat: the form toImage() gives, when the image is kept in a smaller one (a
    // palette bitmap stays a palette image; only the part drawn is ever converted).
    explicit RasterGraphic(QImage opaque, TransparentMaker makeTransparent = {},
                           QImage::Format wholeFormat = QImage::Format_Invalid);

    QSize size() const override { return m_opaque.size(); }
    void draw(QPainter& painter, const QPoint& topLeft, bool transparent) const override;
    QImage toImage() const override;

private:
    QImage m_opaque;
    TransparentMaker m_makeTransparent;
    QImage::Format m_wholeFormat;
};

// The image with every pixel of the key colour left out.
QImage WithoutColour(const QImage& image, QRgb key);

// The pixels of a picture of this size drawn with its top-left at topLeft that can reach the
// painter's device (and clip), in the picture's own coordinates: all of it when the painter
// does more than move (which is always right), nothing when none of it is on screen.
QRect ShownRect(const QPainter& painter, const QPoint& topLeft, const QSize& size);

// The part of an image drawn with its top-left at topLeft that can reach the painter's
// device (and clip), as an image sharing the original's bytes; partTopLeft receives where
// that part goes. Drawing converts pixels to the device's format, so a scan of which the
// view shows a corner must hand over only that corner.
QImage PartOnScreen(const QImage& image, const QPainter& painter, const QPoint& topLeft,
                    QPoint* partTopLeft);

// The pixels of rect (inside the image, of 8 bits a pixel or more) as an image sharing the
// original's bytes, which must outlive it.
QImage SharedPart(const QImage& image, const QRect& rect);

// Draws the part of the image on screen.
void DrawPartOnScreen(QPainter& painter, const QPoint& topLeft, const QImage& image);

} // namespace lumadesk

#pragma once

#include "picture/graphic.h"

#include <QRect>

namespace lumadesk {

// A palette frame placed on a larger canvas whose every other pixel is one background colour
// (a GIF's first frame on its logical screen). Only the frame's pixels are kept: the
// background is drawn where it is shown, so a screen of 23000 x 23000 pixels around a frame
// of a few costs what the frame costs.
class FramedGraphic : public Graphic {
public:
    // frame: a palette image, its top-left at frameAt (inside the canvas, and cut to it);
    // backgroundIndex: the colour of the frame's table everywhere else; transparentIndex: the
    // colour a transparent view leaves out (negative for none).
    FramedGraphic(QSize canvasSize, QImage frame, QPoint frameAt, int backgroundIndex,
                  int transparentIndex);

    QSize size() const override { return m_canvasSize; }
    void draw(QPainter& painter, const QPoint& topLeft, bool transparent) const override;
    // The whole canvas as a palette image, made now.
    QImage toImage() const override;

private:
    QSize m_canvasSize;
    QImage m_frame;
    QRect m_frameRect; // in the canvas
    int m_backgroundIndex;
    int m_transparentIndex;
};

} // namespace lumadesk

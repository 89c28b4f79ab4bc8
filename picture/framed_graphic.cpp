/*
 * Draws a small palette frame on a larger one-colour canvas without storing that canvas. Drawing
 * clips to what the painter shows, fills the background around the frame and then draws the
 * visible piece of the frame. Only a request for the whole image builds every canvas pixel.
 */
#include "picture/framed_graphic.h"

#include "picture/raster_graphic.h"

#include <QPainter>
#include <QRegion>
#include <cstring>

namespace lumadesk {

// The rectangle is measured from m_frame after the move, so m_frame must stay declared before
// m_frameRect. A 10-pixel-wide frame at x 95 on a 100-pixel canvas keeps a rectangle 5 wide.
FramedGraphic::FramedGraphic(QSize canvasSize, QImage frame, QPoint frameAt, int backgroundIndex,
                             int transparentIndex)
    : m_canvasSize(canvasSize), m_frame(std::move(frame)),
      m_frameRect(QRect(frameAt, m_frame.size()) & QRect(QPoint(0, 0), canvasSize)),
      m_backgroundIndex(backgroundIndex), m_transparentIndex(transparentIndex) {}

void FramedGraphic::draw(QPainter& painter, const QPoint& topLeft, bool transparent) const {
    const QRect shown = ShownRect(painter, topLeft, m_canvasSize);
    if (shown.isEmpty()) {
        return;
    }
    const bool leaveOut = transparent && m_transparentIndex >= 0;
    // When the background is itself the transparent colour, nothing is filled and what lies
    // beneath stays visible.
    if (!(leaveOut && m_backgroundIndex == m_transparentIndex)) {
        const QColor background = QColor::fromRgb(m_frame.color(m_backgroundIndex));
        for (const QRect& rect : QRegion(shown).subtracted(QRegion(m_frameRect))) {
            painter.fillRect(rect.translated(topLeft), background);
        }
    }
    const QRect frameShown = shown & m_frameRect;
    if (frameShown.isEmpty()) {
        return;
    }
    QImage part = SharedPart(m_frame, frameShown.translated(-m_frameRect.topLeft()));
    // The colour is cleared in this local part's table, leaving m_frame as it is for other
    // drawings.
    if (leaveOut) {
        part.setColor(m_transparentIndex, qRgba(0, 0, 0, 0));
    }
    painter.drawImage(topLeft + frameShown.topLeft(), part);
}

QImage FramedGraphic::toImage() const {
    QImage canvas(m_canvasSize, QImage::Format_Indexed8);
    if (canvas.isNull()) {
        return canvas;
    }
    canvas.setColorTable(m_frame.colorTable());
    canvas.fill(static_cast<uint>(m_backgroundIndex));
    for (int y = 0; y < m_frameRect.height(); ++y) {
        // Rows are copied one by one at a byte a pixel, and only as wide as the cut rectangle.
        std::memcpy(canvas.scanLine(m_frameRect.y() + y) + m_frameRect.x(),
                    m_frame.constScanLine(y), static_cast<std::size_t>(m_frameRect.width()));
    }
    return canvas;
}

} // namespace lumadesk

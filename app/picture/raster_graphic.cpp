/*
 * Draws a fully decoded image, either as it is or in a transparent form derived from it on demand
 * and then kept.
 */
#include "app/picture/raster_graphic.h"

#include <QPainter>

namespace lumadesk {

RasterGraphic::RasterGraphic(QImage opaque, TransparentMaker makeTransparent)
    : m_opaque(std::move(opaque)), m_makeTransparent(std::move(makeTransparent)) {}

const QImage& RasterGraphic::transparentForm() const {
    if (!m_makeTransparent) {
        return m_opaque;
    }
    // Made once and reused; m_transparent is mutable so that const drawing and prepare can fill
    // it.
    if (!m_transparent) {
        m_transparent = m_makeTransparent(m_opaque);
    }
    return *m_transparent;
}

void RasterGraphic::prepare(bool transparent) const {
    if (transparent) {
        transparentForm();
    }
}

void RasterGraphic::draw(QPainter& painter, const QPoint& topLeft, bool transparent) const {
    if (m_opaque.isNull()) {
        return;
    }
    painter.drawImage(topLeft, transparent ? transparentForm() : m_opaque);
}

QImage WithoutColour(const QImage& image, QRgb key) {
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb opaqueKey = key | 0xff000000u;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            // Alpha is ignored in the match: key 0x00ff00ff also clears a pixel of 0xffff00ff.
            // Writing 0 makes the pixel fully transparent.
            if ((row[x] | 0xff000000u) == opaqueKey) {
                row[x] = 0;
            }
        }
    }
    return keyed;
}

} // namespace lumadesk

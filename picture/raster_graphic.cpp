/*
 * Draws already decoded images while handing the painter, for plain offsets, only the pixels that
 * can reach its device. ShownRect finds that area in picture coordinates, PartOnScreen turns it
 * into a view built by SharedPart, and RasterGraphic::draw sends the view to the painter directly
 * or through the transparency maker. Such a view borrows the source image's bytes, so the source
 * must stay alive and unchanged while the view is in use.
 */
#include "picture/raster_graphic.h"

#include <QPaintDevice>
#include <QPainter>

namespace lumadesk {

RasterGraphic::RasterGraphic(QImage opaque, TransparentMaker makeTransparent,
                             QImage::Format wholeFormat)
    : m_opaque(std::move(opaque)), m_makeTransparent(std::move(makeTransparent)),
      m_wholeFormat(wholeFormat) {}

QImage RasterGraphic::toImage() const {
    if (m_wholeFormat == QImage::Format_Invalid || m_opaque.format() == m_wholeFormat) {
        return m_opaque;
    }
    return m_opaque.convertToFormat(m_wholeFormat);
}

void RasterGraphic::draw(QPainter& painter, const QPoint& topLeft, bool transparent) const {
    if (m_opaque.isNull()) {
        return;
    }
    if (!transparent || !m_makeTransparent) {
        DrawPartOnScreen(painter, topLeft, m_opaque);
        return;
    }
    QPoint partTopLeft;
    const QImage part = PartOnScreen(m_opaque, painter, topLeft, &partTopLeft);
    if (!part.isNull()) {
        painter.drawImage(partTopLeft, m_makeTransparent(part));
    }
}

QImage WithoutColour(const QImage& image, QRgb key) {
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb opaqueKey = key | 0xff000000u;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            // Both sides get full alpha before comparing, so key 0x00FF00FF matches pixel
            // 0xFFFF00FF; a match becomes 0, fully transparent.
            if ((row[x] | 0xff000000u) == opaqueKey) {
                row[x] = 0;
            }
        }
    }
    return keyed;
}

QRect ShownRect(const QPainter& painter, const QPoint& topLeft, const QSize& size) {
    const QRect whole(QPoint(0, 0), size);
    const QPaintDevice* device = painter.device();
    const QTransform transform = painter.combinedTransform();
    if (!device || transform.type() > QTransform::TxTranslate) {
        return whole;
    }
    // Maps the device back into the painter's coordinates: with an offset of 10, a device 100 wide
    // spans x from -10 to 89.
    QRect reach = transform.inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    if (painter.hasClipping()) {
        reach &= painter.clipBoundingRect().toAlignedRect();
    }
    return reach.translated(-topLeft) & whole;
}

QImage PartOnScreen(const QImage& image, const QPainter& painter, const QPoint& topLeft,
                    QPoint* partTopLeft) {
    *partTopLeft = topLeft;
    // Only plain offsets are cut; anything else draws whole, which is always right.
    if (image.depth() < 8) {
        // Pixels under 8 bits can start inside a byte, which SharedPart's byte offset cannot
        // address.
        return image;
    }
    const QRect part = ShownRect(painter, topLeft, image.size()).translated(topLeft);
    if (part.isEmpty()) {
        return QImage();
    }
    if (part.size() == image.size()) {
        return image;
    }
    *partTopLeft = part.topLeft();
    return SharedPart(image, part.translated(-topLeft));
}

QImage SharedPart(const QImage& image, const QRect& rect) {
    // At 4 bytes a pixel, x = 5 starts 20 bytes into the row; the view keeps the source's stride
    // to step between rows.
    const uchar* first = image.constScanLine(rect.y()) + qsizetype{rect.x()} * (image.depth() / 8);
    // Constructed over const data, the view never writes to them.
    QImage view(first, rect.width(), rect.height(), image.bytesPerLine(), image.format());
    if (image.format() == QImage::Format_Indexed8) {
        // Indexed pixels hold only palette positions, so the view needs the source's table to give
        // them colours.
        view.setColorTable(image.colorTable());
    }
    return view;
}

void DrawPartOnScreen(QPainter& painter, const QPoint& topLeft, const QImage& image) {
    QPoint partTopLeft;
    const QImage part = PartOnScreen(image, painter, topLeft, &partTopLeft);
    if (!part.isNull()) {
        painter.drawImage(partTopLeft, part);
    }
}

} // namespace lumadesk

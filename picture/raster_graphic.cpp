#include "picture/raster_graphic.h"

#include <QPaintDevice>
#include <QPainter>

namespace lumadesk {

RasterGraphic::RasterGraphic(QImage opaque, TransparentMaker makeTransparent)
    : m_opaque(std::move(opaque)), m_makeTransparent(std::move(makeTransparent)) {}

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
            if ((row[x] | 0xff000000u) == opaqueKey) {
                row[x] = 0;
            }
        }
    }
    return keyed;
}

QImage PartOnScreen(const QImage& image, const QPainter& painter, const QPoint& topLeft,
                    QPoint* partTopLeft) {
    *partTopLeft = topLeft;
    const QPaintDevice* device = painter.device();
    const QTransform transform = painter.combinedTransform();
    // Only plain offsets are cut; anything else draws whole, which is always right.
    if (!device || transform.type() > QTransform::TxTranslate || image.depth() < 8) {
        return image;
    }
    QRect reach = transform.inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    if (painter.hasClipping()) {
        reach &= painter.clipBoundingRect().toAlignedRect();
    }
    const QRect part = QRect(topLeft, image.size()) & reach;
    if (part.isEmpty()) {
        return QImage();
    }
    if (part.size() == image.size()) {
        return image;
    }
    const QRect inImage = part.translated(-topLeft);
    const uchar* first =
        image.constScanLine(inImage.y()) + qsizetype{inImage.x()} * (image.depth() / 8);
    // Shares the bytes: constructed over const data, the view never writes to them.
    QImage view(first, inImage.width(), inImage.height(), image.bytesPerLine(), image.format());
    if (image.format() == QImage::Format_Indexed8) {
        view.setColorTable(image.colorTable());
    }
    *partTopLeft = part.topLeft();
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

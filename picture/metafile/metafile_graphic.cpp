/*
 * Plays a metafile's records into a transparent image of just the part asked for. Drawing first
 * cuts the picture to what the painter can show, then takes that part from the one kept under a
 * mutex or plays it afresh under a CPU deadline; preparing fills the same slot ahead of a drawing.
 * Whole-picture images and traces bypass both the slot and the deadline, and all of these paths
 * end in region().
 */
#include "picture/metafile/metafile_graphic.h"

#include "picture/cpu_deadline.h"
#include "picture/metafile/metafile_canvas.h"
#include "picture/metafile/painter_rasteriser.h"
#include "picture/preview_picture.h"

#include <QPaintDevice>
#include <QPainter>

namespace lumadesk {

MetafileGraphic::MetafileGraphic(QSize size, std::shared_ptr<const MetafileRecords> records)
    : m_size(size), m_records(std::move(records)) {}

QRect PartReaching(const QPainter& painter, const QPoint& topLeft, QSize size) {
    const QRect picture(topLeft, size);
    const QPaintDevice* device = painter.device();
    bool invertible = false;
    const QTransform toLogical = painter.combinedTransform().inverted(&invertible);
    // Without a device or an inverse transform nothing can be ruled out, so the whole picture
    // counts as reached.
    if (!device || !invertible) {
        return QRect(QPoint(0, 0), size);
    }
    // The bounds of the device mapped back: for a turned or scaled painter more than it
    // shows, never less.
    QRect reach =
        toLogical.mapRect(QRectF(0, 0, device->width(), device->height())).toAlignedRect();
    if (painter.hasClipping()) {
        reach &= painter.clipBoundingRect().toAlignedRect();
    }
    // Back to picture pixels: a picture placed at x = -40 on an untransformed painter gives a part
    // starting at x = 40.
    return (picture & reach).translated(-topLeft);
}

MetafileGraphic::DrawnPart MetafileGraphic::drawnPart(const QRect& area) const {
    {
        const std::lock_guard lock(m_lastPartMutex);
        // A part lying inside the kept one is served from it; a null image is not, so a drawing
        // that failed is tried again.
        if (!m_lastPart.pixels.isNull() && m_lastPart.area.contains(area)) {
            return m_lastPart;
        }
    }
    // Played without the lock: another thread's drawing of another part need not wait.
    const CpuDeadline deadline(kPreviewCpuAllowance);
    DrawnPart drawn{area, region(area, DrawingWork(kDrawingWorkUnits, &deadline))};
    const std::lock_guard lock(m_lastPartMutex);
    m_lastPart = drawn;
    return drawn;
}

void MetafileGraphic::draw(QPainter& painter, const QPoint& topLeft, bool transparent) const {
    static_cast<void>(transparent); // a metafile keeps its own transparency in every view
    const QRect part = PartReaching(painter, topLeft, m_size);
    if (part.isEmpty()) {
        return;
    }
    const DrawnPart drawn = drawnPart(part);
    if (!drawn.pixels.isNull()) {
        // The kept image may start before the part: with an area from x = 10 and a part from x =
        // 30, it is read from x = 20.
        painter.drawImage(topLeft + part.topLeft(), drawn.pixels,
                          QRectF(part.translated(-drawn.area.topLeft())));
    }
}

void MetafileGraphic::prepare(bool transparent) const {
    static_cast<void>(transparent);
    const QPoint topLeft((kPreviewWidth - m_size.width()) / 2,
                         (kPreviewHeight - m_size.height()) / 2);
    const QRect centre =
        QRect(0, 0, kPreviewWidth, kPreviewHeight).translated(-topLeft) & QRect(QPoint(), m_size);
    if (!centre.isEmpty()) {
        drawnPart(centre);
    }
}

QImage MetafileGraphic::toImage() const {
    const QImage whole = region(QRect(QPoint(0, 0), m_size), DrawingWork());
    if (whole.isNull()) {
        throw InvalidMetafile();
    }
    return whole;
}

void MetafileGraphic::trace(const RecordObserver& observer) const {
    region(QRect(QPoint(0, 0), m_size), DrawingWork(), &observer);
}

QImage MetafileGraphic::region(const QRect& area, DrawingWork work,
                               const RecordObserver* observer) const {
    if (area.isEmpty()) {
        return QImage();
    }
    QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
    // A QPainter cannot paint on a null image, so the null goes back for the caller to test.
    if (canvas.isNull()) {
        return canvas;
    }
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    PainterRasteriser raster(painter, area.topLeft());
    play(raster, area.topLeft(), work, observer);
    painter.end();
    return canvas;
}

} // namespace lumadesk

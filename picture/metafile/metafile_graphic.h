#pragma once

#include "picture/graphic.h"
#include "picture/metafile/record_kinds.h"
#include "picture/picture_limits.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <memory>
#include <mutex>

class QPainter;

namespace lumadesk {

class Rasteriser;

// A loaded metafile's records, read and checked at load, and how to play them: each format
// sets up its own device context and walks its own framing.
class MetafileRecords {
public:
    virtual ~MetafileRecords() = default;
    // Plays every record through the rasteriser, which draws the picture from `origin` (a
    // picture pixel) on, until the records end or `work` is spent; the observer, if any,
    // hears of every record played.
    virtual void play(Rasteriser& raster, QPoint origin, DrawingWork work,
                      const RecordObserver* observer) const = 0;
};

// A metafile keeps its records, not its pixels: each drawing plays them into the part of
// the picture it shows, so the preview of a picture with a frame of 23000 x 23000 pixels
// costs the preview's pixels. Drawings of any thread may run at once: the records are never
// changed, and the one part kept for repaints is guarded.
class MetafileGraphic : public Graphic {
public:
    MetafileGraphic(QSize size, std::shared_ptr<const MetafileRecords> records);

    QSize size() const override { return m_size; }
    // Plays the part that can reach the painter's device and clip, within the preview's
    // CPU allowance and the drawing work; past either the part shows what was drawn.
    void draw(QPainter& painter, const QPoint& topLeft, bool transparent) const override;
    // The whole picture on a transparent canvas, within the drawing work alone: a file
    // render or a test wants the same pixels whatever the machine's load, and the load's
    // pixel budget has paid for this canvas already. Throws Failure when it cannot be held.
    QImage toImage() const override;
    // Plays the preview's centre ahead (off the window thread), for its first drawing.
    void prepare(bool transparent) const override;

    // The part `area` (picture pixels) on a transparent image of its size; a null image when
    // the area is empty or cannot be held.
    QImage region(const QRect& area, DrawingWork work,
                  const RecordObserver* observer = nullptr) const;
    // Plays the records through any rasteriser that draws the picture from `origin` on (a
    // recording one writes the calls as text).
    void play(Rasteriser& raster, QPoint origin, DrawingWork work,
              const RecordObserver* observer = nullptr) const {
        m_records->play(raster, origin, work, observer);
    }
    // Plays the whole picture as toImage() does, telling the observer of every record
    // played and what became of it.
    void trace(const RecordObserver& observer) const;

private:
    // The part drawn last, kept so that a view repainting all or some of it (an expose, a
    // tooltip going) does not play the records again: the preview plays its centre once.
    struct DrawnPart {
        QRect area;
        QImage pixels;
    };
    DrawnPart drawnPart(const QRect& area) const;

    QSize m_size;
    std::shared_ptr<const MetafileRecords> m_records;
    mutable std::mutex m_lastPartMutex;
    mutable DrawnPart m_lastPart;
};

// Of a picture drawn with its top-left at topLeft, the part (in picture pixels) that can
// reach the painter's device and clip.
QRect PartReaching(const QPainter& painter, const QPoint& topLeft, QSize size);

} // namespace lumadesk

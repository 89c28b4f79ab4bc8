#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

class QPainter;

namespace lumadesk {

// One decoded (or lazily decoded) graphic of any kind. Pictures share it by handle,
// so whatever a graphic decodes late is decoded once for every copy. A shared graphic is drawn
// from more than one thread at once (the zoom window draws its tiles on a worker thread while
// the preview paints on the window thread): drawing must be safe for that.
class Graphic {
public:
    virtual ~Graphic() = default;
    virtual QSize size() const = 0;
    virtual void draw(QPainter& painter, const QPoint& topLeft, bool transparent) const = 0;
    virtual QImage toImage() const = 0;
    // Does ahead of time the costly work that the drawings in a view of this transparency
    // would do (a JPEG's decode of the rows not drawn yet), so that it runs off the window
    // thread: the preview calls it on its loading thread, the zoom window on a worker thread
    // once its first view is drawn, while the graphic is shared. A graphic with nothing worth
    // doing ahead does nothing. A failure met here is kept and thrown by the next drawing, as
    // if it had happened there.
    virtual void prepare(bool transparent) const { static_cast<void>(transparent); }
};

} // namespace lumadesk

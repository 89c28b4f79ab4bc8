#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

class QPainter;

namespace lumadesk {

// One decoded (or lazily decoded) graphic of any kind. Pictures share it by handle,
// so whatever a graphic decodes late is decoded once for every copy.
class Graphic {
public:
    virtual ~Graphic() = default;
    virtual QSize size() const = 0;
    virtual void draw(QPainter& painter, const QPoint& topLeft, bool transparent) const = 0;
    virtual QImage toImage() const = 0;
    // Does ahead of time the costly work that the first drawing in a view of this
    // transparency would do (a JPEG's decode, a keyed copy), so that it can run off the
    // window thread before the graphic is shown. A failure met here is kept and thrown by
    // the first drawing, as if it had happened there. Not to be called once the graphic
    // is shared with a view.
    virtual void prepare(bool transparent) const { static_cast<void>(transparent); }
};

} // namespace lumadesk

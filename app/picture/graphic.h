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
};

} // namespace lumadesk

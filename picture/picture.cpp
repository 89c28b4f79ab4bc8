/*
 * Forwards size, drawing and conversion requests to the one shared graphic, and gives an empty
 * picture its own answers: 0 by 0, nothing drawn, a null image.
 */
#include "picture/picture.h"

#include "picture/graphic.h"

namespace lumadesk {

Picture::Picture(std::shared_ptr<const Graphic> graphic) : m_graphic(std::move(graphic)) {}

int Picture::width() const {
    return m_graphic ? m_graphic->size().width() : 0;
}

int Picture::height() const {
    return m_graphic ? m_graphic->size().height() : 0;
}

// A graphic with one zero side is empty too, so graphic() can be non-null here.
bool Picture::isEmpty() const {
    return width() == 0 || height() == 0;
}

void Picture::draw(QPainter& painter, const QPoint& topLeft, bool transparent) const {
    if (m_graphic) {
        m_graphic->draw(painter, topLeft, transparent);
    }
}

void Picture::prepare(bool transparent) const {
    if (m_graphic) {
        m_graphic->prepare(transparent);
    }
}

QImage Picture::toImage() const {
    return m_graphic ? m_graphic->toImage() : QImage();
}

} // namespace lumadesk

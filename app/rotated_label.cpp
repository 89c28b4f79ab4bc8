/*
 * Paints a caption running upward by turning the painter's axes.
 */
#include "app/rotated_label.h"

#include <QPainter>

namespace lumadesk {

RotatedLabel::RotatedLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {}

void RotatedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.translate(0, height());
    painter.rotate(-90);
    // After the turn x runs up and y runs right, so width and height swap.
    painter.drawText(QRect(0, 0, height(), width()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace lumadesk

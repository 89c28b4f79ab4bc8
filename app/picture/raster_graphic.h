#pragma once

#include "app/picture/graphic.h"

#include <functional>
#include <optional>

namespace lumadesk {

// A graphic decoded in full at load: bitmaps, GIF frames, icons, played metafiles.
// The opaque form draws in opaque views; the transparent form (made on first need)
// in transparent ones. Without a maker both views draw the same image, which is how
// icons and metafiles keep their own transparency.
class RasterGraphic : public Graphic {
public:
    using TransparentMaker = std::function<QImage(const QImage& opaque)>;

    explicit RasterGraphic(QImage opaque, TransparentMaker makeTransparent = {});

    QSize size() const override { return m_opaque.size(); }
    void draw(QPainter& painter, const QPoint& topLeft, bool transparent) const override;
    QImage toImage() const override { return m_opaque; }
    void prepare(bool transparent) const override;

    const QImage& transparentForm() const;

private:
    QImage m_opaque;
    TransparentMaker m_makeTransparent;
    mutable std::optional<QImage> m_transparent;
};

// The image with every pixel of the key colour left out.
QImage WithoutColour(const QImage& image, QRgb key);

} // namespace lumadesk

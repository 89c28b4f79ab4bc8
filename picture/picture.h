#pragma once

#include <QImage>
#include <QPoint>
#include <memory>
#include <string>

class QPainter;

namespace lumadesk {

class Graphic;
class PixelBudget;

// A value: empty, or a shared handle on one graphic. Copies share the graphic, so a
// JPEG decoded for one copy is decoded for all of them.
class Picture {
public:
    Picture() = default;
    explicit Picture(std::shared_ptr<const Graphic> graphic);

    int width() const;
    int height() const;
    bool isEmpty() const;

    // Draws at its own size with the top-left at topLeft; transparent is the view's
    // transparency setting. May throw Failure when late decoding fails (JPEG).
    void draw(QPainter& painter, const QPoint& topLeft, bool transparent) const;
    // The graphic's costly first-drawing work, done now (see Graphic::prepare).
    void prepare(bool transparent) const;
    // Opaque conversion at its own size; may throw Failure like draw().
    QImage toImage() const;

    const Graphic* graphic() const { return m_graphic.get(); }

private:
    std::shared_ptr<const Graphic> m_graphic;
};

// Loads the file by its extension, as the preview does, for a screen of screenDepth bits
// per pixel (kTrueColourDepth: every colour), within a budget that every pixel buffer of the
// load and of the picture's first drawing is taken from; a file that does not fit is refused
// by its decoder. Throws Failure.
Picture LoadPictureFile(const std::string& path, PixelBudget& budget, int screenDepth);
// The same with a fresh budget, for a true-colour screen.
Picture LoadPictureFile(const std::string& path);

} // namespace lumadesk

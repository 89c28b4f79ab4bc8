#pragma once

#include "picture/graphic.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <string>

namespace lumadesk {

class PixelBudget;

// A JPEG image: holds the whole file, reads the header at load and decodes the pixels
// the first time it is drawn or converted. The decoded bitmap then serves every later
// drawing of every picture sharing this graphic.
class JpegGraphic : public Graphic {
public:
    // Throws Failure "JPEG error #%d" when the header does not read, or when the decode
    // and the first drawing would not fit what is left of the budget (taken here, at
    // load). An empty file loads silently and fails at its first drawing. screenDepth: bits
    // per pixel of the screen the picture is for (kTrueColourDepth for none). owner keeps
    // the bytes alive when they are a view (a mapped file).
    JpegGraphic(QByteArray bytes, PixelBudget& budget, int screenDepth,
                std::shared_ptr<const void> owner = {});

    QSize size() const override;
    void draw(QPainter& painter, const QPoint& topLeft, bool transparent) const override;
    QImage toImage() const override;
    // Decodes now; a decoding failure waits for the first drawing or conversion.
    void prepare(bool transparent) const override;

    bool isGreyscale() const { return m_greyscale; }
    bool isDecoded() const { return m_decoded; }
    // Greyscale files, and every file on a screen of 8 bits per pixel or fewer, decode to
    // 236 colours by two-pass quantisation (an 8-bit palette bitmap); the others to a
    // 24-bit bitmap, 3 bytes a pixel.
    bool decodesToPalette() const;

private:
    // Decodes once; throws the decoding failure the first time only, leaving the
    // bitmap blank or as far as decoded for the drawings after it.
    const QImage& bitmap() const;

    std::shared_ptr<const void> m_owner;
    QByteArray m_bytes;
    int m_screenDepth;
    QSize m_size{0, 0};
    long long m_decodeMemoryLimit = 0; // for each decoder
    int m_decodeBands = 1;
    bool m_greyscale = false;
    mutable bool m_decoded = false;
    mutable QImage m_bitmap;
    // A failure prepare() met, for the first drawing to throw.
    mutable std::optional<std::string> m_lateFailure;
};

// How many JPEG decodes this process has run: the benchmark and the tests read it to
// show that copies share one decoded bitmap.
long JpegDecodeCount();

} // namespace lumadesk

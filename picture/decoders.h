#pragma once

#include "picture/graphic.h"

#include <QByteArray>
#include <memory>

// One decoder per picture kind. Each takes the whole file and throws Failure with the
// kind's own message when the bytes are no picture of that kind, or when what it would hold
// does not fit the load's pixel budget. The forms without a budget take a fresh one of
// their own (a picture decoded on its own: a logo, a test, a fuzz input).
namespace lumadesk {

class PixelBudget;

using GraphicPtr = std::shared_ptr<const Graphic>;

// Bits per pixel of a screen that shows every colour: what a picture drawn for no screen
// in particular (a file render, a test) decodes for.
inline constexpr int kTrueColourDepth = 32;

GraphicPtr DecodeBitmap(const QByteArray& bytes, PixelBudget& budget);
GraphicPtr DecodeIcon(const QByteArray& bytes, PixelBudget& budget);
GraphicPtr DecodeAnimatedCursor(const QByteArray& bytes, PixelBudget& budget);
GraphicPtr DecodeGif(const QByteArray& bytes, PixelBudget& budget);
// screenDepth: bits per pixel of the screen the picture is for (see JpegGraphic).
GraphicPtr DecodeJpeg(const QByteArray& bytes, PixelBudget& budget, int screenDepth);
GraphicPtr DecodeWindowsMetafile(const QByteArray& bytes, PixelBudget& budget);
GraphicPtr DecodeEnhancedMetafile(const QByteArray& bytes, PixelBudget& budget);

GraphicPtr DecodeBitmap(const QByteArray& bytes);
GraphicPtr DecodeIcon(const QByteArray& bytes);
GraphicPtr DecodeAnimatedCursor(const QByteArray& bytes);
GraphicPtr DecodeGif(const QByteArray& bytes);
GraphicPtr DecodeJpeg(const QByteArray& bytes); // for a true-colour screen
GraphicPtr DecodeWindowsMetafile(const QByteArray& bytes);
GraphicPtr DecodeEnhancedMetafile(const QByteArray& bytes);

} // namespace lumadesk

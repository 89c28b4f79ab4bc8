#pragma once

#include "picture/graphic.h"

#include <QByteArray>
#include <memory>

// One decoder per picture kind. Each takes the whole file and throws Failure with the
// kind's own message when the bytes are no picture of that kind.
namespace lumadesk {

using GraphicPtr = std::shared_ptr<const Graphic>;

GraphicPtr DecodeBitmap(const QByteArray& bytes);
GraphicPtr DecodeIcon(const QByteArray& bytes);
GraphicPtr DecodeAnimatedCursor(const QByteArray& bytes);
GraphicPtr DecodeGif(const QByteArray& bytes);
GraphicPtr DecodeJpeg(const QByteArray& bytes);
GraphicPtr DecodeWindowsMetafile(const QByteArray& bytes);
GraphicPtr DecodeEnhancedMetafile(const QByteArray& bytes);

} // namespace lumadesk

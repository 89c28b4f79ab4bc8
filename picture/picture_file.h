#pragma once

#include "picture/decoders.h"

#include <QByteArray>
#include <optional>
#include <string>

namespace lumadesk {

enum class PictureKind {
    Empty,
    Bitmap,
    Icon,
    Metafile,
    EnhancedMetafile,
    Jpeg,
    Gif,
    AnimatedCursor
};

// The text after the last "." of the file name, the file name being what follows the
// last "/", "\" or ":" of the path; empty without a "." or after a final ".".
std::string PictureExtension(const std::string& path);

// The kind for an extension, letter case ignored; nothing when the table lacks it.
std::optional<PictureKind> PictureKindForExtension(const std::string& extension);

// Decodes the bytes as a picture of the kind (the empty kind gives no graphic), within the
// budget, for a screen of screenDepth bits per pixel.
GraphicPtr DecodePicture(PictureKind kind, const QByteArray& bytes, PixelBudget& budget,
                         int screenDepth);

} // namespace lumadesk

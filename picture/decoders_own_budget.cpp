// The decoders for a picture decoded on its own, each with a fresh budget.
#include "picture/decoders.h"
#include "picture/picture_limits.h"

namespace lumadesk {

// The second argument selects the overload that decodes, so this does not call itself. The budget
// is a local that ends with the call, so a returned graphic must not hold on to it.
GraphicPtr DecodeBitmap(const QByteArray& bytes) {
    PixelBudget budget;
    return DecodeBitmap(bytes, budget);
}

GraphicPtr DecodeIcon(const QByteArray& bytes) {
    PixelBudget budget;
    return DecodeIcon(bytes, budget);
}

GraphicPtr DecodeAnimatedCursor(const QByteArray& bytes) {
    PixelBudget budget;
    return DecodeAnimatedCursor(bytes, budget);
}

GraphicPtr DecodeGif(const QByteArray& bytes) {
    PixelBudget budget;
    return DecodeGif(bytes, budget);
}

// Passes 32 bits per pixel as the screen depth, which the budgeted form needs and the other kinds
// do not take.
GraphicPtr DecodeJpeg(const QByteArray& bytes) {
    PixelBudget budget;
    return DecodeJpeg(bytes, budget, kTrueColourDepth);
}

GraphicPtr DecodeWindowsMetafile(const QByteArray& bytes) {
    PixelBudget budget;
    return DecodeWindowsMetafile(bytes, budget);
}

GraphicPtr DecodeEnhancedMetafile(const QByteArray& bytes) {
    PixelBudget budget;
    return DecodeEnhancedMetafile(bytes, budget);
}

} // namespace lumadesk

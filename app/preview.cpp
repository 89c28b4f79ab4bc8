/*
 * Loads a picture at the colour depth of the preview's screen, and replaces the shown one only
 * after loading has succeeded.
 */
#include "app/preview.h"

#include "picture/decoders.h"

#include <QScreen>

namespace lumadesk {

int ScreenDepthOf(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return screen ? screen->depth() : kTrueColourDepth;
}

void LoadPreviewPicture(ImageView& preview, const std::string& path) {
    preview.setPicture(LoadPreviewPictureAhead(path, ScreenDepthOf(preview)));
}

} // namespace lumadesk

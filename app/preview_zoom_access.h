#pragma once

class QWidget;

namespace lumadesk {

class ImageView;

// The zoom window without a mouse: the zoom key (Ctrl++ on most desktops) anywhere in the main
// window, and a press action on the preview that screen readers offer and that names the key.
// Both do what a double click on the preview does.
void OfferZoomWithoutMouse(QWidget& window, ImageView& preview);

} // namespace lumadesk

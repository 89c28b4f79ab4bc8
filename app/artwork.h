#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace lumadesk {

// The panel's own pictures at their designed size, rendered from the SVG sources in
// app/resources by render_pngs.sh. name is the picture's base name ("scanner", "options",
// "refresh", "fetch", "tray", "exit").
QPixmap ArtworkPixmap(const QString& name, int size);

// The same picture as an icon that also holds its twice-as-large rendering, where there is
// one, so a button stays sharp on a screen scaled to 200 %.
QIcon ArtworkIcon(const QString& name, int size);

// The flatbed scanner: the window's icon and the tray icon.
QIcon ScannerIcon();

} // namespace lumadesk

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace lumadesk {

// The panel's own pictures, drawn from the SVG files in its resources at their designed size.
// name is the file's base name ("scanner", "options", "refresh", "fetch", "tray", "exit").
QPixmap ArtworkPixmap(const QString& name, int size);

// The flatbed scanner: the window's icon and the tray icon.
QIcon ScannerIcon();

} // namespace lumadesk

#include "app/artwork.h"

#include <QFile>
#include <QImageReader>

namespace lumadesk {

namespace {

QString ArtworkPath(const QString& name, int size, const QString& scale = QString()) {
    return QStringLiteral(":/panel/%1_%2%3.png").arg(name).arg(size).arg(scale);
}

// Read by Qt's own PNG reader alone: left to find a reader for the file, Qt would first
// load every image plugin installed (and the SVG library) to ask each whether it reads PNG,
// all before the main window shows.
QPixmap ReadPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QPixmap ArtworkPixmap(const QString& name, int size) {
    return ReadPng(ArtworkPath(name, size));
}

QIcon ArtworkIcon(const QString& name, int size) {
    QIcon icon(ArtworkPixmap(name, size));
    const QString doubled = ArtworkPath(name, size, QStringLiteral("@2x"));
    if (QFile::exists(doubled)) {
        QPixmap sharp = ReadPng(doubled);
        sharp.setDevicePixelRatio(2);
        icon.addPixmap(sharp);
    }
    return icon;
}

QIcon ScannerIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48}) {
        icon.addPixmap(ArtworkPixmap(QStringLiteral("scanner"), size));
    }
    return icon;
}

} // namespace lumadesk

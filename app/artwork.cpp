#include "app/artwork.h"

namespace lumadesk {

namespace {

QString ArtworkPath(const QString& name, int size) {
    return QStringLiteral(":/panel/%1_%2.png").arg(name).arg(size);
}

} // namespace

QPixmap ArtworkPixmap(const QString& name, int size) {
    return QPixmap(ArtworkPath(name, size));
}

QIcon ArtworkIcon(const QString& name, int size) {
    // Loading by file name lets Qt add the "@2x" file beside it.
    return QIcon(ArtworkPath(name, size));
}

QIcon ScannerIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48}) {
        icon.addPixmap(ArtworkPixmap(QStringLiteral("scanner"), size));
    }
    return icon;
}

} // namespace lumadesk

#include "app/artwork.h"

namespace lumadesk {

QPixmap ArtworkPixmap(const QString& name, int size) {
    return QPixmap(QStringLiteral(":/panel/%1_%2.png").arg(name).arg(size));
}

QIcon ScannerIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48}) {
        icon.addPixmap(ArtworkPixmap(QStringLiteral("scanner"), size));
    }
    return icon;
}

} // namespace lumadesk

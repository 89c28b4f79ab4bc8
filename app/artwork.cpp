#include "app/artwork.h"

#include <QPainter>
#include <QSvgRenderer>

namespace lumadesk {

QPixmap ArtworkPixmap(const QString& name, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/panel/%1.svg").arg(name));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QIcon ScannerIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48}) {
        icon.addPixmap(ArtworkPixmap(QStringLiteral("scanner"), size));
    }
    return icon;
}

} // namespace lumadesk

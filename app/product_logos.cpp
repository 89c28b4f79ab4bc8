#include "app/product_logos.h"

#include "picture/decoders.h"

#include <QFile>

// The logos live in a static library, whose resources are not registered on their own.
// Q_INIT_RESOURCE has to stand outside any namespace.
static void RegisterLogoResources() {
    Q_INIT_RESOURCE(picture_logos);
}

namespace lumadesk {

Picture LoadProductLogo(const char* resource) {
    static const bool registered = (RegisterLogoResources(), true);
    (void)registered;
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly)) {
        return Picture();
    }
    return Picture(DecodeGif(file.readAll()));
}

} // namespace lumadesk

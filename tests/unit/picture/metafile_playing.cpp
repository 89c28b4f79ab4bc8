/*
 * Renders a decoded picture or an EMF's bytes to ARGB32 for comparing pixels.
 */
#include "tests/unit/picture/metafile_playing.h"

namespace lumadesk::test {

QImage Played(const GraphicPtr& graphic) {
    return graphic->toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage Played(const QByteArray& emf) {
    return Played(DecodeEnhancedMetafile(emf));
}

} // namespace lumadesk::test

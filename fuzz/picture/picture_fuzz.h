#pragma once

#include "base/failure.h"
#include "picture/decoders.h"
#include "picture/picture_limits.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace lumadesk::fuzz {

// Metafiles draw text, which needs a QGuiApplication; fuzzing has no display.
inline void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "picture_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)application;
}

// Decodes the bytes and, when they make a picture, draws the preview's part of it and converts
// it: a decoder may refuse with its Failure, never crash, and the picture must be as large as
// it says.
// Far below the panel's 2 GiB: what a picture may hold within the fuzzer's memory bound
// (sanitizers double it). A file beyond it is refused like a load beyond its budget.
inline constexpr std::int64_t kFuzzPixelBudget = std::int64_t{256} * 1024 * 1024;

using Decoder = GraphicPtr (*)(const QByteArray&, PixelBudget&);

inline int DecodeOne(Decoder decode, const std::uint8_t* data, std::size_t size) {
    EnsureGuiApplication();
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        PixelBudget budget(kFuzzPixelBudget);
        const GraphicPtr graphic = decode(bytes, budget);
        if (!graphic) {
            return 0;
        }
        // What the preview shows of it, as the panel draws it: a metafile plays only this part.
        QImage preview(258, 170, QImage::Format_RGB32);
        preview.fill(Qt::white);
        {
            QPainter painter(&preview);
            graphic->draw(painter,
                          QPoint((preview.width() - graphic->size().width()) / 2,
                                 (preview.height() - graphic->size().height()) / 2),
                          true);
        }
        // Converting copies the picture beside its bitmap: large ones stop at their decode.
        if (qint64{graphic->size().width()} * graphic->size().height() > 16 * 1024 * 1024) {
            return 0;
        }
        const QImage image = graphic->toImage();
        if (!image.isNull() && image.size() != graphic->size()) {
            std::abort();
        }
    } catch (const Failure&) {
    }
    return 0;
}

} // namespace lumadesk::fuzz

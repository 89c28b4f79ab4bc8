// The painter rasteriser leaves out text pieces that cannot change a pixel: ones whose ink
// misses the region, and the rest of a repeat at one spot once a drawing changed nothing.
// What it draws must equal drawing every piece, which QPainter does here for reference.
#include "picture/metafile/painter_rasteriser.h"
#include "picture/picture_limits.h"

#include <QImage>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

constexpr QSize kRegion(120, 90);

QImage Blank() {
    QImage image(kRegion, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Every piece drawn, one after another, as the run says.
QImage DrawnPieceByPiece(const TextRun& run, QPoint origin) {
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrushOrigin(-origin);
    painter.setCompositionMode(run.mode);
    painter.setTransform(run.toRegion);
    painter.setFont(run.font);
    painter.setPen(run.colour);
    for (const TextRun::Piece& piece : run.pieces) {
        painter.drawText(QPointF(run.origin.x() + piece.offset, run.origin.y()), piece.text);
    }
    return image;
}

QImage Rasterised(const TextRun& run, QPoint origin) {
    QImage image = Blank();
    QPainter painter(&image);
    PainterRasteriser raster(painter, origin);
    raster.text(run, DrawingWork());
    return image;
}

TEST(PainterRasteriser, TextPiecesLeftOutChangeNoPixel) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(70);
    font.setUnderline(true);
    // Turned a little, so edges blend with partial coverage and settle only after several
    // drawings at the same spot.
    const QTransform turned = QTransform().rotate(7) * QTransform::fromTranslate(20, 70);
    const struct {
        const char* name;
        QPainter::CompositionMode mode;
        QColor colour;
    } cases[] = {
        {"source-over, opaque", QPainter::CompositionMode_SourceOver, QColor(20, 40, 160)},
        {"source-over, translucent", QPainter::CompositionMode_SourceOver, QColor(200, 30, 30, 90)},
        {"xor never settles", QPainter::RasterOp_SourceXorDestination, QColor(0, 200, 90)},
    };
    for (const auto& c : cases) {
        TextRun run;
        run.toRegion = turned;
        run.font = font;
        run.colour = c.colour;
        run.mode = c.mode;
        for (int i = 0; i < 300; ++i) {
            run.pieces.push_back({0.0, QStringLiteral("W")});
        }
        run.pieces.push_back({-900.0, QStringLiteral("A")}); // far left of the region
        run.pieces.push_back({30.0, QStringLiteral("g")});
        run.pieces.push_back({30.0, QStringLiteral("g")});
        const QImage expected = DrawnPieceByPiece(run, QPoint());
        EXPECT_TRUE(Rasterised(run, QPoint()) == expected) << c.name;
        // The repeat matters: one drawing of each piece leaves other pixels.
        TextRun once = run;
        once.pieces = {{0.0, QStringLiteral("W")}, {30.0, QStringLiteral("g")}};
        EXPECT_FALSE(DrawnPieceByPiece(once, QPoint()) == expected) << c.name;
    }
}

} // namespace
} // namespace lumadesk

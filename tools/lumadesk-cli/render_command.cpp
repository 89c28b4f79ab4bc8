#include "render_command.h"

#include "base/failure.h"
#include "picture/decoders.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/picture.h"
#include "picture/picture_file.h"
#include "picture/picture_limits.h"
#include "picture/preview_picture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <optional>

namespace lumadesk::cli {
namespace {

// Painting needs a QGuiApplication; a terminal command has no display, so it gets the
// offscreen platform unless the caller already chose one.
// The application object is left to the process's end on purpose: tearing it down makes Qt's
// font database read fontconfig's whole configuration only to free it again, which costs a
// render of a small picture more than its decode.
void EnsureGuiApplication() {
    if (QCoreApplication::instance()) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "lumadesk-cli";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// What the preview shows of the picture: its area once, centred, in a transparent view.
void DrawPreviewArea(const Picture& picture) {
    QImage area(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
    area.fill(Qt::white);
    QPainter painter(&area);
    picture.draw(
        painter,
        QPoint((kPreviewWidth - picture.width()) / 2, (kPreviewHeight - picture.height()) / 2),
        true);
}

// The whole picture, opaque: what an opaque view draws, from the picture's one conversion
// (a metafile plays its records once for it).
QImage RenderOpaque(const QImage& whole) {
    QImage canvas(whole.size(), QImage::Format_RGB32);
    if (canvas.isNull()) {
        throw Failure("Out of memory");
    }
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QPoint(0, 0), whole);
    return canvas;
}

// Plays a metafile's whole picture, as a render into a PNG does, and prints what became of
// each record.
void TraceRecords(const Picture& picture, std::ostream& out) {
    const auto* metafile = dynamic_cast<const MetafileGraphic*>(picture.graphic());
    if (!metafile) {
        throw Failure("--trace plays metafiles (.emf, .wmf) alone");
    }
    metafile->trace(
        [&](const PlayedRecord& record) { out << TraceLine(record).toStdString() << '\n'; });
}

} // namespace

void RunRender(const CommandLine& line, std::ostream& out) {
    const auto& args = line.arguments;
    const bool trace = line.has("--trace");
    if (trace && args.size() == 2) {
        throw UsageError("render --trace takes 1 argument");
    }
    const bool whole = args.size() == 2 || trace;
    // A JPEG's preview is libjpeg and plain image painting: no text, no image plugin, so no
    // application object, whose start would cost as much as the decode of a scan's middle.
    const std::optional<PictureKind> kind = PictureKindForExtension(PictureExtension(args.at(0)));
    if (whole || kind != PictureKind::Jpeg) {
        EnsureGuiApplication();
    }
    // A whole-picture render needs a full canvas on top of what the preview needs.
    PixelBudget budget(kMaxPixelBufferBytes, whole ? 4 : 0);
    // No screen: the file's own colours, as on a true-colour screen.
    const Picture picture = LoadPictureFile(args.at(0), budget, kTrueColourDepth);
    if (trace) {
        TraceRecords(picture, out);
        out << picture.width() << 'x' << picture.height() << '\n';
        return;
    }
    if (!whole) {
        // A JPEG decodes here, so a file that decodes badly fails even at 0 x 0.
        DrawPreviewArea(picture);
        out << picture.width() << 'x' << picture.height() << '\n';
        return;
    }
    if (picture.isEmpty()) {
        // An empty JPEG fails here, as at its first drawing.
        picture.toImage();
        out << "0x0\n";
        return;
    }
    // The whole picture is asked for: converted once, whole, not within a drawing's allowance.
    const QImage image = RenderOpaque(picture.toImage());
    if (!image.save(QString::fromStdString(args[1]), "PNG")) {
        throw Failure("Cannot create file \"" + args[1] + "\".");
    }
    out << image.width() << 'x' << image.height() << '\n';
}

} // namespace lumadesk::cli

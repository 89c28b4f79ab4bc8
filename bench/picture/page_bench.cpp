// A 600 dpi A4 colour scan (4960 x 7016, baseline JPEG) in one process: what the preview
// decodes against libjpeg decoding the whole page, the zoom window's first view, and the
// zoom window's repaints while it scrolls down the page.
//
// "before" is the way the panel drew before pictures were drawn by parts, run in this same
// process: the preview decoded the whole page, and the zoom window drew the picture in each
// paint. Usage: page_bench [PAGE.jpg] (a missing PAGE.jpg, or none, is made with cjpeg; the
// render benchmark takes the same file).
#include "app/imgzoomclient.h"
#include "app/picture_tiles.h"
#include "interleaved_cost.h"
#include "picture/preview_picture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 9;
constexpr QSize kPage(4960, 7016);

using lumadesk::bench::Cost;
using lumadesk::bench::Measure;
using lumadesk::bench::Median;

double Percentile95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

// A scanned-looking page: paper with grain, a photo-like block, text bars; saved as PPM and
// compressed by cjpeg as a scanner would (quality 90, 4:2:0).
void MakePage(const QTemporaryDir& folder, const std::string& jpeg) {
    QImage page(kPage, QImage::Format_RGB888);
    QRandomGenerator noise(600);
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        const bool textRow = y > 3000 && y < 6000 && (y / 40) % 3 == 0;
        for (int x = 0; x < page.width(); ++x) {
            const int grain = static_cast<int>(noise.bounded(10));
            uchar* pixel = row + 3 * x;
            if (y > 800 && y < 2600 && x > 880 && x < 4080) {
                pixel[0] = static_cast<uchar>((x / 7 + y / 5 + grain) % 256);
                pixel[1] = static_cast<uchar>((x / 3 + grain * 2) % 256);
                pixel[2] = static_cast<uchar>((y / 4 + grain) % 256);
            } else if (textRow && x > 600 && x < 4360 && (x / 23) % 5 != 0) {
                pixel[0] = pixel[1] = pixel[2] = static_cast<uchar>(32 + grain);
            } else {
                pixel[0] = static_cast<uchar>(231 + grain);
                pixel[1] = static_cast<uchar>(227 + grain);
                pixel[2] = static_cast<uchar>(218 + grain);
            }
        }
    }
    const QString ppm = folder.filePath("page600.ppm");
    page.save(ppm, "PPM");
    const std::string command = std::string(LUMADESK_CJPEG) +
                                " -quality 90 -sample 2x2 -outfile '" + jpeg + "' '" +
                                ppm.toStdString() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cjpeg failed\n");
        std::exit(1);
    }
    QFile::remove(ppm);
}

struct JumpOnError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg as djpeg drives it, the whole page, rows thrown away.
void LibjpegWholeDecode(const QByteArray& bytes) {
    jpeg_decompress_struct cinfo;
    JumpOnError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JumpOnError*>(common->err)->jump, 1);
    };
    jpeg_create_decompress(&cinfo);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(cinfo.output_width) * 3);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

// The preview's work: load ahead, then its first painting of the centred area.
void PreviewNow(const std::string& path) {
    const lumadesk::Picture picture = lumadesk::LoadPreviewPictureAhead(path, 32);
    QImage area(lumadesk::kPreviewWidth, lumadesk::kPreviewHeight, QImage::Format_RGB32);
    QPainter painter(&area);
    picture.draw(
        painter,
        QPoint((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2), true);
}

// The preview's work before: the whole page decoded at load, its middle drawn from it.
void PreviewBefore(const std::string& path) {
    const lumadesk::Picture picture = lumadesk::LoadPictureFile(path);
    picture.toImage();
}

// From the double-click to the zoom window's first view drawn (tiles arrived, or the paint
// itself when the window draws in its paint).
double ZoomFirstView(lumadesk::TForm_zoom& zoom, const lumadesk::Picture& picture) {
    QElapsedTimer timer;
    timer.start();
    zoom.ShowZoom(picture, QString("page600.jpg"));
    while (!zoom.windowHandle() || !zoom.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const lumadesk::PictureTiles* tiles = zoom.page()->tiles();
    // Waits for the tiles without spinning: the worker needs the cores.
    QEventLoop arrival;
    if (tiles) {
        QObject::connect(tiles, &lumadesk::PictureTiles::tilesArrived, &arrival, [&] {
            if (tiles->pendingTiles() == 0) {
                arrival.quit();
            }
        });
    }
    zoom.scrollBox()->viewport()->repaint();
    if (tiles && (tiles->tileCount() == 0 || tiles->pendingTiles() > 0)) {
        arrival.exec();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Each repaint of the viewport while the page scrolls down by a wheel step at a time.
std::vector<double> ScrollRepaints(lumadesk::TForm_zoom& zoom) {
    QScrollBar* bar = zoom.scrollBox()->verticalScrollBar();
    bar->setValue(0);
    std::vector<double> repaints;
    for (int value = 0; value <= bar->maximum(); value += 120) {
        bar->setValue(value);
        QElapsedTimer timer;
        timer.start();
        zoom.scrollBox()->viewport()->repaint();
        repaints.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents(); // tiles that arrived meanwhile
    }
    return repaints;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::string page = argc > 1 ? argv[1] : folder.filePath("page600.jpg").toStdString();
    if (!QFile::exists(QString::fromStdString(page))) {
        MakePage(folder, page);
    }
    QFile file(QString::fromStdString(page));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", page.c_str());
        return 1;
    }
    const QByteArray bytes = file.readAll();
    std::printf("page_bench: %dx%d colour JPEG (%.1f MB), median of %d rounds\n", kPage.width(),
                kPage.height(), static_cast<double>(bytes.size()) / 1e6, kRounds);

    const std::vector<Cost> decode = lumadesk::bench::Interleaved(
        {[&] { PreviewNow(page); }, [&] { PreviewBefore(page); },
         [&] { LibjpegWholeDecode(bytes); }, [&] { lumadesk::LoadPictureFile(page); }},
        kRounds);
    const Cost libjpeg = decode[2];
    std::printf("preview decode: after %.1f ms cpu | before %.1f ms cpu | libjpeg whole page "
                "%.1f ms cpu | ratio after %.2f (target <= 0.35) | before %.2f\n",
                decode[0].cpu * 1000, decode[1].cpu * 1000, libjpeg.cpu * 1000,
                decode[0].cpu / libjpeg.cpu, decode[1].cpu / libjpeg.cpu);
    std::printf("  of which the load (file opened, header read): %.1f ms cpu\n",
                decode[3].cpu * 1000);

    lumadesk::TForm_zoom zoom;
    std::vector<double> firstViews;
    std::vector<double> firstViewsBefore;
    std::vector<double> libjpegWalls;
    for (int round = 0; round < kRounds; ++round) {
        zoom.page()->setDrawnInTiles(true);
        const lumadesk::Picture preview = lumadesk::LoadPreviewPictureAhead(page, 32);
        firstViews.push_back(ZoomFirstView(zoom, preview));
        zoom.page()->tiles()->waitForDrawings();
        // Before: the preview had decoded the whole page, and the window drew in its paint.
        zoom.page()->setDrawnInTiles(false);
        const lumadesk::Picture before = lumadesk::LoadPictureFile(page);
        const double wholeDecode = Measure([&] { before.toImage(); }).wall;
        firstViewsBefore.push_back(wholeDecode + ZoomFirstView(zoom, before));
        libjpegWalls.push_back(Measure([&] { LibjpegWholeDecode(bytes); }).wall);
    }
    const double libjpegWall = Median(libjpegWalls);
    std::printf("zoom first view: after %.1f ms | before (whole decode + paint) %.1f ms | libjpeg "
                "whole page %.1f ms | ratio after %.2f (target <= 0.50) | before %.2f\n",
                Median(firstViews) * 1000, Median(firstViewsBefore) * 1000, libjpegWall * 1000,
                Median(firstViews) / libjpegWall, Median(firstViewsBefore) / libjpegWall);

    const lumadesk::Picture shown = lumadesk::LoadPreviewPictureAhead(page, 32);
    zoom.page()->setDrawnInTiles(true);
    ZoomFirstView(zoom, shown);
    const std::vector<double> after = ScrollRepaints(zoom);
    zoom.page()->tiles()->waitForDrawings();
    const std::vector<double> afterDecoded = ScrollRepaints(zoom);
    zoom.page()->setDrawnInTiles(false);
    const std::vector<double> before = ScrollRepaints(zoom);
    std::printf("zoom scrolling repaints (%zu steps of 120 px, 575x544 window): p95 after %.2f ms "
                "(max %.2f) | after, page decoded %.2f ms | before (drawn in paint) %.2f ms | "
                "target <= 30 ms\n",
                after.size(), Percentile95(after), *std::max_element(after.begin(), after.end()),
                Percentile95(afterDecoded), Percentile95(before));
    return 0;
}

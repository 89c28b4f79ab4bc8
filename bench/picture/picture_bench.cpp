// Preview JPEG decoding against libjpeg-turbo's own djpeg, in one process and one run.
//
// For each scan: the panel's way (read the file, read the header, first drawing of the
// preview decodes) against the same libjpeg decode with djpeg's settings and a null
// output, and against a djpeg process writing to /dev/null minus a djpeg start on a tiny
// file. Prints medians of wall and processor time, the ratios (target: wall time at most
// 1.05) and the peak memory, and checks with the decode counter that the zoom window's
// copy decodes nothing.
#include "app/imgzoomclient.h"
#include "interleaved_cost.h"
#include "picture/jpeg_picture.h"
#include "picture/picture.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <jpeglib.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kRounds = 15;

using lumadesk::bench::Cost;
using lumadesk::bench::Median;

// The panel's way: load by extension, then the preview's first drawing (centred, the
// preview's size) decodes the whole picture.
void PanelLoadAndFirstDraw(const std::string& path) {
    const lumadesk::Picture picture = lumadesk::LoadPictureFile(path);
    QImage preview(258, 170, QImage::Format_RGB32);
    preview.fill(Qt::lightGray);
    QPainter painter(&preview);
    picture.draw(painter, QPoint((258 - picture.width()) / 2, (170 - picture.height()) / 2), true);
}

struct JumpOnError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg as djpeg drives it: file read into memory, ISLOW, fancy upsampling, block
// smoothing, RGB out (or 236 colours two-pass for greyscale), rows thrown away.
bool LibjpegDecode(const std::string& path, bool quantize) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    jpeg_decompress_struct cinfo;
    JumpOnError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JumpOnError*>(common->err)->jump, 1);
    };
    jpeg_create_decompress(&cinfo);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    if (quantize) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 236;
        cinfo.two_pass_quantize = TRUE;
        cinfo.dither_mode = JDITHER_FS;
    }
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(cinfo.output_width) *
                             cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void RunDjpeg(const std::string& options, const std::string& path) {
    const std::string command =
        std::string(LUMADESK_DJPEG) + " " + options + " -outfile /dev/null '" + path + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "djpeg failed: %s\n", command.c_str());
    }
}

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool ZoomCopyDecodesNothing(const std::string& path) {
    const lumadesk::Picture preview = lumadesk::LoadPictureFile(path);
    preview.toImage(); // the preview's first drawing
    const long before = lumadesk::JpegDecodeCount();
    lumadesk::TForm_zoom zoom;
    zoom.ShowZoom(preview, QString("scan.jpg"));
    QCoreApplication::processEvents();
    zoom.page()->grab();
    zoom.hide();
    return lumadesk::JpegDecodeCount() == before;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);

    QTemporaryDir folder;
    const std::string tiny = folder.filePath("tiny.jpg").toStdString();
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(tiny), "JPG");
    const double djpegStart =
        lumadesk::bench::Interleaved({[&] { RunDjpeg("-ppm", tiny); }}, kRounds)[0].wall;

    const struct {
        const char* name;
        std::string path;
        bool quantize;
        const char* djpegOptions;
    } scans[] = {
        {"colour", LUMADESK_BENCH_SCAN_COLOUR, false, "-ppm"},
        {"greyscale", LUMADESK_BENCH_SCAN_GREY, true, "-colors 236 -ppm"},
    };
    std::printf("picture_bench: 2480x3508 scans, median of %d rounds\n", kRounds);
    std::printf("djpeg process start (8x8 file): %.1f ms\n", djpegStart * 1000);
    bool ok = true;
    for (const auto& scan : scans) {
        if (!LibjpegDecode(scan.path, scan.quantize)) {
            std::fprintf(stderr, "cannot decode %s\n", scan.path.c_str());
            return 1;
        }
        const std::vector<Cost> medians =
            lumadesk::bench::Interleaved({[&] { PanelLoadAndFirstDraw(scan.path); },
                                          [&] { LibjpegDecode(scan.path, scan.quantize); },
                                          [&] { RunDjpeg(scan.djpegOptions, scan.path); }},
                                         kRounds);
        const Cost panel = medians[0];
        const Cost libjpeg = medians[1];
        const double djpeg = medians[2].wall - djpegStart;
        const double inProcessRatio = panel.wall / libjpeg.wall;
        std::printf("%-9s panel %.1f ms | libjpeg (djpeg settings) %.1f ms | djpeg - start "
                    "%.1f ms | ratio in-process %.3f | ratio to djpeg %.3f\n",
                    scan.name, panel.wall * 1000, libjpeg.wall * 1000, djpeg * 1000, inProcessRatio,
                    panel.wall / djpeg);
        // The panel decodes a big colour page in two bands at once: the time the operator
        // waits is above, the processor time spent on it here.
        std::printf("%-9s cpu: panel %.1f ms | libjpeg %.1f ms | ratio %.3f\n", scan.name,
                    panel.cpu * 1000, libjpeg.cpu * 1000, panel.cpu / libjpeg.cpu);
        ok = ok && inProcessRatio <= 1.05;
    }
    const bool shared = ZoomCopyDecodesNothing(scans[0].path);
    std::printf("zoom copy decodes: %s\n", shared ? "0 (shares the preview's bitmap)" : "AGAIN");
    std::printf("peak memory: %ld KiB\n", PeakMemoryKiB());
    std::printf("target ratio <= 1.05: %s\n", ok ? "met" : "NOT met");
    return shared ? 0 : 1;
}

// A JPEG that libjpeg fails only after its last row (markers after a single scan) fails at the
// preview's first drawing all the same, with the message a whole decode gives, and the rows
// decoded stay; a file with warnings only is not read past the rows shown, as djpeg -crop.
#include "base/failure.h"
#include "picture/cpu_deadline.h"
#include "picture/decoders.h"
#include "picture/jpeg_decoder.h"
#include "picture/jpeg_scan_data.h"
#include "picture/picture.h"
#include "picture/picture_file.h"
#include "picture/preview_picture.h"
#include "tests/unit/picture/broken_jpegs.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>
#include <jpeglib.h>
// jpeglib.h first: jerror.h needs its types.
#include <jerror.h>
#include <vector>

namespace lumadesk {
namespace {

TEST(JpegScanData, TheFirstMarkerPassesOverWhatBelongsToTheData) {
    const struct {
        QByteArray data;
        int marker;
    } cases[] = {
        {"", 0},
        {QByteArray("\x12\x34\xff\x00\x56", 5), 0},                    // a stuffed 0xFF byte
        {QByteArray("\x12\xff\xd9", 3), 0xD9},                         // the end of the image
        {QByteArray("\xff\x00\xff\xd3\xab\xff\xd7\xff\xd9", 9), 0xD9}, // restart markers
        {QByteArray("\xab\xff\xff\xff\xc4\x00", 6), 0xC4},             // fill bytes before it
        {QByteArray("\xab\xff\xda", 3), 0xDA},                         // a second scan
        {QByteArray("\xab\xff\x01", 3), 0x01},                         // TEM is no restart
        {QByteArray("\xab\xff\x00\xff", 4), 0},                        // ends in a fill byte
        {QByteArray("\xff\xff", 2), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jpeg::FirstMarkerInScanData(
                      reinterpret_cast<const unsigned char*>(c.data.constData()), c.data.size()),
                  c.marker)
            << c.data.toHex().toStdString();
    }
}

std::string Expected(int error) {
    return error ? "JPEG error #" + std::to_string(error) : "none";
}

// The preview's drawing of its area over the picture: the failure it throws, or "none".
std::string DrawPreview(const Picture& picture, QImage* view) {
    *view = QImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB888);
    view->fill(Qt::red);
    QPainter painter(view);
    try {
        picture.draw(
            painter,
            QPoint((kPreviewWidth - picture.width()) / 2, (kPreviewHeight - picture.height()) / 2),
            true);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "none";
}

std::string ToImage(const Picture& picture, QImage* image) {
    try {
        *image = picture.toImage();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "none";
}

TEST(JpegLateFailure, ThePreviewsFirstDrawingFailsAsTheWholeDecodeAndKeepsTheRowsDecoded) {
    QTemporaryDir folder;
    for (const test::BrokenJpeg& file : test::WriteBrokenJpegs(folder)) {
        const Picture whole = LoadPictureFile(file.path);
        QImage wholeImage;
        EXPECT_EQ(ToImage(whole, &wholeImage), Expected(file.error)) << file.name;
        if (wholeImage.isNull()) {
            wholeImage = whole.toImage(); // rows decoded before the failure, the rest blank
        }

        const Picture preview = LoadPreviewPictureAhead(file.path, kTrueColourDepth);
        QImage view;
        EXPECT_EQ(DrawPreview(preview, &view), Expected(file.error)) << file.name;
        // From then on the preview draws, silently, what was decoded: every row for a
        // failure after the data.
        EXPECT_EQ(DrawPreview(preview, &view), "none") << file.name;
        const QRect shown = PreviewShownRect(QSize(480, 360));
        EXPECT_EQ(view, wholeImage.convertToFormat(QImage::Format_RGB888).copy(shown)) << file.name;
        EXPECT_EQ(ToImage(preview, &wholeImage), "none") << file.name;
    }
}

QByteArray ReadFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(JpegLateFailure, ReadingToTheEndMeetsTheFailureWithinTheDeadline) {
    QTemporaryDir folder;
    const auto files = test::WriteBrokenJpegs(folder);
    const auto late = std::find_if(files.begin(), files.end(), [](const test::BrokenJpeg& f) {
        return f.name == "second_scan_after_the_data";
    });
    ASSERT_NE(late, files.end());
    const QByteArray bytes = ReadFile(late->path);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const CpuDeadline unlimited = CpuDeadline::Unlimited();
    const CpuDeadline spent(std::chrono::nanoseconds(0));
    QImage rows(480, 10, QImage::Format_RGB888);
    const auto middleRows = [&](jpeg::Decompressor& decoder) {
        ASSERT_EQ(decoder.start(unlimited), 0);
        ASSERT_EQ(decoder.skipRows(100, unlimited), 0);
        ASSERT_EQ(
            decoder.readRows(rows.bits(), std::size_t(rows.bytesPerLine()), 100, 110, unlimited),
            0);
    };
    // Ended as djpeg -crop ends, the stream is not read to the failure.
    jpeg::Decompressor cropped(data, bytes.size(), false, 0);
    middleRows(cropped);
    EXPECT_EQ(cropped.finish(), 0);

    jpeg::Decompressor decoder(data, bytes.size(), false, 0);
    middleRows(decoder);
    EXPECT_EQ(decoder.readToEnd(spent), jpeg::kDeadlinePassed);
    EXPECT_EQ(decoder.readToEnd(unlimited), JERR_EOI_EXPECTED);
}

TEST(JpegLateFailure, TheStreamTellsWhetherAFailureWaitsPastTheRowsRead) {
    QTemporaryDir folder;
    const CpuDeadline unlimited = CpuDeadline::Unlimited();
    for (const test::BrokenJpeg& file : test::WriteBrokenJpegs(folder)) {
        const QByteArray bytes = ReadFile(file.path);
        jpeg::Decompressor decoder(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   bytes.size(), file.greyscale, 0);
        const int started = decoder.start(unlimited);
        if (started != 0) {
            // A multi-scan file is read to its end when it starts.
            EXPECT_EQ(started, file.error) << file.name;
            EXPECT_FALSE(decoder.endMayFail()) << file.name;
            continue;
        }
        // Before any row, and with rows read halfway down.
        EXPECT_EQ(decoder.endMayFail(), file.error != 0) << file.name;
        std::vector<uchar> rows(480 * 3 * 190);
        ASSERT_EQ(decoder.readRows(rows.data(), 480 * 3, 0, 190, unlimited), 0);
        EXPECT_EQ(decoder.endMayFail(), file.error != 0) << file.name;
    }
}

} // namespace
} // namespace lumadesk

// Files that cost far more than their size: each is drawn within one pixel budget or refused
// by its decoder before anything large is allocated; only regular files are opened.
#include "base/failure.h"
#include "picture/decoders.h"
#include "picture/picture.h"
#include "picture/picture_limits.h"
#include "tests/unit/picture/test_files.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadesk {
namespace {

constexpr int kWholePictureCanvas = 4; // what `render FILE OUT.png` draws into

class PictureBudgetTest : public testing::Test {
protected:
    std::string write(const QString& name, const QByteArray& bytes) {
        QFile file(m_folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName().toStdString();
    }
    std::string path(const QString& name) const { return m_folder.filePath(name).toStdString(); }

    QTemporaryDir m_folder;
};

std::string LoadMessage(const std::string& path, PixelBudget& budget) {
    try {
        LoadPictureFile(path, budget, kTrueColourDepth);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "loaded";
}

// A JPEG whose frame header states another size; the scan data stays that of the original.
QByteArray JpegStating(const char* file, int width, int height) {
    QByteArray bytes = test::ReadImageFile(file);
    for (qsizetype at = 2; at + 9 < bytes.size(); ++at) {
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (bytes[at] == char(0xff) && (marker == 0xc0 || marker == 0xc2)) {
            auto* frame = reinterpret_cast<uchar*>(bytes.data()) + at + 5;
            qToBigEndian<quint16>(static_cast<quint16>(height), frame);
            qToBigEndian<quint16>(static_cast<quint16>(width), frame + 2);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header in " << file;
    return bytes;
}

TEST_F(PictureBudgetTest, ALargeRealScanStillLoadsForAWholePictureRender) {
    // A 1200 dpi A4 colour page: its 24-bit bitmap and a full canvas fit together.
    PixelBudget budget(kMaxPixelBufferBytes, kWholePictureCanvas);
    const Picture page = LoadPictureFile(
        write("page.jpg", JpegStating("pillow/hopper.jpg", 9920, 14032)), budget, kTrueColourDepth);
    EXPECT_EQ(page.width(), 9920);
    EXPECT_EQ(page.height(), 14032);
    EXPECT_GE(budget.used(), 9920ll * 14032 * (3 + kWholePictureCanvas));
    EXPECT_LE(budget.peak(), budget.limit());
}

TEST_F(PictureBudgetTest, EveryKindTakesFromTheBudgetItsLoadIsGiven) {
    const struct {
        const char* file;
        const char* refusal;
    } kinds[] = {
        {"bmpsuite/g/rgb24.bmp", "Bitmap image is not valid"},
        {"pillow/hopper_mask.ico", "Icon image is not valid"},
        {"generated/cursor.ani", "Animated cursor image is not valid"},
        {"pillow/transparent.gif", "GIF image is not valid"},
        {"pillow/hopper.jpg", "JPEG error #41"},
        {"generated/square.wmf", "Metafile is not valid"},
        {"generated/square.emf", "Metafile is not valid"},
    };
    for (const auto& kind : kinds) {
        const std::string file = test::ImagePath(kind.file);
        PixelBudget budget;
        EXPECT_EQ(LoadMessage(file, budget), "loaded") << kind.file;
        EXPECT_GT(budget.used(), 0) << kind.file;
        PixelBudget tiny(64);
        EXPECT_EQ(LoadMessage(file, tiny), kind.refusal) << kind.file;
    }
}

TEST_F(PictureBudgetTest, JpegsAreRefusedWhenDecodeAndDrawingTogetherExceedTheBudget) {
    // 600 bytes stating 23170 x 23170: its bitmap alone fits, not with a full canvas.
    const std::string square = write("square.jpg", JpegStating("pillow/hopper.jpg", 23170, 23170));
    PixelBudget preview;
    EXPECT_EQ(LoadMessage(square, preview), "loaded");
    PixelBudget whole(kMaxPixelBufferBytes, kWholePictureCanvas);
    EXPECT_EQ(LoadMessage(square, whole), "JPEG error #41");

    // A multi-scan file keeps its coefficients until the last scan: the same size that
    // loads as a baseline file is refused as a progressive one.
    PixelBudget baseline;
    EXPECT_EQ(LoadMessage(write("b.jpg", JpegStating("pillow/hopper.jpg", 20000, 20000)), baseline),
              "loaded");
    PixelBudget progressive;
    EXPECT_EQ(
        LoadMessage(write("p.jpg", JpegStating("generated/hopper_progressive.jpg", 20000, 20000)),
                    progressive),
        "JPEG error #41");
}

TEST_F(PictureBudgetTest, ATinyGifWithAHugeScreenIsRefusedOnlyForAWholePictureRender) {
    // 35 bytes: a 65535 x 8191 screen holding one pixel.
    const QByteArray gif = QByteArray("GIF89a\xff\xff\xff\x1f\x00\x00\x00", 13) +
                           QByteArray("\x2c\0\0\0\0\1\0\1\0\0\x02\x02\x44\x01\0\x3b", 16);
    const std::string file = write("bomb.gif", gif);
    PixelBudget whole(kMaxPixelBufferBytes, kWholePictureCanvas);
    EXPECT_EQ(LoadMessage(file, whole), "GIF image is not valid");
    // The preview keeps the one pixel and draws the rest of the screen as its background.
    PixelBudget small(64 * 1024);
    EXPECT_EQ(LoadMessage(file, small), "loaded");
    EXPECT_LE(small.peak(), 16);
}

TEST_F(PictureBudgetTest, BitmapsAreRefusedBeforeQtAllocates) {
    // A 40-byte header stating 30000 x 30000 at 32 bits a pixel: 3.6 GB.
    QByteArray bitmap = test::ReadImageFile("bmpsuite/g/rgb32.bmp");
    qToLittleEndian<qint32>(30000, bitmap.data() + 18);
    qToLittleEndian<qint32>(30000, bitmap.data() + 22);
    PixelBudget budget;
    EXPECT_EQ(LoadMessage(write("big.bmp", bitmap), budget), "Bitmap image is not valid");
    EXPECT_EQ(budget.used(), 0);
    // The largest a header can state: the byte count must not wrap around into a small one.
    qToLittleEndian<qint32>(INT32_MAX, bitmap.data() + 18);
    qToLittleEndian<qint32>(INT32_MAX, bitmap.data() + 22);
    EXPECT_EQ(LoadMessage(write("largest.bmp", bitmap), budget), "Bitmap image is not valid");
    EXPECT_EQ(budget.used(), 0);
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(PictureBudgetTest, AHugeFileIsNotReadWholeToCheckItsType) {
    // 3 GB, sparse: a valid 1 x 1 bitmap, and a file that is no bitmap at all.
    constexpr off_t kSize = off_t{3} * 1000 * 1000 * 1000;
    QByteArray onePixel = test::ReadImageFile("bmpsuite/g/rgb24.bmp").left(54);
    qToLittleEndian<qint32>(1, onePixel.data() + 18);
    qToLittleEndian<qint32>(1, onePixel.data() + 22);
    onePixel.append(QByteArray(4, '\x7f'));
    const std::string valid = write("huge.bmp", onePixel);
    const std::string invalid = write("junk.bmp", QByteArray("XX"));
    ASSERT_EQ(::truncate(valid.c_str(), kSize), 0);
    ASSERT_EQ(::truncate(invalid.c_str(), kSize), 0);
    const long before = PeakResidentKiB();
    EXPECT_EQ(LoadPictureFile(valid).width(), 1);
    PixelBudget budget;
    EXPECT_EQ(LoadMessage(invalid, budget), "Bitmap image is not valid");
    EXPECT_LT(PeakResidentKiB() - before, 256 * 1024);
}

TEST_F(PictureBudgetTest, OnlyRegularFilesAreOpened) {
    // Opened without blocking and refused by type: a FIFO nobody writes to, a device.
    ASSERT_EQ(::mkfifo(path("fifo.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero.bmp").c_str()), 0);
    for (const std::string& file : {path("fifo.jpg"), path("zero.bmp")}) {
        PixelBudget budget;
        EXPECT_EQ(LoadMessage(file, budget),
                  "Cannot open file \"" + file + "\". No such device or address");
    }
}

// An icon file of count entries, every one pointing at the same PNG image.
QByteArray IconOfOneImage(int count, const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray icon(6 + 16 * count, '\0');
    auto* data = reinterpret_cast<uchar*>(icon.data());
    qToLittleEndian<quint16>(1, data + 2);
    qToLittleEndian<quint16>(static_cast<quint16>(count), data + 4);
    for (int i = 0; i < count; ++i) {
        uchar* entry = data + 6 + 16 * i;
        entry[0] = static_cast<uchar>(image.width());
        entry[1] = static_cast<uchar>(image.height());
        qToLittleEndian<quint16>(1, entry + 4);
        qToLittleEndian<quint16>(32, entry + 6);
        qToLittleEndian<quint32>(static_cast<quint32>(png.size()), entry + 8);
        qToLittleEndian<quint32>(static_cast<quint32>(icon.size()), entry + 12);
    }
    return icon + png;
}

TEST_F(PictureBudgetTest, AnIconOfManyEntriesDecodesOnlyTheChosenOne) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(qRgba(10, 200, 30, 255));
    const Picture icon = LoadPictureFile(write("many.ico", IconOfOneImage(65535, image)));
    ASSERT_EQ(icon.width(), 32);
    EXPECT_EQ(icon.toImage().pixel(5, 5), qRgba(10, 200, 30, 255));
}

} // namespace
} // namespace lumadesk

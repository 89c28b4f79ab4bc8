// Every metafile of the test data against a small stored picture of how it played when a
// person last looked at it beside another renderer. Pictures are flattened on white and
// scaled to fit 64 x 64, so anti-aliasing and rounding pass while a changed drawing fails.
//
// To renew the references on purpose (after reviewing the change by eye):
//     LUMADESK_RENEW_GOLDEN=1 build/bin/picture_tests --gtest_filter='MetafileGolden.*'
// which writes tests/data/images/golden/*.png in the source tree.
#include "picture/decoders.h"
#include "tests/unit/picture/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

constexpr int kSide = 64;
// Per channel, what smoothing may move a pixel; and the mean difference a whole picture may
// drift by before it counts as changed.
constexpr int kPixelTolerance = 48;
constexpr double kMeanTolerance = 1.5;

QImage Thumbnail(const GraphicPtr& graphic) {
    const QImage played = graphic->toImage();
    QImage flat(played.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, played);
    painter.end();
    return flat.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

std::string ReferencePath(const std::string& file) {
    std::string name = file;
    std::replace(name.begin(), name.end(), '/', '_');
    return test::ImagePath("golden/" + name + ".png");
}

TEST(MetafileGolden, EveryTestMetafilePlaysAsReviewed) {
    const bool renew = std::getenv("LUMADESK_RENEW_GOLDEN") != nullptr;
    const QDir data(QString::fromStdString(test::ImagePath("")));
    const QStringList files = [&data] {
        QStringList found;
        for (const QString& folder : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& name :
                 QDir(data.filePath(folder)).entryList({"*.wmf", "*.emf"}, QDir::Files)) {
                found << folder + "/" + name;
            }
        }
        return found;
    }();
    ASSERT_GE(files.size(), 6) << "the test data's metafiles are missing";
    for (const QString& qfile : files) {
        const std::string file = qfile.toStdString();
        const QByteArray bytes = test::ReadImageFile(file);
        const GraphicPtr graphic =
            qfile.endsWith(".wmf") ? DecodeWindowsMetafile(bytes) : DecodeEnhancedMetafile(bytes);
        const QImage seen = Thumbnail(graphic);
        const QString reference = QString::fromStdString(ReferencePath(file));
        if (renew) {
            QDir().mkpath(QFileInfo(reference).path());
            EXPECT_TRUE(seen.save(reference)) << file;
            continue;
        }
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull()) << "no reference for " << file;
        ASSERT_EQ(seen.size(), expected.size()) << file;
        int worst = 0;
        double total = 0;
        for (int y = 0; y < seen.height(); ++y) {
            for (int x = 0; x < seen.width(); ++x) {
                const QRgb a = seen.pixel(x, y), b = expected.pixel(x, y);
                for (const int d :
                     {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                    worst = std::max(worst, std::abs(d));
                    total += std::abs(d);
                }
            }
        }
        const double mean = total / (3.0 * seen.width() * seen.height());
        EXPECT_LE(worst, kPixelTolerance) << file << " changed (mean difference " << mean << ")";
        EXPECT_LE(mean, kMeanTolerance) << file << " changed";
    }
}

} // namespace
} // namespace lumadesk

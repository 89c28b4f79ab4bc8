// A metafile keeps its records and plays only the part a drawing shows: every part equals the
// same part of the whole picture, a huge frame costs the part's pixels, and a CPU deadline
// stops a drawing with what it had drawn.
#include "base/failure.h"
#include "picture/cpu_deadline.h"
#include "picture/decoders.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/picture_limits.h"
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"
#include "tests/unit/picture/test_files.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using namespace std::chrono_literals;
using test::EmfBuilder;
using test::kBlue;
using test::kNullPen;
using test::kRed;

constexpr std::uint32_t kEmrSaveDc = 33, kEmrRestoreDc = 34, kEmrBeginPath = 59, kEmrEndPath = 60,
                        kEmrSelectClipPath = 67, kEmrPolygon16 = 86, kEmrCreateBrushIndirect = 39;
constexpr std::int32_t kRgnAnd = 1, kRgnCopy = 5;
constexpr std::int32_t kHatchedBrush = 2, kDiagonalCross = 5;
constexpr std::uint32_t kEmrBitBlt = 76;
constexpr std::int32_t kPatInvert = 0x005A0049;

// What a view of part.size() shows when the picture is drawn so that `part` fills it.
QImage DrawnPart(const Graphic& graphic, const QRect& part) {
    QImage view(part.size(), QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::transparent);
    QPainter painter(&view);
    graphic.draw(painter, -part.topLeft(), true);
    return view;
}

// Hatches whose phase shows where a part's drawing counts from, and a clip made of paths.
QByteArray HatchedAndClipped() {
    EmfBuilder emf(97, 83);
    emf.record(37, {kNullPen})
        .record(kEmrCreateBrushIndirect, {1, kHatchedBrush, std::int32_t(kBlue), kDiagonalCross})
        .select(1)
        .rectangle(3, 5, 90, 80)
        // PATINVERT: the hatch read back through the raster operations.
        .record(kEmrBitBlt, {0,  0,  96,
                             80, 10, 10,
                             70, 50, kPatInvert,
                             0,  0,  test::FloatWord(1),
                             0,  0,  test::FloatWord(1),
                             0,  0,  0,
                             0,  0,  0,
                             0,  0})
        .record(kEmrBeginPath, std::initializer_list<std::int32_t>{})
        .record(kEmrPolygon16, QByteArray::fromHex("0000000000000000"
                                                   "60000000500000000300000005000a00"
                                                   "5a001e000a004b00"))
        .record(kEmrEndPath, std::initializer_list<std::int32_t>{})
        .record(kEmrSelectClipPath, {kRgnCopy})
        // AND a triangle reaching far outside: a part cuts it to its own reach first.
        .record(kEmrBeginPath, std::initializer_list<std::int32_t>{})
        .record(kEmrPolygon16, QByteArray::fromHex("38ffffff38ffffff780000002c01000003000000"
                                                   "38ff38ff78003c0038ff2c01"))
        .record(kEmrEndPath, std::initializer_list<std::int32_t>{})
        .record(kEmrSelectClipPath, {kRgnAnd})
        .solidBrush(2, kRed)
        .select(2)
        .rectangle(0, 0, 97, 83);
    return emf.bytes();
}

TEST(MetafileRegion, EveryPartEqualsThatPartOfTheWholePicture) {
    std::vector<std::pair<std::string, GraphicPtr>> pictures = {
        {"hatched and clipped", DecodeEnhancedMetafile(HatchedAndClipped())}};
    for (const char* file :
         {"generated/square.wmf", "generated/square.emf", "pillow/drawing.emf",
          "pillow/drawing.wmf", "libemf2svg/test-183.emf", "libemf2svg/test-184.emf"}) {
        const QByteArray bytes = test::ReadImageFile(file);
        pictures.emplace_back(file, QByteArray(file).endsWith(".wmf")
                                        ? DecodeWindowsMetafile(bytes)
                                        : DecodeEnhancedMetafile(bytes));
    }
    for (const auto& [name, graphic] : pictures) {
        const QImage whole = graphic->toImage();
        const QSize size = whole.size();
        ASSERT_FALSE(size.isEmpty()) << name;
        // Each part is played afresh, but the last: a repaint within the part drawn before
        // (the whole picture) is cut from what that drawing kept.
        const QRect parts[] = {
            QRect(0, 0, size.width() / 2 + 1, size.height() / 3 + 1),
            QRect(size.width() / 3, size.height() / 4, size.width() / 2, size.height() / 2),
            QRect(size.width() / 2 + 1, size.height() / 2 - 1, size.width(), size.height()),
            QRect(size.width() / 5, 0, 1, size.height()),
            QRect(QPoint(0, 0), size),
            QRect(size.width() / 5, size.height() / 5, size.width() / 3, size.height() / 3),
        };
        for (const QRect& part : parts) {
            const QImage drawn = DrawnPart(*graphic, part);
            // Past the picture's edge the view stays as it was.
            QImage expected(part.size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            QPainter painter(&expected);
            painter.drawImage(QPoint(0, 0), whole.copy(part & whole.rect()));
            painter.end();
            EXPECT_EQ(drawn, expected) << name << " part " << part.x() << "," << part.y() << " "
                                       << part.width() << "x" << part.height();
        }
    }
}

// 132 bytes could declare a frame of 23000 x 23000 pixels: the preview plays its centre, at
// the cost of the centre's pixels; the whole picture is still refused for a file render.
TEST(MetafileRegion, AHugeFrameCostsThePreviewOnlyWhatItShows) {
    constexpr int kSide = 23000;
    EmfBuilder emf(kSide, kSide);
    emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1).rectangle(0, 0, kSide, kSide);
    const QByteArray bytes = emf.bytes();

    PixelBudget whole(kMaxPixelBufferBytes, 4);
    EXPECT_THROW(DecodeEnhancedMetafile(bytes, whole), Failure);

    PixelBudget preview;
    const GraphicPtr graphic = DecodeEnhancedMetafile(bytes, preview);
    ASSERT_EQ(graphic->size(), QSize(kSide, kSide));
    const auto& metafile = dynamic_cast<const MetafileGraphic&>(*graphic);
    // A fill of the whole frame would cost 529 million units; the part's fill is its pixels.
    const QRect centre(kSide / 2 - 129, kSide / 2 - 85, 258, 170);
    const QImage shown = metafile.region(centre, DrawingWork(1e6));
    ASSERT_EQ(shown.size(), centre.size());
    for (const QPoint at : {QPoint(0, 0), QPoint(257, 169), QPoint(128, 85)}) {
        EXPECT_EQ(shown.pixel(at), qRgb(255, 0, 0)) << at.x() << "," << at.y();
    }
}

// A clock that moves 1 ms each time it is read: the deadline passes after so many reads,
// wherever the drawing is then.
CpuDeadline::Clock SteppingClock(std::shared_ptr<int> reads) {
    return [reads] { return std::chrono::nanoseconds(1ms) * (*reads)++; };
}

// A red square, then records that would take long, then a blue square.
struct EndlessCase {
    const char* name;
    std::function<void(EmfBuilder&)> costly;
};

TEST(MetafileRegion, ThePreviewsDeadlineStopsADrawingWithWhatWasDrawn) {
    constexpr int kSide = 100;
    const auto clipPath = [](EmfBuilder& emf) {
        QByteArray zigzag;
        constexpr int kPoints = 60;
        for (const int value : {0, 0, kSide, kSide, kPoints}) {
            test::AppendU32(zigzag, std::uint32_t(value));
        }
        for (int i = 0; i < kPoints; ++i) {
            test::AppendU16(zigzag, std::uint16_t(i * kSide / kPoints));
            test::AppendU16(zigzag, i % 2 == 0 ? 12 : kSide - 1);
        }
        emf.record(kEmrBeginPath, std::initializer_list<std::int32_t>{})
            .record(kEmrPolygon16, zigzag)
            .record(kEmrEndPath, std::initializer_list<std::int32_t>{})
            .record(kEmrSelectClipPath, {kRgnCopy});
    };
    const std::vector<EndlessCase> cases = {
        {"a clip path re-applied by many saved states",
         [&](EmfBuilder& emf) {
             clipPath(emf);
             for (int i = 0; i < 1000; ++i) {
                 emf.record(kEmrSaveDc, std::initializer_list<std::int32_t>{})
                     .record(kEmrRestoreDc, {-1});
             }
         }},
        {"many large glyphs on one spot",
         [](EmfBuilder& emf) {
             emf.font(2, -120, 0).select(2);
             for (int i = 0; i < 100; ++i) {
                 emf.textOut(20, 20, QString(8, QChar(0x57)));
             }
         }},
    };
    for (const EndlessCase& endless : cases) {
        EmfBuilder emf(kSide, kSide);
        emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1).rectangle(0, 0, 10, 10);
        endless.costly(emf);
        emf.solidBrush(3, kBlue).select(3).rectangle(kSide - 10, kSide - 10, kSide, kSide);
        const GraphicPtr graphic = DecodeEnhancedMetafile(emf.bytes());
        const auto& metafile = dynamic_cast<const MetafileGraphic&>(*graphic);

        const auto reads = std::make_shared<int>(0);
        const CpuDeadline deadline(5ms, SteppingClock(reads));
        const QImage stopped =
            metafile.region(QRect(0, 0, kSide, kSide), DrawingWork(kDrawingWorkUnits, &deadline));
        EXPECT_TRUE(deadline.passed()) << endless.name;
        EXPECT_EQ(stopped.pixel(5, 5), qRgb(255, 0, 0)) << endless.name;
        EXPECT_NE(stopped.pixel(kSide - 5, kSide - 5), qRgb(0, 0, 255)) << endless.name;

        // Without the deadline the same records draw to the end: the deadline stopped them.
        const QImage whole = graphic->toImage();
        EXPECT_EQ(whole.pixel(kSide - 5, kSide - 5), qRgb(0, 0, 255)) << endless.name;
    }
}

// The records are the metafile's own copy: a file mapped for the load may go once it is read.
TEST(MetafileRegion, APictureOutlivesTheBytesItWasLoadedFrom) {
    EmfBuilder emf(20, 20);
    emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1).rectangle(0, 0, 20, 20);
    QByteArray file = emf.bytes();
    const GraphicPtr graphic =
        DecodeEnhancedMetafile(QByteArray::fromRawData(file.data(), file.size()));
    file.fill('\0');
    EXPECT_EQ(graphic->toImage().pixel(10, 10), qRgb(255, 0, 0));
}

// The copy of the records is held as long as the picture, so the load's budget pays for it:
// a large file of records is refused rather than copied beyond the budget.
TEST(MetafileRegion, TheRecordsCopyIsTakenFromTheLoadsBudget) {
    constexpr std::uint32_t kEmrComment = 70;
    EmfBuilder emf(10, 10);
    emf.record(kEmrComment, QByteArray(100'000, 'x'));
    const QByteArray bytes = emf.bytes();
    constexpr std::int64_t kCanvas = 10 * 10 * 4;
    PixelBudget tight(kCanvas + 1000);
    EXPECT_THROW(DecodeEnhancedMetafile(bytes, tight), Failure);
    PixelBudget enough(kCanvas + bytes.size());
    EXPECT_NO_THROW(DecodeEnhancedMetafile(bytes, enough));
    EXPECT_EQ(enough.used(), kCanvas + bytes.size() - 20); // all but the end-of-file record
}

} // namespace
} // namespace lumadesk

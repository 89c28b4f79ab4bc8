// What the device context asks of the rasteriser, record by record, read from a rasteriser
// that writes each call as text: a part of the picture gets the whole picture's calls in the
// part's own pixels, a clip is given again wherever the device context's clip changes, and a
// record's mapping shows in its call where pixels would only hint at it.
#include "picture/decoders.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/metafile/recording_rasteriser.h"
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using test::EmfBuilder;
using test::FloatWord;
using test::InfoHeader;
using test::kNullPen;
using test::kRed;

constexpr std::uint32_t kEmrSetTextAlign = 22, kEmrSaveDc = 33, kEmrRestoreDc = 34,
                        kEmrIntersectClipRect = 30, kEmrBeginPath = 59, kEmrEndPath = 60,
                        kEmrSelectClipPath = 67, kEmrSetWorldTransform = 35, kEmrStretchBlt = 77,
                        kEmrPolygon16 = 86;
constexpr std::int32_t kTaBaseline = 24, kRgnAnd = 1, kRgnCopy = 5;
constexpr QSize kRegion(60, 40);

struct CallsCase {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    QStringList kinds; // how each call the records make begins
};

QStringList Calls(const GraphicPtr& graphic, QPoint origin) {
    RecordingRasteriser raster(kRegion);
    dynamic_cast<const MetafileGraphic&>(*graphic).play(raster, origin, DrawingWork());
    QStringList calls = raster.calls();
    calls.removeIf([](const QString& call) { return call == "clip none"; });
    return calls;
}

// The calls with every place moved by `by`.
QStringList Moved(const QStringList& calls, QPoint by) {
    static const QRegularExpression place(QStringLiteral("(-?\\d+),(-?\\d+)"));
    QStringList moved;
    for (const QString& call : calls) {
        QString line;
        qsizetype from = 0;
        for (const QRegularExpressionMatch& match : place.globalMatch(call)) {
            line += call.mid(from, match.capturedStart() - from);
            line += QStringLiteral("%1,%2")
                        .arg(match.captured(1).toInt() + by.x())
                        .arg(match.captured(2).toInt() + by.y());
            from = match.capturedEnd();
        }
        moved << line + call.mid(from);
    }
    return moved;
}

TEST(MetafileCalls, EachRecordReachesTheRasteriserInThePartsPixels) {
    const auto redFill = [](EmfBuilder& emf) {
        emf.record(37, {kNullPen}).solidBrush(1, kRed).select(1);
    };
    const std::vector<CallsCase> cases = {
        {"a rectangle",
         [&](EmfBuilder& emf) { redFill(emf), emf.rectangle(100, 100, 110, 110); },
         {"fill"}},
        {"a clip rectangle, then a fill through it",
         [&](EmfBuilder& emf) {
             emf.record(kEmrIntersectClipRect, {100, 100, 150, 120});
             redFill(emf), emf.rectangle(0, 0, 200, 200);
         },
         {"clip region 1 rects", "fill"}},
        {"a clip path, given again by each restored state",
         [&](EmfBuilder& emf) {
             emf.record(kEmrBeginPath, std::initializer_list<std::int32_t>{});
             emf.rectangle(10, 10, 30, 30);
             emf.record(kEmrEndPath, std::initializer_list<std::int32_t>{})
                 .record(kEmrSelectClipPath, {kRgnCopy});
             for (int i = 0; i < 2; ++i) {
                 emf.record(kEmrSaveDc, std::initializer_list<std::int32_t>{})
                     .record(kEmrRestoreDc, {-1});
             }
         },
         {"clip path 5 elements", "clip path 5 elements", "clip path 5 elements"}},
        {"text at its baseline on an opaque background",
         [](EmfBuilder& emf) {
             emf.record(kEmrSetTextAlign, {kTaBaseline}).font(2, -20, 0).select(2);
             emf.textOut(40, 50, "Hi");
         },
         {"fill", "text \"Hi\" at 40,50 size 20 #000000"}},
    };
    for (const CallsCase& c : cases) {
        EmfBuilder emf(200, 200);
        c.records(emf);
        const GraphicPtr graphic = DecodeEnhancedMetafile(emf.bytes());
        const QStringList whole = Calls(graphic, QPoint(0, 0));
        ASSERT_EQ(whole.size(), c.kinds.size()) << c.name << ": " << whole.join('|').toStdString();
        for (qsizetype i = 0; i < whole.size(); ++i) {
            EXPECT_TRUE(whole[i].startsWith(c.kinds[i]))
                << c.name << ": " << whole[i].toStdString();
        }
        // A part from (30, 45) gets the same calls, in its own pixels.
        const QPoint origin(30, 45);
        EXPECT_EQ(Calls(graphic, origin).join('\n').toStdString(),
                  Moved(whole, -origin).join('\n').toStdString())
            << c.name;
    }
}

QStringList Calls(const EmfBuilder& emf, QPoint origin = QPoint()) {
    return Calls(DecodeEnhancedMetafile(emf.bytes()), origin);
}

// A world transform that turns a quarter (x' = 100 - y, y' = x) takes the reference point
// along in either graphics mode; only text recorded in GM_ADVANCED turns its glyphs with it.
TEST(MetafileCalls, TextFollowsTheWorldTransformOnlyInAdvancedMode) {
    const struct {
        const char* name;
        std::uint32_t recordedMode;
        const char* background;
        const char* call;
    } cases[] = {
        {"GM_COMPATIBLE", 1, "fill 50,21 21x24 #ffffff", "text \"Hi\" at 50,40 size 20 #000000"},
        {"GM_ADVANCED", 2, "fill 45,40 24x21 #ffffff",
         "text \"Hi\" at 50,40 size 20 #000000 matrix 0,1,-1,0"},
    };
    for (const auto& c : cases) {
        EmfBuilder emf(200, 200);
        emf.record(kEmrSetWorldTransform,
                   {0, FloatWord(1), FloatWord(-1), 0, FloatWord(100), FloatWord(0)})
            .record(kEmrSetTextAlign, {kTaBaseline})
            .font(2, -20, 0)
            .select(2);
        emf.textOut(40, 50, "Hi", 0, {}, c.recordedMode);
        const QStringList calls = Calls(emf);
        ASSERT_EQ(calls.size(), 2) << c.name << ": " << calls.join('|').toStdString();
        // The opaque background: the text's cell, upright or turned with it.
        EXPECT_EQ(calls[0].toStdString(), c.background) << c.name;
        EXPECT_EQ(calls[1].toStdString(), c.call) << c.name;
    }
}

// Every blit reaches the rasteriser with its raster operation and source as recorded, its
// destination in the region's pixels (a blit of 32x24 from (46, 53), seen from (30, 45)).
TEST(MetafileCalls, BlitsCarryTheirRasterOperation) {
    const QByteArray redThenBlue("\0\0\xFF\xFF\0\0\0\0", 8); // one BGR row, padded
    const struct {
        std::uint32_t rop;
        const char* call;
    } cases[] = {
        {0x00CC0020, "blit 16,8 33x25 rop 0x00cc0020 source 2x1"}, // SRCCOPY
        {0x00660046, "blit 16,8 33x25 rop 0x00660046 source 2x1"}, // SRCINVERT
        {0x005A0049, "blit 16,8 33x25 rop 0x005a0049 source 2x1"}, // PATINVERT
    };
    for (const auto& c : cases) {
        EmfBuilder emf(200, 200);
        emf.stretchBlit(kEmrStretchBlt, 46, 53, 32, 24, c.rop, InfoHeader(2, 1, 24), redThenBlue, 2,
                        1);
        EXPECT_EQ(Calls(emf, QPoint(30, 45)).join('|').toStdString(), c.call);
    }
}

// A clip path combined with another is cut to the region drawn (and a margin) before the
// operation, so the clip the rasteriser gets is the region's share of two paths that each
// cross the whole picture, wherever the region lies.
TEST(MetafileCalls, CombinedClipPathsAreCutToTheRegion) {
    const auto clipPath = [](EmfBuilder& emf, std::vector<std::int32_t> points, std::int32_t mode) {
        QByteArray polygon;
        for (const std::int32_t word : {0, 0, 4000, 4000, std::int32_t(points.size() / 2)}) {
            polygon.append(reinterpret_cast<const char*>(&word), 4);
        }
        for (const std::int32_t value : points) {
            const auto half = std::int16_t(value);
            polygon.append(reinterpret_cast<const char*>(&half), 2);
        }
        polygon.append(QByteArray(-polygon.size() & 3, '\0'));
        emf.record(kEmrBeginPath, std::initializer_list<std::int32_t>{})
            .record(kEmrPolygon16, polygon)
            .record(kEmrEndPath, std::initializer_list<std::int32_t>{})
            .record(kEmrSelectClipPath, {mode});
    };
    EmfBuilder emf(4000, 4000);
    clipPath(emf, {0, 0, 3999, 0, 0, 3999}, kRgnCopy);   // the upper left half
    clipPath(emf, {0, 0, 3999, 3999, 3999, 0}, kRgnAnd); // the upper right half
    static const QRegularExpression clip(
        QStringLiteral("^clip path \\d+ elements (-?\\d+),(-?\\d+) (\\d+)x(\\d+)$"));
    const auto bounds = [](const QString& call) {
        const QRegularExpressionMatch match = clip.match(call);
        return match.hasMatch() ? QRect(match.captured(1).toInt(), match.captured(2).toInt(),
                                        match.captured(3).toInt(), match.captured(4).toInt())
                                : QRect();
    };
    for (const QPoint origin : {QPoint(0, 0), QPoint(1970, 1000)}) {
        const QStringList calls = Calls(emf, origin);
        ASSERT_EQ(calls.size(), 2) << calls.join('|').toStdString();
        // A path selected alone is kept whole; combining cuts both to the region and its
        // margin of 64 pixels.
        EXPECT_EQ(bounds(calls[0]), QRect(-origin, QSize(3999, 3999))) << calls[0].toStdString();
        const QRect cut = bounds(calls[1]);
        EXPECT_FALSE(cut.isEmpty()) << calls[1].toStdString();
        EXPECT_TRUE(QRect(QPoint(-64, -64), kRegion + QSize(128, 128)).contains(cut))
            << calls[1].toStdString();
    }
}

} // namespace
} // namespace lumadesk

// What the player asks of the rasteriser, record by record, read from a device that writes
// each call as text: a part of the picture gets the whole picture's calls in the part's own
// pixels, and a clip is given again wherever the device context's clip changes.
#include "picture/decoders.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/metafile/recording_device.h"
#include "tests/unit/picture/metafile_builder.h"
#include "tests/unit/picture/metafile_playing.h"

#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using test::EmfBuilder;
using test::kNullPen;
using test::kRed;

constexpr std::uint32_t kEmrSetTextAlign = 22, kEmrSaveDc = 33, kEmrRestoreDc = 34,
                        kEmrIntersectClipRect = 30, kEmrBeginPath = 59, kEmrEndPath = 60,
                        kEmrSelectClipPath = 67;
constexpr std::int32_t kTaBaseline = 24, kRgnCopy = 5;

struct CallsCase {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    QStringList kinds; // how each call the records make begins
};

QStringList Calls(const GraphicPtr& graphic, QPoint origin) {
    RecordingDevice device(QSize(60, 40));
    QPainter painter(&device);
    dynamic_cast<const MetafileGraphic&>(*graphic).play(painter, origin, DrawingWork());
    painter.end();
    QStringList calls = device.calls();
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

} // namespace
} // namespace lumadesk

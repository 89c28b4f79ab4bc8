// The player's tables of record kinds, what it reports of each record it plays, and the
// messages it logs for the records it passes over.
#include "metafile_builder.h"

#include "picture/decoders.h"
#include "picture/metafile/emf_play.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/metafile/wmf_play.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using test::EmfBuilder;
using test::WmfBuilder;

// Checks the rules that hold for a table of record kinds whatever its format: order, naming,
// smallest size, and agreement between a row's support, its play call and its note. The caller
// supplies what differs between EMF and WMF, the size of a record's header and the prefix of its
// names.
template <typename PlayCall>
void ExpectWholeTable(std::span<const RecordKind<PlayCall>> table, qsizetype headerSize,
                      std::string_view prefix) {
    // An empty table would pass the loop below without a single check.
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const RecordKind<PlayCall>& kind = table[i];
        // Adds the row's name and number to any failure below, which would otherwise not tell
        // which row broke the rule.
        SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(kind.number));
        if (i > 0) {
            // Strictly rising numbers rule out both disorder and duplicates: 4 after 4 fails just
            // as 3 after 4 does.
            EXPECT_LT(table[i - 1].number, kind.number) << "numbers sorted and unique";
        }
        EXPECT_TRUE(kind.name.starts_with(prefix));
        // The smallest size of a kind includes the record's own header, so a row that counted only
        // its fields could fall below this limit.
        EXPECT_GE(kind.minimumSize, headerSize);
        // A kind is played unless it is passed over on purpose, and then the row says why.
        EXPECT_EQ(kind.play == nullptr, kind.support == Support::Ignored);
        // The same two-way rule for notes: a fully drawn kind carries none, and any other support
        // has to give its reason. That text is what ends up in the trace lines further down.
        EXPECT_EQ(kind.note.empty(), kind.support == Support::Drawn);
    }
}

// Every kind the readers name has its row, and a play call: a kind without one would be
// passed over unseen.
TEST(MetafileRecordTable, EveryKindTheReadersNameIsPlayed) {
    // An EMF record opens with a 32-bit type and a 32-bit size, 8 bytes together.
    ExpectWholeTable(emf::EnhancedRecordKinds(), 8, "EMR_");
    // A WMF record opens with a 32-bit size and a 16-bit function number, 6 bytes together.
    ExpectWholeTable(wmf::WindowsRecordKinds(), 6, "META_");
    using emf::RecordType;
    // C++ cannot walk through the values of an enumeration, so the kinds are listed by hand. A
    // kind added to RecordType is covered here only once it is added to this list as well.
    for (const RecordType type : {RecordType::PolyBezier,
                                  RecordType::Polygon,
                                  RecordType::Polyline,
                                  RecordType::PolyBezierTo,
                                  RecordType::PolylineTo,
                                  RecordType::PolyPolyline,
                                  RecordType::PolyPolygon,
                                  RecordType::SetWindowExtEx,
                                  RecordType::SetWindowOrgEx,
                                  RecordType::SetViewportExtEx,
                                  RecordType::SetViewportOrgEx,
                                  RecordType::SetPixelV,
                                  RecordType::SetMapMode,
                                  RecordType::SetBkMode,
                                  RecordType::SetPolyFillMode,
                                  RecordType::SetRop2,
                                  RecordType::SetTextAlign,
                                  RecordType::SetTextColor,
                                  RecordType::SetBkColor,
                                  RecordType::OffsetClipRgn,
                                  RecordType::MoveToEx,
                                  RecordType::ExcludeClipRect,
                                  RecordType::IntersectClipRect,
                                  RecordType::ScaleViewportExtEx,
                                  RecordType::ScaleWindowExtEx,
                                  RecordType::SaveDc,
                                  RecordType::RestoreDc,
                                  RecordType::SetWorldTransform,
                                  RecordType::ModifyWorldTransform,
                                  RecordType::SelectObject,
                                  RecordType::CreatePen,
                                  RecordType::CreateBrushIndirect,
                                  RecordType::DeleteObject,
                                  RecordType::AngleArc,
                                  RecordType::Ellipse,
                                  RecordType::Rectangle,
                                  RecordType::RoundRect,
                                  RecordType::Arc,
                                  RecordType::Chord,
                                  RecordType::Pie,
                                  RecordType::LineTo,
                                  RecordType::ArcTo,
                                  RecordType::PolyDraw,
                                  RecordType::SetArcDirection,
                                  RecordType::BeginPath,
                                  RecordType::EndPath,
                                  RecordType::CloseFigure,
                                  RecordType::FillPath,
                                  RecordType::StrokeAndFillPath,
                                  RecordType::StrokePath,
                                  RecordType::SelectClipPath,
                                  RecordType::AbortPath,
                                  RecordType::FillRgn,
                                  RecordType::FrameRgn,
                                  RecordType::InvertRgn,
                                  RecordType::PaintRgn,
                                  RecordType::ExtSelectClipRgn,
                                  RecordType::BitBlt,
                                  RecordType::StretchBlt,
                                  RecordType::MaskBlt,
                                  RecordType::PlgBlt,
                                  RecordType::SetDiBitsToDevice,
                                  RecordType::StretchDiBits,
                                  RecordType::ExtCreateFontIndirectW,
                                  RecordType::ExtTextOutA,
                                  RecordType::ExtTextOutW,
                                  RecordType::PolyBezier16,
                                  RecordType::Polygon16,
                                  RecordType::Polyline16,
                                  RecordType::PolyBezierTo16,
                                  RecordType::PolylineTo16,
                                  RecordType::PolyPolyline16,
                                  RecordType::PolyPolygon16,
                                  RecordType::PolyDraw16,
                                  RecordType::CreateMonoBrush,
                                  RecordType::CreateDibPatternBrushPt,
                                  RecordType::ExtCreatePen,
                                  RecordType::PolyTextOutA,
                                  RecordType::PolyTextOutW,
                                  RecordType::SmallTextOut,
                                  RecordType::AlphaBlend,
                                  RecordType::TransparentBlt,
                                  RecordType::GradientFill}) {
        // The table is searched by the plain number, as it stands in a file, so this also ties the
        // value of the enumerator to its row.
        const auto* kind = FindRecordKind(emf::EnhancedRecordKinds(), quint32(type));
        // Ends the test on an absent row, before the next line would read through a null pointer.
        // The number is printed because there is no row to take a name from.
        ASSERT_NE(kind, nullptr) << quint32(type);
        // Stricter than the table check above, which accepts a row without a play call as long as
        // it is marked Ignored. None of the kinds in this list may be such a row.
        EXPECT_NE(kind->play, nullptr) << kind->name;
    }
    using wmf::Function;
    // The WMF counterpart, again kept by hand. Having a play call does not mean that a record
    // draws: CreatePalette only takes a slot in the object table, and SetViewportOrg can be
    // ignored when a placeable header fixes the frame, as the trace test below shows.
    for (const Function function : {Function::SaveDc,
                                    Function::CreatePalette,
                                    Function::SetBkMode,
                                    Function::SetMapMode,
                                    Function::SetRop2,
                                    Function::SetPolyFillMode,
                                    Function::RestoreDc,
                                    Function::InvertRegion,
                                    Function::PaintRegion,
                                    Function::SelectClipRegion,
                                    Function::SelectObject,
                                    Function::SetTextAlign,
                                    Function::DibCreatePatternBrush,
                                    Function::DeleteObject,
                                    Function::CreatePatternBrush,
                                    Function::SetBkColor,
                                    Function::SetTextColor,
                                    Function::SetWindowOrg,
                                    Function::SetWindowExt,
                                    Function::SetViewportOrg,
                                    Function::SetViewportExt,
                                    Function::OffsetWindowOrg,
                                    Function::OffsetViewportOrg,
                                    Function::LineTo,
                                    Function::MoveTo,
                                    Function::OffsetClipRgn,
                                    Function::FillRegion,
                                    Function::CreatePenIndirect,
                                    Function::CreateFontIndirect,
                                    Function::CreateBrushIndirect,
                                    Function::Polygon,
                                    Function::Polyline,
                                    Function::ScaleWindowExt,
                                    Function::ScaleViewportExt,
                                    Function::ExcludeClipRect,
                                    Function::IntersectClipRect,
                                    Function::Ellipse,
                                    Function::Rectangle,
                                    Function::SetPixel,
                                    Function::FrameRegion,
                                    Function::TextOut,
                                    Function::PolyPolygon,
                                    Function::RoundRect,
                                    Function::PatBlt,
                                    Function::CreateRegion,
                                    Function::Arc,
                                    Function::Pie,
                                    Function::Chord,
                                    Function::DibBitBlt,
                                    Function::ExtTextOut,
                                    Function::DibStretchBlt,
                                    Function::SetDibToDev,
                                    Function::StretchDib}) {
        const auto* kind = FindRecordKind(wmf::WindowsRecordKinds(), quint32(function));
        // As for EMF, a kind without a row ends the test here, so kinds later in the list go
        // unchecked until it is mended.
        ASSERT_NE(kind, nullptr) << quint32(function);
        EXPECT_NE(kind->play, nullptr) << kind->name;
    }
}

// Turns what the player reports of each record into one line of text per record, in the order of
// the reports, so that a whole run can be compared with a list.
QStringList Trace(const GraphicPtr& graphic) {
    QStringList lines;
    // The cast to a reference throws std::bad_cast when the decoder returned some other kind of
    // graphic, which fails the test at once. The pointer itself must not be null.
    dynamic_cast<const MetafileGraphic&>(*graphic).trace(
        [&](const PlayedRecord& record) { lines << TraceLine(record); });
    return lines;
}

// One EMF record of each outcome; a comment of GDI+ records is told apart from others.
QByteArray EveryOutcomeEmf() {
    // The order and the sizes of these records matter: the trace test expects their indexes and
    // offsets, and the logging test tells the two rectangles apart by size. A complete
    // EMR_RECTANGLE has four 32-bit fields and takes 8 + 16 = 24 bytes; the last one has two and
    // takes 16.
    return EmfBuilder(8, 6)
        .rectangle(1, 1, 5, 4)
        .record(58, {10})                    // EMR_SETMITERLIMIT
        .record(70, {8, 0x2B464D45, 0x4001}) // EMR_COMMENT: "EMF+", one word of it
        .record(70, {4, 0x12345678})         // EMR_COMMENT of another kind
        .record(200, {})                     // no kind of record
        .record(43, {1, 1})                  // EMR_RECTANGLE without its right and bottom
        .bytes();
}

TEST(MetafileTrace, SaysWhatBecameOfEachRecord) {
    // A line gives index, offset, name, size and outcome. Each offset is the one before plus its
    // size: 88 + 24 = 112, then 124, 144, 160 and 168. The EMF header is itself a record and so
    // takes index 0. The first comment is 20 bytes long: 8 of type and size, 4 for the data length
    // and 8 of data.
    EXPECT_EQ(Trace(DecodeEnhancedMetafile(EveryOutcomeEmf())),
              QStringList({
                  "0 @0 EMR_HEADER 88 bytes: ignored: read at load",
                  "1 @88 EMR_RECTANGLE 24 bytes: drawn",
                  "2 @112 EMR_SETMITERLIMIT 12 bytes: ignored: joins are mitred to Qt's limit",
                  "3 @124 EMR_COMMENT 20 bytes: ignored: EMF+ (GDI's playback ignores it)",
                  "4 @144 EMR_COMMENT 16 bytes: ignored: a comment draws nothing",
                  "5 @160 record 200 8 bytes: unknown: passed over",
                  "6 @168 EMR_RECTANGLE 16 bytes: short: played with its missing fields as zero",
              }));
    // A placeable header fixes the viewport; a palette takes its slot and no more.
    const QByteArray wmf = WmfBuilder(8, 6)
                               .record(0x020D, {2, 3}) // META_SETVIEWPORTORG
                               .rectangle(1, 1, 5, 4)
                               .record(0x00F7, {0x300, 0}) // META_CREATEPALETTE
                               .record(0x0999, {})
                               .bytes();
    // Offsets start at 40, after the 22-byte placeable header and the 18-byte WMF header. Neither
    // is a record, so index 0 goes to the first real one. From there 10, 14 and 10 bytes lead to
    // 50, 64 and 74. The unknown function 0x0999 is reported in decimal, as 2457.
    EXPECT_EQ(Trace(DecodeWindowsMetafile(wmf)),
              QStringList({
                  "0 @40 META_SETVIEWPORTORG 10 bytes: ignored: the placeable header fixes "
                  "the frame",
                  "1 @50 META_RECTANGLE 14 bytes: drawn",
                  "2 @64 META_CREATEPALETTE 10 bytes: partly: takes its slot in the object "
                  "table; colours are drawn as recorded",
                  "3 @74 record 2457 6 bytes: unknown: passed over",
              }));
}

// A message as the handler received it, held in strings of its own, so nothing refers to the
// handler's context after it has returned.
struct LoggedMessage {
    QString category;
    QString text;
};
// Qt's message handler is a plain function and takes no user data, so it finds the test's list
// through this pointer. It is set only while LogsWhatItSkips runs and is null otherwise.
std::vector<LoggedMessage>* g_logged = nullptr;

// Keeps messages of every level and category; sorting out what belongs to the picture code is left
// to the test.
void KeepMessage(QtMsgType, const QMessageLogContext& context, const QString& text) {
    // The pointer is used without a check, so it has to be set before this handler is installed
    // and may be cleared only after the handler is gone.
    g_logged->push_back({QString::fromLatin1(context.category), text});
}

// Records passed over, short or partly played reach the picture code's logging category;
// drawn ones do not.
TEST(MetafileTrace, LogsWhatItSkips) {
    std::vector<LoggedMessage> logged;
    g_logged = &logged;
    // Switches on debug output for this one category, so that its messages reach the handler.
    QLoggingCategory::setFilterRules("lumadesk.picture.metafile.debug=true");
    // The handler in place before is kept, to be put back once the picture has been played.
    const QtMessageHandler previous = qInstallMessageHandler(KeepMessage);
    // The image is thrown away; the messages logged on the way to it are what counts.
    DecodeEnhancedMetafile(EveryOutcomeEmf())->toImage();
    // Undone in this order: the old handler returns first, and only then is g_logged cleared
    // below. The other way round, a message in between would be written through a null pointer.
    qInstallMessageHandler(previous);
    // An empty set of rules takes back the one set above, so later tests do not run with this
    // debug output on.
    QLoggingCategory::setFilterRules({});
    g_logged = nullptr;
    QStringList texts;
    for (const LoggedMessage& message : logged) {
        // The handler also catches messages from elsewhere, so a stray one logged during decoding
        // or playing would fail here.
        EXPECT_EQ(message.category, "lumadesk.picture.metafile");
        texts << message.text;
    }
    // The size is part of the search because the short rectangle has the same name. The complete
    // one, at 24 bytes, was drawn and must not appear.
    EXPECT_EQ(texts.filter("EMR_RECTANGLE 24 bytes"), QStringList());
    // A count of exactly 1 catches a record that is logged twice as well as one that is not logged
    // at all.
    EXPECT_EQ(texts.filter("record 200").size(), 1);
    EXPECT_EQ(texts.filter("EMR_SETMITERLIMIT").size(), 1);
    // Matches the GDI+ comment but not the other one, whose line speaks of a comment that draws
    // nothing.
    EXPECT_EQ(texts.filter("EMF+").size(), 1);
    // The 16-byte rectangle, played with zeros for its right and bottom, still has to be reported.
    EXPECT_EQ(texts.filter("short").size(), 1);
}

} // namespace
} // namespace lumadesk

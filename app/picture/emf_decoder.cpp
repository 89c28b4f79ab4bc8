// Enhanced metafiles: the header's frame gives the size, then the records are played
// over QPainter through the device-context stand-in.
#include "app/picture/byte_reader.h"
#include "app/picture/dib.h"
#include "app/picture/gdi_player.h"
#include "app/picture/metafile_canvas.h"

#include <cmath>

namespace lumadesk {
namespace {

// Read as a little-endian number, so the file holds the bytes 20 45 4D 46 in this order.
constexpr quint32 kSignature = 0x464D4520; // " EMF"
constexpr double kScreenDpi = 96;
// An inch is 25.4 mm, and the header's frame counts in hundredths of a millimetre.
constexpr double kHundredthsOfMmPerInch = 2540;
// The top bit of a handle marks a stock object and the other bits are its number: 0x80000005 is
// stock object 5, while 5 is entry 5 of the file's own objects.
constexpr quint32 kStockObject = 0x80000000;

// Record type numbers as the file stores them. A type that Play has no case for is skipped, so
// leaving one out loses that drawing step but not the rest of the picture.
enum Type : quint32 {
    Header = 1,
    PolyBezier = 2,
    PolygonType = 3,
    Polyline = 4,
    PolyBezierTo = 5,
    PolylineTo = 6,
    PolyPolyline = 7,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    Eof = 14,
    SetMapMode = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetTextAlign = 22,
    SetTextColor = 24,
    SetBkColor = 25,
    MoveToEx = 27,
    IntersectClipRect = 30,
    SaveDc = 33,
    RestoreDc = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    Ellipse = 42,
    RectangleType = 43,
    RoundRect = 44,
    ArcType = 45,
    Chord = 46,
    Pie = 47,
    LineTo = 54,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    SelectClipPath = 67,
    AbortPath = 68,
    ExtSelectClipRgn = 75,
    BitBlt = 76,
    StretchBlt = 77,
    StretchDiBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutA = 83,
    ExtTextOutW = 84,
    PolyBezier16 = 85,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyBezierTo16 = 88,
    PolylineTo16 = 89,
    PolyPolyline16 = 90,
    PolyPolygon16 = 91,
    CreateDibPatternBrushPt = 94,
    ExtCreatePen = 95,
};

struct EmfHeader {
    QSize size;
    QTransform deviceToPicture;
    QSizeF devicePixelsPerMm;
    int handles = 0;
};

// Reads the fixed fields of the first record and works out the picture's size and the transform
// that every later coordinate goes through. Throws when the fields are missing, make no sense or
// give an empty picture.
EmfHeader ReadHeader(const ByteReader& file) {
    const auto type = file.u32(0);
    const auto frameLeft = file.i32(24), frameTop = file.i32(28);
    const auto frameRight = file.i32(32), frameBottom = file.i32(36);
    const auto signature = file.u32(40);
    const auto handles = file.u16(52);
    const auto deviceWidth = file.i32(72), deviceHeight = file.i32(76);
    const auto mmWidth = file.i32(80), mmHeight = file.i32(84);
    // mmHeight lies furthest into the file of all the fields read, so its presence means the
    // others could be read too and may be dereferenced below. The sizes must be above zero because
    // they are divided by or serve as scales.
    if (type != Header || signature != kSignature || !handles || !mmHeight || *deviceWidth <= 0 ||
        *deviceHeight <= 0 || *mmWidth <= 0 || *mmHeight <= 0) {
        throw InvalidMetafile();
    }
    // Widened to double before subtracting, since the difference of two extreme 32-bit values does
    // not fit an int.
    const double frameWidth = double(*frameRight) - *frameLeft;
    const double frameHeight = double(*frameBottom) - *frameTop;
    EmfHeader header;
    // A frame 2540 units wide is one inch and gives 96 pixels. The cap at 1e9 units gives about
    // 37.8 million pixels, which still fits an int.
    header.size = QSize(static_cast<int>(std::lround(std::min(std::abs(frameWidth), 1e9) *
                                                     kScreenDpi / kHundredthsOfMmPerInch)),
                        static_cast<int>(std::lround(std::min(std::abs(frameHeight), 1e9) *
                                                     kScreenDpi / kHundredthsOfMmPerInch)));
    // Also keeps the divisions by frameWidth and frameHeight below from meeting zero. A frame
    // under half a pixel is refused too: 13 units give 0.49, which rounds to 0.
    if (header.size.isEmpty()) {
        throw InvalidMetafile();
    }
    header.devicePixelsPerMm =
        QSizeF(double(*deviceWidth) / *mmWidth, double(*deviceHeight) / *mmHeight);
    // Device pixels of the reference device to hundredths of a millimetre, then the frame
    // onto the picture.
    QTransform toFrame;
    // With 1920 pixels on 480 mm there are 4 pixels per mm, so one pixel becomes 25 hundredths of
    // a millimetre.
    toFrame.scale(100.0 / header.devicePixelsPerMm.width(),
                  100.0 / header.devicePixelsPerMm.height());
    QTransform frameToPicture;
    // The translation is added last but applies to a point first. For a frame from 1000 to 3540
    // the picture is 96 wide, and x = 2270 becomes 1270 * 96 / 2540 = 48. The frame's sides keep
    // their sign here, so a frame given right to left mirrors the drawing.
    frameToPicture.scale(header.size.width() / frameWidth, header.size.height() / frameHeight);
    frameToPicture.translate(-double(*frameLeft), -double(*frameTop));
    // Qt applies the left factor first: device pixels to frame units, then frame units to picture
    // pixels.
    header.deviceToPicture = toFrame * frameToPicture;
    header.handles = *handles;
    return header;
}

// One record's bytes, with offsets counted from its start, so type and size take up 0 to 7 and the
// fields begin at 8. The number readers give 0 for a field past the end, which lets Play read
// short records without checking each field.
class Record {
public:
    Record(const ByteReader& file, qsizetype at, qsizetype size) : m_bytes(file.slice(at, size)) {}
    qint32 i32(qsizetype at) const { return m_bytes.i32(at).value_or(0); }
    quint32 u32(qsizetype at) const { return m_bytes.u32(at).value_or(0); }
    double f32(qsizetype at) const {
        const float value = m_bytes.f32(at).value_or(0);
        // An infinity or NaN in a transform would spread to every coordinate mapped through it.
        return std::isfinite(value) ? value : 0;
    }
    QPointF point(qsizetype at) const { return QPointF(i32(at), i32(at + 4)); }
    QSizeF extent(qsizetype at) const { return QSizeF(i32(at), i32(at + 4)); }
    // Built from two corners, unlike extent, which is a width and a height. The corners are taken
    // as stored, so width or height can be negative.
    QRectF rect(qsizetype at) const { return QRectF(point(at), point(at + 8)); }
    QTransform xform(qsizetype at) const {
        return QTransform(f32(at), f32(at + 4), f32(at + 8), f32(at + 12), f32(at + 16),
                          f32(at + 20));
    }
    const ByteReader& bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

    // A bitmap given by header and bits offsets from the record's start.
    QImage dib(qsizetype headerOffsetAt) const {
        // Four numbers in a row: header offset, header size, bits offset, bits size. A missing
        // header or a range that leaves the record gives a null image.
        const quint32 headerAt = u32(headerOffsetAt), headerSize = u32(headerOffsetAt + 4);
        const quint32 bitsAt = u32(headerOffsetAt + 8), bitsSize = u32(headerOffsetAt + 12);
        if (headerSize == 0 || !m_bytes.has(headerAt, headerSize) ||
            !m_bytes.has(bitsAt, bitsSize)) {
            return QImage();
        }
        return DecodeDib(m_bytes.slice(headerAt, headerSize), m_bytes.slice(bitsAt, bitsSize));
    }

private:
    ByteReader m_bytes;
};

QPolygonF Points(const Record& record, qsizetype at, qsizetype count, bool shortPoints) {
    const qsizetype pointSize = shortPoints ? 4 : 8;
    // The stored count is cut to what the record can hold, which is why the reads below
    // dereference without a check. A 40-byte record with 4-byte points from 28 has room for (40 -
    // 28) / 4 = 3, whatever it claims.
    count = std::min<qsizetype>(count, (record.size() - at) / pointSize);
    QPolygonF points;
    if (count <= 0) {
        return points;
    }
    points.reserve(count);
    const ByteReader& bytes = record.bytes();
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype p = at + i * pointSize;
        points.append(shortPoints ? QPointF(*bytes.i16(p), *bytes.i16(p + 2))
                                  : QPointF(*bytes.i32(p), *bytes.i32(p + 4)));
    }
    return points;
}

// Polygon count at 24, point total at 28, counts from 32, then the points.
std::vector<QPolygonF> PolyPoints(const Record& record, bool shortPoints) {
    const qsizetype polygons = std::min<qsizetype>(record.u32(24), (record.size() - 32) / 4);
    std::vector<QPolygonF> result;
    // The points start behind the table of counts. Two polygons of 3 and 4 short points have their
    // counts at 32 and 36, and their points from 40 and from 40 + 3 * 4 = 52.
    qsizetype at = 32 + std::max<qsizetype>(polygons, 0) * 4;
    const qsizetype pointSize = shortPoints ? 4 : 8;
    for (qsizetype i = 0; i < polygons && at < record.size(); ++i) {
        const qsizetype count = record.u32(32 + i * 4);
        result.push_back(Points(record, at, count, shortPoints));
        // Moves on by the stored count, not by the points really read, so a count too large for
        // the record ends the loop. Capping it at the record's size keeps the product small and
        // still lands past the end.
        at += std::min<qsizetype>(count, record.size()) * pointSize;
    }
    return result;
}

// The object number is at 8 and the font description starts at 12. The face name is up to 32
// UTF-16 units from 40 and stops at the first zero; a record that ends early reads as zero and
// stops it too.
GdiFont Font(const Record& record) {
    GdiFont font;
    font.height = record.i32(12);
    font.escapement = record.i32(20);
    font.weight = record.i32(28);
    const ByteReader& bytes = record.bytes();
    font.italic = bytes.read<quint8>(32).value_or(0) != 0;
    font.underline = bytes.read<quint8>(33).value_or(0) != 0;
    font.strikeOut = bytes.read<quint8>(34).value_or(0) != 0;
    for (qsizetype i = 0; i < 32; ++i) {
        const quint16 unit = bytes.u16(40 + i * 2).value_or(0);
        if (unit == 0) {
            break;
        }
        font.face.append(QChar(unit));
    }
    return font;
}

void Text(GdiPlayer& player, const Record& record, bool wide) {
    const QPointF reference = record.point(36);
    const qsizetype length = record.u32(44);
    const qsizetype textAt = record.u32(48);
    const quint32 options = record.u32(52);
    QString text;
    const ByteReader& bytes = record.bytes();
    const qsizetype available = wide ? (record.size() - textAt) / 2 : record.size() - textAt;
    // The length is cut to the bytes behind textAt: wide text at 76 in an 84-byte record has at
    // most 4 units. An offset past the end makes the room negative, which counts as no text.
    const qsizetype count = std::clamp<qsizetype>(length, 0, std::max<qsizetype>(available, 0));
    if (wide) {
        for (qsizetype i = 0; i < count; ++i) {
            text.append(QChar(bytes.u16(textAt + i * 2).value_or(0)));
        }
    } else {
        text = QString::fromLatin1(bytes.bytes(textAt, count));
    }
    std::optional<QRectF> opaque;
    // This option bit asks for the rectangle at 56 to be filled behind the text; without it the
    // player gets no rectangle.
    if (options & 0x2) {
        opaque = record.rect(56);
    }
    player.text(reference, text, opaque);
}

void Blit(GdiPlayer& player, const Record& record, bool stretched) {
    const QRectF dest(record.point(24), record.extent(32));
    const QImage image = record.dib(84);
    // Decided by the stored header size and not by a null image, so a bitmap that fails to decode
    // is not mistaken for a plain brush fill.
    if (record.u32(88) == 0) {
        player.fillRectWithBrush(dest); // a pattern copy with the selected brush
        return;
    }
    // An unstretched copy stores no source size, so the source takes the destination's; the
    // stretched record has its own at 100.
    QRectF source(record.point(44), dest.size());
    if (stretched) {
        source.setSize(record.extent(100));
    }
    player.image(dest, image, source);
}

// No region data gives nullopt, which is not the same as an empty path: ExtSelectClipRgn treats
// the two differently. The region's header starts at 16 with its rectangle count at 24, and the
// 16-byte rectangles follow from 48, so an 80-byte record holds at most two.
std::optional<QPainterPath> Region(const Record& record) {
    const qsizetype dataSize = record.u32(8);
    if (dataSize == 0) {
        return std::nullopt;
    }
    const qsizetype count = std::min<qsizetype>(record.u32(24), (record.size() - 48) / 16);
    QPainterPath region;
    for (qsizetype i = 0; i < count; ++i) {
        region.addRect(record.rect(48 + i * 16).normalized());
    }
    return region;
}

// Turns one record into a call on the player, which holds the drawing state between records;
// record order therefore matters. Many drawing records keep a bounding box at 8 to 23, which is
// not read, so their own fields begin at 24.
void Play(GdiPlayer& player, const Record& record, quint32 type) {
    switch (type) {
    case SetWindowExtEx:
        player.setWindowExt(record.extent(8));
        break;
    case SetWindowOrgEx:
        player.setWindowOrg(record.point(8));
        break;
    case SetViewportExtEx:
        player.setViewportExt(record.extent(8));
        break;
    case SetViewportOrgEx:
        player.setViewportOrg(record.point(8));
        break;
    case SetMapMode:
        player.setMapMode(record.i32(8));
        break;
    case SetBkMode:
        player.setBackgroundMode(record.i32(8));
        break;
    case SetPolyFillMode:
        player.setPolyFillMode(record.i32(8));
        break;
    case SetTextAlign:
        player.setTextAlign(record.i32(8));
        break;
    case SetTextColor:
        player.setTextColour(ColourRef(record.u32(8)));
        break;
    case SetBkColor:
        player.setBackgroundColour(ColourRef(record.u32(8)));
        break;
    case MoveToEx:
        player.moveTo(record.point(8));
        break;
    case LineTo:
        player.lineTo(record.point(8));
        break;
    case IntersectClipRect:
        player.intersectClip(record.rect(8));
        break;
    case SaveDc:
        player.saveDc();
        break;
    case RestoreDc:
        player.restoreDc(record.i32(8));
        break;
    case SetWorldTransform:
        player.setWorldTransform(record.xform(8));
        break;
    case ModifyWorldTransform:
        // The six floats of the transform fill 8 to 31, which puts the mode at 32.
        player.modifyWorldTransform(record.xform(8), record.i32(32));
        break;
    case SelectObject: {
        const quint32 handle = record.u32(8);
        if (handle & kStockObject) {
            player.selectStockObject(handle & ~kStockObject);
        } else {
            player.selectObject(handle);
        }
        break;
    }
    case DeleteObject:
        player.deleteObject(record.u32(8));
        break;
    case CreatePen:
        // The width is stored as a point: x at 16 is used, y at 20 is passed over, and the colour
        // follows at 24.
        player.setObject(record.u32(8),
                         GdiPen{record.i32(12), double(record.i32(16)), ColourRef(record.u32(24))});
        break;
    case ExtCreatePen:
        // Four bitmap fields come between the object number and the pen, so the style is at 28 and
        // not at 12 as in CreatePen.
        player.setObject(record.u32(8),
                         GdiPen{record.i32(28), double(record.u32(32)), ColourRef(record.u32(40))});
        break;
    case CreateBrushIndirect:
        player.setObject(record.u32(8),
                         GdiBrush{record.i32(12), ColourRef(record.u32(16)), record.i32(20), {}});
        break;
    case CreateDibPatternBrushPt:
        // Only the bitmap comes from the record; the other brush fields are fixed here.
        player.setObject(record.u32(8), GdiBrush{3, Qt::black, 0, record.dib(16)});
        break;
    case ExtCreateFontIndirectW:
        player.setObject(record.u32(8), Font(record));
        break;
    case Ellipse:
        player.ellipse(record.rect(8));
        break;
    case RectangleType:
        player.rectangle(record.rect(8));
        break;
    case RoundRect:
        player.roundRect(record.rect(8), record.extent(24));
        break;
    case ArcType:
        // The box takes up 8 to 23; the points at 24 and 32 then set where the arc begins and
        // ends. Chord and Pie share this layout.
        player.arc(record.rect(8), record.point(24), record.point(32), GdiPlayer::ArcKind::Arc);
        break;
    case Chord:
        player.arc(record.rect(8), record.point(24), record.point(32), GdiPlayer::ArcKind::Chord);
        break;
    case Pie:
        player.arc(record.rect(8), record.point(24), record.point(32), GdiPlayer::ArcKind::Pie);
        break;
    case PolygonType:
        // The point count is at 24 and the points follow from 28. The types ending in 16 differ
        // only in storing each point in 4 bytes instead of 8.
        player.polygons({Points(record, 28, record.u32(24), false)});
        break;
    case Polygon16:
        player.polygons({Points(record, 28, record.u32(24), true)});
        break;
    case Polyline:
        player.polyline(Points(record, 28, record.u32(24), false));
        break;
    case Polyline16:
        player.polyline(Points(record, 28, record.u32(24), true));
        break;
    case PolylineTo:
        player.polylineTo(Points(record, 28, record.u32(24), false));
        break;
    case PolylineTo16:
        player.polylineTo(Points(record, 28, record.u32(24), true));
        break;
    case PolyBezier:
        player.polyBezier(Points(record, 28, record.u32(24), false), false);
        break;
    case PolyBezier16:
        player.polyBezier(Points(record, 28, record.u32(24), true), false);
        break;
    case PolyBezierTo:
        player.polyBezier(Points(record, 28, record.u32(24), false), true);
        break;
    case PolyBezierTo16:
        player.polyBezier(Points(record, 28, record.u32(24), true), true);
        break;
    case PolyPolygon:
        player.polygons(PolyPoints(record, false));
        break;
    case PolyPolygon16:
        player.polygons(PolyPoints(record, true));
        break;
    case PolyPolyline:
    case PolyPolyline16:
        // Drawn one by one as open lines, whereas the polygon types hand over all outlines in a
        // single call.
        for (const QPolygonF& line : PolyPoints(record, type == PolyPolyline16)) {
            player.polyline(line);
        }
        break;
    case BeginPath:
        player.beginPath();
        break;
    case EndPath:
        player.endPath();
        break;
    case CloseFigure:
        player.closeFigure();
        break;
    case FillPath:
        player.fillPath();
        break;
    case StrokePath:
        player.strokePath();
        break;
    case StrokeAndFillPath:
        player.strokeAndFillPath();
        break;
    case AbortPath:
        player.abortPath();
        break;
    case SelectClipPath:
        player.selectClipPath();
        break;
    case ExtSelectClipRgn: {
        const int mode = record.i32(12);
        if (mode == 5) { // RGN_COPY
            // A copy passes a missing region on to the player, while the intersection below does
            // nothing without one. Other modes leave the clip as it is.
            player.setDeviceClip(Region(record), false);
        } else if (mode == 1) { // RGN_AND
            if (const auto region = Region(record)) {
                player.setDeviceClip(region, true);
            }
        }
        break;
    }
    case ExtTextOutA:
        Text(player, record, false);
        break;
    case ExtTextOutW:
        Text(player, record, true);
        break;
    case BitBlt:
        Blit(player, record, false);
        break;
    case StretchBlt:
        Blit(player, record, true);
        break;
    case StretchDiBits: {
        // The destination's size is at 72, far from its position at 24, because the source
        // rectangle and the bitmap offsets come between them.
        const QRectF dest(record.point(24), record.extent(72));
        const QRectF source(record.point(32), record.extent(40));
        player.image(dest, record.dib(48), source);
        break;
    }
    default:
        break;
    }
}

} // namespace

// A bad header throws, but a damaged record further on only ends the playing, and what has been
// drawn up to there is returned as the picture.
GraphicPtr DecodeEnhancedMetafile(const QByteArray& bytes) {
    const ByteReader file(bytes);
    const EmfHeader header = ReadHeader(file);
    QImage canvas = MetafileCanvas(header.size);
    {
        // The inner block ends the player and then the painter before the canvas is moved away; a
        // painter must not outlive its use of the image.
        QPainter painter(&canvas);
        GdiPlayer player(painter, header.deviceToPicture, header.devicePixelsPerMm, header.handles);
        qsizetype at = 0;
        // Eight bytes cover type and size, so both reads below have a value. The header record
        // passes through the loop as well and falls to Play's default.
        while (file.has(at, 8)) {
            const quint32 type = *file.u32(at);
            const qsizetype size = *file.u32(at + 4);
            // A size below 8 could not even hold type and size, and a size of 0 would keep the
            // loop on the same record for ever.
            if (size < 8 || size % 4 != 0 || type == Eof) {
                break;
            }
            Play(player, Record(file, at, size), type);
            at += size;
        }
    }
    return PlayedMetafile(std::move(canvas));
}

} // namespace lumadesk

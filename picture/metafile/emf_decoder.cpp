// Enhanced metafiles: the header's frame gives the size, then the records are played
// over QPainter through the device-context stand-in.
#include "picture/byte_reader.h"
#include "picture/metafile/dib.h"
#include "picture/metafile/font_charset.h"
#include "picture/metafile/gdi_player.h"
#include "picture/metafile/metafile_canvas.h"
#include "picture/raster_graphic.h"

#include <cmath>

namespace lumadesk {
namespace {

constexpr quint32 kSignature = 0x464D4520; // " EMF"
constexpr double kScreenDpi = 96;
constexpr double kHundredthsOfMmPerInch = 2540;
constexpr quint32 kStockObject = 0x80000000;
// More records than any drawing needs; a file past it shows what came before.
constexpr qint64 kMaxRecords = 4'000'000;
constexpr quint32 kEtoGlyphIndex = 0x10;
constexpr quint32 kEtoPdy = 0x2000;
constexpr quint32 kEtoNoRect = 0x100;
constexpr quint32 kEtoSmallChars = 0x200;
constexpr quint32 kAcSrcAlpha = 0x01;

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
    SetPixelV = 15,
    SetMapMode = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetRop2 = 20,
    SetTextAlign = 22,
    SetTextColor = 24,
    SetBkColor = 25,
    OffsetClipRgn = 26,
    MoveToEx = 27,
    ExcludeClipRect = 29,
    IntersectClipRect = 30,
    ScaleViewportExtEx = 31,
    ScaleWindowExtEx = 32,
    SaveDc = 33,
    RestoreDc = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    AngleArc = 41,
    Ellipse = 42,
    RectangleType = 43,
    RoundRect = 44,
    ArcType = 45,
    Chord = 46,
    Pie = 47,
    LineTo = 54,
    ArcTo = 55,
    PolyDraw = 56,
    SetArcDirection = 57,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    SelectClipPath = 67,
    AbortPath = 68,
    FillRgn = 71,
    FrameRgn = 72,
    InvertRgn = 73,
    PaintRgn = 74,
    ExtSelectClipRgn = 75,
    BitBlt = 76,
    StretchBlt = 77,
    MaskBlt = 78,
    PlgBlt = 79,
    SetDiBitsToDevice = 80,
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
    PolyDraw16 = 92,
    CreateMonoBrush = 93,
    CreateDibPatternBrushPt = 94,
    ExtCreatePen = 95,
    PolyTextOutA = 96,
    PolyTextOutW = 97,
    SmallTextOut = 108,
    AlphaBlend = 114,
    TransparentBlt = 116,
    GradientFill = 118,
};

struct EmfHeader {
    QSize size;
    QTransform deviceToPicture;
    QSizeF devicePixelsPerMm;
    int handles = 0;
};

EmfHeader ReadHeader(const ByteReader& file) {
    const auto type = file.u32(0);
    const auto frameLeft = file.i32(24), frameTop = file.i32(28);
    const auto frameRight = file.i32(32), frameBottom = file.i32(36);
    const auto signature = file.u32(40);
    const auto handles = file.u16(56); // nHandles; 52 holds the record count
    const auto deviceWidth = file.i32(72), deviceHeight = file.i32(76);
    const auto mmWidth = file.i32(80), mmHeight = file.i32(84);
    if (type != Header || signature != kSignature || !handles || !mmHeight || *deviceWidth <= 0 ||
        *deviceHeight <= 0 || *mmWidth <= 0 || *mmHeight <= 0) {
        throw InvalidMetafile();
    }
    const double frameWidth = double(*frameRight) - *frameLeft;
    const double frameHeight = double(*frameBottom) - *frameTop;
    EmfHeader header;
    header.size = QSize(static_cast<int>(std::lround(std::min(std::abs(frameWidth), 1e9) *
                                                     kScreenDpi / kHundredthsOfMmPerInch)),
                        static_cast<int>(std::lround(std::min(std::abs(frameHeight), 1e9) *
                                                     kScreenDpi / kHundredthsOfMmPerInch)));
    if (header.size.isEmpty()) {
        throw InvalidMetafile();
    }
    header.devicePixelsPerMm =
        QSizeF(double(*deviceWidth) / *mmWidth, double(*deviceHeight) / *mmHeight);
    // Device pixels of the reference device to hundredths of a millimetre, then the frame
    // onto the picture.
    QTransform toFrame;
    toFrame.scale(100.0 / header.devicePixelsPerMm.width(),
                  100.0 / header.devicePixelsPerMm.height());
    QTransform frameToPicture;
    frameToPicture.scale(header.size.width() / frameWidth, header.size.height() / frameHeight);
    frameToPicture.translate(-double(*frameLeft), -double(*frameTop));
    header.deviceToPicture = toFrame * frameToPicture;
    header.handles = *handles;
    return header;
}

class Record {
public:
    Record(const ByteReader& file, qsizetype at, qsizetype size) : m_bytes(file.slice(at, size)) {}
    qint32 i32(qsizetype at) const { return m_bytes.i32(at).value_or(0); }
    quint32 u32(qsizetype at) const { return m_bytes.u32(at).value_or(0); }
    double f32(qsizetype at) const {
        const float value = m_bytes.f32(at).value_or(0);
        return std::isfinite(value) ? value : 0;
    }
    QPointF point(qsizetype at) const { return QPointF(i32(at), i32(at + 4)); }
    QSizeF extent(qsizetype at) const { return QSizeF(i32(at), i32(at + 4)); }
    QRectF rect(qsizetype at) const { return QRectF(point(at), point(at + 8)); }
    QTransform xform(qsizetype at) const {
        return QTransform(f32(at), f32(at + 4), f32(at + 8), f32(at + 12), f32(at + 16),
                          f32(at + 20));
    }
    const ByteReader& bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

    // A bitmap given by header and bits offsets from the record's start.
    QImage dib(qsizetype headerOffsetAt, DibReading reading = DibReading::Colours) const {
        const quint32 headerAt = u32(headerOffsetAt), headerSize = u32(headerOffsetAt + 4);
        const quint32 bitsAt = u32(headerOffsetAt + 8), bitsSize = u32(headerOffsetAt + 12);
        if (headerSize == 0 || !m_bytes.has(headerAt, headerSize) ||
            !m_bytes.has(bitsAt, bitsSize)) {
            return QImage();
        }
        return DecodeDib(m_bytes.slice(headerAt, headerSize), m_bytes.slice(bitsAt, bitsSize),
                         reading);
    }

private:
    ByteReader m_bytes;
};

QPolygonF Points(const Record& record, qsizetype at, qsizetype count, bool shortPoints) {
    const qsizetype pointSize = shortPoints ? 4 : 8;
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
    qsizetype at = 32 + std::max<qsizetype>(polygons, 0) * 4;
    const qsizetype pointSize = shortPoints ? 4 : 8;
    for (qsizetype i = 0; i < polygons && at < record.size(); ++i) {
        const qsizetype count = record.u32(32 + i * 4);
        result.push_back(Points(record, at, count, shortPoints));
        at += std::min<qsizetype>(count, record.size()) * pointSize;
    }
    return result;
}

GdiFont Font(const Record& record) {
    GdiFont font;
    font.height = record.i32(12);
    font.escapement = record.i32(20);
    font.weight = record.i32(28);
    const ByteReader& bytes = record.bytes();
    font.italic = bytes.read<quint8>(32).value_or(0) != 0;
    font.underline = bytes.read<quint8>(33).value_or(0) != 0;
    font.strikeOut = bytes.read<quint8>(34).value_or(0) != 0;
    font.charset = bytes.read<quint8>(35).value_or(1);
    for (qsizetype i = 0; i < 32; ++i) {
        const quint16 unit = bytes.u16(40 + i * 2).value_or(0);
        if (unit == 0) {
            break;
        }
        font.face.append(QChar(unit));
    }
    return font;
}

// An EMRTEXT at `at`: reference, count, string offset, options, rectangle, advances offset;
// all offsets count from the record's start.
GdiText EmrText(const GdiPlayer& player, const Record& record, qsizetype at, bool wide) {
    GdiText text;
    text.reference = record.point(at);
    const qsizetype length = record.u32(at + 8);
    const qsizetype textAt = record.u32(at + 12);
    text.options = static_cast<int>(record.u32(at + 16));
    const qsizetype dxAt = record.u32(at + 36);
    const ByteReader& bytes = record.bytes();
    const qsizetype unit = wide ? 2 : 1;
    const qsizetype available =
        textAt <= record.size() ? (record.size() - textAt) / unit : qsizetype{0};
    const qsizetype count = std::clamp<qsizetype>(length, 0, available);
    if (wide && (text.options & kEtoGlyphIndex)) {
        for (qsizetype i = 0; i < count; ++i) {
            text.glyphs.push_back(bytes.u16(textAt + i * 2).value_or(0));
        }
    } else if (wide) {
        for (qsizetype i = 0; i < count; ++i) {
            text.text.append(QChar(bytes.u16(textAt + i * 2).value_or(0)));
        }
    } else {
        text.text = DecodeFontText(bytes.bytes(textAt, count), player.font().charset);
    }
    // One advance per character; with ETO_PDY a pair (across, down) per character.
    const qsizetype step = (text.options & kEtoPdy) ? 8 : 4;
    if (dxAt > 0 && bytes.has(dxAt, count * step)) {
        for (qsizetype i = 0; i < count; ++i) {
            text.advances.push_back(record.i32(dxAt + i * step));
        }
    }
    if (text.options & 0x6) {
        text.rect = record.rect(at + 20);
    }
    return text;
}

void Text(GdiPlayer& player, const Record& record, bool wide) {
    player.text(EmrText(player, record, 36, wide));
}

void PolyText(GdiPlayer& player, const Record& record, bool wide) {
    constexpr qsizetype kEmrTextSize = 40;
    const qsizetype strings =
        std::min<qsizetype>(record.u32(36), (record.size() - 40) / kEmrTextSize);
    for (qsizetype i = 0; i < strings; ++i) {
        player.text(EmrText(player, record, 40 + i * kEmrTextSize, wide));
    }
}

void SmallText(GdiPlayer& player, const Record& record) {
    GdiText text;
    text.reference = record.point(8);
    const qsizetype length = std::max<qint32>(record.i32(16), 0);
    const quint32 options = record.u32(20);
    text.options = static_cast<int>(options & ~kEtoGlyphIndex);
    qsizetype at = 36;
    if (!(options & kEtoNoRect)) {
        text.rect = record.rect(36);
        at += 16;
    }
    const ByteReader& bytes = record.bytes();
    if (options & kEtoSmallChars) {
        text.text = DecodeFontText(bytes.bytes(at, length), player.font().charset);
    } else {
        for (qsizetype i = 0; i < length && bytes.has(at + i * 2, 2); ++i) {
            const quint16 unit = *bytes.u16(at + i * 2);
            if (options & kEtoGlyphIndex) {
                text.glyphs.push_back(unit);
            } else {
                text.text.append(QChar(unit));
            }
        }
    }
    player.text(text);
}

// A bitmap blit: destination at 24, ROP at 40, source origin at 44, source bitmap
// described at 84; StretchBlt adds the source extent at 100.
GdiBlit Blit(const Record& record, bool stretched) {
    GdiBlit blit;
    blit.destination = QRectF(record.point(24), record.extent(32));
    blit.rop = record.u32(40);
    if (record.u32(88) != 0) {
        blit.source = record.dib(84);
        blit.sourceRect =
            QRectF(record.point(44), stretched ? record.extent(100) : blit.destination.size());
    }
    return blit;
}

// A region in a record: RGNDATA at `at` (header of 32 bytes, then rectangles).
std::optional<GdiRegion> Region(const Record& record, qsizetype at) {
    if (!record.bytes().has(at, 32)) {
        return std::nullopt;
    }
    const qsizetype count = std::min<qsizetype>(record.u32(at + 8), (record.size() - at - 32) / 16);
    GdiRegion region;
    region.device = true;
    region.rects.reserve(std::max<qsizetype>(count, 0));
    for (qsizetype i = 0; i < count; ++i) {
        const QRectF rect = record.rect(at + 32 + i * 16);
        region.rects.push_back(QRect(QPoint(int(rect.left()), int(rect.top())),
                                     QPoint(int(rect.right()) - 1, int(rect.bottom()) - 1)));
    }
    return region;
}

std::optional<GdiBrush> BrushIn(const GdiPlayer& player, quint32 handle) {
    if (handle & kStockObject) {
        return std::nullopt; // stock brushes through the selected one is close enough
    }
    return player.brushObject(handle);
}

QColor VertexColour(const Record& record, qsizetype at) {
    return QColor(record.bytes().u16(at).value_or(0) >> 8,
                  record.bytes().u16(at + 2).value_or(0) >> 8,
                  record.bytes().u16(at + 4).value_or(0) >> 8);
}

void Gradient(GdiPlayer& player, const Record& record) {
    constexpr qsizetype kVertexSize = 16;
    const qsizetype vertices =
        std::min<qsizetype>(record.u32(24), (record.size() - 36) / kVertexSize);
    const qsizetype shapes = record.u32(28);
    const quint32 mode = record.u32(32);
    const qsizetype shapesAt = 36 + std::max<qsizetype>(vertices, 0) * kVertexSize;
    const auto vertex = [&](quint32 index) { return 36 + qsizetype{index} * kVertexSize; };
    if (mode == 2) { // GRADIENT_FILL_TRIANGLE
        const qsizetype count = std::min<qsizetype>(shapes, (record.size() - shapesAt) / 12);
        for (qsizetype i = 0; i < count; ++i) {
            QPolygonF triangle;
            QColor colours[3];
            bool valid = true;
            for (int corner = 0; corner < 3; ++corner) {
                const quint32 index = record.u32(shapesAt + i * 12 + corner * 4);
                valid = valid && index < quint32(vertices);
                triangle.append(record.point(vertex(index)));
                colours[corner] = VertexColour(record, vertex(index) + 8);
            }
            if (valid) {
                player.gradientTriangle(triangle, colours);
            }
        }
        return;
    }
    const qsizetype count = std::min<qsizetype>(shapes, (record.size() - shapesAt) / 8);
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 a = record.u32(shapesAt + i * 8), b = record.u32(shapesAt + i * 8 + 4);
        if (a >= quint32(vertices) || b >= quint32(vertices)) {
            continue;
        }
        player.gradientRect(QRectF(record.point(vertex(a)), record.point(vertex(b))),
                            VertexColour(record, vertex(a) + 8),
                            VertexColour(record, vertex(b) + 8), mode == 1);
    }
}

void PolyDrawRecord(GdiPlayer& player, const Record& record, bool shortPoints) {
    const qsizetype count = std::min<qsizetype>(record.u32(24), record.size());
    const QPolygonF points = Points(record, 28, count, shortPoints);
    const qsizetype typesAt = 28 + points.size() * (shortPoints ? 4 : 8);
    std::vector<quint8> types;
    for (qsizetype i = 0; i < points.size(); ++i) {
        types.push_back(record.bytes().read<quint8>(typesAt + i).value_or(0));
    }
    player.polyDraw(points, types);
}

ClipArea::Combine CombineMode(qint32 mode) {
    return mode >= 1 && mode <= 5 ? ClipArea::Combine(mode) : ClipArea::Combine::Copy;
}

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
    case SetRop2:
        player.setRop2(record.i32(8));
        break;
    case SetArcDirection:
        player.setArcDirection(record.i32(8));
        break;
    case ScaleViewportExtEx:
        player.scaleViewportExt(record.i32(8), record.i32(12), record.i32(16), record.i32(20));
        break;
    case ScaleWindowExtEx:
        player.scaleWindowExt(record.i32(8), record.i32(12), record.i32(16), record.i32(20));
        break;
    case ExcludeClipRect:
        player.excludeClip(record.rect(8));
        break;
    case OffsetClipRgn:
        player.offsetClip(record.point(8));
        break;
    case SetPixelV:
        player.setPixel(record.point(8), ColourRef(record.u32(16)));
        break;
    case AngleArc:
        player.angleArc(record.point(8), record.u32(16), record.f32(20), record.f32(24));
        break;
    case ArcTo:
        player.arcTo(record.rect(8), record.point(24), record.point(32));
        break;
    case PolyDraw:
        PolyDrawRecord(player, record, false);
        break;
    case PolyDraw16:
        PolyDrawRecord(player, record, true);
        break;
    case FillRgn:
    case PaintRgn:
        if (const auto region = Region(record, type == FillRgn ? 32 : 28)) {
            player.fillRegion(*region,
                              type == FillRgn ? BrushIn(player, record.u32(28)) : std::nullopt);
        }
        break;
    case FrameRgn:
        if (const auto region = Region(record, 40)) {
            player.frameRegion(*region, BrushIn(player, record.u32(28)),
                               QSizeF(record.i32(32), record.i32(36)));
        }
        break;
    case InvertRgn:
        if (const auto region = Region(record, 28)) {
            player.invertRegion(*region);
        }
        break;
    case GradientFill:
        Gradient(player, record);
        break;
    case PolyTextOutA:
    case PolyTextOutW:
        PolyText(player, record, type == PolyTextOutW);
        break;
    case SmallTextOut:
        SmallText(player, record);
        break;
    case CreateMonoBrush:
        player.setObject(record.u32(8), GdiBrush{3, Qt::black, 0,
                                                 record.dib(16, DibReading::MonochromeBits), true});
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
        player.setObject(record.u32(8),
                         GdiPen{record.i32(12), double(record.i32(16)), ColourRef(record.u32(24))});
        break;
    case ExtCreatePen:
        player.setObject(record.u32(8),
                         GdiPen{record.i32(28), double(record.u32(32)), ColourRef(record.u32(40))});
        break;
    case CreateBrushIndirect:
        player.setObject(record.u32(8),
                         GdiBrush{record.i32(12), ColourRef(record.u32(16)), record.i32(20), {}});
        break;
    case CreateDibPatternBrushPt:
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
        player.arc(record.rect(8), record.point(24), record.point(32), GdiPlayer::ArcKind::Arc);
        break;
    case Chord:
        player.arc(record.rect(8), record.point(24), record.point(32), GdiPlayer::ArcKind::Chord);
        break;
    case Pie:
        player.arc(record.rect(8), record.point(24), record.point(32), GdiPlayer::ArcKind::Pie);
        break;
    case PolygonType:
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
        player.selectClipPath(record.i32(8));
        break;
    case ExtSelectClipRgn:
        // An empty region (no data) with RGN_COPY takes the clip away.
        player.selectClipRegion(record.u32(8) == 0 ? std::nullopt : Region(record, 16),
                                CombineMode(record.i32(12)));
        break;
    case ExtTextOutA:
        Text(player, record, false);
        break;
    case ExtTextOutW:
        Text(player, record, true);
        break;
    case BitBlt:
        player.blit(Blit(record, false));
        break;
    case StretchBlt:
        player.blit(Blit(record, true));
        break;
    case MaskBlt: {
        GdiBlit blit = Blit(record, false);
        blit.mask = record.dib(112);
        if (!blit.mask.isNull()) {
            // The mask is read from its own origin; shift it to line up with the source.
            const QPoint maskOrigin(record.i32(100), record.i32(104));
            const QPoint shift = maskOrigin - blit.sourceRect.topLeft().toPoint();
            blit.mask = blit.mask.copy(QRect(shift, blit.source.size()));
        } else {
            blit.rop = (blit.rop & 0x00FF0000) | 0x00000000;
        }
        player.blit(blit);
        break;
    }
    case PlgBlt: {
        const QPointF a = record.point(24), b = record.point(32), c = record.point(40);
        const QImage source = record.dib(96);
        const QRectF from(record.point(48), record.extent(56));
        if (source.isNull() || from.width() == 0 || from.height() == 0) {
            break;
        }
        // Source corners (upper-left, upper-right, lower-left) onto a, b and c: drawn as a
        // unit square mapped by the parallelogram.
        const QTransform toParallelogram(b.x() - a.x(), b.y() - a.y(), c.x() - a.x(), c.y() - a.y(),
                                         a.x(), a.y());
        GdiBlit blit;
        blit.source = source.copy(BoundedAlignedRect(from).intersected(source.rect()));
        blit.sourceRect = QRectF(blit.source.rect());
        blit.destination = QRectF(0, 0, 1, 1);
        player.saveDc();
        player.modifyWorldTransform(toParallelogram, 2);
        player.blit(blit);
        player.restoreDc(-1);
        break;
    }
    case SetDiBitsToDevice: {
        const QImage source = record.dib(48);
        const QRectF from(record.point(32), record.extent(40));
        GdiBlit blit;
        blit.source = source;
        // Source rows count from the bitmap's bottom.
        blit.sourceRect = QRectF(from.x(), source.height() - from.y() - from.height(), from.width(),
                                 from.height());
        blit.destination = QRectF(record.point(24), from.size());
        player.blit(blit);
        break;
    }
    case StretchDiBits: {
        GdiBlit blit;
        blit.destination = QRectF(record.point(24), record.extent(72));
        blit.sourceRect = QRectF(record.point(32), record.extent(40));
        blit.rop = record.u32(68);
        if (record.u32(52) != 0) {
            blit.source = record.dib(48);
        }
        player.blit(blit);
        break;
    }
    case TransparentBlt: {
        GdiBlit blit = Blit(record, true);
        const QColor key = ColourRef(blit.rop);
        blit.rop = 0x00CC0020;
        blit.source = WithoutColour(blit.source.convertToFormat(QImage::Format_ARGB32), key.rgb());
        player.blit(blit);
        break;
    }
    case AlphaBlend: {
        GdiBlit blit = Blit(record, true);
        // BLENDFUNCTION: SourceConstantAlpha in bits 16-23, AC_SRC_ALPHA in bits 24-31.
        const int constantAlpha = (record.u32(40) >> 16) & 0xFF;
        if (((record.u32(40) >> 24) & 0xFF) == kAcSrcAlpha && !blit.source.isNull()) {
            blit.source = record.dib(84, DibReading::PremultipliedAlpha);
        }
        blit.rop = 0x00CC0020;
        if (!blit.source.isNull() && constantAlpha < 255) {
            QImage faded(blit.source.size(), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter painter(&faded);
            painter.setOpacity(constantAlpha / 255.0);
            painter.drawImage(0, 0, blit.source);
            painter.end();
            blit.source = faded;
        }
        player.blit(blit);
        break;
    }
    default:
        break;
    }
}

} // namespace

GraphicPtr DecodeEnhancedMetafile(const QByteArray& bytes) {
    const ByteReader file(bytes);
    const EmfHeader header = ReadHeader(file);
    QImage canvas = MetafileCanvas(header.size);
    {
        QPainter painter(&canvas);
        GdiPlayer player(painter, header.deviceToPicture, header.devicePixelsPerMm, header.handles);
        qsizetype at = 0;
        for (qint64 records = 0; file.has(at, 8) && records < kMaxRecords && !player.workSpent();
             ++records) {
            const quint32 type = *file.u32(at);
            const qsizetype size = *file.u32(at + 4);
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

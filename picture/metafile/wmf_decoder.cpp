// Windows metafiles: a placeable header gives the size, then the records are played
// over QPainter through the device-context stand-in.
#include "picture/byte_reader.h"
#include "picture/metafile/dib.h"
#include "picture/metafile/font_charset.h"
#include "picture/metafile/gdi_constants.h"
#include "picture/metafile/gdi_player.h"
#include "picture/metafile/metafile_canvas.h"

#include <QPicture>
#include <cmath>

namespace lumadesk {
namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kHeaderSize = 18;
// More records than any drawing needs; a file past it shows what came before.
constexpr qint64 kMaxRecords = 4'000'000;

enum Function : quint16 {
    Eof = 0x0000,
    SaveDc = 0x001E,
    RealizePalette = 0x0035,
    SetBkColor = 0x0201,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetPolyFillMode = 0x0106,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    RestoreDc = 0x0127,
    DibCreatePatternBrush = 0x0142,
    DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9,
    SetTextColor = 0x0209,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    CreatePalette = 0x00F7,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    PatBlt = 0x061D,
    Ellipse = 0x0418,
    Rectangle = 0x041B,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    RoundRect = 0x061C,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
};

struct Header {
    QSize size;
    QRectF box; // logical units of the placeable header
    bool placeable = false;
    qsizetype recordsAt = 0;
    int objects = 0;
};

// One record: its parameters are 16-bit words after the 6-byte record header.
class Record {
public:
    Record(const ByteReader& file, qsizetype at, qsizetype size)
        : m_params(file.slice(at + 6, size - 6)) {}
    qsizetype size() const { return m_params.size(); }
    int word(int index) const { return m_params.i16(qsizetype{index} * 2).value_or(0); }
    quint16 uword(int index) const { return m_params.u16(qsizetype{index} * 2).value_or(0); }
    quint32 dword(int index) const { return m_params.u32(qsizetype{index} * 2).value_or(0); }
    bool hasWords(qsizetype count) const { return m_params.has(0, count * 2); }
    const ByteReader& params() const { return m_params; }
    QPointF point(int index) const { return QPointF(word(index + 1), word(index)); } // y, x
    QRectF rect(int index) const { // bottom, right, top, left
        return QRectF(QPointF(word(index + 3), word(index + 2)),
                      QPointF(word(index + 1), word(index)));
    }

private:
    ByteReader m_params;
};

QPolygonF Points(const ByteReader& params, qsizetype at, qsizetype count) {
    QPolygonF points;
    count = std::min(count, (params.size() - at) / 4);
    if (count <= 0) {
        return points;
    }
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        points.append(QPointF(*params.i16(at + 4 * i), *params.i16(at + 4 * i + 2)));
    }
    return points;
}

QString Text(const GdiPlayer& player, const ByteReader& params, qsizetype at, qsizetype length) {
    return DecodeFontText(params.bytes(at, std::max<qsizetype>(length, 0)), player.font().charset);
}

// A region object: bounds, then scans of (count, top, bottom, count/2 x-pairs, count).
GdiRegion Region(const Record& record) {
    GdiRegion region;
    const int scans = record.uword(5);
    qsizetype word = 11;
    for (int scan = 0; scan < scans && record.hasWords(word + 3); ++scan) {
        const int count = record.uword(int(word));
        const int top = record.word(int(word + 1)), bottom = record.word(int(word + 2));
        for (int pair = 0; pair + 1 < count && record.hasWords(word + 3 + pair + 2); pair += 2) {
            const int left = record.word(int(word + 3 + pair));
            const int right = record.word(int(word + 4 + pair));
            if (right > left && bottom > top) {
                region.rects.push_back(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
            }
        }
        word += 4 + count;
    }
    if (scans == 0) {
        const QRect bounds(QPoint(record.word(7), record.word(8)),
                           QPoint(record.word(9) - 1, record.word(10) - 1));
        if (!bounds.isEmpty()) {
            region.rects.push_back(bounds);
        }
    }
    return region;
}

// A WMF without placeable header records no size: its window extent stands for it.
std::optional<QRectF> WindowOfRecords(const ByteReader& file, qsizetype at) {
    QPointF origin;
    while (file.has(at, 6)) {
        const qsizetype size = qsizetype{*file.u32(at)} * 2;
        const quint16 function = *file.u16(at + 4);
        if (size < 6 || function == Eof) {
            break;
        }
        const Record record(file, at, size);
        if (function == SetWindowOrg) {
            origin = record.point(0);
        } else if (function == SetWindowExt) {
            return QRectF(origin, QSizeF(record.word(1), record.word(0)));
        }
        at += size;
    }
    return std::nullopt;
}

Header ReadHeader(const ByteReader& file) {
    Header header;
    qsizetype at = 0;
    if (file.u32(0) == kPlaceableKey) {
        const auto left = file.i16(6), top = file.i16(8), right = file.i16(10),
                   bottom = file.i16(12);
        const auto inch = file.u16(14);
        if (!bottom || !inch || *inch == 0) {
            throw InvalidMetafile();
        }
        header.placeable = true;
        header.box = QRectF(QPointF(*left, *top), QPointF(*right, *bottom));
        header.size =
            QSize(static_cast<int>(std::lround(std::abs(*right - *left) * kScreenDpi / *inch)),
                  static_cast<int>(std::lround(std::abs(*bottom - *top) * kScreenDpi / *inch)));
        at = kPlaceableSize;
    }
    const auto type = file.u16(at);
    const auto headerWords = file.u16(at + 2);
    const auto objects = file.u16(at + 10);
    if (!type || (*type != 1 && *type != 2) || headerWords != 9 || !objects) {
        throw InvalidMetafile();
    }
    header.objects = *objects;
    header.recordsAt = at + kHeaderSize;
    if (!header.placeable) {
        const std::optional<QRectF> window = WindowOfRecords(file, header.recordsAt);
        if (window) {
            header.box = *window;
            header.size = QSize(static_cast<int>(std::abs(window->width())),
                                static_cast<int>(std::abs(window->height())));
        }
    }
    return header;
}

GdiPen Pen(const Record& record) {
    return GdiPen{record.uword(0), static_cast<double>(record.word(1)), ColourRef(record.dword(3))};
}

GdiBrush Brush(const Record& record) {
    return GdiBrush{
        BrushStyle(record.uword(0)), ColourRef(record.dword(1)), HatchStyle(record.uword(3)), {}};
}

// The bounds of what a metafile without size draws, in its logical units (one per pixel).
QRectF DrawingBounds(const ByteReader& file, const Header& header);

GdiFont Font(const Record& record) {
    GdiFont font;
    font.height = record.word(0);
    font.escapement = record.word(2);
    font.weight = record.word(4);
    const ByteReader& params = record.params();
    font.italic = params.read<quint8>(10).value_or(0) != 0;
    font.underline = params.read<quint8>(11).value_or(0) != 0;
    font.strikeOut = params.read<quint8>(12).value_or(0) != 0;
    font.charset = params.read<quint8>(13).value_or(1);
    const QByteArray face = params.bytes(18, 32);
    font.face =
        QString::fromLatin1(face.left(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0')));
    return font;
}

GdiBrush PatternBrush(const Record& record) {
    const ByteReader dib = record.params().slice(4, record.size() - 4);
    const qsizetype headerSize = PackedDibHeaderSize(dib);
    GdiBrush brush{BrushStyle::Pattern, Qt::black, {}, {}};
    if (headerSize > 0) {
        brush.pattern = DecodeDib(dib.slice(0, headerSize), dib.slice(headerSize, dib.size()));
    }
    return brush;
}

// The DIB blits: [rop] then from firstWord [srcH srcW] ySrc xSrc destH destW yDest xDest, then
// the DIB; without a DIB (a pattern blit) a reserved word comes before the coordinates.
void DrawDib(GdiPlayer& player, const Record& record, int firstWord, bool stretched) {
    GdiBlit blit;
    blit.rop = record.dword(0);
    const int sourceWords = stretched ? 4 : 2;
    const bool withBitmap = record.size() > qsizetype{firstWord + sourceWords + 4} * 2 + 2;
    const int at = withBitmap ? firstWord : firstWord + 1;
    const int destAt = at + sourceWords;
    blit.destination = QRectF(record.word(destAt + 3), record.word(destAt + 2),
                              record.word(destAt + 1), record.word(destAt));
    if (withBitmap) {
        const qsizetype dibAt = qsizetype{destAt + 4} * 2;
        const ByteReader dib = record.params().slice(dibAt, record.size() - dibAt);
        const qsizetype headerSize = PackedDibHeaderSize(dib);
        if (headerSize > 0) {
            blit.source = DecodeDib(dib.slice(0, headerSize), dib.slice(headerSize, dib.size()));
        }
    }
    blit.sourceRect = stretched ? QRectF(record.word(at + 3), record.word(at + 2),
                                         record.word(at + 1), record.word(at))
                                : QRectF(record.word(at + 1), record.word(at),
                                         blit.destination.width(), blit.destination.height());
    player.blit(blit);
}

void DibToDevice(GdiPlayer& player, const Record& record) {
    // colorUse, scanCount, startScan, ySrc, xSrc, height, width, yDest, xDest, DIB.
    constexpr qsizetype kDibAt = 18;
    const ByteReader dib = record.params().slice(kDibAt, record.size() - kDibAt);
    const qsizetype headerSize = PackedDibHeaderSize(dib);
    if (headerSize == 0) {
        return;
    }
    GdiBlit blit;
    blit.source = DecodeDib(dib.slice(0, headerSize), dib.slice(headerSize, dib.size()));
    const QSizeF size(record.word(6), record.word(5));
    // Source rows count from the bitmap's bottom.
    blit.sourceRect = QRectF(record.word(4), blit.source.height() - record.word(3) - size.height(),
                             size.width(), size.height());
    blit.destination = QRectF(QPointF(record.word(8), record.word(7)), size);
    player.blit(blit);
}

void TextRecord(GdiPlayer& player, const Record& record) {
    const ByteReader& params = record.params();
    GdiText text;
    text.reference = record.point(0);
    const int length = std::max(record.word(2), 0);
    text.options = record.uword(3);
    qsizetype textAt = 8;
    if ((text.options & (Eto::Opaque | Eto::Clipped)) && record.hasWords(8)) {
        text.rect = QRectF(QPointF(record.word(4), record.word(5)),
                           QPointF(record.word(6), record.word(7)));
        textAt = 16;
    }
    text.text = Text(player, params, textAt, length);
    const qsizetype dxAt = textAt + ((length + 1) & ~1);
    if (params.has(dxAt, qsizetype{length} * 2)) {
        // One advance per byte: a double-byte character takes the sum of its two.
        const qsizetype characters = text.text.size();
        for (qsizetype i = 0; i < length; ++i) {
            const double advance = *params.i16(dxAt + i * 2);
            if (qsizetype(text.advances.size()) < characters) {
                text.advances.push_back(advance);
            } else if (!text.advances.empty()) {
                text.advances.back() += advance;
            }
        }
        if (qsizetype(text.advances.size()) != characters) {
            text.advances.clear();
        }
    }
    player.text(text);
}

void Play(GdiPlayer& player, const Record& record, quint16 function, bool placeable) {
    const ByteReader& params = record.params();
    switch (function) {
    case SetMapMode:
        // A placeable header fixes the frame, so only the scaled modes keep it.
        if (!placeable || MapMode(record.word(0)) == MapMode::Isotropic ||
            MapMode(record.word(0)) == MapMode::Anisotropic) {
            player.setMapMode(MapMode(record.word(0)));
        }
        break;
    case SetViewportOrg:
        if (!placeable) {
            player.setViewportOrg(record.point(0));
        }
        break;
    case SetViewportExt:
        if (!placeable) {
            player.setViewportExt(QSizeF(record.word(1), record.word(0)));
        }
        break;
    case OffsetViewportOrg:
        if (!placeable) {
            player.offsetViewportOrg(record.point(0));
        }
        break;
    case ScaleViewportExt:
        if (!placeable) {
            player.scaleViewportExt(record.word(3), record.word(2), record.word(1), record.word(0));
        }
        break;
    case ScaleWindowExt:
        player.scaleWindowExt(record.word(3), record.word(2), record.word(1), record.word(0));
        break;
    case SetRop2:
        player.setRop2(Rop2(record.word(0)));
        break;
    case ExcludeClipRect:
        player.excludeClip(record.rect(0));
        break;
    case OffsetClipRgn:
        player.offsetClip(record.point(0));
        break;
    case SelectClipRegion:
        player.selectClipRegionObject(record.uword(0));
        break;
    case SetPixel:
        player.setPixel(record.point(2), ColourRef(record.dword(0)));
        break;
    case PatBlt: {
        GdiBlit blit;
        blit.rop = record.dword(0);
        blit.destination = QRectF(record.word(5), record.word(4), record.word(3), record.word(2));
        player.blit(blit);
        break;
    }
    case SetDibToDev:
        DibToDevice(player, record);
        break;
    case FillRegion:
    case PaintRegion:
    case InvertRegion:
    case FrameRegion:
        if (const auto region = player.regionObject(record.uword(0))) {
            if (function == InvertRegion) {
                player.invertRegion(*region);
            } else if (function == PaintRegion) {
                player.fillRegion(*region, std::nullopt);
            } else if (function == FillRegion) {
                player.fillRegion(*region, player.brushObject(record.uword(1)));
            } else {
                player.frameRegion(*region, player.brushObject(record.uword(1)),
                                   QSizeF(record.word(3), record.word(2)));
            }
        }
        break;
    case SaveDc:
        player.saveDc();
        break;
    case RestoreDc:
        player.restoreDc(record.word(0));
        break;
    case SetBkColor:
        player.setBackgroundColour(ColourRef(record.dword(0)));
        break;
    case SetBkMode:
        player.setBackgroundMode(BackgroundMode(record.word(0)));
        break;
    case SetPolyFillMode:
        player.setPolyFillMode(PolyFillMode(record.word(0)));
        break;
    case SetTextAlign:
        player.setTextAlign(record.uword(0));
        break;
    case SetTextColor:
        player.setTextColour(ColourRef(record.dword(0)));
        break;
    case SetWindowOrg:
        player.setWindowOrg(record.point(0));
        break;
    case SetWindowExt:
        player.setWindowExt(QSizeF(record.word(1), record.word(0)));
        break;
    case OffsetWindowOrg:
        player.offsetWindowOrg(record.point(0));
        break;
    case SelectObject:
        player.selectObject(record.uword(0));
        break;
    case DeleteObject:
        player.deleteObject(record.uword(0));
        break;
    case CreatePenIndirect:
        player.addObject(Pen(record));
        break;
    case CreateBrushIndirect:
        player.addObject(Brush(record));
        break;
    case CreateFontIndirect:
        player.addObject(Font(record));
        break;
    case DibCreatePatternBrush:
        player.addObject(PatternBrush(record));
        break;
    case CreateRegion:
        player.addObject(Region(record));
        break;
    case CreatePatternBrush:
    case CreatePalette:
        player.addObject(GdiPlaceholder{});
        break;
    case MoveTo:
        player.moveTo(record.point(0));
        break;
    case LineTo:
        player.lineTo(record.point(0));
        break;
    case Polygon:
        player.polygons({Points(params, 2, record.uword(0))});
        break;
    case Polyline:
        player.polyline(Points(params, 2, record.uword(0)));
        break;
    case PolyPolygon: {
        const int count = record.uword(0);
        std::vector<QPolygonF> polygons;
        qsizetype at = 2 + qsizetype{count} * 2;
        for (int i = 0; i < count && params.has(at, 0); ++i) {
            const qsizetype points = record.uword(1 + i);
            polygons.push_back(Points(params, at, points));
            at += points * 4;
        }
        player.polygons(polygons);
        break;
    }
    case Rectangle:
        player.rectangle(record.rect(0));
        break;
    case Ellipse:
        player.ellipse(record.rect(0));
        break;
    case RoundRect:
        player.roundRect(record.rect(2), QSizeF(record.word(1), record.word(0)));
        break;
    case Arc:
    case Pie:
    case Chord: {
        const auto kind = function == Arc   ? GdiPlayer::ArcKind::Arc
                          : function == Pie ? GdiPlayer::ArcKind::Pie
                                            : GdiPlayer::ArcKind::Chord;
        player.arc(record.rect(4), record.point(2), record.point(0), kind);
        break;
    }
    case IntersectClipRect:
        player.intersectClip(record.rect(0));
        break;
    case TextOut: {
        const int length = record.word(0);
        const qsizetype after = 2 + ((std::max(length, 0) + 1) & ~1);
        GdiText text;
        text.reference = QPointF(params.i16(after + 2).value_or(0), params.i16(after).value_or(0));
        text.text = Text(player, params, 2, length);
        player.text(text);
        break;
    }
    case ExtTextOut:
        TextRecord(player, record);
        break;
    case StretchDib:
        DrawDib(player, record, 3, true);
        break;
    case DibStretchBlt:
        DrawDib(player, record, 2, true);
        break;
    case DibBitBlt:
        DrawDib(player, record, 2, false);
        break;
    default:
        break;
    }
}

// Plays every record onto a painter whose device the header's frame fills.
void PlayAll(const ByteReader& file, const Header& header, QPainter& painter,
             const QTransform& deviceToPicture) {
    GdiPlayer player(painter, deviceToPicture, QSizeF(kScreenDpi / 25.4, kScreenDpi / 25.4),
                     header.objects);
    player.setMapMode(MapMode::Anisotropic);
    player.setWindowOrg(header.box.topLeft());
    player.setWindowExt(header.box.size());
    player.setViewportExt(QSizeF(header.size));
    qsizetype at = header.recordsAt;
    for (qint64 records = 0; file.has(at, 6) && records < kMaxRecords && !player.workSpent();
         ++records) {
        const qsizetype size = qsizetype{*file.u32(at)} * 2;
        const quint16 function = *file.u16(at + 4);
        if (size < 6 || function == Eof) {
            break;
        }
        Play(player, Record(file, at, size), function, header.placeable);
        at += size;
    }
}

QRectF DrawingBounds(const ByteReader& file, const Header& header) {
    // Recorded, not drawn: the recording knows the bounds of every drawing.
    Header unscaled = header;
    unscaled.box = QRectF(0, 0, 1, 1);
    unscaled.size = QSize(1, 1);
    QPicture recording;
    {
        QPainter painter(&recording);
        PlayAll(file, unscaled, painter, QTransform());
    }
    return QRectF(recording.boundingRect());
}

} // namespace

GraphicPtr DecodeWindowsMetafile(const QByteArray& bytes) {
    const ByteReader file(bytes);
    Header header = ReadHeader(file);
    if (header.size.isEmpty()) {
        // Neither a placeable header nor a window: the frame is what it draws.
        const QRectF bounds = DrawingBounds(file, header);
        if (bounds.isEmpty()) {
            throw InvalidMetafile();
        }
        header.box = bounds;
        header.size = bounds.toAlignedRect().size();
    }
    QImage canvas = MetafileCanvas(header.size);
    {
        QPainter painter(&canvas);
        PlayAll(file, header, painter, QTransform());
    }
    return PlayedMetafile(std::move(canvas));
}

} // namespace lumadesk

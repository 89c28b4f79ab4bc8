// Windows metafiles: a placeable header gives the size; the records are kept and played
// through the device-context stand-in and a rasteriser whenever a part is drawn.
#include "picture/byte_reader.h"
#include "picture/cpu_deadline.h"
#include "picture/metafile/gdi_player.h"
#include "picture/metafile/metafile_canvas.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/metafile/painter_rasteriser.h"
#include "picture/metafile/record_loop.h"
#include "picture/metafile/wmf_play.h"

#include <QPicture>
#include <cmath>

namespace lumadesk {
namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kHeaderSize = 18;

struct Header {
    QSize size;
    QRectF box; // logical units of the placeable header
    bool placeable = false;
    qsizetype recordsAt = 0;
    int objects = 0;
};

// A WMF without placeable header records no size: its window extent stands for it.
std::optional<QRectF> WindowOfRecords(const ByteReader& file, qsizetype at) {
    QPointF origin;
    std::optional<QRectF> window;
    ForEachRecord(file, at, RecordFraming::Windows, [&](quint32 function, const ByteReader& bytes) {
        const WmfRecord record(bytes);
        if (wmf::Function(function) == wmf::Function::SetWindowOrg) {
            origin = wmf::ReadPoint(record);
        } else if (wmf::Function(function) == wmf::Function::SetWindowExt) {
            window = QRectF(origin, wmf::ReadExtent(record));
        }
        return !window;
    });
    return window;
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

// Plays every record through a rasteriser that draws the header's frame from `origin` on.
void PlayAll(const ByteReader& file, const Header& header, Rasteriser& raster, QPoint origin,
             DrawingWork work, const RecordObserver* observer = nullptr) {
    GdiPlayer player(raster, QTransform(), QSizeF(kScreenDpi / 25.4, kScreenDpi / 25.4),
                     header.objects, origin, work);
    player.setMapMode(MapMode::Anisotropic);
    player.setWindowOrg(header.box.topLeft());
    player.setWindowExt(header.box.size());
    player.setViewportExt(QSizeF(header.size));
    RecordPlace place{0, header.recordsAt};
    ForEachRecord(file, header.recordsAt, RecordFraming::Windows,
                  [&](quint32 function, const ByteReader& record) {
                      wmf::PlayRecord(player, function, record, place, header.placeable, observer);
                      ++place.index;
                      place.offset += record.size();
                      return !player.workSpent();
                  });
}

// The bounds of what a metafile without size draws, in its logical units (one per pixel).
QRectF DrawingBounds(const ByteReader& file, const Header& header, DrawingWork work) {
    // Recorded, not drawn: the recording knows the bounds of every drawing.
    Header unscaled = header;
    unscaled.box = QRectF(0, 0, 1, 1);
    unscaled.size = QSize(1, 1);
    QPicture recording;
    {
        QPainter painter(&recording);
        PainterRasteriser raster(painter, QPoint());
        PlayAll(file, unscaled, raster, QPoint(), work);
    }
    // From the corners: QRect's own width and height overflow for a drawing that reaches the
    // int limits.
    const QRect bounds = recording.boundingRect();
    if (!bounds.isValid()) {
        return QRectF();
    }
    // A one-pixel outline along the right and bottom edge sets the pixels after them.
    return QRectF(QPointF(bounds.left(), bounds.top()),
                  QPointF(double(bounds.right()) + 2, double(bounds.bottom()) + 2));
}

// The checked records with the header's frame, played from the start on each drawing.
class WindowsRecords : public MetafileRecords {
public:
    WindowsRecords(QByteArray records, const Header& header)
        : m_records(std::move(records)), m_header(header) {}

    void play(Rasteriser& raster, QPoint origin, DrawingWork work,
              const RecordObserver* observer) const override {
        PlayAll(ByteReader(m_records), m_header, raster, origin, work, observer);
    }

private:
    QByteArray m_records;
    Header m_header;
};

} // namespace

GraphicPtr DecodeWindowsMetafile(const QByteArray& bytes, PixelBudget& budget) {
    const ByteReader file(bytes);
    Header header = ReadHeader(file);
    if (header.size.isEmpty()) {
        // Neither a placeable header nor a window: the frame is what it draws, measured
        // within the load's own allowance.
        const CpuDeadline deadline(kPreviewCpuAllowance);
        const QRectF bounds =
            DrawingBounds(file, header, DrawingWork(kDrawingWorkUnits, &deadline));
        // Whole pixels, and no side longer than any canvas the budget allows.
        if (bounds.isEmpty() || bounds.width() > kMaxCanvasSide ||
            bounds.height() > kMaxCanvasSide) {
            throw InvalidMetafile();
        }
        header.box = bounds;
        header.size = QSize(int(bounds.width()), int(bounds.height()));
    }
    TakeMetafileCanvas(header.size, budget);
    return std::make_shared<MetafileGraphic>(
        header.size,
        std::make_shared<WindowsRecords>(
            CheckedRecords(bytes, header.recordsAt, RecordFraming::Windows, budget), header));
}

} // namespace lumadesk

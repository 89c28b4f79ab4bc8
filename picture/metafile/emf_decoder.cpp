// Enhanced metafiles: the header's frame gives the size; the records are kept and played
// through the device-context stand-in and a rasteriser whenever a part is drawn.
#include "picture/byte_reader.h"
#include "picture/metafile/emf_play.h"
#include "picture/metafile/gdi_player.h"
#include "picture/metafile/metafile_canvas.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/metafile/record_loop.h"

#include <cmath>

namespace lumadesk {
namespace {

constexpr quint32 kSignature = 0x464D4520; // " EMF"
constexpr double kHundredthsOfMmPerInch = 2540;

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
    if (type != quint32(emf::RecordType::Header) || signature != kSignature || !handles ||
        !mmHeight || *deviceWidth <= 0 || *deviceHeight <= 0 || *mmWidth <= 0 || *mmHeight <= 0) {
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

// The checked records with the header's mapping, played from the start on each drawing.
class EnhancedRecords : public MetafileRecords {
public:
    EnhancedRecords(QByteArray records, const EmfHeader& header)
        : m_records(std::move(records)), m_header(header) {}

    void play(Rasteriser& raster, QPoint origin, DrawingWork work,
              const RecordObserver* observer) const override {
        GdiPlayer player(raster, m_header.deviceToPicture, m_header.devicePixelsPerMm,
                         m_header.handles, origin, work);
        // The records' boxes are inclusive-inclusive: figures keep their right and bottom edge.
        player.setGraphicsMode(GraphicsMode::Advanced);
        RecordPlace place{0, 0};
        ForEachRecord(ByteReader(m_records), 0, RecordFraming::Enhanced,
                      [&](quint32 type, const ByteReader& record) {
                          emf::PlayRecord(player, type, EmfRecord(record), place, observer);
                          ++place.index;
                          place.offset += record.size();
                          return !player.workSpent();
                      });
    }

private:
    QByteArray m_records;
    EmfHeader m_header;
};

} // namespace

GraphicPtr DecodeEnhancedMetafile(const QByteArray& bytes, PixelBudget& budget) {
    const EmfHeader header = ReadHeader(ByteReader(bytes));
    TakeMetafileCanvas(header.size, budget);
    return std::make_shared<MetafileGraphic>(
        header.size, std::make_shared<EnhancedRecords>(
                         CheckedRecords(bytes, 0, RecordFraming::Enhanced, budget), header));
}

} // namespace lumadesk

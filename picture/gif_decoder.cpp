// GIF images through giflib: the first frame on the logical screen, with its own
// transparent colour.
#include "base/failure.h"
#include "picture/decoders.h"
#include "picture/framed_graphic.h"
#include "picture/gif_lzw.h"
#include "picture/picture_limits.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <vector>

namespace lumadesk {
namespace {

constexpr int kNoTransparency = -1;

Failure UnknownVersion() {
    return Failure("Unknown GIF version");
}
Failure CorruptData() {
    return Failure("GIF encoded data is corrupt");
}
Failure InvalidGif() {
    return Failure("GIF image is not valid");
}

struct MemoryReader {
    const QByteArray* bytes;
    qsizetype at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int wanted) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const qsizetype count = std::min<qsizetype>(wanted, reader->bytes->size() - reader->at);
    std::memcpy(into, reader->bytes->constData() + reader->at, static_cast<std::size_t>(count));
    reader->at += count;
    return static_cast<int>(count);
}

// Owns the giflib handle for the length of one decode.
class GifHandle {
public:
    explicit GifHandle(MemoryReader* reader) {
        int error = 0;
        m_gif = DGifOpen(reader, ReadFromMemory, &error);
    }
    ~GifHandle() {
        if (m_gif) {
            int error = 0;
            DGifCloseFile(m_gif, &error);
        }
    }
    GifHandle(const GifHandle&) = delete;
    GifHandle& operator=(const GifHandle&) = delete;
    GifFileType* get() const { return m_gif; }

private:
    GifFileType* m_gif = nullptr;
};

QList<QRgb> ColourTable(const ColorMapObject* map) {
    QList<QRgb> table(256, qRgb(0, 0, 0));
    if (map) {
        const int count = std::min(map->ColorCount, 256);
        for (int i = 0; i < count; ++i) {
            const GifColorType& colour = map->Colors[i];
            table[i] = qRgb(colour.Red, colour.Green, colour.Blue);
        }
    } else {
        for (int i = 0; i < 256; ++i) {
            table[i] = qRgb(i, i, i);
        }
    }
    return table;
}

// Rows of an interlaced frame arrive in four passes.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            order.push_back(y);
        }
        return order;
    }
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass]) {
            order.push_back(y);
        }
    }
    return order;
}

void SkipExtension(GifFileType* gif, int* transparentIndex) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        throw CorruptData();
    }
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            *transparentIndex = control.TransparentColor;
        }
    }
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
            throw CorruptData();
        }
    }
}

// Copies row y of the frame into the frame's image, which is the frame cut to the screen.
void PlaceRow(QImage& image, int y, const GifPixelType* row) {
    if (y >= image.height() || image.width() <= 0 || !row) {
        return;
    }
    std::memcpy(image.scanLine(y), row, static_cast<std::size_t>(image.width()));
}

// The frame's rows by giflib; when giflib gives up, all of them again by the decoder that
// also takes a code table filled without a clear code, from the frame's own data.
// giflib's message stands when neither reads the data.
void ReadFrame(GifFileType* gif, const MemoryReader& reader, qsizetype dataStart, bool giflibReads,
               QImage& image) {
    const GifImageDesc& frame = gif->Image;
    const std::vector<int> order = RowOrder(frame.Height, frame.Interlace);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width) + 1);
    for (const int row : order) {
        if (!giflibReads || DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
            const std::size_t width = static_cast<std::size_t>(frame.Width);
            std::vector<GifPixelType> pixels(width * order.size());
            const auto* data = reinterpret_cast<const unsigned char*>(reader.bytes->constData());
            if (!DecodeGifLzw(data + dataStart,
                              static_cast<std::size_t>(reader.bytes->size() - dataStart),
                              pixels.size(), pixels.data())) {
                throw CorruptData();
            }
            for (std::size_t stored = 0; stored < order.size(); ++stored) {
                PlaceRow(image, order[stored], pixels.data() + stored * width);
            }
            return;
        }
        PlaceRow(image, row, line.data());
    }
}

GraphicPtr DecodeFirstFrame(GifFileType* gif, const MemoryReader& reader, PixelBudget& budget) {
    int transparentIndex = kNoTransparency;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            throw CorruptData();
        }
        if (record == EXTENSION_RECORD_TYPE) {
            SkipExtension(gif, &transparentIndex);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) {
            throw CorruptData();
        }
        // giflib reads the descriptor, then the minimum code size byte, and refuses sizes
        // above 8 only then: such a frame is read by the other decoder alone.
        const bool giflibReads = DGifGetImageDesc(gif) != GIF_ERROR;
        const qsizetype dataStart = reader.at - 1;
        const GifImageDesc& frame = gif->Image;
        if (!giflibReads && (frame.Width <= 0 || frame.Height <= 0)) {
            throw CorruptData();
        }
        int width = gif->SWidth;
        int height = gif->SHeight;
        if (width == 0 || height == 0) {
            width = frame.Left + frame.Width;
            height = frame.Top + frame.Height;
        }
        // Only the frame's pixels on the screen are kept; the rest of the screen is its
        // background, drawn where shown. A whole-picture render pays for the whole screen as
        // it always did, so what it refuses stays refused.
        const QSize kept(std::clamp(width - frame.Left, 0, std::max(frame.Width, 0)),
                         std::clamp(height - frame.Top, 0, std::max(frame.Height, 0)));
        const QSize charged = budget.canvasBytesPerPixel() > 0 ? QSize(width, height) : kept;
        if (!budget.take(charged.width(), charged.height(), 1) ||
            !budget.take(frame.Width, frame.Height, 1) ||
            !budget.takePictureDrawing(width, height)) {
            throw InvalidGif();
        }
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        QImage image(kept, QImage::Format_Indexed8);
        if (!kept.isEmpty() && image.isNull()) {
            throw InvalidGif();
        }
        image.setColorTable(ColourTable(map));
        const int background =
            transparentIndex != kNoTransparency ? transparentIndex : gif->SBackGroundColor;
        ReadFrame(gif, reader, dataStart, giflibReads, image);
        return std::make_shared<FramedGraphic>(
            QSize(width, height), std::move(image), QPoint(frame.Left, frame.Top),
            std::clamp(background, 0, 255),
            transparentIndex == kNoTransparency ? -1 : std::clamp(transparentIndex, 0, 255));
    }
}

} // namespace

GraphicPtr DecodeGif(const QByteArray& bytes, PixelBudget& budget) {
    if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")) {
        throw UnknownVersion();
    }
    MemoryReader reader{&bytes};
    GifHandle handle(&reader);
    if (!handle.get()) {
        throw CorruptData();
    }
    return DecodeFirstFrame(handle.get(), reader, budget);
}

} // namespace lumadesk

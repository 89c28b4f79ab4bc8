#pragma once

#include "picture/graphic.h"

#include <QByteArray>
#include <QRect>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace lumadesk {

class CpuDeadline;
class PixelBudget;

namespace jpeg {
class Decompressor;
}

// A JPEG image: holds the whole file, reads the header at load and decodes pixels only when
// they are drawn, only as many as are shown:
// - a part that does not start at the top row (the preview's middle of a scan) is decoded on
//   its own: its columns only, the rows above it read without making pixels;
// - anything else is decoded from the top row down into the picture's bitmap by one decoder
//   that stays open, so that the zoom window's first view costs its own rows and the rest,
//   decoded later off the window thread, goes on where the view stopped.
// A drawing decodes within the preview's CPU allowance and draws what was decoded by then.
// A file that libjpeg would fail only after its last row (markers after a single scan) is read
// to its end by its first drawing, so that the failure comes there whatever rows it shows; a
// file that ends cleanly is not.
// The graphic is shared by every copy of the picture, across threads.
class JpegGraphic : public Graphic {
public:
    // Throws Failure "JPEG error #%d" when the header does not read, or when the decode
    // and the first drawing would not fit what is left of the budget (taken here, at
    // load). An empty file loads silently and fails at its first drawing. screenDepth: bits
    // per pixel of the screen the picture is for (kTrueColourDepth for none). owner keeps
    // the bytes alive when they are a view (a mapped file).
    JpegGraphic(QByteArray bytes, PixelBudget& budget, int screenDepth,
                std::shared_ptr<const void> owner = {});
    ~JpegGraphic() override;

    QSize size() const override;
    void draw(QPainter& painter, const QPoint& topLeft, bool transparent) const override;
    // The whole picture, decoded now if it was not.
    QImage toImage() const override;
    // Decodes the whole picture now; a decoding failure waits for the first drawing.
    void prepare(bool transparent) const override;
    // Decodes now what a drawing of `shown` (in the picture's pixels) would decode; a
    // decoding failure waits for the first drawing.
    void prepareRegion(const QRect& shown) const;

    bool isGreyscale() const { return m_greyscale; }
    // Greyscale files, and every file on a screen of 8 bits per pixel or fewer, decode to
    // 236 colours by two-pass quantisation (an 8-bit palette bitmap); the others to a
    // 24-bit bitmap, 3 bytes a pixel. A palette depends on every pixel above the row shown,
    // so those files always decode from the top.
    bool decodesToPalette() const;

private:
    using Lock = std::unique_lock<std::mutex>;

    // The decoded pixels of `shown`, as an image whose top-left is *at; decodes what is
    // missing within the deadline. Null when nothing of it is decoded. Called with the lock
    // held, which decoding from the top lets go of between turns.
    QImage decodedPart(const QRect& shown, const CpuDeadline& deadline, Lock& lock,
                       QPoint* at) const;
    // Whether the decoder should read on to the end of the stream now, to meet a failure that
    // waits there: asked once a picture, and not after a failure.
    bool askEndMayFail(const jpeg::Decompressor& decoder) const;
    void decodeRegion(const QRect& shown, const CpuDeadline& deadline) const;
    void decodeRowsTo(int end, const CpuDeadline& deadline, Lock& lock) const;
    // One turn of rows; false when the decoder from the top stopped (deadline, end, failure).
    bool decodeRowsTurn(int end, const CpuDeadline& deadline) const;
    void decodeWhole(Lock& lock) const;
    void endRows(int code) const;
    void noteFailure(int code) const;
    // Throws the failure met and not yet thrown, once for the picture and all its copies.
    void throwPendingFailure() const;

    std::shared_ptr<const void> m_owner;
    QByteArray m_bytes;
    int m_screenDepth;
    QSize m_size{0, 0};
    long long m_decodeMemoryLimit = 0; // for each decoder
    int m_decodeBands = 1;
    bool m_greyscale = false;

    mutable std::mutex m_mutex;
    // The picture's bitmap, rows [0, m_rowsDone) decoded; written through m_bitmapBits only,
    // so that images drawn from it never make it copy itself.
    mutable QImage m_bitmap;
    mutable uchar* m_bitmapBits = nullptr;
    mutable int m_rowsDone = 0;
    mutable bool m_complete = false; // every row decoded, or the decode ended by a failure
    mutable std::unique_ptr<jpeg::Decompressor> m_rows;
    // The last part decoded on its own: which pixels of the picture, and them.
    mutable QRect m_regionRect;
    mutable QImage m_region;
    mutable bool m_failureMet = false;
    // Whether a drawing asked the stream if a failure waits past its rows (once a picture:
    // the answer costs a look through the bytes not decoded).
    mutable bool m_endAsked = false;
    mutable std::optional<std::string> m_pendingFailure;
};

// How many JPEG decodes this process has started (a part or the whole): the benchmark and
// the tests read it to show that copies share what was decoded.
long JpegDecodeCount();

} // namespace lumadesk
